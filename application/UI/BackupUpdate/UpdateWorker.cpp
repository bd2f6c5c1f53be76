#include "UpdateWorker.h"

#include "MalRunLoop.h"

UpdateWorker::~UpdateWorker() { stop(); }

void UpdateWorker::start(Work work) {
  if (thread_.joinable()) thread_.join();
  abort_ = false;
  busy_ = true;
  alive_ = std::make_shared<bool>(true);
  std::shared_ptr<bool> alive = alive_;
  thread_ = std::thread([this, work = std::move(work), alive]() mutable {
    Finish finish = work();
    MalRunLoop::main().post([this, finish = std::move(finish), alive]() {
      // `alive` is only read and written on the main thread.
      if (!*alive) return;
      busy_ = false;
      if (finish) finish();
    });
  });
}

void UpdateWorker::stop() {
  abort_ = true;
  if (alive_) *alive_ = false;
  if (thread_.joinable()) thread_.join();
  busy_ = false;
}

void UpdateWorker::report(Finish step) {
  // `alive_` was set before the work's thread started and stays until the next start().
  std::shared_ptr<bool> alive = alive_;
  MalRunLoop::main().post([alive, step = std::move(step)]() {
    if (*alive && step) step();
  });
}
