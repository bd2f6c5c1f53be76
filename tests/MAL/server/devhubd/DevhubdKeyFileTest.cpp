// devhubd and a key file it cannot use: damaged in each way (empty, cut short, random bytes, lines
// of text, longer than the reader takes, a link, a folder, a FIFO), it is kept aside beside itself
// (a link as the link), logged, and new random keys are made as for a missing file, so the server
// serves. Where it cannot be set aside (the server's folder is not writable, or not the server's
// own), the server ends without serving and leaves the file where it is for the administrator.
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DamagedFileCases.h"
#include "DevhubdServer.h"
#include "MalRawClient.h"
#include "OtherUser.h"
#include "UnitRestart.h"

namespace vantrel_test {
namespace {

namespace fs = std::filesystem;

const char kKeys[] = "/Library/Preferences/com.merinth.mal.keys";
const std::string kGoodKeys =
    "readWriteKey 00112233445566ff\r\nreadOnlyKey 10112233445566ff\r\nlaunchKey 20112233445566ff\r\n";

std::string portArgument() { return std::to_string(DevhubdServer::freePort()); }

// The shared damage table, and a file longer than the key reader takes.
std::vector<DamagedFileCase> keyFileCases() {
  std::vector<DamagedFileCase> all = damagedFileCases();
  all.push_back({"too long",
                 [](const std::string& path, const std::string& good) {
                   return writeBytes(path, good + std::string(5000, '#') + "\r\n");
                 },
                 fs::file_type::regular, true, true});
  return all;
}

// A group the key file may be given other than the test's own, and its name.
std::pair<gid_t, std::string> keyGroup() {
  const group* chosen = geteuid() == 0 ? getgrnam("nogroup") : nullptr;
  if (chosen == nullptr) chosen = getgrgid(getegid());
  return {chosen->gr_gid, chosen->gr_name};
}

TEST(DevhubdKeyFile, ADamagedKeyFileIsSetAsideAndNewKeysServe) {
  const auto [gid, groupName] = keyGroup();
  for (const DamagedFileCase& c : keyFileCases()) {
    SCOPED_TRACE(c.name);
    DevhubdServer server;
    server.writePrefs("keyGroup " + groupName + "\r\n");
    const std::string path = server.path(kKeys);
    if (!c.leave(path, kGoodKeys)) continue;  // root reads any file: nothing is unreadable to it
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();

    // Kept once beside itself, of the kind left, and told in the log with where it went.
    const std::vector<fs::path> kept = keptAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.kind);
    // The log is written behind the server's work: its line is waited for.
    EXPECT_TRUE(server.waitForLog("Key file [" + path + "] ")) << server.log();
    EXPECT_TRUE(server.waitForLog(": it is kept as [" + kept[0].string() + "] and new keys are made")) << server.log();
    if (c.kind == fs::file_type::symlink) {
      EXPECT_EQ(readBytes(path + ".good-copy"), kGoodKeys) << "the link's target is untouched";
    }

    // A new key file as for a missing one: the server's own, 0640 to the key group, new keys.
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_gid, gid);
    const MalLoginKeys keys = server.keys();
    EXPECT_FALSE(keys.readWrite == MalKey{});
    EXPECT_EQ(readBytes(path).find("00112233445566ff"), std::string::npos) << "keys of its own, not the old ones";
    for (const MalKey* key : {&keys.readWrite, &keys.readOnly, &keys.launch}) {
      MalRawClient client;
      ASSERT_TRUE(client.connect(server.port()));
      EXPECT_EQ(client.login(*key), 0) << "the server serves";
    }
    EXPECT_EQ(server.stop(), 0);
    const std::string text = readBytes(path);
    EXPECT_EQ(server.log().find(text.substr(text.find(' ') + 1, 16)), std::string::npos) << "keys are never logged";

    // The next start is clean: the same keys, nothing more set aside.
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
    EXPECT_TRUE(server.keys().readWrite == keys.readWrite);
    EXPECT_EQ(keptAside(path).size(), 1u);
    EXPECT_EQ(server.stop(), 0);
  }
}

// The server runs as a user of its own; its preferences folder is one it may not write in
// (root's), or another user's. The key file cannot be set aside: the server ends, with a status
// its unit does not start it again on, naming the file and why in its log, and neither the file
// nor the folder is touched.
TEST(DevhubdKeyFile, AKeyFileThatCannotBeSetAsideEndsTheServerAndStays) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run the server as a user of its own";
  const uid_t serverUser = OtherUser::id();
  struct Case {
    const char* name;
    uid_t folderOwner;
    unsigned folderMode;
    std::string told;
  };
  const Case cases[] = {
      {"root's", 0, 0755, "and cannot be set aside (Permission denied); no client can log in"},
      {"another user's", serverUser + 1, 0755, "refused: it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevhubdServer server;
    const std::string folder = server.path("/Library/Preferences");
    const std::string path = server.path(kKeys);
    fs::create_directories(folder);
    ASSERT_TRUE(writeBytes(path, randomBytes()));
    // The lock file of an earlier start, so that the server reaches its keys.
    ASSERT_TRUE(writeBytes(server.path("/Library/Preferences/com.merinth.mal.lock"), ""));
    server.setUser(serverUser, serverUser);
    ASSERT_EQ(lchown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

    EXPECT_TRUE(readUnitRestart().staysEnded(server.runToEnd({"-p", portArgument()})));
    const std::string log = server.log();
    EXPECT_NE(log.find(c.told), std::string::npos) << log;
    EXPECT_EQ(log.find("new keys are made"), std::string::npos) << log;
    EXPECT_EQ(readBytes(path), randomBytes()) << "left as it is for the administrator";
    EXPECT_TRUE(keptAside(path).empty());
    chmod(folder.c_str(), 0755);
  }
}

// The server runs as a user of its own and finds a key file it may not read (another user's,
// 0600, in the server's own folder): that is damage to it as well, kept aside and replaced.
TEST(DevhubdKeyFile, AKeyFileTheServerMayNotReadIsSetAsideAndReplaced) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run the server as a user of its own";
  const uid_t serverUser = OtherUser::id();
  DevhubdServer server;
  const std::string path = server.path(kKeys);
  fs::create_directories(server.path("/Library/Preferences"));
  server.setUser(serverUser, serverUser);
  ASSERT_TRUE(writeBytes(path, kGoodKeys));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);  // root's
  ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
  const std::vector<fs::path> kept = keptAside(path);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readBytes(kept[0]), kGoodKeys);
  EXPECT_TRUE(server.waitForLog("Key file [" + path + "] cannot be read (Permission denied)")) << server.log();
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, serverUser) << "the server's own";
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  EXPECT_EQ(client.login(server.keys().readWrite), 0);
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace vantrel_test
