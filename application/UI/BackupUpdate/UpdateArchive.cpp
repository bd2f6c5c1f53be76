/*
 * Unpacks a zip archive entry by entry through a table of libarchive calls and gives up at the
 * first entry that breaks a rule. extract() checks the target folder, opens the reader and hands
 * each header to one Extraction, which keeps the running counts, the list of written files and the
 * reason of a refusal. An entry's name is split and checked first, then its parent folders are
 * made, then its data is copied; the data has to be read before the next header, because the
 * reader only moves forward. A refusal empties the target folder, earlier contents included, so
 * the caller must give a folder that holds nothing worth keeping.
 */
#include "UpdateArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "UpdateLibraries.h"

namespace {

constexpr size_t kMaxNameLength = 1024;

// Carries the call table because the free function is reached through it. unique_ptr skips the
// deleter for a null reader, so a failed readNew() frees nothing.
struct ReaderDeleter {
  const ArchiveCalls* calls;
  void operator()(struct archive* reader) const { calls->readFree(reader); }
};

// The entry's name as its parts inside the folder ("a/./b/" -> a, b); nothing when it is
// absolute, empty, too long or climbs out with "..".
std::optional<std::vector<std::string>> safeParts(const char* name) {
  if (name == nullptr || *name == '\0' || *name == '/') return std::nullopt;
  std::string_view text(name);
  if (text.size() > kMaxNameLength) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound is "<=" so that the empty part after a trailing slash is visited too. "a/./b/" has 6
  // characters: the parts start at 0, 2, 4 and 6, the last one is empty and dropped, and start = 7
  // ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// The first `count` parts with slashes between them: {a, b, c} with 2 gives "a/b". `count` must
// not exceed the number of parts.
std::string joined(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += (i ? "/" : "") + parts[i];
  return path;
}

class Extraction {
 public:
  Extraction(const ArchiveCalls& calls, const std::string& folder, const UpdateArchive::Limits& limits)
      : calls_(calls), folder_(folder), limits_(limits) {}

  // Writes one entry; false with the reason when it must be refused.
  bool entry(struct archive* reader, struct archive_entry* entry) {
    // Counted before the name is looked at, so a "./" entry uses up the limit as well: with
    // maxEntries 16 the 17th header is refused whatever it holds.
    if (++entries_ > limits_.maxEntries) return fail("too many entries");
    const char* name = calls_.entryPathname(entry);
    std::optional<std::vector<std::string>> parts = safeParts(name);
    if (!parts) return fail(std::string("unsafe name [") + (name ? name : "") + "]");
    mode_t type = calls_.entryFiletype(entry);
    // The link target is asked for separately because a hard link can carry the type of a regular
    // file.
    if (calls_.entryHardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR))
      return fail("link or special file [" + joined(*parts, parts->size()) + "]");
    if (parts->empty()) return true;  // the archive's own top folder "./"
    // Parents are made even when the archive has no entries for them: the file "a/b/c" needs 2
    // folders, "a" and "a/b", and the folder entry "a/b/" needs the same 2. They are made from the
    // outside in, as mkdir makes one level only.
    size_t folders = type == AE_IFDIR ? parts->size() : parts->size() - 1;
    for (size_t i = 1; i <= folders; ++i) {
      if (!makeFolder(joined(*parts, i))) return fail("cannot make folder [" + joined(*parts, i) + "]");
    }
    if (type == AE_IFDIR) return true;
    std::string relative = joined(*parts, parts->size());
    if (!writeFile(reader, relative)) return false;
    // Listed only after the data is complete, so files() names no half-written file.
    files_.push_back(relative);
    return true;
  }

  // Returns false so that a caller can store the reason and refuse in one statement.
  bool fail(std::string reason) {
    error_ = std::move(reason);
    return false;
  }
  const std::string& error() const { return error_; }
  std::vector<std::string>& files() { return files_; }

 private:
  // Makes the folder, or accepts it when it is one already (never a link: lstat).
  bool makeFolder(const std::string& relative) {
    std::string path = folder_ + "/" + relative;
    if (mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool writeFile(struct archive* reader, const std::string& relative) {
    // O_NOFOLLOW covers the last part of the path only; the folders before it have each passed
    // makeFolder().
    std::string path = folder_ + "/" + relative;
    // A name that comes twice, or a file where a folder is, is refused rather than overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot write [" + relative + "]");
    uint64_t written = 0;
    char block[65536];
    bool ok = true;
    for (;;) {
      la_ssize_t n = calls_.readData(reader, block, sizeof block);
      if (n == 0) break;
      if (n < 0) {
        ok = fail(std::string("damaged archive: ") + calls_.errorString(reader));
        break;
      }
      // Both counts are raised before the block is written, so the block that crosses a limit does
      // not reach the disk. A file of exactly maxFileBytes still passes.
      written += static_cast<uint64_t>(n);
      total_ += static_cast<uint64_t>(n);
      if (written > limits_.maxFileBytes) {
        ok = fail("file too large [" + relative + "]");
        break;
      }
      if (total_ > limits_.maxTotalBytes) {
        ok = fail("archive too large");
        break;
      }
      if (!writeAll(fd, block, static_cast<size_t>(n))) {
        ok = fail("cannot write [" + relative + "]");
        break;
      }
    }
    // The descriptor is closed after a failure too. A close error can report a late write failure,
    // but it must not replace a reason already stored.
    if (close(fd) != 0 && ok) ok = fail("cannot write [" + relative + "]");
    return ok;
  }

  // write() may take only part of the block, so the rest is offered again; a call interrupted by a
  // signal is repeated.
  static bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
      ssize_t n = write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      length -= static_cast<size_t>(n);
    }
    return true;
  }

  const ArchiveCalls& calls_;
  std::string folder_;
  UpdateArchive::Limits limits_;
  size_t entries_ = 0;
  // Bytes unpacked over all entries, while writeFile() counts each single file for itself.
  uint64_t total_ = 0;
  std::string error_;
  std::vector<std::string> files_;
};

// Removes what a refused archive wrote, leaving the folder itself.
void emptyFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& item : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(item.path(), ignored);
}

}  // namespace

UpdateArchive::Result UpdateArchive::extract(const std::string& archive, const std::string& folder,
                                             const Limits& limits) {
  Result result;
  struct stat st {};
  // An existing path is accepted at first, then lstat() makes sure that it is a real folder and
  // not a link to one.
  if ((mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) || lstat(folder.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    result.error = "no folder to unpack into";
    return result;
  }
  const ArchiveCalls* calls = archiveCalls(result.error);
  if (!calls) return result;
  std::unique_ptr<struct archive, ReaderDeleter> reader(calls->readNew(), ReaderDeleter{calls});
  if (!reader) {
    result.error = "out of memory";
    return result;
  }
  // Zip is the only format switched on, so libarchive does not recognise other kinds of archive.
  calls->readSupportFormatZip(reader.get());
  if (calls->readOpenFilename(reader.get(), archive.c_str(), 65536) != ARCHIVE_OK) {
    result.error = std::string("not a zip archive: ") + calls->errorString(reader.get());
    return result;
  }
  Extraction extraction(*calls, folder, limits);
  bool ok = true;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int status = calls->readNextHeader(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // libarchive's codes fall with severity: a warning (-20) still gives a usable entry, while
    // failed (-25) and fatal (-30) lie below it and end the unpacking.
    if (status < ARCHIVE_WARN) {
      ok = extraction.fail(std::string("damaged archive: ") + calls->errorString(reader.get()));
      break;
    }
    if (!extraction.entry(reader.get(), entry)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    emptyFolder(folder);
    result.error = extraction.error();
    return result;
  }
  result.ok = true;
  result.files = std::move(extraction.files());
  return result;
}
