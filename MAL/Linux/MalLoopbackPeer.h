#pragma once
// Who is at the other end of a TCP connection on this machine's loopback interface. TCP carries
// no user, but the kernel knows which user made every socket: a listening socket's user stays
// with each connection it accepts (whichever process later holds it), and a connecting socket
// keeps the user of the process that made it. Asked with the connection's own four addresses,
// the answer cannot come from another socket that took the port meanwhile.
//
// The kernel is asked through its socket diagnostics (netlink); where those cannot be used or
// give no sure answer (an error: "no such socket" is also what a kernel without a TCP handler
// says), its socket tables /proc/net/tcp and /proc/net/tcp6 answer the same question. A socket
// of both kinds (a listener on [::]) holds an IPv4 connection's addresses mapped into IPv6 ones.
// When neither way can tell, nobody is named.
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MalLoopbackPeer {
 public:
  enum class Source { kAny, kSocketDiagnostics, kProcTable };

  // For a client: the user that owns the listener whose connection `fd` (a connected IPv4 TCP
  // socket between two loopback addresses) reached. Empty when it is not such a socket, when
  // the other end is gone or no process holds it any more, or when the kernel cannot tell. A
  // connection the listener's side has not yet taken in full (its handshake still being
  // finished) is asked again for a short while.
  static std::optional<uint32_t> listenerOwner(int fd, Source source = Source::kAny);
  // For a server: the user that owns the socket that connected to `fd` (accepted). One look:
  // a connecting socket is whole before it is accepted, and a server never waits on a client.
  static std::optional<uint32_t> connectorOwner(int fd, Source source = Source::kAny);
  // The same for a connection whose two addresses the server knows already (its listener's, and
  // the other end's from accept): nothing more is asked of the socket, so that turning away an
  // outsider costs little more than taking his connection and closing it.
  static std::optional<uint32_t> connectorOwner(const sockaddr_in& self, const sockaddr_in& other,
                                                Source source = Source::kAny);

  // The same for connections to one listener at once (a server takes in a burst of them): the
  // kernel is asked about them all, and about the listener, in one exchange. owners[i] answers
  // others[i]; a connection that exchange leaves unanswered is asked about alone, as above. When
  // the diagnostics find the listener, their "no such socket" about a connection is sure: it is
  // gone, and names nobody without the socket tables being read.
  static std::vector<std::optional<uint32_t>> connectorOwners(const sockaddr_in& self,
                                                              const std::vector<sockaddr_in>& others,
                                                              Source source = Source::kAny);

  // The user's login name, or "uid N" when the user has none.
  static std::string userName(uint32_t uid);
};
