#include "PrinterQuestion.h"

#include <pthread.h>

#include <thread>

#include "Application.h"

namespace kit {

PrinterQuestion::PrinterQuestion(PrintService& service) : state_(std::make_shared<State>()) {
  // Nobody waits for it: a printing system that never answers holds only this thread.
  std::thread([&service, state = state_] {
    pthread_setname_np(pthread_self(), kThreadName);
    PrinterList printers = service.printers();
    Application::performOnMainThread([state, printers = std::move(printers)]() mutable {
      state->printers = std::move(printers);
      state->answered = true;
    });
  }).detach();
}

bool PrinterQuestion::answered() const { return state_->answered; }

const PrinterList& PrinterQuestion::answer() const { return state_->printers; }

}  // namespace kit
