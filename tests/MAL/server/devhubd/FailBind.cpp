// Preloaded into a devhubd under test: every bind of an IPv4 socket fails with "permission
// denied", as on a system that does not let the server have its port.
#include <cerrno>
#include <dlfcn.h>
#include <sys/socket.h>

extern "C" int bind(int socket, const struct sockaddr* address, socklen_t length) {
  if (address != nullptr && address->sa_family == AF_INET) {
    errno = EACCES;
    return -1;
  }
  using Bind = int (*)(int, const struct sockaddr*, socklen_t);
  static Bind real = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
  return real != nullptr ? real(socket, address, length) : -1;
}
