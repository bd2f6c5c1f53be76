/*
 * Launches the server program as a child process, waits until it accepts connections, gathers its
 * output and reaps it. start and runToEnd both go through spawn, which builds arguments and
 * environment and launches with posix_spawn, or through spawnAs when a user was set. pid_ is the
 * shared state: it is above 0 while a child is still to be reaped, and waitExit and running set it
 * back to -1. Settings for environment, user and output are read in spawn, so they must be made
 * before the start they are meant for.
 */
#include "DevhubdServer.h"

#include "BuildPaths.h"
#include "LoopbackAddress.h"
#include "Preload.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vantrel_test {

namespace {
const char kPrefsFile[] = "/Library/Preferences/com.merinth.mal.mal";

// A file that cannot be opened gives an empty string, so callers see a missing file and an empty
// one alike.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool canConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return ok;
}
}  // namespace

// mkdtemp writes the chosen name over the X's, hence the writable, null-terminated copy. If it
// fails, root_ stays empty, and start and runToEnd return without launching anything.
DevhubdServer::DevhubdServer() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/devhubd-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) root_ = name.data();
}

DevhubdServer::DevhubdServer(const std::string& sharedRoot) : root_(sharedRoot), ownsRoot_(false) {}

// The child is killed and reaped before its root is removed, so that it cannot go on writing files
// there during the removal. A shared root is left to the server that owns it.
DevhubdServer::~DevhubdServer() {
  if (pid_ > 0) stop(SIGKILL, 5000);
  if (outputPipe_ >= 0) close(outputPipe_);
  if (ownsRoot_ && !root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::string DevhubdServer::program() { return buildDir() + "/bin/devhubd"; }

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. Nothing holds
// the port after the close, so another process may take it before the caller does.
int DevhubdServer::freePort() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

bool DevhubdServer::spawn(const std::vector<std::string>& arguments) {
  startError_.clear();
  std::vector<std::string> argv = {program()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of argv, so argv must not change from here until the
  // launch; the same goes for environment and env below.
  std::vector<char*> args;
  for (auto& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);

  std::vector<std::pair<std::string, std::string>> changes = environment_;
  changes.emplace_back("VANTREL_ROOT", root_);
  std::vector<std::string> environment;
  // An inherited entry is dropped when a change has its name. The "=" belongs to the comparison: a
  // change to TMPDIR drops "TMPDIR=/x" but keeps "TMPDIR2=/x".
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    bool changed = false;
    for (const auto& [name, value] : changes) changed = changed || entry.rfind(name + "=", 0) == 0;
    if (!changed) environment.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) environment.push_back(name + "=" + value);
  }
  std::vector<char*> env;
  for (auto& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);

  std::string logPath = root_ + "/devhubd.log";
  if (uid_ != static_cast<uid_t>(-1)) return spawnAs(args, env, logPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both ends are close-on-exec, so the child keeps only the copies made as its descriptors 1 and
  // 2. A pipe left from an earlier start is closed first, and what was still unread in it is lost.
  int output[2] = {-1, -1};
  if (unreadOutput_) {
    if (outputPipe_ >= 0) close(outputPipe_);
    outputPipe_ = -1;
    if (pipe2(output, O_CLOEXEC) != 0) {
      const int error = errno;
      posix_spawn_file_actions_destroy(&actions);
      return cannotStart("a pipe for its output", error);
    }
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  } else {
    // Appending keeps the output of earlier starts on this root, so log() returns that as well.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  // File actions run in the order they were added: descriptor 1 must be in place before 2 is made
  // a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int result = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's writing end closed, a read can meet the end of the output once the child is
  // gone. Only the reading end is non-blocking: readOutput returns when the pipe is empty, while
  // the child still blocks on a full one.
  if (unreadOutput_) {
    close(output[1]);
    outputPipe_ = output[0];
    fcntl(outputPipe_, F_SETFL, O_NONBLOCK);
  }
  if (result != 0) {
    // posix_spawn leaves the pid unspecified on failure, and stop must not signal a stray number.
    pid_ = -1;
    return cannotStart(args[0], result);
  }
  return true;
}

// Only what is in the root at this call changes owner; files the test puts there later keep the
// test's user. lchown changes a symbolic link itself and not its target. The first failure ends
// the walk without a report.
void DevhubdServer::setUser(uid_t uid, gid_t gid, long threadLimit) {
  uid_ = uid;
  gid_ = gid;
  threadLimit_ = threadLimit;
  if (lchown(root_.c_str(), uid, gid) != 0) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, error)) {
    if (lchown(entry.path().c_str(), uid, gid) != 0) return;
  }
}

bool DevhubdServer::spawnAs(std::vector<char*>& args, std::vector<char*>& env, const std::string& logPath) {
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0 || fchown(log, uid_, gid_) != 0) {
    const int error = errno;
    if (log >= 0) close(log);
    return cannotStart(logPath, error);
  }
  // The program is opened here, as the test's user: a checkout in a folder only its owner may
  // enter (a home folder, mktemp's) is no way in for the other user, its file mode is.
  int program = open(args[0], O_RDONLY | O_CLOEXEC);
  if (program < 0) {
    const int error = errno;
    close(log);
    return cannotStart(args[0], error);
  }
  struct rlimit limit {static_cast<rlim_t>(threadLimit_), static_cast<rlim_t>(threadLimit_)};
  // In the child, the groups and the gid are changed before setuid, because after it the process
  // no longer has the right to change them.
  pid_ = fork();
  if (pid_ == 0) {
    // The child of a threaded process: only calls that are safe after fork.
    if (dup2(log, 1) < 0 || dup2(log, 2) < 0 || setgroups(0, nullptr) != 0 || setgid(gid_) != 0 ||
        setuid(uid_) != 0 || (threadLimit_ > 0 && setrlimit(RLIMIT_NPROC, &limit) != 0)) {
      // A failure in the child reaches the test as exit status 127 and not through startError_.
      // _exit leaves out the exit handlers and the buffered output copied from the parent.
      _exit(127);
    }
    fexecve(program, args.data(), env.data());
    _exit(127);
  }
  // Saved before the closes, which may overwrite errno.
  const int error = errno;
  close(program);
  close(log);
  return pid_ > 0 || cannotStart("a child process", error);
}

bool DevhubdServer::cannotStart(const std::string& what, int error) {
  startError_ = "devhubd not started: " + what + ": " + strerror(error) + "\n";
  return false;
}

bool DevhubdServer::start(const std::vector<std::string>& arguments, int timeoutMs) {
  // The prefs of an earlier run name a port that another test's server may hold by now: only
  // prefs this server wrote (a new file: it replaces them whole) tell its port.
  struct stat before {};
  // Taken before the launch, so that a new inode number afterwards shows that the file was
  // replaced.
  bool hadPrefs = stat((root_ + kPrefsFile).c_str(), &before) == 0;
  if (root_.empty() || !spawn(arguments)) return false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    // running also reaps, so a server that dies while starting ends the wait at once and not at
    // the deadline.
    if (!running()) return false;
    struct stat now {};
    bool written = stat((root_ + kPrefsFile).c_str(), &now) == 0 && (!hadPrefs || now.st_ino != before.st_ino);
    std::string text = written ? prefs() : std::string();
    // The leading newline ties the key to the start of a line. The pattern is 9 characters long,
    // so at + 9 is where the number begins: "\ntcpPort 14000" gives 14000.
    size_t at = text.find("\ntcpPort ");
    if (at != std::string::npos) {
      port_ = atoi(text.c_str() + at + 9);
      if (port_ > 0 && canConnect(port_)) return true;
    }
    pause(20);
  }
  // After a timeout the child is still running and pid_ still names it; stop or the destructor
  // ends it.
  return false;
}

int DevhubdServer::runToEnd(const std::vector<std::string>& arguments, int timeoutMs) {
  if (root_.empty() || !spawn(arguments)) return -1;
  return waitExit(timeoutMs);
}

// Polls so that the deadline can be kept. Past it the child is killed and then waited for without
// a limit, so that no zombie remains. An exit status is 0 to 255, so -1 cannot be mistaken for
// one.
int DevhubdServer::waitExit(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (pid_ > 0) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    pause(10);
  }
  return -1;
}

int DevhubdServer::stop(int signal, int timeoutMs) {
  // A pid_ of -1 must not get to kill, where it means every process the user may signal.
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  return waitExit(timeoutMs);
}

// A child found to have ended is reaped here and its exit status is dropped, so a later stop
// returns -1.
bool DevhubdServer::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void DevhubdServer::setUnreadOutput() { unreadOutput_ = true; }

void DevhubdServer::readOutput() const {
  if (outputPipe_ < 0) return;
  std::ofstream file(root_ + "/devhubd.log", std::ios::binary | std::ios::app);
  char chunk[65536];
  // Ends on 0, when no writer is left, or on -1, when the pipe is empty for now. The output lands
  // in the same file that a start without the pipe writes to.
  for (ssize_t got; (got = read(outputPipe_, chunk, sizeof chunk)) > 0;) file.write(chunk, got);
}

std::string DevhubdServer::log() const {
  readOutput();
  return readFile(root_ + "/devhubd.log") + startError_;
}

// Looks at least once, even with a timeout of 0. The log spans all starts on this root, so text
// from an earlier run also satisfies it.
bool DevhubdServer::waitForLog(const std::string& text, int timeoutMs) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (log().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    pause(20);
  }
}

MalLoginKeys DevhubdServer::keys() const {
  MalLoginKeys keys;
  malParseLoginKeys(readFile(root_ + "/Library/Preferences/com.merinth.mal.keys"), keys, nullptr);
  return keys;
}

void DevhubdServer::setEnvironment(const std::string& name, const std::string& value) {
  environment_.emplace_back(name, value);
}

// copy_file throws when the library cannot be copied, so a missing shim ends the call before the
// environment is changed.
void DevhubdServer::preload(const std::string& library) {
  const std::string copy = root_ + "/" + std::filesystem::path(library).filename().string();
  std::filesystem::copy_file(library, copy, std::filesystem::copy_options::overwrite_existing);
  setEnvironment("LD_PRELOAD", vantrel_test::preloadFirst(copy));
  // The sanitizer runtime wants to come first; a preloaded shim is loaded before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept in front, and the colon separates them from the added one.
  setEnvironment("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
}

std::string DevhubdServer::prefs() const { return readFile(root_ + kPrefsFile); }

// An existing file is truncated in place and keeps its inode, so start does not take a port
// written here for the server's own.
void DevhubdServer::writePrefs(const std::string& text) const {
  std::filesystem::create_directories(root_ + "/Library/Preferences");
  std::ofstream(root_ + kPrefsFile, std::ios::binary) << text;
}

}  // namespace vantrel_test
