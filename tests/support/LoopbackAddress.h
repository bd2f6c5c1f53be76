#pragma once
// 127.0.0.1 and a port, as the tests' sockets bind and connect to it.
#include <netinet/in.h>

#include <cstdint>

namespace vantrel_test {

inline sockaddr_in loopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace vantrel_test
