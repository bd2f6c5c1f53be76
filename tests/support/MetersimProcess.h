#pragma once
// The meter simulator (or another program) started for a test, with its standard input and
// output on pipes; its output is read without blocking, so a test can poll it from a run loop.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"

extern char** environ;

class MetersimProcess {
 public:
  explicit MetersimProcess(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
  }
  ~MetersimProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
  }
  bool running() const { return pid_ > 0 && !exited_; }
  void say(const std::string& line) {
    std::string text = line + "\n";
    (void)!write(input_, text.data(), text.size());
  }
  // Everything the program wrote so far.
  const std::string& output() {
    char chunk[4096];
    ssize_t got;
    while ((got = read(output_, chunk, sizeof(chunk))) > 0) output_text_.append(chunk, static_cast<size_t>(got));
    return output_text_;
  }
  bool saw(const std::string& text) { return output().find(text) != std::string::npos; }
  // Waits until the output holds `text` at or after offset `from`; false after timeoutMs.
  bool waitFor(const std::string& text, int timeoutMs = 30000, size_t from = 0) {
    return vantrel_test::eventually([&] { return output().find(text, from) != std::string::npos; }, timeoutMs);
  }
  // Waits for the program to end; its exit status, or -1 when it did not end in time.
  int wait(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void signal(int number) { kill(pid_, number); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool exited_ = false;
  std::string output_text_;
};
