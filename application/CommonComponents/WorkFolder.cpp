/*
 * Creates and checks a two-level private folder under /tmp and builds paths inside it. The check
 * runs again on each request for a path, and an empty string tells the caller that it failed. The
 * containment test works separately, on resolved paths, and creates nothing.
 */
#include "WorkFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr std::string_view kParent = "/tmp/Merinth";

// Makes `folder` (mode 0700) when missing and gives its lstat; false when neither works.
bool makeAndStat(const std::string& folder, struct stat& st) {
  // An existing entry is accepted here and judged by the callers. lstat does not follow a link, so
  // a link fails their S_ISDIR test.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return lstat(folder.c_str(), &st) == 0;
}

bool parentIsSafe(const std::string& parent) {
  struct stat st {};
  if (!makeAndStat(parent, st) || !S_ISDIR(st.st_mode)) return false;
  // Masking with 0755 removes write permission for group and others: 0777 becomes 0755, and 0700
  // stays as it is.
  if (st.st_uid == geteuid()) {
    // Our own folder: nobody else may write into it.
    return (st.st_mode & 022) == 0 || chmod(parent.c_str(), st.st_mode & 0755) == 0;
  }
  return st.st_uid == 0 && (st.st_mode & 022) == 0;
}

bool folderIsSafe(const std::string& folder) {
  struct stat st {};
  if (!makeAndStat(folder, st) || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  // The mask 07777 includes the setuid, setgid and sticky bits, so a mode such as 01700 is also
  // reset to 0700.
  return (st.st_mode & 07777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::string WorkFolder::unchecked() { return vantrel::rootPath(kPath); }

std::string WorkFolder::prepare() {
  std::string parent = vantrel::rootPath(kParent);
  std::string folder = unchecked();
  // With a trailing slash lstat would follow a link, so the slash comes off for the check and is
  // put back in the result.
  folder.pop_back();
  vantrel::makeFolders(parent.substr(0, parent.rfind('/')));
  // The parent is tested first; when it fails, the work folder is not even created.
  if (!parentIsSafe(parent) || !folderIsSafe(folder)) {
    eprintf(1, "WorkFolder: [%s] is not a private folder of this user; not used\n", folder.c_str());
    return {};
  }
  return folder + "/";
}

std::string WorkFolder::path(std::string_view relative) {
  std::string folder = prepare();
  if (folder.empty()) return {};
  return folder + std::string(relative);
}

bool WorkFolder::contains(const std::string& file) {
  char folder[PATH_MAX];
  char resolved[PATH_MAX];
  if (realpath(unchecked().c_str(), folder) == nullptr) return false;
  if (realpath(file.c_str(), resolved) == nullptr) return false;
  // The slash keeps a neighbour such as "Vantrel_Obrixa2" from matching the prefix.
  std::string prefix = std::string(folder) + "/";
  return std::string(resolved).compare(0, prefix.size(), prefix) == 0;
}
