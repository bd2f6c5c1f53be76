// Preloaded into a devhubd under test: each time it opens one of the kernel's socket tables
// (/proc/net/tcp, /proc/net/tcp6), a line with the table's name is added to the file that
// VANTREL_TEST_SOCKET_TABLE_LOG names, so that a test sees whether, and how often, they were read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
using Open = FILE* (*)(const char*, const char*);

FILE* noted(const char* real, const char* path, const char* mode) {
  const char* log = getenv("VANTREL_TEST_SOCKET_TABLE_LOG");
  if (log != nullptr && path != nullptr && strncmp(path, "/proc/net/tcp", 13) == 0) {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (write(fd, path, strlen(path)) < 0 || write(fd, "\n", 1) < 0) {
        // Nothing to do: the test then sees fewer reads.
      }
      close(fd);
    }
  }
  auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, real));
  return open != nullptr ? open(path, mode) : nullptr;
}
}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) { return noted("fopen", path, mode); }

extern "C" FILE* fopen64(const char* path, const char* mode) { return noted("fopen64", path, mode); }
