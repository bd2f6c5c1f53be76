#include "UpdateWorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "AppConfig.h"
#include "CRestoreReportPreferences.h"
#include "DamagedFile.h"
#include "PrivateFolder.h"
#include "ReportPreferencesPath.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr size_t kMaxMarkerBytes = 4096;
constexpr int kMarkerNameText = 9526;  // "the notes of a software update in progress"

// The markers are the program's own work files: one that cannot be used is set aside and told.
DamagedFile::Kind markerKind() {
  return {"update marker", AppConfig::sharedConfigFile().getValueOfKey(kMarkerNameText), kMaxMarkerBytes, true, true};
}

}  // namespace

std::string UpdateWorkFiles::path(std::string_view relative) {
  std::string error;
  std::string folder = PrivateFolder::ensureWorkFolder(error);
  // What is in "Back up" is trusted as much as the work folder: once there, it passes the same
  // check (it is made only by writeMarker).
  struct stat st {};
  const std::string backUp = folder + std::string(kBackUp);
  if (!folder.empty() && relative.substr(0, kBackUp.size()) == kBackUp && lstat(backUp.c_str(), &st) == 0 &&
      !PrivateFolder::check(backUp, error))
    folder.clear();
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
  std::string error;
  if (PrivateFolder::ensureWorkSubfolder(std::string(kBackUp), error).empty()) {
    eprintf(1, "Update files: %s\n", error.c_str());
    return false;
  }
  const std::string file = path(relative);
  return !file.empty() && vantrel::writeFileAtomically(file, content, 0600);
}

std::optional<std::string> UpdateWorkFiles::readMarker(std::string_view relative) {
  std::string file = path(relative);
  std::string content;
  // A marker that is there but cannot be read is set aside and told: the update it carried is
  // then not continued, and the person knows why.
  if (file.empty() || !DamagedFile::read(file, content, markerKind())) return std::nullopt;
  return content;
}

void UpdateWorkFiles::refuseMarker(std::string_view relative, const std::string& reason) {
  const std::string file = path(relative);
  if (!file.empty()) DamagedFile::report(file, reason, markerKind());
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
  const std::string file = ::reportPreferencesPath();
  if (file.empty() || !CRestoreReportPreferences().ReadFromFile(file, preferences)) return false;
  return writeMarker(kParkedPreferences, preferences);
}

bool UpdateWorkFiles::restoreParkedReportPreferences() {
  std::string parked = path(kParkedPreferences);
  std::string target = ::reportPreferencesPath();
  struct stat st {};
  if (parked.empty() || target.empty() || lstat(target.c_str(), &st) == 0) return false;
  std::string preferences;
  const DamagedFile::Kind kind = CRestoreReportPreferences::fileKind(CRestoreReportPreferences::kParkedFileNameText);
  if (!CRestoreReportPreferences().ReadFromFile(parked, preferences, kind)) return false;
  // The file holds the patient's name: only the user may read it.
  if (!vantrel::writeFileAtomically(target, preferences, 0600)) return false;
  unlink(parked.c_str());
  return true;
}

std::string UpdateWorkFiles::savedPackagesFolder() {
  std::string error;
  std::string folder = PrivateFolder::ensureApplicationFolder(error);
  return folder.empty() ? std::string() : folder + "Software Update/";
}
