/*
 * Reads small files whose contents may be unusable, and makes sure that someone hears about it
 * when they are. read() passes a failure to report(), which moves the file aside if its kind asks
 * for that, logs a line and hands a notice to the listener. Notices that come before there is a
 * listener wait in the shared state until setListener() delivers them or takeWaiting() collects
 * them.
 */
#include "DamagedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "VantrelPath.h"
#include "fileio.h"

namespace {

// `lock` guards the other members. It is held only to copy or change them, not while a listener
// runs or a line is logged.
struct Shared {
  std::mutex lock;
  DamagedFile::Listener listener;
  std::vector<DamagedFile::Notice> waiting;
  std::set<std::string> toldInPlace;  // files told about that could not be moved: told once a run
};

Shared& shared() {
  static auto* state = new Shared();  // never destroyed: a reader may run while the program ends
  return *state;
}

// ".damaged-YYYYMMDD-HHMMSS" for now, in local time as the person reads it.
std::string asideSuffix() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
  return stamp;
}

// Renames `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: look first (only this user's own folders are written).
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string DamagedFile::setAside(const std::string& path) {
  const std::string base = path + asideSuffix();
  for (int n = 1; n <= 100; ++n) {
    // The first try has the bare time stamp; if that name is taken, "-2" up to "-100" follow.
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    if (renameNoReplace(path, target)) return target;
    // Only a taken name is worth another try. errno is left as it is for report() to explain.
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

bool DamagedFile::read(const std::string& path, std::string& bytes, const Kind& kind) {
  bytes.clear();
  struct stat st {};
  // A missing file is no damage and is not reported. Other lstat errors go on to the reader for a
  // reason; `st` is then still zeros, so the folder and FIFO tests below do not match.
  if (path.empty() || (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))) return false;
  std::string reason;
  const bool whole = kind.usersOwn ? vantrel::readOwnFile(path, bytes, kind.maxBytes, &reason)
                                  : vantrel::readSmallFile(path, bytes, kind.maxBytes, &reason);
  if (whole) return true;
  // Compares with the exact wording the fileio readers give; if that changed, a file that just
  // vanished would be reported as damaged.
  if (reason == "does not exist") return false;  // gone since it was looked at
  if (S_ISDIR(st.st_mode)) reason = "is a folder";
  if (S_ISFIFO(st.st_mode)) reason = "is a FIFO";
  report(path, reason, kind);
  return false;
}

void DamagedFile::report(const std::string& path, const std::string& reason, const Kind& kind) {
  Shared& state = shared();
  Notice notice{path, kind.name, reason, kind.setAside ? setAside(path) : ""};
  // Taken at once, before later calls can overwrite errno; it is used only when the move failed.
  const int moveError = kind.setAside ? errno : 0;
  const char* logName = kind.logName.c_str();
  Listener listener;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // A file that stays in place would be found again at each read, so its path is told once. A
    // file moved aside is told each time, as the next one at that path is a new file.
    if (notice.keptAs.empty() && !state.toldInPlace.insert(path).second) return;
    listener = state.listener;
    if (!listener) state.waiting.push_back(notice);
  }
  if (!notice.keptAs.empty()) {
    eprintf(1, "The %s %s %s: the defaults are used; the file is kept as %s\n", logName, path.c_str(),
            reason.c_str(), notice.keptAs.c_str());
  } else if (kind.setAside) {
    eprintf(1, "The %s %s %s: the defaults are used; it could not be set aside (%s)\n", logName, path.c_str(),
            reason.c_str(), std::strerror(moveError));
  } else {
    eprintf(1, "The %s %s %s: the defaults are used\n", logName, path.c_str(), reason.c_str());
  }
  // The copy is called after the lock is released, so a listener may call back into this class
  // without a deadlock.
  if (listener) listener(notice);
}

void DamagedFile::setListener(Listener listener) {
  std::vector<Notice> waiting;
  {
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().listener = listener;
    // Swapping under the lock means a waiting notice is handed over once. An empty listener leaves
    // the notices waiting.
    if (listener) waiting.swap(shared().waiting);
  }
  for (const Notice& notice : waiting) listener(notice);
}

std::vector<DamagedFile::Notice> DamagedFile::takeWaiting() {
  std::lock_guard<std::mutex> guard(shared().lock);
  std::vector<Notice> waiting;
  waiting.swap(shared().waiting);
  return waiting;
}
