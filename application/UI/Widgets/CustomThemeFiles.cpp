#include "CustomThemeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "AppBundle.h"
#include "CustomThemeBitmap.h"
#include "PrivateFolder.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

constexpr const char* kUserFolderParent = "/Library/Application Support";
constexpr const char* kUserFolderName = "Vantrel Obrixa";
constexpr unsigned kPrivateFile = 0600;
// Both files are small; anything larger is not one of ours.
constexpr size_t kMaxPictureBytes = 1 << 20;

// The user's folder after the one check of the user's folders, made when missing only for a
// write; "" with the reason when it is another user's, a link or cannot be made.
std::string checkedFolder(std::string& reason, bool forWriting = false) {
  struct stat info {};
  const std::string path = CustomThemeFiles::folder();
  if (!forWriting && lstat(path.substr(0, path.size() - 1).c_str(), &info) != 0) return "";
  const std::string folder = PrivateFolder::ensure(vantrel::rootPath(kUserFolderParent), {kUserFolderName}, reason);
  if (folder.empty()) eprintf(1, "The custom picture folder is not used: %s\n", reason.c_str());
  return folder;
}

// The user's file `name` when it is there and a regular file of the user's own; "" otherwise,
// with the reason when something else stands there.
std::string ownFile(const char* name, std::string& reason) {
  const std::string folder = checkedFolder(reason);
  if (folder.empty()) return "";
  const std::string path = folder + name;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "";
  std::string bytes;
  std::string why;
  if (vantrel::readOwnFile(path, bytes, kMaxPictureBytes, &why)) return path;
  reason = path + " " + why + ": refused";
  eprintf(1, "The custom picture is not used: %s\n", reason.c_str());
  return "";
}

// The user's file, else the bundle's; a refused file of the user's counts as none.
std::string existing(const char* name, std::string& reason) {
  const std::string own = ownFile(name, reason);
  if (!own.empty()) return own;
  const std::string bundled = AppBundle::resourcePath() + "/image/" + name;
  return access(bundled.c_str(), F_OK) == 0 ? bundled : std::string();
}

// Writes the bitmap and its preview; a bitmap that gives no preview is not written at all.
bool writeBoth(const std::string& bitmap) {
  const std::string preview = CustomThemeBitmap::pngPreview(bitmap);
  std::string reason;
  if (preview.empty() || checkedFolder(reason, true).empty()) return false;
  return vantrel::writeFileAtomically(CustomThemeFiles::bitmapPath(), bitmap, kPrivateFile) &&
         vantrel::writeFileAtomically(CustomThemeFiles::previewPath(), preview, kPrivateFile);
}

}  // namespace

std::string CustomThemeFiles::folder() {
  return vantrel::rootPath(std::string(kUserFolderParent) + "/" + kUserFolderName + "/");
}
std::string CustomThemeFiles::bitmapPath() { return folder() + kBitmapName; }
std::string CustomThemeFiles::previewPath() { return folder() + kPreviewName; }
std::string CustomThemeFiles::existingBitmapPath() {
  std::string reason;
  return existing(kBitmapName, reason);
}
std::string CustomThemeFiles::existingPreviewPath() {
  std::string reason;
  return existing(kPreviewName, reason);
}

void CustomThemeFiles::deleteCustomThemeFiles() {
  std::string reason;
  if (checkedFolder(reason).empty()) return;
  for (const std::string& path : {bitmapPath(), previewPath()}) {
    // What stays there (a folder is never emptied on a guess) would fail the next write: said.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      eprintf(1, "The custom picture %s is left where it is: %s\n", path.c_str(), strerror(errno));
    }
  }
}

bool CustomThemeFiles::holdsPicture(const stDeviceObject& device) {
  const char* data = device.sz_CustomThemeData_$custthm;
  return data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 0;
}

bool CustomThemeFiles::writeFromDevice(const stDeviceObject& device) {
  if (!holdsPicture(device)) return false;
  const char* data = device.sz_CustomThemeData_$custthm;
  const int size = std::clamp(device.nCustomThemeSize_$custthm, 0, stDeviceObject::kCustomThemeSize);
  if (!writeBoth(std::string(data, static_cast<size_t>(size)))) {
    eprintf(1, "The meter's custom picture could not be written\n");
    return false;
  }
  return true;
}

bool CustomThemeFiles::writeFromPicture(cairo_surface_t* picture) {
  const std::string bitmap = CustomThemeBitmap::greyScale16(CustomThemeBitmap::bmp24(picture));
  return !bitmap.empty() && writeBoth(bitmap);
}

bool CustomThemeFiles::loadIntoDevice(stDeviceObject& device, std::string& reason) {
  std::string refusal;
  const std::string path = existing(kBitmapName, refusal);
  std::string bytes;
  const bool own = path == bitmapPath();
  if (path.empty() || !(own ? vantrel::readOwnFile(path, bytes, stDeviceObject::kCustomThemeSize)
                            : vantrel::readSmallFile(path, bytes, stDeviceObject::kCustomThemeSize))) {
    reason = "Could not read custom theme bitmap";
    if (!refusal.empty()) reason += ": " + refusal;
    return false;
  }
  if (!CustomThemeBitmap::isSendable(bytes, reason)) return false;
  std::memset(device.sz_CustomThemeData_$custthm, 0, sizeof device.sz_CustomThemeData_$custthm);
  std::memcpy(device.sz_CustomThemeData_$custthm, bytes.data(), bytes.size());
  device.nCustomThemeSize_$custthm = static_cast<int32_t>(bytes.size());
  return true;
}
