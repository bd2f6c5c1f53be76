#pragma once
// Reads a meter backup file that the user picked for a restore. The file is outside input: it is
// read once and whole (size-capped), its trailer verified, its archive measured before it is
// decoded (nesting, object count, references), and every count and index of the decoded backup
// checked against the array it bounds. Any fault refuses the whole file before anything of it
// is used; nothing is mended on the way.
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

class stBackupDeviceObject;

class BackupFileReader {
 public:
  static constexpr int kRefused = 0;
  static constexpr int kRead = 1;

  BackupFileReader();
  ~BackupFileReader();

  // 1 when the file is a whole backup whose values all fit their fields, else 0 (refusal()
  // tells why).
  int read(const std::string& path);
  // The same for the bytes of a file.
  int readFileBytes(std::string_view file);

  // The decoded backup of the last successful read (null after a refusal).
  stBackupDeviceObject* backup() const { return backup_.get(); }
  std::unique_ptr<stBackupDeviceObject> takeBackup();
  const std::string& refusal() const { return refusal_; }
  // When the file was made (its birth time where the file system keeps one, else its last change).
  time_t creationTime() const { return creationTime_; }

  // Empty when every count and index of `backup`, as the archive held them, lies within the
  // array it bounds; otherwise the first field that does not.
  static std::string contentRefusal(const stBackupDeviceObject& backup);

 private:
  int refuse(const std::string& reason);

  std::unique_ptr<stBackupDeviceObject> backup_;
  std::string refusal_;
  time_t creationTime_ = 0;
};
