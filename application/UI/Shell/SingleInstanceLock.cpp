/*
 * Picks a lock file path, opens the file and tries an exclusive flock on it without waiting. The
 * descriptor in fd_ carries the lock: it stays open after Acquired until the destructor closes it,
 * and is -1 after any other result.
 */
#include "SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "LockFile.h"
#include "PrivateFolder.h"
#include "VantrelPath.h"

namespace {

bool isOwnFolder(const char* path) {
  struct stat info {};
  return path != nullptr && path[0] == '/' && lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

std::string SingleInstanceLock::lockPath(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (isOwnFolder(runtime)) return std::string(runtime) + "/" + kName;
  // ensure returns its path with a trailing '/', so kName follows directly, unlike the runtime
  // path above.
  std::string folder =
      PrivateFolder::ensure(vantrel::rootPath("/tmp"), {"vantrel-" + std::to_string(geteuid())}, error);
  return folder.empty() ? "" : folder + kName;
}

SingleInstanceLock::Result SingleInstanceLock::acquire(std::string& error) {
  const std::string path = lockPath(error);
  if (path.empty()) return Result::Unavailable;
  fd_ = LockFile::open(path, 0600, error);
  if (fd_ < 0) return Result::Unavailable;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Acquired;
  // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK; errno is tested before
  // close can overwrite it.
  const bool held = errno == EWOULDBLOCK;
  error = held ? "another instance is running" : std::string("cannot lock ") + path + ": " + std::strerror(errno);
  close(fd_);
  fd_ = -1;
  return held ? Result::HeldByAnother : Result::Unavailable;
}
