// devhubd asks the kernel who connects: a user outside the meters' group (the key file's group),
// or one the kernel cannot name, is closed at once whatever key he brings, and the refusal names
// his user id; a member of the group logs in, even while an outsider floods the server. Other users exist only for root: without it these cases skip (every other
// test logs in as the server's own user).
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DevhubdServer.h"
#include "MalRawClient.h"
#include "OtherUser.h"
#include "OtherUserFlood.h"
#include "OtherUserSocket.h"

namespace vantrel_test {
namespace {

// The status of the login answer `who` gets for `key`, or -1 when none came.
int loginStatusAs(Identity who, int port, const MalKey& key) {
  std::vector<uint8_t> answer;
  // The answer's head: length, command and status.
  if (!exchangeAs(who, static_cast<uint16_t>(port), malBuildFrame(kServerCmmdLogin, key.bytes, kMalKeyLength), 8,
                  answer) ||
      answer.size() < 8 || malGetU16(answer.data() + 4) != kClientCmmdLoginRsp) {
    return -1;
  }
  return malGetU16(answer.data() + 6);
}

TEST(DevhubdLoginUser, OnlyMembersOfTheMetersGroupLogInWhateverKeyTheOthersBring) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to connect as other users";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const Identity member{nobody->pw_uid, nobody->pw_gid};
  const group* meters = getgrgid(nobody->pw_gid);
  ASSERT_NE(meters, nullptr);
  const std::string groupName = meters->gr_name;

  DevhubdServer server;
  // The key file, and with it the meters, go to nobody's group.
  server.writePrefs("keyGroup " + groupName + "\r\n");
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  const MalLoginKeys keys = server.keys();

  // Closed at once, with no answer: the connection takes none of the members' room.
  for (const MalKey& key : {keys.readWrite, keys.readOnly, keys.launch}) {
    EXPECT_EQ(loginStatusAs(otherUserIdentity(), server.port(), key), -1) << "a right key from the wrong user";
  }
  EXPECT_TRUE(server.waitForLog("Login refused: uid " + std::to_string(OtherUser::id()) +
                                " is not a member of the group " + groupName + "; connection closed at once"))
      << server.log();
  EXPECT_EQ(loginStatusAs(member, server.port(), keys.readWrite), 0) << "a member of the group";
  EXPECT_EQ(loginStatusAs(member, server.port(), MalKey{}), 1) << "a member still needs a key";
  // Root, and the server's own user, need no group.
  MalRawClient own;
  ASSERT_TRUE(own.connect(server.port()));
  EXPECT_EQ(own.login(keys.readOnly), 0);
  EXPECT_EQ(server.stop(), 0);
  const std::string log = server.log();
  const size_t readWrite = log.find("Login Read/Write\n");
  EXPECT_NE(readWrite, std::string::npos) << log;
  EXPECT_EQ(readWrite, log.rfind("Login Read/Write\n")) << "the member's login is the only read-write one";
}

TEST(DevhubdLoginUser, AConnectionWhoseUserTheKernelCannotTellIsRefusedEvenWithTheRightKey) {
  DevhubdServer server;
  server.preload(NO_SOCKET_OWNERS_LIBRARY);
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  const MalKey key = server.keys().readWrite;
  client.sendFrame(kServerCmmdLogin, std::vector<uint8_t>(key.bytes, key.bytes + kMalKeyLength));
  EXPECT_TRUE(client.closedByServer()) << "the server's own user, with the read-write key";
  EXPECT_TRUE(server.waitForLog("Login refused: the kernel cannot tell which user connects")) << server.log();
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(server.log().find("Login Read/Write"), std::string::npos) << server.log();
}

// Turned away before anything was written to it, a connection is reset: its other end learns at
// once, and the kernel carries out no closing handshake for it (a reset comes only once the
// server has closed its socket).
TEST(DevhubdLoginUser, ARefusedConnectionIsResetAtOnce) {
  DevhubdServer server;
  server.preload(NO_SOCKET_OWNERS_LIBRARY);
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  std::vector<std::unique_ptr<MalRawClient>> refused;
  for (int i = 0; i < 20; ++i) {
    refused.push_back(std::make_unique<MalRawClient>());
    ASSERT_TRUE(refused.back()->connect(server.port()));
  }
  for (const auto& client : refused) {
    ASSERT_TRUE(client->closedByServer());
    EXPECT_EQ(client->endError(), ECONNRESET) << "reset, not closed in order";
  }
  EXPECT_EQ(server.stop(), 0);
}

// A client that resets each connection as soon as it is made leaves the kernel nobody to name:
// the connection is refused, and the kernel's socket tables are not read for it (reading them
// costs the server as much as a thousand connections turned away, for each such one).
TEST(DevhubdLoginUser, AConnectionResetBeforeItIsAskedAboutIsRefusedWithoutReadingTheSocketTables) {
  DevhubdServer server;
  const std::string reads = server.root() + "/socket-table-reads";
  server.preload(SOCKET_TABLE_READS_LIBRARY);
  server.setEnvironment("VANTREL_TEST_SOCKET_TABLE_LOG", reads);
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  MalRawClient member;  // the test's own user: served as before
  ASSERT_TRUE(member.connect(server.port()));
  EXPECT_EQ(member.login(server.keys().readWrite), 0);
  std::filesystem::remove(reads);
  // Held still, the server finds the connections reset already when it goes on.
  ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
  for (int i = 0; i < 10; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(static_cast<uint16_t>(server.port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
  }
  ASSERT_EQ(kill(server.pid(), SIGCONT), 0);
  EXPECT_TRUE(server.waitForLog("Login refused: the kernel cannot tell which user connects")) << server.log();
  EXPECT_EQ(server.stop(), 0);
  std::ifstream table(reads);
  const std::string read((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, "") << "socket tables read while connections were refused";
}

TEST(DevhubdLoginUser, AMemberLogsInWhileAnOutsiderFloodsTheServerWithMalformedFrames) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to connect as another user";
  constexpr int kRoom = 20;
  constexpr int kLogins = 12;
  DevhubdServer server;
  // Room for few clients, and no deadline to free it: the outsider's connections, were they
  // let in, would hold all of it.
  server.writePrefs("maxClients " + std::to_string(kRoom) + "\r\nmaxLoginPending 1000\r\nloginTimeout 600\r\n");
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  OtherUserFlood flood;
  ASSERT_TRUE(flood.start(static_cast<uint16_t>(server.port()), 2 * kRoom));
  ASSERT_TRUE(flood.waitForConnections(4 * kRoom)) << server.log();
  for (int login = 0; login < kLogins; ++login) {
    MalRawClient member;  // the test's own user: root
    ASSERT_TRUE(member.connect(server.port()));
    EXPECT_EQ(member.login(server.keys().readWrite), 0) << "login " << login << "; " << server.log();
  }
  const size_t before = flood.connections();
  EXPECT_TRUE(flood.waitForConnections(before + 4 * kRoom)) << "the logins were made during the flood";
  flood.stop();
  EXPECT_EQ(server.stop(), 0);
  const std::string log = server.log();
  // Every login of the member is in the log; the outsider's refusals are counted in a few lines.
  size_t logins = 0;
  for (size_t at = 0; (at = log.find("Login Read/Write\n", at)) != std::string::npos; ++at) ++logins;
  EXPECT_EQ(logins, static_cast<size_t>(kLogins)) << log;
  const std::string counted = "Connections of uid " + std::to_string(OtherUser::id()) + " closed at once: ";
  EXPECT_NE(log.find(counted), std::string::npos) << log;
  EXPECT_NE(log.find(" more in ", log.find(counted)), std::string::npos) << log;
  EXPECT_EQ(log.find("log lines held back"), std::string::npos) << log;
}

}  // namespace
}  // namespace vantrel_test
