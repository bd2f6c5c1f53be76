/*
 * Starts a program with pipes as its standard streams, feeds it, and collects its output and exit
 * status. Both waitForOutput() and wait() read through readSome(), which appends to output_, so
 * text read during one wait is still there for the next. A pid_ or descriptor of -1 means there is
 * nothing left to signal, reap or close, and the destructor relies on that. One object serves one
 * start(), which overwrites these members without releasing what they held.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel_test {

namespace {

std::vector<std::string> mergedEnvironment(const ChildProcess::Environment& changes) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The first '=' splits the entry, so "A=b=c" gives the name A and the value "b=c".
    const char* equals = strchr(*entry, '=');
    if (equals != nullptr) merged[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
  }
  for (const auto& [name, value] : changes) {
    if (value) merged[name] = *value;
    else merged.erase(name);
  }
  std::vector<std::string> lines;
  for (const auto& [name, value] : merged) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the list and stay
// unchanged; the closing null marks the end for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ChildProcess::~ChildProcess() {
  closeInput();
  if (pid_ > 0) {
    // SIGKILL cannot be caught or ignored, so the wait without a time limit that follows can reap
    // the program.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outputFd_ >= 0) close(outputFd_);
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const Environment& environment) {
  int input[2], output[2];
  // The original pipe ends close at exec, while the copies made by dup2 stay open. Otherwise the
  // program would hold the writing end of its own input and never meet its end.
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = mergedEnvironment(environment);
  std::vector<char*> argv = pointers(argumentTexts);
  std::vector<char*> envp = pointers(environmentTexts);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // While this process held a writing end, reading the output would never report its end.
  close(output[1]);
  inputFd_ = input[1];
  outputFd_ = output[0];
  // After a failed spawn the pid is unspecified, and kill() must not be given it.
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

void ChildProcess::writeInput(const std::string& text) {
  size_t done = 0;
  while (inputFd_ >= 0 && done < text.size()) {
    ssize_t n = ::write(inputFd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (inputFd_ >= 0) close(inputFd_);
  inputFd_ = -1;
}

bool ChildProcess::readSome(int timeoutMs) {
  if (outputFd_ < 0) return false;
  struct pollfd ready {outputFd_, POLLIN, 0};
  int n = poll(&ready, 1, timeoutMs);
  // A timeout or an interrupted poll is not the end of the output, so the answer is true and
  // callers check their own deadline.
  if (n <= 0) return true;
  char buffer[4096];
  ssize_t got = read(outputFd_, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) {
    close(outputFd_);
    outputFd_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool ChildProcess::waitForOutput(const std::string& text, int timeoutMs, size_t from) {
  long long end = nowMs() + timeoutMs;
  // The search covers all output kept since `from`, so a text split between two reads is still
  // found, and one already there needs no reading.
  while (output_.find(text, from) == std::string::npos) {
    long long left = end - nowMs();
    if (left <= 0 || !readSome(static_cast<int>(left))) break;
  }
  return output_.find(text, from) != std::string::npos;
}

int ChildProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  long long end = nowMs() + timeoutMs;
  int status = 0;
  // Output is read while the program runs; programs it started may keep the pipe open, so the
  // end of the program, not the end of the output, ends the wait.
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    long long left = end - nowMs();
    if (left <= 0) return -1;
    // Slices of at most 20 ms let the loop notice the program's end soon. Once the output has
    // ended, readSome() returns at once, and the sleep keeps the loop from spinning.
    if (!readSome(static_cast<int>(left < 20 ? left : 20))) usleep(10000);
  }
  // A reaped pid may be given to another process, so signal() and the destructor must no longer
  // use it.
  pid_ = -1;
  drainOutput();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::drainOutput() {
  while (outputFd_ >= 0) {
    struct pollfd ready {outputFd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !readSome(0)) break;
  }
}

void ChildProcess::signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

int ChildProcess::run(const std::string& program, const std::vector<std::string>& arguments,
                      const Environment& environment, std::string& output, int timeoutMs) {
  ChildProcess child;
  if (!child.start(program, arguments, environment)) return -1;
  // A program that reads its input meets the end at once instead of waiting for text until the
  // timeout.
  child.closeInput();
  int status = child.wait(timeoutMs);
  output = child.output();
  return status;
}

}  // namespace vantrel_test
