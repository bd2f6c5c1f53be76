// Preloaded into a devhubd under test: the kernel cannot tell who holds a socket. Its socket
// diagnostics cannot be opened and its socket tables cannot be read, as in a sandbox that hides
// both, so that no connection's user is known.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <linux/netlink.h>
#include <sys/socket.h>

namespace {
bool isSocketTable(const char* path) { return path != nullptr && strncmp(path, "/proc/net/tcp", 13) == 0; }
}  // namespace

extern "C" int socket(int domain, int type, int protocol) {
  if (domain == AF_NETLINK && protocol == NETLINK_SOCK_DIAG) {
    errno = EACCES;
    return -1;
  }
  using Socket = int (*)(int, int, int);
  static Socket real = reinterpret_cast<Socket>(dlsym(RTLD_NEXT, "socket"));
  return real != nullptr ? real(domain, type, protocol) : -1;
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  if (isSocketTable(path)) {
    errno = ENOENT;
    return nullptr;
  }
  using Open = FILE* (*)(const char*, const char*);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
  return real != nullptr ? real(path, mode) : nullptr;
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  if (isSocketTable(path)) {
    errno = ENOENT;
    return nullptr;
  }
  using Open = FILE* (*)(const char*, const char*);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
  return real != nullptr ? real(path, mode) : nullptr;
}
