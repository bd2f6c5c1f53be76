// devhubd and a preferences folder that a user other than its own and root could have changed.
// A folder of its own with another group or mode gets the packaged ones back at the start, which
// is logged; its files there that another user owns or others may write (key file, port record,
// lock) are set aside beside themselves, logged, and the server makes its own. A folder it cannot mend ends it, and
// the log names the folder at fault, its owner and mode, and the command that mends it.
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DamagedFileCases.h"
#include "DevhubdServer.h"
#include "MalFixtures.h"
#include "MalRawClient.h"
#include "OtherUser.h"
#include "OwnerText.h"
#include "UnitRestart.h"
#include "malKeys.h"

namespace vantrel_test {
namespace {

namespace fs = std::filesystem;

const char kFolder[] = "/Library/Preferences";
const char kKeys[] = "/Library/Preferences/com.merinth.mal.keys";
const char kPrefs[] = "/Library/Preferences/com.merinth.mal.mal";
const char kLock[] = "/Library/Preferences/com.merinth.mal.lock";
const char kDriverPrefs[] = "/Library/Preferences/com.merinth.mal.dosalto";
const std::string kRepair = "sudo dpkg-reconfigure vantrel-obrixa";

std::string portArgument() { return std::to_string(DevhubdServer::freePort()); }

unsigned modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The server lets in a login with the keys of its key file; it then stops cleanly.
void expectServesAndStops(DevhubdServer& server) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  EXPECT_EQ(client.login(server.keys().readWrite), 0);
  EXPECT_EQ(server.stop(), 0);
}

// "group NAME (gid N)", or "group gid N", from the system's groups.
std::string groupText(gid_t gid) {
  const group* named = getgrgid(gid);
  const std::string id = "gid " + std::to_string(gid);
  return "group " + (named != nullptr ? std::string(named->gr_name) + " (" + id + ")" : id);
}

// A case that leaves a file of another user's needs root; without it the case is told skipped.
bool skippedWithoutRoot(const char* name) {
  if (OtherUser::available()) return false;
  std::cout << "skipped \"" << name << "\": needs root, to leave a file of another user's\n";
  return true;
}

// The server's own folder as the package does not leave it: another group on it, or a mode
// other than 0755 (open to others' writing, or closed to the clients). It is given back the
// server's own group and mode 0755 as the server starts, which it logs; the server serves.
TEST(DevhubdFolderTrust, ItsOwnFolderGetsItsGroupAndModeBackAndTheLogSaysSo) {
  struct Case {
    unsigned mode;
    bool otherGroup;  // given a group other than the server's (needs root)
  };
  const Case cases[] = {{0777, false}, {0775, false}, {0757, false}, {0700, false},
                        {0770, true},  {0750, true},  {0755, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherGroup ? " of another group" : ""));
    if (c.otherGroup && !OtherUser::available()) {
      std::cout << "skipped a folder of another group: needs root, to give it one\n";
      continue;
    }
    DevhubdServer server;
    const std::string folder = server.path(kFolder);
    fs::create_directories(folder);
    const gid_t given = c.otherGroup ? static_cast<gid_t>(OtherUser::id()) : getegid();
    ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), given), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_gid, getegid()) << "the server's own group, not the one it found";
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", c.mode);
    EXPECT_TRUE(server.waitForLog("Folder [" + folder + "] was " + ownerText(geteuid()) + ", mode " + mode + ", " +
                                  groupText(given) + ": given back " + groupText(getegid()) + " and mode 0755\n"))
        << server.log();
    expectServesAndStops(server);
  }
}

// Its files in the folder that another user could have changed: each is set aside beside itself
// and said in the log with its owner and mode; the server makes its own (new keys, its port
// recorded) and serves. Its files that nobody else may write stay as they are.
TEST(DevhubdFolderTrust, FilesOthersCouldHaveChangedAreSetAsideAndTheServerMakesItsOwn) {
  struct Case {
    const char* name;
    const char* file;
    bool needsRoot;  // to leave a file of another user's
    std::function<bool(const std::string&)> leave;
    std::string told;  // "" when the file stays
  };
  const std::string me = ownerText(geteuid()), other = ownerText(OtherUser::id());
  auto mode = [](unsigned bits) { return [bits](const std::string& path) { return chmod(path.c_str(), bits) == 0; }; };
  auto others = [](unsigned bits) { return [bits](const std::string& path) { return OtherUser::give(path, bits); }; };
  const Case cases[] = {
      {"its key file open to all", kKeys, false, mode(0666), "may be written by others (" + me + ", mode 0666)"},
      {"its port record open to its group", kPrefs, false, mode(0664), "may be written by others (" + me + ", mode 0664)"},
      {"its lock open to all", kLock, false, mode(0646), "may be written by others (" + me + ", mode 0646)"},
      {"its driver prefs as it leaves them", kDriverPrefs, false, mode(0644), ""},
      {"another user's key file", kKeys, true, others(0640), "belongs to another user (" + other + ", mode 0640)"},
      {"another user's port record", kPrefs, true, others(0644), "belongs to another user (" + other + ", mode 0644)"},
      {"another user's lock", kLock, true, others(0600), "belongs to another user (" + other + ", mode 0600)"},
      {"another user's driver prefs", kDriverPrefs, true, others(0644),
       "belongs to another user (" + other + ", mode 0644)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && skippedWithoutRoot(c.name)) continue;
    DevhubdServer server;
    const std::string path = server.path(c.file);
    const MalLoginKeys& old = testLoginKeys();
    const int oldPort = DevhubdServer::freePort();
    fs::create_directories(server.path(kFolder));
    ASSERT_TRUE(writeBytes(server.path(kKeys), malLoginKeysText(old)));
    ASSERT_EQ(chmod(server.path(kKeys).c_str(), 0640), 0);
    server.writePrefs("initialTcpPort " + std::to_string(oldPort) + "\r\ntcpPort " + std::to_string(oldPort) +
                      "\r\nMalUUID theirs\r\n");
    ASSERT_TRUE(writeBytes(server.path(kLock), ""));
    ASSERT_TRUE(writeBytes(server.path(kDriverPrefs), "readMeter 1\r\n"));
    ASSERT_TRUE(c.leave(path));
    const std::string before = readBytes(path);
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();

    const std::vector<fs::path> kept = keptAside(path);
    if (c.told.empty()) {
      EXPECT_TRUE(kept.empty()) << "its own file stays";
    } else {
      ASSERT_EQ(kept.size(), 1u) << server.log();
      EXPECT_EQ(readBytes(kept[0]), before) << "kept for the administrator";
      EXPECT_TRUE(server.waitForLog("The file [" + path + "] " + c.told + ": it is kept as [" + kept[0].string() + "]"))
          << server.log();
    }
    // Whatever was set aside, the server's files are its own and nobody else may write them.
    for (const char* file : {kKeys, kPrefs, kLock}) {
      struct stat st {};
      ASSERT_EQ(lstat(server.path(file).c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_uid, geteuid()) << file;
      EXPECT_EQ(st.st_mode & 022, 0u) << file;
    }
    const bool keysKept = std::string(c.file) != kKeys || c.told.empty();
    EXPECT_EQ(server.keys().readWrite == old.readWrite, keysKept) << "new keys where the key file went";
    EXPECT_EQ(server.prefs().find("MalUUID theirs") != std::string::npos, std::string(c.file) != kPrefs || c.told.empty())
        << server.prefs();
    expectServesAndStops(server);
  }
}

// Its files that another user could have changed are set aside once: at the next start the files
// kept aside (which another user could still have changed) stay where they are and are not told
// again, and the server serves with the files it made.
TEST(DevhubdFolderTrust, FilesSetAsideBeforeAreNotSetAsideAgainAtTheNextStart) {
  struct Case {
    const char* name;
    const char* file;
    bool needsRoot;
    std::function<bool(const std::string&)> leave;
  };
  const Case cases[] = {
      {"its key file open to all", kKeys, false, [](const std::string& path) { return chmod(path.c_str(), 0666) == 0; }},
      {"another user's port record", kPrefs, true, [](const std::string& path) { return OtherUser::give(path, 0644); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && skippedWithoutRoot(c.name)) continue;
    DevhubdServer server;
    const std::string path = server.path(c.file);
    fs::create_directories(server.path(kFolder));
    ASSERT_TRUE(writeBytes(server.path(kKeys), malLoginKeysText(testLoginKeys())));
    ASSERT_EQ(chmod(server.path(kKeys).c_str(), 0640), 0);
    server.writePrefs("MalUUID theirs\r\n");
    ASSERT_TRUE(c.leave(path));
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
    ASSERT_EQ(keptAside(path).size(), 1u) << server.log();
    EXPECT_EQ(server.stop(), 0);

    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
    const std::string log = server.log();
    size_t told = 0;
    for (size_t at = log.find(": it is kept as ["); at != std::string::npos; at = log.find(": it is kept as [", at + 1))
      ++told;
    EXPECT_EQ(told, 1u) << "said at the first start only:\n" << log;
    EXPECT_EQ(keptAside(path).size(), 1u) << log;
    expectServesAndStops(server);
  }
}

// A file of the server's in its folder that another user could have changed and that the server
// cannot set aside (the folder is root's, the server runs as a user of its own) ends it before it
// serves, with a status its unit does not start it again on: it never serves with driver prefs
// that someone else could have written. The log says it once, and the file stays as it was.
// Everything else is as root (or the server, its lock) left it, which the server may use.
TEST(DevhubdFolderTrust, AFileItCannotSetAsideEndsItWithoutServing) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run the server as a user of its own";
  const uid_t serverUser = OtherUser::id(), stranger = OtherUser::id() + 1;
  struct Case {
    const char* name;
    const char* file;
    uid_t owner;
    unsigned mode;
    std::string told;
  };
  const Case cases[] = {
      {"another user's driver prefs", kDriverPrefs, stranger, 0644,
       "belongs to another user (" + ownerText(stranger) + ", mode 0644)"},
      {"its own driver prefs open to all", kDriverPrefs, serverUser, 0666,
       "may be written by others (" + ownerText(serverUser) + ", mode 0666)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevhubdServer server;
    const std::string folder = server.path(kFolder), path = server.path(c.file);
    fs::create_directories(folder);
    server.setUser(serverUser, serverUser);
    const int port = DevhubdServer::freePort();
    server.writePrefs("initialTcpPort " + std::to_string(port) + "\r\ntcpPort " + std::to_string(port) + "\r\n");
    ASSERT_TRUE(writeBytes(server.path(kKeys), malLoginKeysText(testLoginKeys())));
    ASSERT_TRUE(writeBytes(server.path(kLock), ""));
    ASSERT_TRUE(writeBytes(server.path(kDriverPrefs), "readMeter 1\r\n"));
    for (const char* file : {kPrefs, kKeys, kDriverPrefs}) {
      ASSERT_EQ(lchown(server.path(file).c_str(), 0, std::string(file) == kKeys ? serverUser : 0), 0);
      ASSERT_EQ(chmod(server.path(file).c_str(), std::string(file) == kKeys ? 0640 : 0644), 0);
    }
    ASSERT_EQ(lchown(server.path(kLock).c_str(), serverUser, serverUser), 0);  // the lock it took before
    ASSERT_EQ(lchown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ASSERT_EQ(lchown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string before = readBytes(path);

    EXPECT_TRUE(readUnitRestart().staysEnded(server.runToEnd({"-p", std::to_string(port)})));
    const std::string log = server.log();
    const std::string refusal =
        "The file [" + path + "] " + c.told + " and cannot be set aside (Permission denied): refused\n";
    const size_t at = log.find(refusal);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(refusal, at + 1), std::string::npos) << "said once:\n" << log;
    EXPECT_EQ(readBytes(path), before) << "left as it is for the administrator";
    EXPECT_TRUE(keptAside(path).empty());
  }
}

// The server runs as a user of its own and finds a preferences folder it cannot mend: another
// user's, root's open to all, or below a folder open to all. It ends without serving, and its
// log names the folder at fault, its owner (name and id) and mode, and the command that mends it.
TEST(DevhubdFolderTrust, AFolderItCannotMendEndsItAndTheLogSaysWhoseItIsAndWhatMendsIt) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run the server as a user of its own";
  const passwd* daemon = getpwnam("daemon");
  ASSERT_NE(daemon, nullptr) << "no account daemon to give the folder to";
  const uid_t daemonId = daemon->pw_uid;
  struct Case {
    const char* name;
    const char* folder;  // the folder given away
    uid_t owner;
    unsigned mode;
    std::string told;  // after "Preferences folder [<it>] refused: it "
  };
  const Case cases[] = {
      {"another user's", kFolder, daemonId, 0755, "belongs to another user (" + ownerText(daemonId) + ", mode 0755)"},
      {"root's, open to all", kFolder, 0, 0777, "may be written by others (" + ownerText(0) + ", mode 0777)"},
      {"below root's folder open to all", "/Library", 0, 0777, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevhubdServer server;
    fs::create_directories(server.path(kFolder));
    ASSERT_TRUE(writeBytes(server.path(kKeys), malLoginKeysText(testLoginKeys())));
    server.setUser(OtherUser::id(), OtherUser::id());
    const std::string given = server.path(c.folder);
    ASSERT_EQ(lchown(given.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(given.c_str(), c.mode), 0);
    const std::string told =
        !c.told.empty() ? c.told : "lies in [" + given + "], which may be written by others (" + ownerText(0) + ", mode 0777)";

    EXPECT_TRUE(readUnitRestart().staysEnded(server.runToEnd({"-p", portArgument()})));
    EXPECT_NE(server.log().find("Preferences folder [" + server.path(kFolder) + "] refused: it " + told +
                                "; an administrator mends it with: " + kRepair + "\n"),
              std::string::npos)
        << server.log();
    EXPECT_EQ(modeOf(given), c.mode) << "not the server's to change";
    EXPECT_TRUE(keptAside(server.path(kKeys)).empty()) << "nothing in it is touched";
  }
}

}  // namespace
}  // namespace vantrel_test
