#include "MalServerFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DamagedFile.h"
#include "LockFile.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "malKeys.h"
#include "malprefs.h"
#include "malprocessbinfile.h"

namespace {
const char kLockName[] = "lock";

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
// "com.merinth.mal.": the start of the names of the server's files beside its prefs.
std::string filesPrefix() {
  const std::string prefs = nameOf(malPrefsPath("mal"));
  return prefs.substr(0, prefs.size() - 3);
}

// Sets aside the server's own files in its preferences folder ("com.merinth.mal.<name>": prefs,
// port record, key file, lock) that a user other than the server's and root could have changed,
// so that none of them is taken for the server's. False when one cannot be moved.
bool setAsideOthersFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return true;  // nothing in it can be read either
  const std::string prefix = filesPrefix();
  bool moved = true;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Files set aside and unfinished ones hold a further '.': nothing reads them.
    if (name.rfind(prefix, 0) != 0 || name.find('.', prefix.size()) != std::string::npos) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string why = vantrel::changeableByOthers(st, {geteuid()});
    if (why.empty()) continue;
    const std::string path = folder + "/" + name;
    const std::string kept = DamagedFile::setAside(path);
    if (kept.empty()) {
      eprintf(1, "The file [%s] %s and cannot be set aside (%s): refused\n", path.c_str(), why.c_str(), strerror(errno));
      moved = false;
    } else {
      eprintf(1, "The file [%s] %s: it is kept as [%s]\n", path.c_str(), why.c_str(), kept.c_str());
    }
  }
  closedir(dir);
  return moved;
}

// "group NAME (gid N)", or "group gid N" for an id no group of the system has.
std::string groupText(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry {};
  group* found = nullptr;
  const std::string id = "gid " + std::to_string(gid);
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return "group " + std::string(found->gr_name) + " (" + id + ")";
  }
  return "group " + id;
}

// The preferences folder as the package makes it: the server's own user and group, mode 0755
// (every client enters it to read the port record and the key file; nobody else writes in it).
// A folder of the server's own that has another group or another mode is given both back, which
// is logged: taking the write bits away alone would leave a stranger's group able to list it and
// could keep the clients out. Anything else (a link, another user's folder, one in a folder
// others may change) is left to trustedFolder to refuse. False (logged) when it cannot be mended.
constexpr unsigned kPackagedFolderMode = 0755;

bool mendOwnFolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return true;
  if ((st.st_mode & 07777) == kPackagedFolderMode && st.st_gid == getegid()) return true;
  if (!vantrel::replaceableByOthers(folder, {geteuid()}).empty()) return true;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const std::string was = vantrel::ownerAndMode(st) + ", " + groupText(st.st_gid);
  const std::string wanted = groupText(getegid());
  const bool mended = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                      fchown(fd, static_cast<uid_t>(-1), getegid()) == 0 && fchmod(fd, kPackagedFolderMode) == 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!mended) {
    eprintf(1, "Preferences folder [%s] refused: it is %s and cannot be given %s and mode 0755 (%s); an "
            "administrator mends it with: %s\n", folder.c_str(), was.c_str(), wanted.c_str(), strerror(error),
            kMalRepairCommand);
    return false;
  }
  eprintf(1, "Folder [%s] was %s: given back %s and mode 0755\n", folder.c_str(), was.c_str(), wanted.c_str());
  return true;
}

// Removes the leftovers in `folder` whose intended name `wanted` accepts; only regular files of
// this process's user are touched.
template <typename Wanted>
void removeLeftoversIn(const std::string& folder, Wanted wanted) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  int removed = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string target;
    if (!vantrel::isAtomicWriteLeftover(entry->d_name, &target) || !wanted(target)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
      continue;
    }
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  if (removed > 0) eprintf(1, "Removed %d unfinished file(s) in [%s]\n", removed, folder.c_str());
}
}  // namespace

MalLockResult malLockInstallation() {
  std::string path = malPrefsPath(kLockName);
  const std::string folder = folderOf(path);
  std::string reason, narrowing, link;
  if (!mendOwnFolder(folder)) return MalLockResult::kRefused;
  if (!vantrel::trustedFolder(folder, false, &reason, &narrowing, &link)) {
    if (!link.empty()) {
      // The package's set-up makes folders where none are; it does not replace a link.
      eprintf(1, "Preferences folder [%s] refused: it %s; %s does not mend a link: an administrator replaces the link "
              "[%s] by a folder, then runs: %s\n", folder.c_str(), reason.c_str(), kMalRepairCommand, link.c_str(),
              kMalRepairCommand);
      return MalLockResult::kRefused;
    }
    // What stands in its place is not the package's to move: an administrator does that first.
    const bool folderThere = reason.rfind("is a link", 0) != 0 && reason.rfind("is not a folder", 0) != 0;
    eprintf(1, "Preferences folder [%s] refused: it %s; an administrator %s: %s\n", folder.c_str(), reason.c_str(),
            folderThere ? "mends it with" : "moves it away, then runs", kMalRepairCommand);
    return MalLockResult::kRefused;
  }
  if (!narrowing.empty()) eprintf(1, "Folder [%s] %s\n", folder.c_str(), narrowing.c_str());
  if (!setAsideOthersFiles(folder)) return MalLockResult::kRefused;
  int fd = LockFile::open(path, 0644, reason);
  if (fd < 0) {
    eprintf(1, "Unable to open the lock file (%s)\n", reason.c_str());
    return MalLockResult::kRefused;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    char holder[32] = {};
    ssize_t n = pread(fd, holder, sizeof holder - 1, 0);
    holder[n > 0 ? n : 0] = '\0';
    close(fd);
    if (error == EWOULDBLOCK) {
      eprintf(1, "Another devhubd (process %s) already serves this installation; lock [%s]\n",
              holder[0] != '\0' ? holder : "?", path.c_str());
    } else {
      eprintf(1, "Unable to lock [%s] (errno %d)\n", path.c_str(), error);
    }
    return MalLockResult::kHeld;
  }
  // The lock lasts as long as the process: the descriptor stays open until exit.
  std::string pid = std::to_string(getpid());
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    eprintf(0, "Unable to note the process in [%s]\n", path.c_str());
  }
  return MalLockResult::kLocked;
}

void malRemoveLeftovers() {
  const std::string prefix = filesPrefix();
  removeLeftoversIn(folderOf(malPrefsPath("mal")), [&prefix](const std::string& target) {
    return target.rfind(prefix, 0) == 0;
  });
  // The MAL folder is made private here too, so that one left open by an older server closes.
  std::string malFolder = vantrel::rootPath(kMalBinFolder);
  std::string reason;
  if (!vantrel::trustedFolder(malFolder, true, &reason)) {
    eprintf(1, "MAL folder [%s] refused: it %s\n", malFolder.c_str(), reason.c_str());
    return;
  }
  removeLeftoversIn(malFolder, [](const std::string& target) {
    return target.size() > 4 && target.compare(target.size() - 4, 4, ".mal") == 0;
  });
}
