#pragma once
// One save of a meter backup file: asks for the path, archives the UI copy of the device data,
// checks the free space of the destination and writes the archive with its checksum trailer in
// one atomic write (a crash never leaves a file without its trailer). The file holds patient
// data: it is readable by its owner only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SavePathChooser.h"

class stDeviceObject;

class CSaveBackup {
 public:
  // Results of SaveBackup, as the backup screen reads them.
  static constexpr int kCancelled = -1;
  static constexpr int kFailed = 0;  // too little space or the file could not be written
  static constexpr int kSaved = 1;

  // Free bytes of the file system holding `folder`; nothing when they cannot be read.
  using FreeSpace = std::function<std::optional<uint64_t>(const std::string& folder)>;

  explicit CSaveBackup(SavePathChooser chooser, FreeSpace freeSpace = folderFreeSpace);

  // The whole save; the argument is not used: the archive always holds the UI copy of the
  // device data. -1 cancelled (nothing written), 0 failed (nothing written; the old file of
  // that name, if any, stays as it was), 1 written.
  int SaveBackup(stDeviceObject* device = nullptr);
  // Asks for the path in the backup folder (created when missing) with the suggested name; the
  // path is also kept for the save-error alert.
  std::optional<std::string> GetBackupFilePath(const stDeviceObject& device);
  // "Last_First_Middle_MMDDYY.mrx", "First_Middle_MMDDYY.mrx" or "IDorSerial_MMDDYY.mrx".
  static std::string GetFileNameSuggestion(const stDeviceObject& device);

  // The path chosen by the last GetBackupFilePath ("" when none) and why the last save failed.
  const std::string& backupFilePath() const { return path_; }
  const std::string& failureReason() const { return failure_; }

  // The folder the save panel opens in ("Backup Files" of the application folder).
  static std::string backupFolder();
  static std::optional<uint64_t> folderFreeSpace(const std::string& folder);

  // The names the save-error alert shows for `path`: the file name and the volume name (the
  // path's third component, as for a path that does not exist), each plain ASCII of at most
  // 63 characters, or empty when it is not.
  struct SaveErrorNames {
    std::string fileName;
    std::string volumeName;
  };
  static SaveErrorNames saveErrorNames(const std::string& path);

 private:
  int fail(const std::string& reason);

  SavePathChooser chooser_;
  FreeSpace freeSpace_;
  std::string path_;
  std::string failure_;
};
