/*
 * Joins the fixed file name to a folder that PrivateFolder has checked, once for the live
 * preferences file and once for the parked copy.
 */
#include "ReportPreferencesPath.h"

#include "PrivateFolder.h"
#include "fileio.h"

namespace {

constexpr const char* kFileName = "Reportsettting.mrx";

// `name` in the checked `folder`; "" (logged) when the folder is refused.
std::string inFolder(const std::string& folder, const std::string& error) {
  if (folder.empty()) {
    eprintf(1, "Report preferences: %s\n", error.c_str());
    return "";
  }
  // No separator is added, so the folder has to arrive with its trailing one.
  return folder + kFileName;
}

}  // namespace

std::string reportPreferencesPath() {
  std::string error;
  const std::string folder = PrivateFolder::ensureApplicationFolder(error);
  return inFolder(folder, error);
}

std::string parkedReportPreferencesPath() {
  std::string error;
  const std::string folder = PrivateFolder::ensureWorkSubfolder("Back up", error);
  return inFolder(folder, error);
}
