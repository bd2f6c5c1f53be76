/*
 * Loads the list of programs that may be started and looks paths up in it. load has readList check
 * the folder, then the opened file, and read it whole; parse then turns the text into paths_. A
 * check that fails gives an empty list, so names answers false for every path, and the reason goes
 * back to the caller.
 */
#include "MalLaunchProgramList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "VantrelPath.h"

namespace {
constexpr char kListPath[] = "/etc/vantrel-obrixa/launch-programs";

// Only root, or the person this program runs for, may have made what it trusts; nobody else
// may be able to change it. `whose` and `changed` say what is wrong for the file or its folder.
bool trustedOwner(const struct stat& st, const std::string& whose, const char* changed, std::string* reason) {
  if (st.st_uid != 0 && st.st_uid != getuid()) {
    if (reason) *reason = whose + std::to_string(st.st_uid) + ", not of root";
    return false;
  }
  // A mode of 0755 passes; 0775 is refused for its group write bit, and a folder with 1777 is
  // refused despite its sticky bit.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (reason) *reason = changed;
    return false;
  }
  return true;
}

bool readList(const std::string& file, std::string& text, std::string* reason) {
  const std::string folder = file.substr(0, file.rfind('/'));
  struct stat folderStat {};
  // For a file directly below the root, such as "/x", the folder part is empty and "/" is checked
  // instead.
  if (stat(folder.empty() ? "/" : folder.c_str(), &folderStat) != 0) {
    if (reason) *reason = "is missing";
    return false;
  }
  if (!trustedOwner(folderStat, "is in a folder of uid ", "is in a folder other users can change", reason)) return false;
  // O_NOFOLLOW makes a link as the last part fail with ELOOP; O_NONBLOCK keeps a FIFO at this path
  // from blocking the open.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (reason) *reason = errno == ELOOP ? "is a link" : errno == ENOENT ? "is missing" : strerror(errno);
    return false;
  }
  struct stat st {};
  // Checks the opened descriptor, not the path, so the result holds for the very file that is read
  // below.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok && reason) *reason = "is not a regular file";
  if (ok) ok = trustedOwner(st, "belongs to uid ", "can be changed by other users", reason);
  // Tested before the resize, so the file's size cannot ask for more memory than kMaxBytes.
  if (ok && static_cast<size_t>(st.st_size) > MalLaunchProgramList::kMaxBytes) {
    ok = false;
    if (reason) *reason = "is longer than " + std::to_string(MalLaunchProgramList::kMaxBytes) + " bytes";
  }
  if (ok) {
    text.resize(static_cast<size_t>(st.st_size));
    ssize_t n = 0;
    do n = read(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    // A short read, as when the file shrank after fstat, refuses the whole list rather than using
    // part of it.
    ok = n == static_cast<ssize_t>(text.size());
    if (!ok && reason) *reason = "cannot be read";
  }
  close(fd);
  return ok;
}
}  // namespace

std::string MalLaunchProgramList::path() { return vantrel::rootPrefix() + kListPath; }

MalLaunchProgramList MalLaunchProgramList::load(std::string* reason) {
  std::string text;
  if (!readList(path(), text, reason)) return {};
  // An empty reason is how the caller tells a usable list, even one without paths, from a refused
  // one.
  if (reason) reason->clear();
  return parse(text);
}

MalLaunchProgramList MalLaunchProgramList::parse(const std::string& text) {
  MalLaunchProgramList list;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Only a full path names a program.
    if (!line.empty() && line.front() == '/') list.paths_.push_back(line);
  }
  // Lines starting with '#' or a blank fell out above because they do not begin with '/'.
  return list;
}

bool MalLaunchProgramList::names(const std::string& program) const {
  return !program.empty() && std::find(paths_.begin(), paths_.end(), program) != paths_.end();
}
