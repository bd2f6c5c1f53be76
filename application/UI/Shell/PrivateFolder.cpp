/*
 * Builds a folder path one level at a time and accepts each private level only after checking what
 * is really on disk. ensure does the work; the two functions after it only supply a base and part
 * names. A failure at any level stops the walk, but levels already made stay.
 */
#include "PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "VantrelPath.h"

namespace PrivateFolder {

std::string ensure(const std::string& base, const std::vector<std::string>& privateParts, std::string& error) {
  if (!vantrel::makeFolders(base, 0755)) {
    error = "cannot make " + base + ": " + std::strerror(errno);
    return "";
  }
  std::string path = base;
  for (const std::string& part : privateParts) {
    path += "/" + part;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + path + ": " + std::strerror(errno);
      return "";
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return "";
    }
    // mkdir's EEXIST says only that the name is taken. lstat does not follow a link, so a link to
    // a folder is seen here as a link.
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
      error = path + " is not a folder of its own (a link or a file): refused";
      return "";
    }
    if (info.st_uid != geteuid()) {
      error = path + " belongs to another user: refused";
      return "";
    }
    // 0755 & 0077 leaves 0055, so chmod runs; 0700 leaves 0 and is skipped.
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) {
      error = "cannot make " + path + " private: " + std::strerror(errno);
      return "";
    }
  }
  return path + "/";
}

std::string ensureWorkFolder(std::string& error) {
  return ensure(vantrel::rootPath("/tmp"), {"Merinth", "Vantrel_Obrixa"}, error);
}

std::string ensureApplicationFolder(std::string& error) {
  return ensure(vantrel::rootPath("/Applications"), {"Vantrel Obrixa"}, error);
}

}  // namespace PrivateFolder
