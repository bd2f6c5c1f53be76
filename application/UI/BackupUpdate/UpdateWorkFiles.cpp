#include "UpdateWorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "PrivateFolder.h"
#include "ReportPreferencesPath.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr size_t kMaxMarkerBytes = 4096;

}  // namespace

std::string UpdateWorkFiles::path(std::string_view relative) {
  std::string error;
  std::string folder = PrivateFolder::ensureWorkFolder(error);
  if (folder.empty()) {
    eprintf(1, "Update files: %s\n", error.c_str());
    return {};
  }
  return folder + std::string(relative);
}

bool UpdateWorkFiles::exists(std::string_view relative) {
  std::string file = path(relative);
  struct stat st {};
  return !file.empty() && lstat(file.c_str(), &st) == 0;
}

bool UpdateWorkFiles::remove(std::string_view relative) {
  std::string file = path(relative);
  if (file.empty()) return false;
  std::error_code error;
  std::filesystem::remove_all(file, error);
  return !error;
}

bool UpdateWorkFiles::writeMarker(std::string_view relative, std::string_view content) {
  std::string folder = path(kBackUp);
  if (folder.empty() || !vantrel::makeFolders(folder, 0700)) return false;
  return vantrel::writeFileAtomically(path(relative), content, 0600);
}

std::optional<std::string> UpdateWorkFiles::readMarker(std::string_view relative) {
  std::string file = path(relative);
  std::string content;
  if (file.empty() || !vantrel::readSmallFile(file, content, kMaxMarkerBytes)) return std::nullopt;
  return content;
}

std::optional<std::string> UpdateWorkFiles::firmwareImageName() {
  std::string folder = path(kUpdatePack);
  if (folder.empty()) return std::nullopt;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string();
    if (name.find(".bin") != std::string::npos && item.is_regular_file(error) && !item.is_symlink(error))
      names.push_back(name);
  }
  if (names.empty()) return std::nullopt;
  return *std::min_element(names.begin(), names.end());
}

bool UpdateWorkFiles::parkReportPreferences() {
  std::string preferences;
  if (!vantrel::readSmallFile(::reportPreferencesPath(), preferences, kMaxReportPreferencesBytes)) return false;
  return writeMarker(kParkedPreferences, preferences);
}

bool UpdateWorkFiles::restoreParkedReportPreferences() {
  std::string parked = path(kParkedPreferences);
  std::string target = ::reportPreferencesPath();
  struct stat st {};
  if (parked.empty() || lstat(target.c_str(), &st) == 0) return false;
  std::string preferences;
  if (!vantrel::readSmallFile(parked, preferences, kMaxReportPreferencesBytes)) return false;
  std::string error;
  if (PrivateFolder::ensureApplicationFolder(error).empty() || !vantrel::writeFileAtomically(target, preferences, 0644))
    return false;
  unlink(parked.c_str());
  return true;
}

std::string UpdateWorkFiles::savedPackagesFolder() {
  std::string error;
  std::string folder = PrivateFolder::ensureApplicationFolder(error);
  return folder.empty() ? std::string() : folder + "Software Update/";
}
