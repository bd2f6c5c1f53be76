#include "MalLoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "VantrelPath.h"

namespace {

// The kernel's TCP states, as its diagnostics and its socket table give them.
constexpr unsigned kStateSynReceived = 3;
constexpr unsigned kStateTimeWait = 6;
constexpr unsigned kStateClose = 7;
constexpr unsigned kStateListen = 10;
constexpr unsigned kStateNewSynReceived = 12;
// A connection the other end is still taking in is asked again this often, this many times.
constexpr int kRetryPauseMs = 2;
constexpr int kAttempts = 500;
constexpr int kReplyWaitMs = 2000;
// Connections asked about in one exchange with the kernel (beside the listener); more are
// asked about alone.
constexpr size_t kMostInOneExchange = 64;

struct Endpoints {
  sockaddr_in self{};
  sockaddr_in other{};
};

enum class Answer { kOwner, kNotYet, kGone, kUnavailable };

struct Outcome {
  Answer answer;
  uint32_t uid = 0;
};

bool isLoopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }

bool endpointsOf(int fd, Endpoints& ends) {
  socklen_t length = sizeof ends.self;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ends.self), &length) != 0 || ends.self.sin_family != AF_INET)
    return false;
  length = sizeof ends.other;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ends.other), &length) != 0 || ends.other.sin_family != AF_INET)
    return false;
  return isLoopback(ends.self) && isLoopback(ends.other);
}

// Only a full socket carries its user: a half-made connection, one that is ending in
// TIME_WAIT, a listener or a closed socket say user 0 or nothing about this connection. A
// connection no process holds (inode 0) that says user 0 may be one whose process has closed it
// (the kernel keeps such an end without a user) or one a listener of root's has not yet
// accepted: asked again, it becomes one or the other.
Outcome ownerInState(unsigned state, uint32_t uid, unsigned long inode) {
  if (state == kStateNewSynReceived || state == kStateSynReceived) return {Answer::kNotYet};
  if (state == kStateTimeWait || state == kStateClose || state == kStateListen) return {Answer::kGone};
  if (uid == 0 && inode == 0) return {Answer::kNotYet};
  return {Answer::kOwner, uid};
}

// An IPv4 address as a socket of both kinds (a listener on [::]) holds it: ::ffff:a.b.c.d.
bool isMappedAddress(const uint32_t words[4], uint32_t address) {
  return words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff) && words[3] == address;
}

// Whether the socket found is the connection asked for: an IPv4 one, or one of both kinds that
// holds the IPv4 addresses mapped.
bool sameConnection(const inet_diag_msg& found, const inet_diag_sockid& asked) {
  const inet_diag_sockid& is = found.id;
  if (is.idiag_sport != asked.idiag_sport || is.idiag_dport != asked.idiag_dport) return false;
  if (found.idiag_family == AF_INET6) {
    return isMappedAddress(is.idiag_src, asked.idiag_src[0]) && isMappedAddress(is.idiag_dst, asked.idiag_dst[0]);
  }
  return found.idiag_family == AF_INET && is.idiag_src[0] == asked.idiag_src[0] &&
         is.idiag_dst[0] == asked.idiag_dst[0];
}

// A thread's netlink socket for the kernel's socket diagnostics, kept from one question to the
// next: a server asks once per connection, and a socket made and closed each time would cost
// more than the connection itself. An exchange that fails in any way closes it (no late answer
// can then be taken for the next question's); the next question makes a new one.
class DiagnosticsSocket {
 public:
  ~DiagnosticsSocket() { drop(); }
  // Numbers for `count` questions, the first returned: an answer carries its question's number.
  uint32_t number(size_t count) {
    const uint32_t first = next_;
    next_ += static_cast<uint32_t>(count);
    return first;
  }
  // Sends `request` (numbered `asked`) and reads the kernel's answer into the buffer; its
  // length, or -1.
  ssize_t exchange(const void* request, size_t length, uint32_t asked) {
    ssize_t got = send(request, length) ? recv(fd_, reply_, sizeof reply_, MSG_DONTWAIT) : -1;
    pollfd ready{fd_, POLLIN, 0};
    if (got < 0 && errno == EAGAIN && poll(&ready, 1, kReplyWaitMs) == 1) got = recv(fd_, reply_, sizeof reply_, 0);
    if (got >= static_cast<ssize_t>(sizeof(nlmsghdr)) && reply()->nlmsg_seq == asked) return got;
    drop();
    return -1;
  }
  // Sends `count` requests in one buffer and reads the kernel's answers, one each, as they stand
  // when it has taken them all in (it answers exact lookups within the send); `answer` is
  // called with each. Fewer than `count`: the socket goes, with any answer still to come.
  void exchangeMany(const void* requests, size_t length, size_t count,
                    const std::function<void(const nlmsghdr*, size_t)>& answer) {
    if (count == 0 || !send(requests, length)) return;
    if (answers_.size() < count * kAnswerBytes) answers_.resize(count * kAnswerBytes);
    std::vector<iovec> slots(count);
    std::vector<mmsghdr> messages(count);
    for (size_t i = 0; i < count; ++i) {
      slots[i] = {answers_.data() + i * kAnswerBytes, kAnswerBytes};
      messages[i].msg_hdr.msg_iov = &slots[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    int got = recvmmsg(fd_, messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    for (int i = 0; i < got; ++i) {
      // A cut answer is no answer: its question is asked again alone.
      if ((messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 || messages[i].msg_len < sizeof(nlmsghdr)) continue;
      answer(reinterpret_cast<const nlmsghdr*>(slots[i].iov_base), messages[i].msg_len);
    }
    if (got != static_cast<int>(count)) drop();
  }
  nlmsghdr* reply() { return reinterpret_cast<nlmsghdr*>(reply_); }

 private:
  // An answer to one exact lookup: the socket's details and a few attributes.
  static constexpr size_t kAnswerBytes = 1024;

  bool send(const void* request, size_t length) {
    if (fd_ < 0) fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ < 0) return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd_, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(length)) {
      return true;
    }
    drop();
    return false;
  }
  void drop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  uint32_t next_ = 1;
  alignas(nlmsghdr) uint8_t reply_[8192];
  std::vector<uint8_t> answers_;  // made on the first batch: most threads never ask one
};

thread_local DiagnosticsSocket diagnostics;

// The question for the socket whose own address is the other end's and whose remote address is
// ours.
struct DiagnosticsRequest {
  nlmsghdr head;
  inet_diag_req_v2 request;
};

DiagnosticsRequest diagnosticsRequest(const Endpoints& ends, uint32_t sequence) {
  DiagnosticsRequest message{};
  message.head.nlmsg_len = sizeof message;
  message.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.head.nlmsg_flags = NLM_F_REQUEST;
  message.head.nlmsg_seq = sequence;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  inet_diag_sockid& id = message.request.id;
  id.idiag_sport = ends.other.sin_port;
  id.idiag_dport = ends.self.sin_port;
  id.idiag_src[0] = ends.other.sin_addr.s_addr;
  id.idiag_dst[0] = ends.self.sin_addr.s_addr;
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return message;
}

// Whether an answer is the kernel's "no such socket".
bool isNoSuchSocket(const nlmsghdr* head, size_t length) {
  return length >= NLMSG_LENGTH(sizeof(nlmsgerr)) && head->nlmsg_type == NLMSG_ERROR &&
         static_cast<const nlmsgerr*>(NLMSG_DATA(head))->error == -ENOENT;
}

// What the kernel's answer to `asked` (`got` bytes from `head`) says.
Outcome diagnosticsOutcome(const nlmsghdr* head, ssize_t got, const inet_diag_sockid& asked) {
  for (; got > 0 && NLMSG_OK(head, static_cast<size_t>(got)); head = NLMSG_NEXT(head, got)) {
    // An error says nothing sure: "no such socket" (-ENOENT) is also what a kernel without a
    // handler for TCP answers, so the socket table is asked instead.
    if (head->nlmsg_type == NLMSG_ERROR) return {Answer::kUnavailable};
    if (head->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(head));
    // A lookup that finds no connection falls back to a listener on the port: that is not
    // the socket this connection reached.
    if (!sameConnection(*found, asked)) return {Answer::kGone};
    return ownerInState(found->idiag_state, found->idiag_uid, found->idiag_inode);
  }
  return {Answer::kUnavailable};
}

Outcome askSocketDiagnostics(const Endpoints& ends) {
  const uint32_t number = diagnostics.number(1);
  const DiagnosticsRequest message = diagnosticsRequest(ends, number);
  ssize_t got = diagnostics.exchange(&message, sizeof message, number);
  if (got < 0) return {Answer::kUnavailable};
  return diagnosticsOutcome(diagnostics.reply(), got, message.request.id);
}

// The same question to one of the kernel's socket tables: one line per socket, addresses as the
// kernel holds them (hexadecimal words in the machine's byte order) and ports in hexadecimal.
// The IPv6 table holds the sockets of both kinds, with IPv4 addresses mapped.
Outcome askProcTable(const Endpoints& ends, const char* path, bool mapped) {
  FILE* table = fopen(path, "re");
  if (table == nullptr) return {Answer::kUnavailable};
  Outcome outcome{Answer::kGone};
  char line[512];
  if (fgets(line, sizeof line, table) == nullptr) outcome = {Answer::kUnavailable};  // the heading
  const char* format = mapped ? " %*u: %8X%8X%8X%8X:%4X %8X%8X%8X%8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu"
                              : " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu";
  const int fields = mapped ? 13 : 7;
  while (outcome.answer == Answer::kGone && fgets(line, sizeof line, table) != nullptr) {
    uint32_t local[4] = {}, remote[4] = {};
    unsigned localPort = 0, remotePort = 0, state = 0, uid = 0;
    unsigned long inode = 0;
    int got = mapped ? sscanf(line, format, &local[0], &local[1], &local[2], &local[3], &localPort, &remote[0],
                              &remote[1], &remote[2], &remote[3], &remotePort, &state, &uid, &inode)
                     : sscanf(line, format, &local[0], &localPort, &remote[0], &remotePort, &state, &uid, &inode);
    if (got != fields || localPort != ntohs(ends.other.sin_port) || remotePort != ntohs(ends.self.sin_port)) continue;
    const bool same = mapped ? isMappedAddress(local, ends.other.sin_addr.s_addr) &&
                                   isMappedAddress(remote, ends.self.sin_addr.s_addr)
                             : local[0] == ends.other.sin_addr.s_addr && remote[0] == ends.self.sin_addr.s_addr;
    if (same) outcome = ownerInState(state, uid, inode);
  }
  fclose(table);
  return outcome;
}

// Both tables: the IPv4 one, then the one of sockets of both kinds. One that cannot be read
// says nothing of the other's answer; none read: the kernel cannot tell.
Outcome askProcTables(const Endpoints& ends) {
  Outcome ipv4 = askProcTable(ends, "/proc/net/tcp", false);
  if (ipv4.answer != Answer::kGone && ipv4.answer != Answer::kUnavailable) return ipv4;
  Outcome both = askProcTable(ends, "/proc/net/tcp6", true);
  if (both.answer == Answer::kUnavailable) return ipv4;
  return both;
}

// What the diagnostics could not say, the socket tables are asked (where they may be).
Outcome orFromProcTables(const Outcome& outcome, const Endpoints& ends, MalLoopbackPeer::Source source) {
  if (outcome.answer == Answer::kUnavailable && source == MalLoopbackPeer::Source::kAny) return askProcTables(ends);
  return outcome;
}

Outcome ask(const Endpoints& ends, MalLoopbackPeer::Source source) {
  if (source == MalLoopbackPeer::Source::kProcTable) return askProcTables(ends);
  return orFromProcTables(askSocketDiagnostics(ends), ends, source);
}

// A connector's user as one answer gives it: nobody unless the kernel named a user.
std::optional<uint32_t> connectorIn(const Outcome& outcome) {
  if (outcome.answer == Answer::kOwner) return outcome.uid;
  return std::nullopt;
}

std::optional<uint32_t> ownerBetween(const Endpoints& ends, MalLoopbackPeer::Source source, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) poll(nullptr, 0, kRetryPauseMs);
    Outcome outcome = ask(ends, source);
    if (outcome.answer == Answer::kOwner) return outcome.uid;
    if (outcome.answer != Answer::kNotYet) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<uint32_t> ownerOfOtherEnd(int fd, MalLoopbackPeer::Source source, int attempts) {
  Endpoints ends;
  if (!endpointsOf(fd, ends)) return std::nullopt;
  return ownerBetween(ends, source, attempts);
}

}  // namespace

// Loopback finishes a handshake at once; only a machine under load takes a moment.
std::optional<uint32_t> MalLoopbackPeer::listenerOwner(int fd, Source source) {
  return ownerOfOtherEnd(fd, source, kAttempts);
}

std::optional<uint32_t> MalLoopbackPeer::connectorOwner(int fd, Source source) {
  return ownerOfOtherEnd(fd, source, 1);
}

std::optional<uint32_t> MalLoopbackPeer::connectorOwner(const sockaddr_in& self, const sockaddr_in& other,
                                                        Source source) {
  const Endpoints ends{self, other};
  if (self.sin_family != AF_INET || other.sin_family != AF_INET || !isLoopback(self) || !isLoopback(other))
    return std::nullopt;
  return ownerBetween(ends, source, 1);
}

std::vector<std::optional<uint32_t>> MalLoopbackPeer::connectorOwners(const sockaddr_in& self,
                                                                     const std::vector<sockaddr_in>& others,
                                                                     Source source) {
  std::vector<std::optional<uint32_t>> owners(others.size());
  // Those the exchange leaves unanswered are asked about alone (which names nobody for what is
  // no loopback connection at all).
  std::vector<bool> answered(others.size(), false);
  if (source != Source::kProcTable && isLoopback(self) && self.sin_family == AF_INET) {
    std::vector<size_t> asked;  // the connection each question after the first is about
    for (size_t i = 0; i < others.size() && asked.size() < kMostInOneExchange; ++i) {
      if (others[i].sin_family == AF_INET && isLoopback(others[i])) asked.push_back(i);
    }
    // The first question is about the listener itself. Its answer shows that the kernel's
    // diagnostics know TCP sockets: then "no such socket" means that the connection is gone,
    // and the socket tables are not read for it (costly, and a client that resets each
    // connection as soon as it is made would have them read for every one).
    const uint32_t first = diagnostics.number(asked.size() + 1);
    std::vector<DiagnosticsRequest> requests{diagnosticsRequest(Endpoints{self, self}, first)};
    for (size_t k = 0; k < asked.size(); ++k) {
      requests.push_back(diagnosticsRequest(Endpoints{self, others[asked[k]]}, first + 1 + static_cast<uint32_t>(k)));
    }
    std::vector<std::pair<const nlmsghdr*, size_t>> answers(requests.size(), {nullptr, 0});
    diagnostics.exchangeMany(requests.data(), requests.size() * sizeof(DiagnosticsRequest), requests.size(),
                             [&](const nlmsghdr* head, size_t length) {
                               // Each answer carries the number of its question.
                               const uint32_t k = head->nlmsg_seq - first;
                               if (k < answers.size()) answers[k] = {head, length};
                             });
    const bool knowsTcp = answers[0].first != nullptr && answers[0].first->nlmsg_type == SOCK_DIAG_BY_FAMILY;
    for (size_t k = 0; k < asked.size(); ++k) {
      const auto [head, length] = answers[k + 1];
      if (head == nullptr) continue;
      const size_t i = asked[k];
      Outcome outcome = diagnosticsOutcome(head, static_cast<ssize_t>(length), requests[k + 1].request.id);
      if (knowsTcp && isNoSuchSocket(head, length)) outcome = {Answer::kGone};
      owners[i] = connectorIn(orFromProcTables(outcome, Endpoints{self, others[i]}, source));
      answered[i] = true;
    }
  }
  for (size_t i = 0; i < others.size(); ++i) {
    if (!answered[i]) owners[i] = connectorOwner(self, others[i], source);
  }
  return owners;
}

std::string MalLoopbackPeer::userName(uint32_t uid) { return vantrel::userName(uid); }
