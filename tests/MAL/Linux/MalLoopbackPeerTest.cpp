// Who owns the other end of a loopback connection: the kernel's answer, through its socket
// diagnostics and through its socket table, for listeners and for connecting sockets, of this
// test's own user and (as root) of another user.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "MalLoopbackPeer.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"
#include "ProcessStatus.h"

namespace {

using vantrel_test::OtherUser;
using vantrel_test::OtherUserListener;
using Source = MalLoopbackPeer::Source;

// A listening socket of this test's user on a free loopback port.
struct OwnListener {
  OwnListener() {
    sockaddr_in address = vantrel_test::loopbackAddress(0);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~OwnListener() { close(fd); }
  int accepted() {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 30000) == 1 ? accept(fd, nullptr, nullptr) : -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  uint16_t port = 0;
};

// A listening socket of this test's user on [::] that takes IPv4 connections too (dual stack),
// as anyone may hold a port on every address.
struct DualStackListener {
  DualStackListener() {
    int no = 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin6_port);
  }
  ~DualStackListener() { close(fd); }
  int accepted() {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 30000) == 1 ? accept(fd, nullptr, nullptr) : -1;
  }
  int fd = socket(AF_INET6, SOCK_STREAM, 0);
  uint16_t port = 0;
};

int connectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// The connector's user as a server asks with the addresses it knows (its listener's, and the
// other end's from accept) rather than the socket.
std::optional<uint32_t> connectorOwnerByAddresses(int server, Source source) {
  sockaddr_in self{}, other{};
  socklen_t length = sizeof self;
  getsockname(server, reinterpret_cast<sockaddr*>(&self), &length);
  length = sizeof other;
  getpeername(server, reinterpret_cast<sockaddr*>(&other), &length);
  return MalLoopbackPeer::connectorOwner(self, other, source);
}

class MalLoopbackPeerTest : public ::testing::TestWithParam<Source> {};

TEST_P(MalLoopbackPeerTest, BothEndsOfAConnectionOfOneUserNameThatUser) {
  OwnListener listener;
  int client = connectTo(listener.port);
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client, GetParam()), getuid());
  EXPECT_EQ(MalLoopbackPeer::connectorOwner(server, GetParam()), getuid());
  EXPECT_EQ(connectorOwnerByAddresses(server, GetParam()), getuid());
  close(client);
  close(server);
}

// A server asks once per connection: however many it asks about, the answers stay right and
// it holds no more descriptors than after the first.
TEST_P(MalLoopbackPeerTest, ManyQuestionsAreAnsweredWithoutHoldingMoreDescriptors) {
  OwnListener listener;
  size_t held = 0;
  for (int question = 0; question < 200; ++question) {
    int client = connectTo(listener.port);
    int server = listener.accepted();
    ASSERT_GE(server, 0);
    ASSERT_EQ(connectorOwnerByAddresses(server, GetParam()), getuid()) << "question " << question;
    ASSERT_EQ(MalLoopbackPeer::listenerOwner(client, GetParam()), getuid()) << "question " << question;
    close(client);
    close(server);
    if (question == 0) held = vantrel_test::openDescriptors(getpid());
    ASSERT_EQ(vantrel_test::openDescriptors(getpid()), held) << "question " << question;
  }
}

// Connections asked about together, as a server asks about a burst it has taken in: each answer
// is the one its connection gets alone, in its place, with more of them than one exchange with
// the kernel holds. Among them, addresses the kernel knows no connection of (one where only a
// listener is, one where nothing is) and one that is not loopback name nobody.
TEST_P(MalLoopbackPeerTest, ConnectionsAskedAboutTogetherAreAnsweredEachAsAlone) {
  OwnListener listener;
  sockaddr_in self = vantrel_test::loopbackAddress(listener.port);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);  // a port where nothing listens or connects
  sockaddr_in nothing = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof nothing;
  ASSERT_EQ(bind(unconnected, reinterpret_cast<sockaddr*>(&nothing), sizeof nothing), 0);
  getsockname(unconnected, reinterpret_cast<sockaddr*>(&nothing), &length);
  sockaddr_in elsewhere = vantrel_test::loopbackAddress(5327);
  elsewhere.sin_addr.s_addr = htonl(0x0a000001);

  std::vector<int> ends;
  std::vector<sockaddr_in> others;
  std::vector<std::optional<uint32_t>> expected;
  const auto takeIn = [&](std::optional<uint32_t> user) {
    const int server = listener.accepted();
    ASSERT_GE(server, 0);
    ends.push_back(server);
    sockaddr_in other{};
    socklen_t otherLength = sizeof other;
    getpeername(server, reinterpret_cast<sockaddr*>(&other), &otherLength);
    others.push_back(other);
    expected.push_back(user);
  };
  // Another user's client, when there is one, waits for a byte of answer: its socket stays.
  std::thread otherUser;
  for (int i = 0; i < 70; ++i) {
    if (i == 35 && OtherUser::available()) {
      otherUser = std::thread([&] {
        std::vector<uint8_t> answer;
        vantrel_test::exchangeAs(vantrel_test::otherUserIdentity(), listener.port, {'?'}, 1, answer);
      });
      ASSERT_NO_FATAL_FAILURE(takeIn(OtherUser::id()));
      char asked = 0;
      ASSERT_EQ(recv(ends.back(), &asked, 1, 0), 1);
    }
    ends.push_back(connectTo(listener.port));
    ASSERT_NO_FATAL_FAILURE(takeIn(getuid()));
    if (i % 10 == 3) {
      for (const sockaddr_in& unknown : {self, nothing, elsewhere}) {
        others.push_back(unknown);
        expected.push_back(std::nullopt);
      }
    }
  }
  EXPECT_EQ(MalLoopbackPeer::connectorOwners(self, others, GetParam()), expected);
  const size_t held = vantrel_test::openDescriptors(getpid());
  EXPECT_EQ(MalLoopbackPeer::connectorOwners(self, others, GetParam()), expected) << "asked again";
  EXPECT_EQ(vantrel_test::openDescriptors(getpid()), held) << "no descriptor more for asking again";
  for (size_t i = 0; i < others.size(); ++i) {
    EXPECT_EQ(MalLoopbackPeer::connectorOwner(self, others[i], GetParam()), expected[i]) << "alone, " << i;
  }
  if (otherUser.joinable()) {
    send(ends[35 * 2], "!", 1, MSG_NOSIGNAL);
    otherUser.join();
  }
  for (int fd : ends) close(fd);
  close(unconnected);
}

TEST_P(MalLoopbackPeerTest, AListenerOnEveryAddressOfBothKindsIsNamed) {
  // Its connections are IPv6 sockets that hold the IPv4 addresses mapped: they are in the
  // kernel's IPv6 table, and its diagnostics give them as IPv6.
  // Asked once accepted: a connection root's listener has not taken in yet says nothing.
  DualStackListener listener;
  int client = connectTo(listener.port);
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client, GetParam()), getuid());
  close(client);
  close(server);
}

TEST_P(MalLoopbackPeerTest, AnEndNoProcessHoldsIsNeverTakenForRoots) {
  // The other end closed by its process: while it ends, the kernel keeps it without a process,
  // and at last without a user, where it says root. That must never count as root's.
  OwnListener listener;
  int client = connectTo(listener.port);
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  close(server);
  pollfd ended{client, POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 30000), 1);  // the close has reached the client
  std::optional<uint32_t> owner = MalLoopbackPeer::listenerOwner(client, GetParam());
  if (getuid() == 0) {
    EXPECT_EQ(owner, std::nullopt);
  } else {
    EXPECT_NE(owner, std::optional<uint32_t>(0u));
  }
  close(client);
}

TEST_P(MalLoopbackPeerTest, WhatIsNotALoopbackConnectionNamesNobody) {
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(unconnected, GetParam()), std::nullopt);
  EXPECT_EQ(MalLoopbackPeer::connectorOwner(unconnected, GetParam()), std::nullopt);
  close(unconnected);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(pair[0], GetParam()), std::nullopt);
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(-1, GetParam()), std::nullopt);
  // Addresses that are not both loopback IPv4 ones name nobody either.
  const sockaddr_in loopback = vantrel_test::loopbackAddress(5327);
  sockaddr_in elsewhere = loopback, unset{};
  elsewhere.sin_addr.s_addr = htonl(0x0a000001);
  for (const auto& [self, other] : {std::pair{loopback, elsewhere}, std::pair{elsewhere, loopback},
                                    std::pair{unset, loopback}, std::pair{loopback, unset}}) {
    EXPECT_EQ(MalLoopbackPeer::connectorOwner(self, other, GetParam()), std::nullopt);
  }
}

TEST_P(MalLoopbackPeerTest, AListenerOfAnotherUserIsThatUsersEvenBeforeItAccepts) {
  OtherUserListener other;
  if (!other.start()) GTEST_SKIP() << "needs root, to listen as another user";
  int client = connectTo(other.port());
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client, GetParam()), OtherUser::id());
  close(client);
  ASSERT_TRUE(other.waitForEndedConnections(1));
}

TEST_P(MalLoopbackPeerTest, AClientOfAnotherUserIsThatUsers) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to connect as another user";
  OwnListener listener;
  std::vector<uint8_t> answer;
  bool exchanged = false;
  // The other user's client waits for one byte of answer: its socket stays while it is asked about.
  std::thread client([&] {
    exchanged = vantrel_test::exchangeAs(vantrel_test::otherUserIdentity(), listener.port, {'?'}, 1, answer);
  });
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  char asked = 0;
  ASSERT_EQ(recv(server, &asked, 1, 0), 1);
  EXPECT_EQ(MalLoopbackPeer::connectorOwner(server, GetParam()), OtherUser::id());
  EXPECT_EQ(connectorOwnerByAddresses(server, GetParam()), OtherUser::id());
  ASSERT_EQ(send(server, "!", 1, 0), 1);
  client.join();
  EXPECT_TRUE(exchanged);
  EXPECT_EQ(answer, std::vector<uint8_t>{'!'});
  close(server);
}

INSTANTIATE_TEST_SUITE_P(Kernel, MalLoopbackPeerTest,
                         ::testing::Values(Source::kSocketDiagnostics, Source::kProcTable, Source::kAny),
                         [](const auto& info) {
                           switch (info.param) {
                             case Source::kSocketDiagnostics: return "SocketDiagnostics";
                             case Source::kProcTable: return "ProcTable";
                             default: return "Any";
                           }
                         });

// The error the kernel's socket diagnostics answer a question about `fd`'s other end with (0:
// an answer came that was no error, -1: no answer).
int diagnosticsError(int fd) {
  sockaddr_in self{}, other{};
  socklen_t length = sizeof self;
  getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length);
  length = sizeof other;
  getpeername(fd, reinterpret_cast<sockaddr*>(&other), &length);
  int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return -1;
  struct {
    nlmsghdr head;
    inet_diag_req_v2 request;
  } message{};
  message.head.nlmsg_len = sizeof message;
  message.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.head.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = other.sin_port;
  message.request.id.idiag_dport = self.sin_port;
  message.request.id.idiag_src[0] = other.sin_addr.s_addr;
  message.request.id.idiag_dst[0] = self.sin_addr.s_addr;
  message.request.id.idiag_cookie[0] = message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  alignas(nlmsghdr) char reply[8192];
  pollfd ready{diag, POLLIN, 0};
  ssize_t got = -1;
  if (sendto(diag, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) > 0 &&
      poll(&ready, 1, 30000) == 1) {
    got = recv(diag, reply, sizeof reply, 0);
  }
  close(diag);
  if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) return -1;
  const auto* head = reinterpret_cast<const nlmsghdr*>(reply);
  if (head->nlmsg_type != NLMSG_ERROR) return 0;
  return static_cast<const nlmsgerr*>(NLMSG_DATA(head))->error;
}

// Run in a process whose socket diagnostics answer "no such socket" to everything, as a kernel
// without a handler for TCP does (the test's second run, with a preloaded shim): the socket
// table names the owners, and where only the diagnostics may be asked nobody is named.
TEST(MalLoopbackPeerWithoutTcpDiagnostics, TheSocketTableNamesTheOwners) {
  if (std::getenv("VANTREL_TEST_NO_TCP_DIAGNOSTICS") == nullptr) {
    GTEST_SKIP() << "runs where the diagnostics answer -ENOENT (the @no-tcp-diag run)";
  }
  OwnListener listener;
  int client = connectTo(listener.port);
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  ASSERT_EQ(diagnosticsError(client), -ENOENT) << "the diagnostics must answer as such a kernel does";
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client), getuid());
  EXPECT_EQ(MalLoopbackPeer::connectorOwner(server), getuid());
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client, Source::kSocketDiagnostics), std::nullopt);
  close(client);
  close(server);
  OtherUserListener other;
  if (!other.start()) return;  // another user's listener needs root
  int toOther = connectTo(other.port());
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(toOther), OtherUser::id());
  close(toOther);
}

TEST(MalLoopbackPeerNames, UsersAreNamedByTheirAccountOrTheirId) {
  EXPECT_EQ(MalLoopbackPeer::userName(0), "root");
  EXPECT_EQ(MalLoopbackPeer::userName(OtherUser::id()), "uid " + std::to_string(OtherUser::id()));
}

}  // namespace
