#pragma once
// Runs a built program of the suite for a test: chosen arguments and environment, its
// standard output (and error) read through a pipe, its exit status collected.
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel_test {

class ChildProcess {
 public:
  // Environment changes on top of the test's own: a value sets, std::nullopt removes.
  using Environment = std::map<std::string, std::optional<std::string>>;

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the program if it still runs.
  ~ChildProcess();

  // Starts `program` with `arguments` (argv[1]...); standard input is a pipe the test can
  // write to, standard output and error go to one pipe. False when it cannot be started.
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             const Environment& environment = {});

  pid_t pid() const { return pid_; }
  void writeInput(const std::string& text);
  void closeInput();

  // Reads output until `text` has appeared (at or after offset `from` of the output) or
  // `timeoutMs` passed; true when it appeared.
  bool waitForOutput(const std::string& text, int timeoutMs = 30000, size_t from = 0);
  // Everything read so far.
  const std::string& output() const { return output_; }

  // Waits for the end (reading all output) up to `timeoutMs`; the exit status, or -1 when it
  // did not end in time or ended by a signal.
  int wait(int timeoutMs = 20000);
  void signal(int number);

  // Runs a program to its end, waiting up to `timeoutMs` as wait() does: its output and exit
  // status.
  static int run(const std::string& program, const std::vector<std::string>& arguments,
                 const Environment& environment, std::string& output, int timeoutMs = 20000);

 private:
  // Reads what is available within `timeoutMs`; false at end of output.
  bool readSome(int timeoutMs);
  // Reads what is already waiting in the pipe.
  void drainOutput();

  pid_t pid_ = -1;
  int inputFd_ = -1;
  int outputFd_ = -1;
  std::string output_;
};

}  // namespace vantrel_test
