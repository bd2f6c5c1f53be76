#include "ShellReportPreferences.h"

#include <sys/stat.h>

#include "VantrelPath.h"

// The reader and writer of the file's records belong to the report configuration; until they
// are part of the application the file is only found, and the settings keep their defaults.
namespace ShellReportPreferences {

std::string path() { return vantrel::rootPath("/Applications/Vantrel Obrixa/Reportsettting.mrx"); }

bool restore() {
  struct stat info {};
  return stat(path().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool save() { return false; }

}  // namespace ShellReportPreferences
