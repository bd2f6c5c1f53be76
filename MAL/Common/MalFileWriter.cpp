#include "MalFileWriter.h"

#include <chrono>
#include <thread>

#include "fileio.h"
#include "malprocessbinfile.h"

MalFileWriter& MalFileWriter::shared() {
  // Never destroyed: its thread may outlive the program's statics while the disk stalls.
  static MalFileWriter* writer = new MalFileWriter();
  return *writer;
}

bool MalFileWriter::save(std::string name, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_.size() >= kMaxWaiting) {
    eprintf(1, "MAL data of [%s] not saved: %zu files still wait for the disk\n", name.c_str(), waiting_.size());
    return false;
  }
  waiting_.emplace_back(std::move(name), std::move(bytes));
  if (!started_) {
    started_ = true;
    std::thread([this] { run(); }).detach();
  }
  changed_.notify_all();
  return true;
}

bool MalFileWriter::drain(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return waiting_.empty() && !writing_; });
}

void MalFileWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty(); });
    std::pair<std::string, std::string> file = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    lock.unlock();
    writeMalBinFile(file.first.c_str(), file.second);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}
