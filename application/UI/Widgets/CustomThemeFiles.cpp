#include "CustomThemeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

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

using Written = CustomThemeFiles::Written;
using Outcome = Written::Outcome;

Written notWritten(Outcome outcome, std::string path = "") { return {outcome, std::move(path), ""}; }

// Why the files could not be put in place (`error` the errno of the step that failed; `moved`
// the picture file that step moved, when it was a move of one), from what stands on the disk:
// something other than a folder on the way to the user's folder, or in its place (a link,
// another user's), or a folder where a file goes, is in the way. A file that may not be moved
// though its folder took the staged files is the file's own fault (locked, a mount point). Else
// the disk is full, or the nearest folder of the way that is there cannot be written.
Written whyNotWritten(int error, const std::string& moved) {
  std::string folder = CustomThemeFiles::folder();
  folder.pop_back();
  std::string there = "/";
  for (size_t end = 0; end != std::string::npos;) {
    end = folder.find('/', end + 1);
    const std::string path = folder.substr(0, end);
    const bool own = end == std::string::npos;
    struct stat info {};
    // Folders above the user's own may be links (a home folder elsewhere); the user's may not.
    if ((own ? lstat(path.c_str(), &info) : stat(path.c_str(), &info)) != 0) break;
    if (!S_ISDIR(info.st_mode) || (own && info.st_uid != geteuid())) return notWritten(Outcome::InTheWay, path);
    there = path;
  }
  for (const std::string& file : {CustomThemeFiles::bitmapPath(), CustomThemeFiles::previewPath()}) {
    struct stat info {};
    if (lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return notWritten(Outcome::InTheWay, file);
  }
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return notWritten(Outcome::NoRoom);
  const bool locked = error == EPERM || error == EACCES || error == EBUSY;
  if (!moved.empty() && locked && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return notWritten(Outcome::FileNotReplaceable, moved);
  return notWritten(Outcome::FolderNotWritable, there);
}

// Removes what a failed write left under temporary names and says why it failed; `moved` as for
// whyNotWritten.
Written failed(int error, std::initializer_list<std::string> leftovers, const std::string& moved = "") {
  for (const std::string& leftover : leftovers) unlink(leftover.c_str());
  Written why = whyNotWritten(error, moved);
  eprintf(1, "The custom picture could not be written (%s): %s\n", error != 0 ? strerror(error) : "folder refused",
          why.path.c_str());
  return why;
}

// Writes the bitmap and its preview, both or neither. Each is first written whole under a
// temporary name beside its place; then the bitmap there before steps aside to a spare name,
// the new one takes its place and the preview follows. When the preview cannot, the bitmap
// before comes back (a move of the preview happens whole or not at all).
Written writeBoth(const std::string& bitmap) {
  const std::string preview = CustomThemeBitmap::pngPreview(bitmap);
  if (preview.empty()) return notWritten(Outcome::NotAPicture);
  std::string reason;
  if (checkedFolder(reason, true).empty()) return failed(0, {});
  const std::string bitmapPath = CustomThemeFiles::bitmapPath(), previewPath = CustomThemeFiles::previewPath();
  const std::string stagedBitmap = vantrel::stageFile(bitmapPath, bitmap, kPrivateFile);
  if (stagedBitmap.empty()) return failed(errno, {});
  const std::string stagedPreview = vantrel::stageFile(previewPath, preview, kPrivateFile);
  if (stagedPreview.empty()) return failed(errno, {stagedBitmap});
  // A free name for the bitmap there before ("" when there was none).
  std::string before = vantrel::stageFile(bitmapPath, "", kPrivateFile);
  if (before.empty()) return failed(errno, {stagedBitmap, stagedPreview});
  if (rename(bitmapPath.c_str(), before.c_str()) != 0) {
    const int error = errno;
    unlink(before.c_str());
    if (error != ENOENT) return failed(error, {stagedBitmap, stagedPreview}, bitmapPath);
    before.clear();
  }
  if (rename(stagedBitmap.c_str(), bitmapPath.c_str()) != 0) {
    const int error = errno;
    if (!before.empty()) rename(before.c_str(), bitmapPath.c_str());
    return failed(error, {stagedBitmap, stagedPreview}, bitmapPath);
  }
  if (rename(stagedPreview.c_str(), previewPath.c_str()) != 0) {
    const int error = errno;
    if (before.empty() ? unlink(bitmapPath.c_str()) != 0 : rename(before.c_str(), bitmapPath.c_str()) != 0)
      eprintf(0, "The custom picture %s could not be put back: %s\n", bitmapPath.c_str(), strerror(errno));
    return failed(error, {stagedPreview}, previewPath);
  }
  if (!before.empty()) unlink(before.c_str());
  return {Outcome::Written, "", preview};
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

Written CustomThemeFiles::writeFromDevice(const stDeviceObject& device) {
  if (!holdsPicture(device)) return notWritten(Outcome::NotAPicture);
  const char* data = device.sz_CustomThemeData_$custthm;
  const int size = std::clamp(device.nCustomThemeSize_$custthm, 0, stDeviceObject::kCustomThemeSize);
  Written written = writeBoth(std::string(data, static_cast<size_t>(size)));
  if (!written) eprintf(1, "The meter's custom picture could not be written\n");
  return written;
}

Written CustomThemeFiles::writeFromPicture(cairo_surface_t* picture) {
  const std::string bitmap = CustomThemeBitmap::greyScale16(CustomThemeBitmap::bmp24(picture));
  return bitmap.empty() ? notWritten(Outcome::NotAPicture) : writeBoth(bitmap);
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
