#pragma once
// Writes the server's MAL Binary files on a thread of its own, so that a disk that stalls holds
// up no client and no meter: a meter's records are taken in file form at once (a copy), then
// written in the order they were saved. A few files may wait; beyond that a save is refused and
// said in the log, so a stalled disk never makes the server's memory grow.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

class MalFileWriter {
 public:
  // Files that may wait for the disk at once.
  static constexpr size_t kMaxWaiting = 4;

  // The server's one writer; its thread starts with the first save and is never joined (it may
  // be stuck in the disk when the server ends).
  static MalFileWriter& shared();

  // Queues the file of the meter `name` (its serial number) holding `bytes` (MAL Binary form),
  // `records` records; once written, the log says how many records went to which file.
  // False, with the reason logged, when kMaxWaiting files wait already.
  bool save(std::string name, std::string bytes, size_t records);
  // Waits until no file waits or is being written (true), or for `timeoutMs` (false).
  bool drain(unsigned timeoutMs);

 private:
  MalFileWriter() = default;
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  struct File {
    std::string name, bytes;
    size_t records;
  };
  std::deque<File> waiting_;
  bool writing_ = false;
  bool started_ = false;
};
