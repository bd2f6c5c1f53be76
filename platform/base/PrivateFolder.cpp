/*
 * Makes the application's folders and refuses those that are not real folders of the user's own.
 * The ensure functions build on ensure(), which makes a base folder and passes each part below it
 * through check(), outermost first. Failure is an empty path or false, with the reason in `error`;
 * success does not clear `error`, so callers must go by the returned value.
 */
#include "PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "VantrelPath.h"

namespace PrivateFolder {

bool check(const std::string& folder, std::string& error) {
  // A final '/' would make lstat follow a link.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // EEXIST is no failure here: whatever already stands at the path, even a dangling link, is
  // judged by the tests below.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
    error = path + " is not a folder of its own (a link or a file): refused";
    return false;
  }
  if (info.st_uid != geteuid()) {
    error = path + " belongs to another user: refused";
    return false;
  }
  // Reached only for a real folder of the user's own. Mode 0755 leaves 0055 under the mask and is
  // narrowed; 0700 leaves 0 and needs no chmod.
  if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) {
    error = "cannot make " + path + " private: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Only the private parts go through check(); the base may be shared, as /tmp is. Base "/tmp" with
// "Merinth" and "Vantrel_Obrixa" gives "/tmp/Merinth/Vantrel_Obrixa/".
std::string ensure(const std::string& base, const std::vector<std::string>& privateParts, std::string& error) {
  if (!vantrel::makeFolders(base, 0755)) {
    error = "cannot make " + base + ": " + std::strerror(errno);
    return "";
  }
  std::string path = base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (const std::string& part : privateParts) {
    path += "/" + part;
    if (!check(path, error)) return "";
  }
  return path + "/";
}

std::string ensureWorkFolder(std::string& error) {
  return ensure(vantrel::rootPath("/tmp"), {"Merinth", "Vantrel_Obrixa"}, error);
}

namespace {
const char* const kApplicationsFolder = "/Applications";
const char* const kApplicationFolder = "Vantrel Obrixa";
}  // namespace

std::string ensureApplicationFolder(std::string& error) {
  return ensure(vantrel::rootPath(kApplicationsFolder), {kApplicationFolder}, error);
}

std::string ensureApplicationFolderOrTell(std::string& error, const DamagedFile::Kind& kind) {
  std::string folder = ensureApplicationFolder(error);
  if (!folder.empty()) return folder;
  std::string path = applicationFolderPath();
  // Without its final '/', the path lets lstat see a link itself and not the folder it leads to.
  path.pop_back();
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    DamagedFile::report(path, "cannot be made (" + error + ")", {kind.logName, kind.name, 0, false, false});
    return "";
  }
  const bool stray = !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
  const std::string reason =
      stray ? "is not a folder" : S_ISLNK(info.st_mode) ? "is a link" : "cannot be used (" + error + ")";
  DamagedFile::report(path, reason, {kind.logName, kind.name, 0, false, stray});
  // The second try can succeed only if the report has moved the stray entry away; otherwise
  // check() refuses it again.
  return stray ? ensureApplicationFolder(error) : "";
}

std::string applicationFolderPath() {
  std::string base = vantrel::rootPath(kApplicationsFolder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + kApplicationFolder + "/";
}

std::string ensureWorkSubfolder(const std::string& part, std::string& error) {
  const std::string work = ensureWorkFolder(error);
  return work.empty() ? std::string() : ensure(work, {part}, error);
}

bool isUsersOwn(const std::string& folder, std::string& error) {
  struct stat info {};
  // Unlike check(), this follows links and changes nothing on disk. Of the mode only the write bit
  // for others counts: 0755 passes, 0777 does not.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "the folder " + folder + " does not exist";
    return false;
  }
  if (info.st_uid != geteuid() || (info.st_mode & S_IWOTH) != 0) {
    error = "the folder " + folder + " is not your own folder";
    return false;
  }
  return true;
}

}  // namespace PrivateFolder
