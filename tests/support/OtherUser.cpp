/*
 * Lets a test running as root leave files, and start programs, under a user id that has no
 * account. One id serves the whole process, as user and as group. The sharing helpers put files
 * where such a program can reach them, and the identity change is made in a forked child because
 * it cannot be undone.
 */
#include "OtherUser.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <regex>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel_test {

bool OtherUser::available() { return geteuid() == 0; }

uid_t OtherUser::id() {
  static const uid_t other = [] {
    // Process 1234567 starts at 3134567 and counts up past ids that have an account.
    uid_t uid = 3100000 + static_cast<uid_t>(getpid()) % 100000;
    while (getpwuid(uid) != nullptr) ++uid;
    return uid;
  }();
  return other;
}

bool OtherUser::give(const std::string& path, unsigned mode) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  // chmod follows links and would change the target, so a link only gets its new owner.
  if (!S_ISLNK(info.st_mode) && chmod(path.c_str(), mode) != 0) return false;
  return lchown(path.c_str(), id(), id()) == 0;
}

bool OtherUser::become(uid_t uid, gid_t gid) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The user id goes last: once it is no longer root's, the process may not change its groups.
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && getuid() == uid;
}

gid_t OtherUser::groupWithout(const std::string& person) {
  const passwd* account = person.empty() ? nullptr : getpwnam(person.c_str());
  const gid_t own = account != nullptr ? account->pw_gid : static_cast<gid_t>(id());
  gid_t found = static_cast<gid_t>(-1);
  setgrent();
  for (const group* entry = getgrent(); entry != nullptr; entry = getgrent()) {
    // An account's primary group often does not list it as a member, so it is ruled out by number
    // here and the member list is searched afterwards.
    if (entry->gr_gid == 0 || entry->gr_gid == own || entry->gr_gid == static_cast<gid_t>(id())) continue;
    bool member = false;
    for (char** name = entry->gr_mem; name != nullptr && *name != nullptr; ++name) member = member || person == *name;
    if (!member) {
      found = entry->gr_gid;
      break;
    }
  }
  endgrent();
  return found;
}

std::string OtherUser::share(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  // True only when the folder was made just now; one that existed keeps its mode.
  if (fs::create_directories(folder)) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  const fs::path copy = fs::path(folder) / fs::path(file).filename();
  if (fs::exists(copy)) return copy.string();  // shared already
  std::error_code linked;
  fs::create_hard_link(file, copy, linked);
  // A hard link cannot cross file systems, hence the copy.
  if (linked) fs::copy_file(file, copy);
  return copy.string();
}

std::string OtherUser::leakOptions(const std::string& folder) {
  // LSAN_OPTIONS="suppressions='<file>':...", as the test run sets it.
  const char* leaks = getenv("LSAN_OPTIONS");
  const std::string options = leaks != nullptr ? leaks : "";
  std::smatch found;
  if (!std::regex_search(options, found, std::regex("suppressions='([^']*)'"))) return "";
  // With folder /t, "suppressions='/b/leaks.txt':x=1" becomes "suppressions='/t/leaks.txt':x=1";
  // the options around it stay.
  return found.prefix().str() + "suppressions='" + share(found[1].str(), folder) + "'" + found.suffix().str();
}

pid_t OtherUser::start(const std::string& program, const std::string& name, const std::string& argument) {
  if (!available()) return -1;
  pid_t child = fork();
  if (child == 0) {
    if (become(id(), static_cast<gid_t>(id()))) execl(program.c_str(), name.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    // Reached when the identity change or execl failed. The caller still gets a process id and
    // learns of it only from exit status 127.
    _exit(127);
  }
  return child;
}

}  // namespace vantrel_test
