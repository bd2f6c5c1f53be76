/*
 * Passes finished file contents from callers of save() to one detached thread through a queue
 * guarded by mutex_. The condition changed_ works both ways: it wakes the thread when a file
 * arrives and drain() when one is done.
 */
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

bool MalFileWriter::save(std::string name, std::string bytes, size_t records) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The file being written has left the queue, so up to five can be held at once: four waiting and
  // one in progress.
  if (waiting_.size() >= kMaxWaiting) {
    eprintf(1, "MAL data of [%s] not saved: %zu files still wait for the disk\n", name.c_str(), waiting_.size());
    return false;
  }
  waiting_.push_back({std::move(name), std::move(bytes), records});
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
    File file = std::move(waiting_.front());
    waiting_.pop_front();
    // Set before unlocking: during the write the queue may be empty, and drain() would otherwise
    // report completion too early. Unlocking lets save() queue files meanwhile.
    writing_ = true;
    lock.unlock();
    std::string path;
    // The serial number and the count name no patient: an administrator sees what was read.
    if (writeMalBinFile(file.name.c_str(), file.bytes, &path))
      eprintf(1, "Saved %zu records of meter [%s] in [%s]\n", file.records, file.name.c_str(), path.c_str());
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}
