// Who owns the other end of a loopback connection: the kernel's answer, through its socket
// diagnostics and through its socket table, for listeners and for connecting sockets, of this
// test's own user and (as root) of another user.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "MalLoopbackPeer.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"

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

int connectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

class MalLoopbackPeerTest : public ::testing::TestWithParam<Source> {};

TEST_P(MalLoopbackPeerTest, BothEndsOfAConnectionOfOneUserNameThatUser) {
  OwnListener listener;
  int client = connectTo(listener.port);
  int server = listener.accepted();
  ASSERT_GE(server, 0);
  EXPECT_EQ(MalLoopbackPeer::listenerOwner(client, GetParam()), getuid());
  EXPECT_EQ(MalLoopbackPeer::connectorOwner(server, GetParam()), getuid());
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
  ASSERT_EQ(send(server, "!", 1, 0), 1);
  client.join();
  EXPECT_TRUE(exchanged);
  EXPECT_EQ(answer, std::vector<uint8_t>{'!'});
  close(server);
}

INSTANTIATE_TEST_SUITE_P(Kernel, MalLoopbackPeerTest,
                         ::testing::Values(Source::kSocketDiagnostics, Source::kProcTable),
                         [](const auto& info) {
                           return info.param == Source::kSocketDiagnostics ? "SocketDiagnostics" : "ProcTable";
                         });

TEST(MalLoopbackPeerNames, UsersAreNamedByTheirAccountOrTheirId) {
  EXPECT_EQ(MalLoopbackPeer::userName(0), "root");
  EXPECT_EQ(MalLoopbackPeer::userName(OtherUser::id()), "uid " + std::to_string(OtherUser::id()));
}

}  // namespace
