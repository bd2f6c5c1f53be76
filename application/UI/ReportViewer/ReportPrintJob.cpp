/*
 * Runs one print on a worker thread: run() makes the folder, draws the files in turn, waits for
 * print() or cancel(), and then hands over the chosen file or records why not. The main thread
 * only stores its request under mutex_ and polls finished(); the worker reads the request through
 * needed() and wakes the main loop as it goes on. A job ends only after print() or cancel(), and
 * the destructor cancels by itself.
 */
#include "ReportPrintJob.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "Application.h"
#include "ReportSetPdf.h"

namespace {
std::atomic<int> filesBeingDrawn{0};
}  // namespace

ReportPrintJob::ReportPrintJob(const ReportDocument& document, std::vector<File> files, FolderMaker makeFolder)
    : document_(document),
      files_(std::move(files)),
      makeFolder_(std::move(makeFolder)),
      states_(files_.size(), FileState::Waiting),
      errors_(files_.size()) {
  // Started in the body, when the members run() uses are all built.
  thread_ = std::thread([this] { run(); });
}

ReportPrintJob::~ReportPrintJob() {
  cancel();
  thread_.join();
  // The thread has ended, so states_ is read without the lock.
  for (size_t i = 0; i < files_.size(); ++i) {
    if (states_[i] == FileState::Written) unlink(files_[i].path.c_str());
  }
}

void ReportPrintJob::print(size_t index, kit::PrintService& service, const kit::PrintChoice& choice,
                           const kit::PrintOptions& options) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first valid request wins; an index out of range leaves the job waiting.
    if (printAsked_ || cancelled_ || index >= files_.size()) return;
    printAsked_ = true;
    chosen_ = index;
    service_ = &service;
    choice_ = choice;
    options_ = options;
  }
  changed_.notify_all();
}

void ReportPrintJob::cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool ReportPrintJob::finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

ReportPrintJob::Outcome ReportPrintJob::outcome() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outcome_;
}

std::string ReportPrintJob::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

bool ReportPrintJob::drawingInBackground() { return filesBeingDrawn.load() > 0; }

// Before a choice each file is needed; after print(1), file 0 is not, and its drawing is told to
// stop.
bool ReportPrintJob::needed(size_t index) const { return !cancelled_ && (!printAsked_ || chosen_ == index); }

void ReportPrintJob::run() {
  // The folder is made here, not on the main thread: a busy disk holds up no window.
  std::string error;
  if (makeFolder_ && makeFolder_(error).empty()) {
    failAll(error);
  } else {
    for (size_t i = 0; i < files_.size(); ++i) draw(i);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also catches a request made while the files were being drawn.
  changed_.wait(lock, [this] { return printAsked_ || cancelled_; });
  if (cancelled_) {
    outcome_ = Outcome::Cancelled;
  } else if (states_[chosen_] != FileState::Written) {
    outcome_ = Outcome::Failed;
    error_ = errors_[chosen_];
  } else {
    // handOver() takes the lock itself, and submitting under it would block finished() on the main
    // thread.
    lock.unlock();
    handOver();
    lock.lock();
  }
  finished_ = true;
  lock.unlock();
  wakeMainThread();
}

void ReportPrintJob::failAll(const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(states_.begin(), states_.end(), FileState::Failed);
    std::fill(errors_.begin(), errors_.end(), error);
  }
  wakeMainThread();
}

void ReportPrintJob::draw(size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!needed(index)) {
      states_[index] = FileState::Skipped;
      return;
    }
  }
  ++filesBeingDrawn;
  std::string error;
  const bool written = ReportSetPdf::writePrintFile(document_, files_[index].path, files_[index].blackAndWhite, error, [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return !needed(index);
  });
  --filesBeingDrawn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A drawing stopped because of the user's choice counts as skipped, not failed.
    states_[index] = written ? FileState::Written : needed(index) ? FileState::Failed : FileState::Skipped;
    errors_[index] = error;
  }
  wakeMainThread();
}

void ReportPrintJob::handOver() {
  // The request is read once: print() takes no second one.
  const File& file = files_[chosen_];
  std::string error;
  const kit::PrintResult result = service_->submit(file.path, choice_, options_, error);
  std::lock_guard<std::mutex> lock(mutex_);
  outcome_ = result == kit::PrintResult::Printed ? Outcome::Printed : Outcome::Failed;
  error_ = error;
  // The printing system has the bytes: the file holds patient data and goes at once.
  unlink(file.path.c_str());
  // No longer Written, so the destructor does not unlink the path again.
  states_[chosen_] = FileState::Skipped;
}

void ReportPrintJob::wakeMainThread() { kit::Application::performOnMainThread([] {}); }
