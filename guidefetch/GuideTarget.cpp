/*
 * Builds the path a download is saved under from a folder and a file name. form() checks the name,
 * has expandTilde() replace a leading "~" through homeOf(), and joins the two with one "/".
 */
#include "GuideTarget.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

bool homeOf(const std::string& user, std::string& home) {
  // Only a plain "~" looks at HOME; "~user" goes straight to the password database.
  if (user.empty()) {
    const char* fromEnvironment = std::getenv("HOME");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
      home = fromEnvironment;
      return true;
    }
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int rc = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                        : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
  // A user without an entry gives rc 0 with `found` null, so both are checked. The strings of
  // `found` lie in `buffer`, so the folder is copied before returning.
  if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') return false;
  home = found->pw_dir;
  return true;
}

}  // namespace

bool GuideTarget::expandTilde(const std::string& path, std::string& expanded) {
  if (path.empty() || path.front() != '~') {
    expanded = path;
    return true;
  }
  size_t slash = path.find('/');
  // For "~user/docs" the slash is at 5, so 4 characters from 1 give "user", and "/docs" is
  // appended to the home folder.
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (!homeOf(user, home)) return false;
  expanded = home + (slash == std::string::npos ? std::string() : path.substr(slash));
  return true;
}

bool GuideTarget::form(const std::string& folder, const std::string& name, std::string& path) {
  // The name arrives with its escapes decoded, so "%2F" or "%00" in an address can put a slash or
  // a null byte here.
  if (folder.empty() || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    return false;
  std::string base;
  if (!expandTilde(folder, base) || base.empty()) return false;
  if (base.back() != '/') base += '/';
  path = base + name;
  return true;
}
