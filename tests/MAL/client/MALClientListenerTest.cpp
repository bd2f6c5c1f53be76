// The client sends nothing, its login key least of all, to a listener on the server's port that
// is not the device server's (while the server is away anyone may take the port). It goes on
// looking and logs in to the device server once it is back, on whatever port the prefs name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Eventually.h"
#include "FileBytes.h"
#include "MalClientTestKit.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"
#include "OwnerText.h"
#include "malKeys.h"

namespace {

using namespace maltest;
using vantrel_test::OtherUser;
using vantrel_test::OtherUserListener;
using vantrel_test::ownerText;

constexpr uint16_t kPort = 5327;

TEST(MalClientListenerTest, OnlyTheKeyFoldersOwnerRootOrTheClientsOwnUserAreTrusted) {
  TempRoot root;
  root.writeServerPrefs(kPort);
  // As root the server's folder and files go to another user, who then stands for the device
  // server's user.
  const std::string folder = root.path() + "/Library/Preferences";
  const bool given = OtherUser::available() && OtherUser::give(folder, 0755) &&
                     OtherUser::give(malKeyFilePath(), 0640) && OtherUser::give(folder + "/com.merinth.mal.mal", 0644);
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

  // Without the server's folder nobody stands for the device server's user.
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(client.trustListener(kPort, stranger));
  if (given) { EXPECT_FALSE(client.trustListener(kPort, serverUser)); }
  EXPECT_TRUE(client.trustListener(kPort, static_cast<uint32_t>(getuid())));
}

// An administrator gave the key file to someone else than the device server's user (the person
// herself, say): its keys and the port beside it could be anyone's now. No listener, not even
// the device server's, gets a login; the person is told as of a damaged key file, not of a port
// holder. Given back to the device server's user, the file is trusted again.
TEST(MalClientListenerTest, AKeyFileOfAnotherUserThanTheServersMakesNoListenerTrusted) {
  TempRoot root;
  root.writeServerPrefs(kPort);
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to give the key file's folder to another user";
  const std::string keys = malKeyFilePath();
  ASSERT_TRUE(OtherUser::give(keys.substr(0, keys.rfind('/')), 0755));
  const uint32_t server = OtherUser::id(), keysOwner = server + 1;
  ASSERT_EQ(lchown(keys.c_str(), keysOwner, keysOwner), 0);
  RecordingClient client;
  client.useInstallationKey(&MalLoginKeys::readWrite);
  for (const uint32_t owner : {server, keysOwner, 0u, static_cast<uint32_t>(getuid()), server + 2}) {
    SCOPED_TRACE(owner);
    EXPECT_FALSE(client.trustListener(kPort, owner));
    EXPECT_FALSE(client.portHolder()) << "the key file stands in her way, not a port holder";
  }
  EXPECT_TRUE(client.keyFileDamaged());
  EXPECT_EQ(client.keyProblem(), "is not trusted: it belongs to another user (" + ownerText(keysOwner) + ", mode 0640)");
  ASSERT_EQ(lchown(keys.c_str(), server, server), 0);
  EXPECT_TRUE(client.trustListener(kPort, server)) << "the device server's user taken for a stranger";
  EXPECT_EQ(client.keyProblem(), "");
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

// The folder of the key file and the port record is open to others' writing: anyone could have
// named the port and written the keys. Even a listener of the client's own user, whom it trusts,
// gets not one byte at any attempt, and the person is told as of a damaged key file. Once the
// folder is the server's own again, the client logs in by itself.
TEST(MalClientListenerTest, NothingIsSentToAnyListenerWhileTheServersFolderIsOpenToOthers) {
  TempRoot root;
  FakeMalServer server;
  root.writeServerPrefs(server.port());
  const std::string folder = root.path() + "/Library/Preferences";
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  RecordingClient client;
  client.useInstallationKey(&MalLoginKeys::readWrite);
  client.setRetryInterval(20);
  client.initMAL(server.port());
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(server.acceptClient()) << "the client goes on trying";
    EXPECT_EQ(server.bytesBeforeClose(), 0) << "attempt " << attempt;
  }
  EXPECT_TRUE(client.keyFileDamaged());
  EXPECT_EQ(client.keyProblem(),
            "is not trusted: its folder [" + folder + "] may be written by others (" + ownerText(geteuid()) + ", mode 0777)");
  EXPECT_FALSE(client.portHolder()) << "the listener is the client's own user's: no stranger to tell of";
  EXPECT_FALSE(client.isLoggedIn());

  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  // A connection the client made while the folder was open ends without a byte; a later one logs in.
  MalFrame login;
  ASSERT_TRUE(vantrel_test::eventually([&] { return server.acceptClient() && server.nextFrame(login); }));
  EXPECT_EQ(login.command, kServerCmmdLogin);
  EXPECT_EQ(login.payload, std::vector<uint8_t>(kTestReadWriteKey.bytes, kTestReadWriteKey.bytes + kMalKeyLength));
  EXPECT_EQ(client.keyProblem(), "");
}

// What a person outside the meters' group can do where the server's folder is open to all: she
// puts a key file and a port record of her own there, naming a port she listens on. A member's
// client connects to it again and again and sends her nothing; it tells of the files, not of her.
TEST(MalClientListenerTest, AnOutsidersKeyFileAndPortRecordInAFolderOpenToAllGetHerNothing) {
  TempRoot root;
  OtherUserListener outsider;
  if (!outsider.start()) GTEST_SKIP() << "needs root, to listen and leave files as another user";
  root.writeServerPrefs(outsider.port());
  const std::string folder = root.path() + "/Library/Preferences";
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_TRUE(OtherUser::give(malKeyFilePath(), 0644));
  ASSERT_TRUE(OtherUser::give(folder + "/com.merinth.mal.mal", 0644));
  RecordingClient client;
  client.useInstallationKey(&MalLoginKeys::readWrite);
  client.setRetryInterval(20);
  client.initMAL(5327);
  const bool cameAgain = outsider.waitForEndedConnections(3);
  EXPECT_EQ(outsider.bytesReceived(), 0u) << "not one byte, the login least of all";
  ASSERT_TRUE(cameAgain) << "the client goes to the port her record names, again and again";
  EXPECT_TRUE(client.keyFileDamaged());
  EXPECT_NE(client.keyProblem().find("is not trusted: "), std::string::npos) << client.keyProblem();
  EXPECT_FALSE(client.portHolder()) << "told as a damaged key file, not as a port holder";
  EXPECT_FALSE(client.isLoggedIn());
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
