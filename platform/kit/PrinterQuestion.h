#pragma once
// Asks a print service for its printers on a thread of its own, so that a slow or hung printing
// system never holds the windows: the answer is kept on the main loop, which is woken for it. A
// question given up (the object gone before the answer) leaves its thread to end by itself; its
// late answer is dropped.
#include <memory>

#include "PrintService.h"

namespace kit {

class PrinterQuestion {
 public:
  // Starts asking at once. `service` must outlive the asking thread (the shared service does).
  explicit PrinterQuestion(PrintService& service);
  PrinterQuestion(const PrinterQuestion&) = delete;
  PrinterQuestion& operator=(const PrinterQuestion&) = delete;

  // Main thread: true once the answer reached the main loop.
  bool answered() const;
  // The answer; empty until answered().
  const PrinterList& answer() const;

  // The thread's name, as the system shows it.
  static constexpr const char* kThreadName = "print-list";

 private:
  struct State {
    bool answered = false;
    PrinterList printers;
  };
  // Shared with the answer posted to the main loop, which may come after this object is gone.
  std::shared_ptr<State> state_;
};

}  // namespace kit
