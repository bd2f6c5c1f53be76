#pragma once
// The file a program holds a lock on for as long as it runs, so that a second copy finds it
// taken. What stands in its place and cannot be opened as one (a folder, a link, a FIFO, a file
// the program may not open) would keep the program from ever taking it: that is kept aside beside
// itself (DamagedFile::setAside), logged, and a new lock file made.
#include <sys/types.h>

#include <string>

class LockFile {
 public:
  // `path` opened for reading and writing as a regular file (made with `mode` when missing),
  // never following a link nor waiting on a FIFO; -1 with the reason when it cannot be.
  static int open(const std::string& path, mode_t mode, std::string& reason);
};
