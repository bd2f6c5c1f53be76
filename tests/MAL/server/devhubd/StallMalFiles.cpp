// Preloaded into a devhubd under test: the disk under the meter files' folder stalls. An fsync
// of a file below a "/MRXMAL/" folder never returns, as on a disk or network mount that hangs;
// every other file is written as usual.
#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <string>

extern "C" int fsync(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length > 0) {
    target[length] = '\0';
    if (strstr(target, "/MRXMAL/") != nullptr) {
      for (;;) pause();
    }
  }
  using Fsync = int (*)(int);
  static Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return real != nullptr ? real(fd) : -1;
}
