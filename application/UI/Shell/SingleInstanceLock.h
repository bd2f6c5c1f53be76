#pragma once
// Only one instance of the application runs for a user: the first takes an exclusive lock on the
// file "com.MRX.VantrelObrixa.runonce" in the user's runtime folder and holds it until it ends
// (the system frees it then, however the process ends). Other users are not affected.
#include <string>

class SingleInstanceLock {
 public:
  static constexpr const char* kName = "com.MRX.VantrelObrixa.runonce";

  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  enum class Result { Acquired, HeldByAnother, Unavailable };
  // Takes the lock; Unavailable (with the reason in `error`) when the lock file cannot be used.
  Result acquire(std::string& error);
  // The user's runtime folder ($XDG_RUNTIME_DIR when it is the user's own folder, else a private
  // folder "vantrel-<uid>" in /tmp under the root) and the lock file in it.
  static std::string lockPath(std::string& error);

 private:
  int fd_ = -1;
};
