/*
 * Turns the settings into text with the formatter and puts that text on disk, making the parent
 * folder first.
 */
#include "CSaveReportPreferences.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CRptPreferencesFormatter.h"
#include "VantrelPath.h"
#include "fileio.h"

int CSaveReportPreferences::SaveReportPreferences(CReportSettingVO& settings, const std::string& path) const {
  std::string text;
  CRptPreferencesFormatter().FormatReportPreferencesString(settings, text);
  return WriteToFile(text, path);
}

int CSaveReportPreferences::WriteToFile(const std::string& text, const std::string& path) const {
  if (path.empty()) {
    eprintf(0, "File not created: no usable folder for the report preferences\n");
    return 0;
  }
  // A bare file name such as "prefs.txt" has an empty parent, and the folder step is then skipped.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // The file holds the patient's name: only the user may read it.
  if ((!folder.empty() && !vantrel::makeFolders(folder)) || !vantrel::writeFileAtomically(path, text, 0600)) {
    // errno still holds the cause from whichever of the two steps failed.
    eprintf(0, "File not created: %s (%s)\n", path.c_str(), std::strerror(errno));
    return 0;
  }
  return 1;
}
