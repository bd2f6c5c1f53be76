#include "AutoSavePath.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "AutoSaveFileName.h"
#include "CAutoSaveVO.h"
#include "CNameVO.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "PrivateFolder.h"
#include "TextCase.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

namespace AutoSavePath {
namespace {

// The auto-save file-name format made of the meter's serial number and the date.
constexpr unsigned kSerialNumberFormat = 4;

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string expandTilde(const std::string& path) {
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const std::string home = homeFolder();
    if (!home.empty()) return home + path.substr(1);
  }
  return path;
}

std::string fileName(const CAutoSaveVO& autoSave, const CMRXDate& day) {
  std::string name = autoSave.getStrFileNameFormat();
  const unsigned format = autoSave.getFileNameFormat();
  const std::shared_ptr<CNameVO>& patient = CReportSettingVO::Instance().getName();
  if (format >= 1 && format <= 3 && patient && patient->isHideName() != 0) {
    // The pages leave the name and the ID out: so does the file's name.
    const stDeviceObject& device = stDeviceObject::sharedDevObj();
    name = AutoSaveFileName::compose(
        format, *patient, GlobalVariableClass::convertCharToString(device.sz_SerialNumber, sizeof device.sz_SerialNumber), day);
  } else if (format >= 1 && format <= 4) {
    // The stored name has the date it was composed on; the file gets the date it is saved on.
    name = AutoSaveFileName::redated(name, day);
  }
  name = vantrel::sanitizeFileName(name);
  if (name.find_first_not_of(" _.") == std::string::npos) return "";
  if (!textcase::asciiEndsWithNoCase(name, ".pdf")) name += ".pdf";
  return name;
}

std::string suggestedFileName(const CAutoSaveVO& autoSave, const std::string& serialNumber, const CMRXDate& day) {
  const std::string name = fileName(autoSave, day);
  return name.empty() ? AutoSaveFileName::compose(kSerialNumberFormat, CNameVO(), serialNumber, day) : name;
}

std::string filePath(const CAutoSaveVO& autoSave, std::string& error, const CMRXDate& day) {
  const std::string folder = expandTilde(autoSave.getPath());
  if (folder.empty()) {
    error = "no auto-save folder is set";
    return "";
  }
  const std::string name = fileName(autoSave, day);
  if (name.empty()) {
    error = "no auto-save file name is set";
    return "";
  }
  return folder + (endsWith(folder, "/") ? "" : "/") + name;
}

bool inUsersOwnFolder(const std::string& path, std::string& error) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
  // A folder not made yet is made by the save itself, as the user's own.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 && errno == ENOENT) return true;
  return PrivateFolder::isUsersOwn(folder, error);
}

}  // namespace AutoSavePath
