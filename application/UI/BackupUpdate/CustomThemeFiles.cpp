/*
 * Keeps the custom theme picture as two files, a bitmap and its PNG preview, in a folder under the
 * user's application support. The picture comes either from the meter's data or from a drawn
 * surface, and both ways end in writeBoth(). In the other direction, loadIntoDevice() puts the
 * bitmap into the device data once it has passed the check for sending. Reads fall back to the
 * image of the same name in the application's resources, while writes and deletes touch only the
 * user's folder.
 */
#include "CustomThemeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "AppBundle.h"
#include "CustomThemeBitmap.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

constexpr const char* kUserFolder = "/Library/Application Support/Vantrel Obrixa/";
constexpr unsigned kPrivateFolder = 0700;
constexpr unsigned kPrivateFile = 0600;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The user's own file wins over the bundled one; an empty string means that neither exists.
std::string existing(const char* name) {
  const std::string own = CustomThemeFiles::folder() + name;
  if (exists(own)) return own;
  const std::string bundled = AppBundle::resourcePath() + "/image/" + name;
  return exists(bundled) ? bundled : std::string();
}

// Writes the bitmap and its preview; a bitmap that gives no preview is not written at all.
bool writeBoth(const std::string& bitmap) {
  const std::string preview = CustomThemeBitmap::pngPreview(bitmap);
  const std::string folder = CustomThemeFiles::folder();
  if (preview.empty() || !vantrel::makeFolders(folder, kPrivateFolder)) return false;
  chmod(folder.c_str(), kPrivateFolder);  // also when an older folder was made more open
  // The bitmap goes first, and the preview is attempted only when the bitmap was written.
  return vantrel::writeFileAtomically(CustomThemeFiles::bitmapPath(), bitmap, kPrivateFile) &&
         vantrel::writeFileAtomically(CustomThemeFiles::previewPath(), preview, kPrivateFile);
}

}  // namespace

std::string CustomThemeFiles::folder() { return vantrel::rootPath(kUserFolder); }
std::string CustomThemeFiles::bitmapPath() { return folder() + kBitmapName; }
std::string CustomThemeFiles::previewPath() { return folder() + kPreviewName; }
std::string CustomThemeFiles::existingBitmapPath() { return existing(kBitmapName); }
std::string CustomThemeFiles::existingPreviewPath() { return existing(kPreviewName); }

void CustomThemeFiles::deleteCustomThemeFiles() {
  unlink(bitmapPath().c_str());
  unlink(previewPath().c_str());
}

bool CustomThemeFiles::writeFromDevice(const stDeviceObject& device) {
  const char* data = device.sz_CustomThemeData_$custthm;
  // Four zero bytes at the start count as no picture, whatever size the meter gives; nothing is
  // written and nothing is logged.
  if (data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0) return false;
  // The size comes from the meter's data. Without the clamp, a negative one would turn into a huge
  // size_t when the string is built.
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
  const std::string path = existingBitmapPath();
  std::string bytes;
  if (path.empty() || !vantrel::readSmallFile(path, bytes, stDeviceObject::kCustomThemeSize)) {
    reason = "Could not read custom theme bitmap";
    return false;
  }
  // Reading and checking come before the first change to the device, so a missing, unreadable or
  // refused bitmap leaves its old picture and size alone.
  if (!CustomThemeBitmap::isSendable(bytes, reason)) return false;
  // Clears the whole buffer first, or the tail of a longer earlier picture would remain behind the
  // new bytes.
  std::memset(device.sz_CustomThemeData_$custthm, 0, sizeof device.sz_CustomThemeData_$custthm);
  std::memcpy(device.sz_CustomThemeData_$custthm, bytes.data(), bytes.size());
  device.nCustomThemeSize_$custthm = static_cast<int32_t>(bytes.size());
  return true;
}
