/*
 * Builds a zip archive in memory, with no file on disk. makeZip passes the entries to libarchive
 * in order, and libarchive hands its output to collect, which appends it to the string that
 * makeZip returns. Names and link targets go in as given, so a test can use paths an ordinary
 * archiver would refuse.
 */
#include "TestZip.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace vantrel_test {

namespace {

la_ssize_t collect(struct archive*, void* user, const void* data, size_t length) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string makeZip(const std::vector<TestZipEntry>& entries) {
  std::string bytes;
  struct archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  // A last block of 1 byte means no zero padding, so the string ends where the zip does.
  archive_write_set_bytes_in_last_block(writer, 1);
  if (archive_write_open(writer, &bytes, nullptr, collect, nullptr) != ARCHIVE_OK)
    throw std::runtime_error("test zip");
  for (const TestZipEntry& item : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (item.kind) {
      case TestZipEntry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
        break;
      case TestZipEntry::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case TestZipEntry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, item.target.c_str());
        break;
      case TestZipEntry::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_hardlink(entry, item.target.c_str());
        break;
    }
    if (archive_write_header(writer, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(writer));
    // Links and folders carry no data, and an empty file is complete with its header alone.
    if (item.kind == TestZipEntry::File && !item.data.empty())
      archive_write_data(writer, item.data.data(), item.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory through collect, so `bytes` is a whole archive only
  // after this call.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

}  // namespace vantrel_test
