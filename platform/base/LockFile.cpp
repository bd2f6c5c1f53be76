/*
 * Tries the path once, moves aside whatever would not open as a regular file, and tries exactly
 * once more, so a place that stays blocked ends in -1 rather than a loop.
 */
#include "LockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DamagedFile.h"
#include "fileio.h"

namespace {

// -1 with what stands there when it is no regular file that opens.
int openRegular(const std::string& path, mode_t mode, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) {
    why = errno == ELOOP ? "is a link" : errno == EISDIR ? "is a folder" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Opening can succeed on a FIFO or a device, so the kind is checked on the descriptor itself,
  // which a later change at the path cannot alter.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISFIFO(st.st_mode) ? "is a FIFO" : "is not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int LockFile::open(const std::string& path, mode_t mode, std::string& reason) {
  std::string why;
  int fd = openRegular(path, mode, why);
  if (fd >= 0) return fd;
  const std::string kept = DamagedFile::setAside(path);
  if (kept.empty()) {
    // Here why still tells how the open failed, while errno now tells why setAside() did.
    reason = path + " " + why + " and could not be set aside (" + std::strerror(errno) + ")";
    return -1;
  }
  eprintf(1, "The lock file [%s] %s: it is kept as [%s] and a new one is made\n", path.c_str(), why.c_str(),
          kept.c_str());
  fd = openRegular(path, mode, why);
  if (fd < 0) reason = path + " " + why;
  return fd;
}
