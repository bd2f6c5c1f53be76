#pragma once
// Runs the built devhubd for a test: in a temporary VANTREL_ROOT of its own, on a free port,
// its log written to a file in that root; stopped with SIGTERM (or killed) at the end.
#include <string>
#include <sys/types.h>
#include <vector>

#include "malKeys.h"

namespace vantrel_test {

class DevhubdServer {
 public:
  DevhubdServer();
  // A server on the root of another (which keeps it): a second server of one installation.
  explicit DevhubdServer(const std::string& sharedRoot);
  DevhubdServer(const DevhubdServer&) = delete;
  DevhubdServer& operator=(const DevhubdServer&) = delete;
  ~DevhubdServer();

  // The temporary root and a path below it ("/Library/..." -> "<root>/Library/...").
  const std::string& root() const { return root_; }
  std::string path(const std::string& absolute) const { return root_ + absolute; }

  // Starts devhubd with `arguments` and waits until it listens (its port is read from the
  // server prefs' tcpPort). False when it did not come up within timeoutMs.
  bool start(const std::vector<std::string>& arguments, int timeoutMs = 60000);
  // Runs devhubd to its end (for options that end it at once); its exit status.
  int runToEnd(const std::vector<std::string>& arguments, int timeoutMs = 30000);
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends `signal` and waits for the end; the exit status, or -1 (killed after timeoutMs, or
  // ended by a signal).
  int stop(int signal = 15, int timeoutMs = 30000);
  bool running();

  // Standard output (and error) of the next start go to a pipe that nobody reads, as the output
  // of a service whose journal has stalled, until log() reads it (the reader catching up).
  void setUnreadOutput();
  // Everything the server logged so far (with unread output: what waited is read first), and
  // why the last start failed when the server could not be started at all.
  std::string log() const;
  // Waits until the log holds `text`.
  bool waitForLog(const std::string& text, int timeoutMs = 30000) const;

  // The login keys of the server's installation (its key file; zero keys when there is none).
  MalLoginKeys keys() const;
  // Environment changes for the next start: a value sets, an empty one removes.
  void setEnvironment(const std::string& name, const std::string& value);
  // Preloads the shared library `library` (a test's shim) into the next start. The loader splits
  // LD_PRELOAD at blanks, so a copy in the root (a folder without any) is preloaded.
  void preload(const std::string& library);
  // Runs the server as another user (the test must be root): the root folder becomes that
  // user's, so that the server can keep its files there. A `threadLimit` above 0 is the most
  // processes and threads that user may have.
  void setUser(uid_t uid, gid_t gid, long threadLimit = 0);

  // The server prefs file "mal" (empty when missing).
  std::string prefs() const;
  void writePrefs(const std::string& text) const;

  // A port that was free a moment ago.
  static int freePort();
  // The build folder's bin/devhubd.
  static std::string program();

 private:
  bool spawn(const std::vector<std::string>& arguments);
  bool spawnAs(std::vector<char*>& args, std::vector<char*>& env, const std::string& logPath);
  int waitExit(int timeoutMs);
  // Notes why the server could not be started (`error` an errno value); false.
  bool cannotStart(const std::string& what, int error);

  std::string root_;
  bool ownsRoot_ = true;
  std::vector<std::pair<std::string, std::string>> environment_;
  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  long threadLimit_ = 0;
  // Reads what waits in the unread output's pipe into the log file.
  void readOutput() const;

  pid_t pid_ = -1;
  int port_ = -1;
  bool unreadOutput_ = false;
  int outputPipe_ = -1;  // the reading end, when the output goes to a pipe
  std::string startError_;
};

}  // namespace vantrel_test
