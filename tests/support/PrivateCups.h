#pragma once
// A CUPS scheduler of the test's own: Debian's cupsd as a child process with its configuration,
// spool, logs and socket in a temporary folder, never the machine's. Queues print through
// cups-filters' PDF driver to a file of the test's folder, so what a printer would have got is
// read back as a PDF.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace vantrel_test {

class PrivateCups {
 public:
  PrivateCups() = default;
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  ~PrivateCups();

  // Success when the machine has the scheduler, its tools and the PDF driver; else what it lacks.
  static ::testing::AssertionResult available();
  // Starts the scheduler; false with the reason in `error`.
  bool start(std::string& error);
  void stop();

  // What clients set CUPS_SERVER to.
  const std::string& server() const { return socket_; }
  const std::string& folder() const { return folder_; }
  // The file the queue `name` writes its jobs to (each job replaces the last).
  std::string outputOf(const std::string& name) const { return folder_ + "/out/" + name + ".pdf"; }

  // Adds a queue taking jobs, the default when `makeDefault`.
  bool addQueue(const std::string& name, bool makeDefault, std::string& error);
  // Adds a queue that takes jobs and then cannot print them: its device is a file in a folder
  // that does not exist, so every job ends aborted.
  bool addBrokenQueue(const std::string& name, std::string& error);
  // Makes the queue the default, the one a print dialog offers first.
  bool makeDefault(const std::string& name, std::string& error);
  // Gives the queue a quota of one kilobyte a day and uses it up with a job of its own: CUPS
  // then refuses every further job ("Quota limit reached."), though the queue looks ready.
  bool exhaustQuota(const std::string& name, std::string& error);
  // The queue refuses (false) or takes (true) new jobs.
  bool setAccepting(const std::string& name, bool accepting, std::string& error);
  // The number of the queue's jobs that completed; -1 when the scheduler cannot be asked.
  int completedJobs(const std::string& name) const;
  // True while a job of the queue waits or prints.
  bool busy(const std::string& name) const;
  // The id of the queue's newest job, whatever its state; 0 when it has none.
  int lastJob(const std::string& name) const;
  // What the scheduler keeps of job `id`: each attribute's value as ipptool shows it
  // ("print-color-mode" -> "monochrome", "page-ranges" -> "2-3,5-5").
  std::map<std::string, std::string> jobAttributes(int id) const;
  // The scheduler's log, for failure messages.
  std::string log() const;

  // Leaves `count` cancelled jobs in the queue's history.
  bool addHistory(const std::string& name, int count, std::string& error);
  // Cancels job `id`.
  bool cancelJob(int id, std::string& error);
  // From now on the scheduler writes each line of its access log a while after it answered, as
  // a busy machine may have it (strace holds those writes back); false with the reason in `error`.
  bool logLate(std::string& error);
  // The scheduler stops answering (SIGSTOP), as a stalled one would, and answers again.
  void pause();
  void resume();
  // The IPP operations the scheduler was asked for ("Get-Jobs", "Get-Job-Attributes"), in
  // order, from `offset` of its access log on.
  std::vector<std::string> operationsSince(size_t offset) const;
  // Where later requests begin in the access log (in `offset`); false with the reason in `error`.
  // The scheduler logs a request only after its answer went out, so a tool that has its answer
  // may not be in the log yet: the mark is a request of its own, and the offset is taken once
  // that is logged, behind every request answered before.
  bool markAccessLog(size_t& offset, std::string& error);

 private:
  // Runs a CUPS tool against this scheduler; its exit status (output in `output`).
  int tool(const std::string& program, const std::vector<std::string>& arguments, std::string& output) const;
  // The ipp: URI of `resource` on this scheduler's socket.
  std::string uriOf(const std::string& resource) const;

  std::string folder_;
  std::string socket_;
  std::unique_ptr<ChildProcess> daemon_;
  std::unique_ptr<ChildProcess> tracer_;  // holds back the access log's writes after logLate()
  int marks_ = 0;
};

}  // namespace vantrel_test
