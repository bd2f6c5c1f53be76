// devhubd asks the kernel who connects: a user outside the meters' group (the key file's group)
// is refused at login whatever key he brings, and the refusal names his user id; a member of
// the group logs in. Other users exist only for root: without it these cases skip (every other
// test logs in as the server's own user).
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include "DevhubdServer.h"
#include "MalRawClient.h"
#include "OtherUser.h"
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

  for (const MalKey& key : {keys.readWrite, keys.readOnly, keys.launch}) {
    EXPECT_EQ(loginStatusAs(otherUserIdentity(), server.port(), key), 1) << "a right key from the wrong user";
  }
  EXPECT_TRUE(server.waitForLog("Login refused: uid " + std::to_string(OtherUser::id()) +
                                " is not a member of the group " + groupName))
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

}  // namespace
}  // namespace vantrel_test
