#pragma once
// Files and folders as another local user leaves them: the test (run as root) hands what it made
// to a user id no account has, the way that user would have made it. Without root there is no
// other user to be, and the callers skip.
#include <string>
#include <sys/types.h>

namespace vantrel_test {

class OtherUser {
 public:
  // True when the test may make files of another user (it runs as root).
  static bool available();
  // A user id no account has and nothing runs as.
  static uid_t id();
  // Gives `path` (not following a link) to the other user with `mode`; false when it cannot.
  static bool give(const std::string& path, unsigned mode);
  // Starts `program` as the other user, its process named `name` (argv[0]) and handed
  // `argument`; its id, or -1. The caller ends it.
  static pid_t start(const std::string& program, const std::string& name, const std::string& argument);
  // In a child process: becomes `uid` and `gid` for good, with no other groups, and ends with the
  // test. False when it cannot.
  static bool become(uid_t uid, gid_t gid);
  // A named group of this machine's, not root's, that neither the other user nor the account
  // `person` (when given) is in: a meters' group that they are outside of. -1 when there is none.
  static gid_t groupWithout(const std::string& person = "");

  // A program run as another user may not reach the build's files: the checkout may lie in a
  // folder only its owner may enter (a CI folder made 0700, root's home). `file` hard-linked (or
  // copied) into `folder` (made open to all when missing) under its own name, unless a file of
  // that name is there already; the copy's path.
  static std::string share(const std::string& file, const std::string& folder);
  // The test run's LSAN_OPTIONS with its suppressions file shared into `folder`; empty when the
  // run names none.
  static std::string leakOptions(const std::string& folder);
};

}  // namespace vantrel_test
