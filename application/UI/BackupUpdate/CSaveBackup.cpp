/*
 * Saves the device data as a backup file with a checksum trailer. SaveBackup asks for the path,
 * archives the shared device object, compares the archive's size with the free space of the target
 * folder and then writes the file. failure_ holds the reason for a failed save and is cleared at
 * the start of each one; a cancelled choice leaves it empty.
 */
#include "CSaveBackup.h"

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <vector>

#include "BackupChecksum.h"
#include "MeterFileName.h"
#include "PrivateFolder.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

constexpr const char* kBackupFolder = "Backup Files";
constexpr unsigned kPrivateFile = 0600;
constexpr size_t kMaxAlertName = 63;

std::string parentFolder(const std::string& path) {
  // "/a/b.mrx" gives "/a", "/b.mrx" gives "/" and a bare "b.mrx" gives the current folder ".".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name the alert can show: printable ASCII of at most 63 characters, else nothing.
std::string alertName(const std::string& name) {
  if (name.size() > kMaxAlertName) return "";
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7E) return "";
  return name;
}

}  // namespace

CSaveBackup::CSaveBackup(SavePathChooser chooser, FreeSpace freeSpace)
    : chooser_(std::move(chooser)), freeSpace_(std::move(freeSpace)) {}

std::string CSaveBackup::backupFolder() {
  std::string error;
  const std::string application = PrivateFolder::ensureApplicationFolder(error);
  // An empty result stands for failure at either level, and `error` then carries the reason into
  // the log line.
  const std::string folder = application.empty() ? std::string() : PrivateFolder::ensure(application, {kBackupFolder}, error);
  if (folder.empty()) eprintf(1, "Backup folder: %s\n", error.c_str());
  return folder;
}

std::optional<uint64_t> CSaveBackup::folderFreeSpace(const std::string& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. Widening first keeps the product in 64 bits.
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::string CSaveBackup::GetFileNameSuggestion(const stDeviceObject& device) {
  const MeterFileName name(device);
  // Three forms, tried in order: the full name, then first and middle name, then the ID or serial
  // number when both name fields are empty.
  if (device.sz_SecondName_$ptname[0] != 0)
    return name.lastName() + "_" + name.firstName() + "_" + name.middleName() + "_" + name.date() + ".mrx";
  if (device.sz_FirstName_$ptname[0] != 0) return name.firstName() + "_" + name.middleName() + "_" + name.date() + ".mrx";
  return name.idOrSerial() + "_" + name.date() + ".mrx";
}

std::optional<std::string> CSaveBackup::GetBackupFilePath(const stDeviceObject& device) {
  // Cleared first, so a cancelled choice does not leave the path of an earlier backup behind.
  path_.clear();
  std::optional<std::string> chosen = askForSavePath(chooser_, backupFolder(), GetFileNameSuggestion(device));
  if (chosen) path_ = *chosen;
  return chosen;
}

int CSaveBackup::fail(const std::string& reason) {
  failure_ = reason;
  eprintf(1, "Backup not saved: %s\n", reason.c_str());
  return kFailed;
}

int CSaveBackup::SaveBackup(stDeviceObject* /*device*/) {
  failure_.clear();
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  if (!GetBackupFilePath(ui)) {
    eprintf(0, "Valid input not selected by user for saving backup.\n");
    return kCancelled;
  }
  const std::string archive = stBackupDeviceObject::archiveSharedDevice();
  if (archive.empty()) return fail("the device data could not be archived");
  const std::optional<uint64_t> free = freeSpace_ ? freeSpace_(parentFolder(path_)) : std::nullopt;
  // Free space that cannot be determined counts as 0, so the save is refused rather than tried
  // blindly.
  if (free.value_or(0) < archive.size()) return fail("too little free space");
  if (!vantrel::writeFileAtomically(path_, BackupChecksum::withTrailer(archive), kPrivateFile))
    return fail(std::string("the file could not be written: ") + std::strerror(errno));
  return kSaved;
}

CSaveBackup::SaveErrorNames CSaveBackup::saveErrorNames(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    // Without a further slash `slash` is npos, and the oversized length makes substr take the rest
    // of the path.
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  SaveErrorNames names;
  names.fileName = alertName(parts.back());
  // A leading slash makes parts[0] empty, so "/media/DISK/a.mrx" splits into "", "media", "DISK"
  // and "a.mrx", and parts[2] is "DISK". Paths with fewer than three parts get no volume name.
  if (parts.size() >= 3) names.volumeName = alertName(parts[2]);
  return names;
}
