// The client sends nothing, its login key least of all, to a listener on the server's port that
// is not the device server's (while the server is away anyone may take the port). It goes on
// looking and logs in to the device server once it is back, on whatever port the prefs name.
#include <gtest/gtest.h>
#include <unistd.h>

#include "FileBytes.h"
#include "MalClientTestKit.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"
#include "malKeys.h"

namespace {

using namespace maltest;
using vantrel_test::OtherUser;
using vantrel_test::OtherUserListener;

constexpr uint16_t kPort = 5327;

TEST(MalClientListenerTest, OnlyTheKeyFilesOwnerRootOrTheClientsOwnUserAreTrusted) {
  TempRoot root;
  root.writeServerPrefs(kPort);
  // As root the key file goes to another user, who then stands for the device server's user.
  const bool given = OtherUser::available() && OtherUser::give(malKeyFilePath(), 0640);
  const uint32_t serverUser = given ? OtherUser::id() : getuid();
  uint32_t stranger = OtherUser::id() + 1;
  while (stranger == getuid() || stranger == serverUser) ++stranger;
  struct Case {
    std::optional<uint32_t> owner;
    bool trusted;
  };
  const Case cases[] = {{serverUser, true}, {0u, true}, {static_cast<uint32_t>(getuid()), true},
                        {stranger, false},  {std::nullopt, false}};
  RecordingClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner ? std::to_string(*c.owner) : "unknown");
    EXPECT_EQ(client.trustListener(kPort, c.owner), c.trusted);
    std::optional<MALClient::PortHolder> holder = client.portHolder();
    ASSERT_EQ(holder.has_value(), !c.trusted);
    if (!holder) continue;
    EXPECT_EQ(holder->port, kPort);
    EXPECT_EQ(holder->uid, c.owner);
    EXPECT_EQ(holder->user, c.owner ? "uid " + std::to_string(*c.owner) : "");
  }
  EXPECT_TRUE(client.trustListener(kPort, serverUser));
  EXPECT_FALSE(client.portHolder()) << "the device server is back: nothing to tell";

  // Without a key file nobody stands for the device server's user.
  ASSERT_EQ(unlink(malKeyFilePath().c_str()), 0);
  EXPECT_FALSE(client.trustListener(kPort, stranger));
  if (given) { EXPECT_FALSE(client.trustListener(kPort, serverUser)); }
  EXPECT_TRUE(client.trustListener(kPort, static_cast<uint32_t>(getuid())));
}

// An administrator gave the key file to someone else (the person herself, say): the device
// server is still the user of the key file's folder, never a stranger on its own port.
TEST(MalClientListenerTest, TheKeyFilesFolderNamesTheDeviceServerWhoeverOwnsTheKeyFile) {
  TempRoot root;
  root.writeServerPrefs(kPort);
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to give the key file's folder to another user";
  const std::string keys = malKeyFilePath();
  ASSERT_TRUE(OtherUser::give(keys.substr(0, keys.rfind('/')), 0755));
  const uint32_t server = OtherUser::id(), keysOwner = server + 1;
  ASSERT_EQ(lchown(keys.c_str(), keysOwner, keysOwner), 0);
  RecordingClient client;
  EXPECT_TRUE(client.trustListener(kPort, server)) << "the device server's user taken for a stranger";
  EXPECT_FALSE(client.portHolder());
  EXPECT_TRUE(client.trustListener(kPort, keysOwner)) << "the key file's owner holds its keys already";
  EXPECT_FALSE(client.trustListener(kPort, server + 2));
  ASSERT_TRUE(client.portHolder());
  EXPECT_EQ(client.portHolder()->uid, server + 2);
}

// Whoever answers on the port, even one that is not trusted, the key file is read again at the
// attempt: what the person is told of it is never older than the last attempt.
TEST(MalClientListenerTest, EveryAttemptReadsTheKeyFileAgainWhoeverListens) {
  TempRoot root;
  RecordingClient client;
  const uint32_t stranger = OtherUser::id() + 3;
  for (const std::optional<uint32_t> owner : {std::optional<uint32_t>(stranger), std::optional<uint32_t>()}) {
    SCOPED_TRACE(owner ? "a stranger" : "unknown");
    root.writeServerPrefs(kPort);  // good keys
    client.useInstallationKey(&MalLoginKeys::readWrite);
    ASSERT_EQ(client.keyProblem(), "");
    ASSERT_TRUE(vantrel_test::writeBytes(malKeyFilePath(), "readWriteKey 00112233445566ff\r\n"));
    EXPECT_FALSE(client.trustListener(kPort, owner));
    EXPECT_NE(client.keyProblem().find("is malformed"), std::string::npos) << "not read again: " << client.keyProblem();
    EXPECT_TRUE(client.keyFileDamaged());
  }
}

TEST(MalClientListenerTest, AProgramOfAnotherUserOnThePortGetsNothingAndTheClientFindsTheServer) {
  TempRoot root;
  OtherUserListener impostor;
  if (!impostor.start()) GTEST_SKIP() << "needs root, to hold the port as another user";
  root.writeServerPrefs(impostor.port());
  RecordingClient client;
  client.setRetryInterval(20);
  client.initMAL(impostor.port());
  ASSERT_TRUE(impostor.waitForEndedConnections(3)) << "the client goes on trying";
  EXPECT_EQ(impostor.bytesReceived(), 0u) << "not one byte, the login key least of all";
  std::optional<MALClient::PortHolder> holder = client.portHolder();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->port, impostor.port());
  EXPECT_EQ(holder->uid, OtherUser::id());
  EXPECT_EQ(holder->user, "uid " + std::to_string(OtherUser::id()));
  EXPECT_FALSE(client.isLoggedIn());

  // The device server comes back on another port (the other user keeps his) and records it.
  FakeMalServer server;
  root.writeServerPrefs(server.port());
  server.serveLogin({{0xC000, "SER0001"}});  // the key it receives is the client's own
  ASSERT_TRUE(client.waitLoggedIn());
  EXPECT_FALSE(client.portHolder());
  EXPECT_EQ(impostor.bytesReceived(), 0u);
}

}  // namespace
