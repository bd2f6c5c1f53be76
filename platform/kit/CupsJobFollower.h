#pragma once
// Follows a job CUPS took until it ends, on a thread of its own so that a slow or stalled
// scheduler never holds the windows: every few seconds the scheduler is asked for that one job's
// state (never for the queue's whole history). A job that ends without printing is told on the
// main loop.
#include <functional>
#include <string>

namespace kit {

class CupsJobFollower {
 public:
  using Failed = std::function<void(const std::string& reason)>;

  // Starts following job `id` of the queue at `printerUri`; `onFailed` (may be empty) is told on
  // the main loop, at most once, when the job is stopped, aborted or cancelled at the printer.
  // The scheduler's client library must be loaded.
  static void follow(const std::string& printerUri, int id, Failed onFailed);

  // The thread's name, as the system shows it.
  static constexpr const char* kThreadName = "print-follow";
};

}  // namespace kit
