// devhubd and the files of its installation: one server per installation, server prefs that
// cannot be read set aside and the defaults used, Flags kept over restarts, the key file made (a damaged
// one: DevhubdKeyFileTest.cpp), private MAL files, leftovers of a killed server, and a port that cannot be bound.
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "DamagedFileCases.h"
#include "DevhubdServer.h"
#include "Eventually.h"
#include "MalFixtures.h"
#include "MalRawClient.h"
#include "OwnerText.h"
#include "UnitRestart.h"

namespace vantrel_test {
namespace {

namespace fs = std::filesystem;

const char kPrefs[] = "/Library/Preferences/com.merinth.mal.mal";
const char kKeys[] = "/Library/Preferences/com.merinth.mal.keys";
const char kLock[] = "/Library/Preferences/com.merinth.mal.lock";

std::string portArgument() { return std::to_string(DevhubdServer::freePort()); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(DevhubdInstallation, ASecondServerOnTheSameInstallationEndsAndLeavesTheFirstAlone) {
  DevhubdServer first;
  ASSERT_TRUE(first.start({"-p", portArgument()})) << first.log();
  std::string prefs = first.prefs();
  DevhubdServer second(first.root());
  EXPECT_EQ(second.runToEnd({"-p", portArgument()}), 1);
  EXPECT_NE(first.log().find("Another devhubd (process " + std::to_string(first.pid()) +
                             ") already serves this installation"),
            std::string::npos)
      << first.log();
  EXPECT_EQ(first.prefs(), prefs) << "the first server's port stays in the prefs";
  MalRawClient client;
  ASSERT_TRUE(client.connect(first.port()));
  EXPECT_EQ(client.login(first.keys().readWrite), 0) << "the first server still serves";
  EXPECT_EQ(first.stop(), 0);
  // Once the first has gone, the installation is free again.
  ASSERT_TRUE(second.start({"-p", portArgument()})) << second.log();
  EXPECT_EQ(second.stop(), 0);
}

TEST(DevhubdInstallation, PrefsThatCannotBeReadWholeAreSetAsideAndTheServerServesOnItsDefaults) {
  const std::string kept = "initialTcpPort 6123\r\ntcpPort 6123\r\ndisableStereo 0\r\ndisableStrip 0\r\n"
                           "Flags 0\r\nMalUUID 0123abcd-0000-4000-8000-00000000cafe\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool served;
  };
  const Case cases[] = {
      {"long but within the reader's bound", kept + std::string(60000, '#') + "\r\n", true},
      {"longer than the reader's bound", kept + std::string(70000, '#') + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevhubdServer server;
    int port = DevhubdServer::freePort();
    std::string text = c.text;
    text.replace(text.find("6123"), 4, std::to_string(port));
    server.writePrefs(text);
    if (c.served) {
      ASSERT_TRUE(server.start({})) << server.log();
      EXPECT_EQ(server.port(), port) << "the recorded port was read";
      EXPECT_NE(server.prefs().find("MalUUID 0123abcd-0000-4000-8000-00000000cafe\r\n"), std::string::npos);
      EXPECT_EQ(server.stop(), 0);
    } else {
      const std::string given = portArgument();
      ASSERT_TRUE(server.start({"-p", given})) << server.log();
      EXPECT_EQ(std::to_string(server.port()), given) << "the defaults: the port given";
      EXPECT_EQ(server.prefs().find("cafe"), std::string::npos) << "a new UUID";
      const std::vector<fs::path> kept = keptAside(server.path(kPrefs));
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readFile(kept[0]), text) << "the UUID and port are kept for the administrator";
      // The log is written by a thread of its own: its lines come soon after the start, not with it.
      EXPECT_TRUE(server.waitForLog("the defaults are used; the file is kept as " + kept[0].string())) << server.log();
      EXPECT_EQ(server.stop(), 0);
    }
  }
}

// The server's own files it finds at start, each damaged in each way (empty, cut short, random,
// lines of text, a link, a folder, a FIFO, unreadable): the server serves on its defaults. What
// it reads and cannot use, and what cannot be opened as the file at all, is told in its log and
// kept aside, so the next start finds a whole file; a lock file whose bytes alone are damaged is
// simply taken and rewritten.
struct ServerFile {
  const char* path;
  std::string good;
  bool bytesRead;   // the server reads what the file holds
  std::string told;  // the start of the log line that tells of it
};

TEST(DevhubdInstallation, DamagedFilesOfTheServerAreToldSetAsideAndTheServerServes) {
  const ServerFile files[] = {
      {kPrefs, "initialTcpPort 6123\r\ntcpPort 6123\r\nFlags 0\r\nMalUUID 0123abcd-0000-4000-8000-00000000cafe\r\n",
       true, "The MAL prefs file [mal] "},
      {kLock, "4242", false, "The lock file ["},
  };
  for (const ServerFile& file : files) {
    for (const DamagedFileCase& c : damagedFileCases()) {
      SCOPED_TRACE(std::string(file.path) + ": " + c.name);
      DevhubdServer server;
      const std::string path = server.path(file.path);
      fs::create_directories(fs::path(path).parent_path());
      if (!c.leave(path, file.good)) continue;  // root reads any file: nothing is unreadable to it
      const std::string given = portArgument();
      ASSERT_TRUE(server.start({"-p", given})) << server.log();
      EXPECT_EQ(std::to_string(server.port()), given);
      const std::vector<fs::path> kept = keptAside(path);
      if (file.bytesRead || !c.opens) {
        // Set aside once, of the kind left; the server has made a whole file in its place. The
        // log's writer thread tells of it soon after the start.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.kind);
        EXPECT_TRUE(server.waitForLog(file.told + path)) << server.log();
        EXPECT_TRUE(server.waitForLog(kept[0].string())) << server.log();
      } else {
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(readFile(path), std::to_string(server.pid())) << "the lock names the server";
      }
      MalRawClient client;
      ASSERT_TRUE(client.connect(server.port()));
      EXPECT_EQ(client.login(server.keys().readWrite), 0) << "the server serves";
      EXPECT_EQ(server.stop(), 0);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "a whole file for the next start";
      if (c.kind == fs::file_type::symlink) {
        EXPECT_EQ(readFile(path + ".good-copy"), file.good) << "the link's target is untouched";
      }
    }
  }
}

TEST(DevhubdInstallation, FlagsKeepTheirValueOverRestarts) {
  struct Case {
    const char* flags;
    int autoLaunch;
  };
  // Read and written as hexadecimal: "10" is 0x10 (no known bit), "24" holds 0x4.
  const Case cases[] = {{"10", 1}, {"4", 0}, {"24", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DevhubdServer server;
    server.writePrefs(std::string("Flags ") + c.flags + "\r\n");
    for (int start = 0; start < 4; ++start) {
      ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
      EXPECT_NE(server.prefs().find(std::string("\r\nFlags ") + c.flags + "\r\n"), std::string::npos)
          << "start " << start << ": " << server.prefs();
      MalRawClient client;
      ASSERT_TRUE(client.connect(server.port()));
      ASSERT_TRUE(client.sendFrame(kServerCmmdLogin, keyPayload(server.keys().readWrite)));
      std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdLoginRsp);
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->payload.size(), kMalLoginRspSize);
      EXPECT_EQ(answer->payload[2 + kMalLoginRspUuidLength], c.autoLaunch);
      EXPECT_EQ(server.stop(), 0);
    }
  }
}

// A group this process may give files to, and its name.
std::pair<gid_t, std::string> someGroup() {
  if (geteuid() == 0) {
    if (struct group* nogroup = getgrnam("nogroup")) return {nogroup->gr_gid, nogroup->gr_name};
  }
  struct group* own = getgrgid(getegid());
  return {getegid(), own != nullptr ? own->gr_name : ""};
}

TEST(DevhubdInstallation, AMissingKeyFileIsMadeWithRandomKeysForItsOwnerAndGroup) {
  auto [gid, name] = someGroup();
  ASSERT_FALSE(name.empty());
  DevhubdServer first;
  first.writePrefs("keyGroup " + name + "\r\n");
  ASSERT_TRUE(first.start({"-p", portArgument()})) << first.log();
  struct stat st {};
  ASSERT_EQ(stat(first.path(kKeys).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "readable by the owner and one group";
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_NE(first.prefs().find("keyGroup " + name + "\r\n"), std::string::npos) << "the setting is kept";
  MalLoginKeys keys = first.keys();
  for (const MalKey* key : {&keys.readWrite, &keys.readOnly, &keys.launch}) {
    EXPECT_FALSE(*key == MalKey{});
    MalRawClient client;
    ASSERT_TRUE(client.connect(first.port()));
    EXPECT_EQ(client.login(*key), 0);
  }
  std::string text = readFile(first.path(kKeys));
  EXPECT_EQ(first.log().find(text.substr(text.find(' ') + 1, 16)), std::string::npos) << "keys are never logged";
  EXPECT_EQ(first.stop(), 0);

  // Another installation gets keys of its own; a restart keeps them.
  DevhubdServer other;
  ASSERT_TRUE(other.start({"-p", portArgument()})) << other.log();
  EXPECT_FALSE(other.keys().readWrite == keys.readWrite);
  EXPECT_EQ(other.stop(), 0);
  ASSERT_TRUE(first.start({"-p", portArgument()})) << first.log();
  EXPECT_TRUE(first.keys().readWrite == keys.readWrite);
  EXPECT_EQ(first.stop(), 0);
}

TEST(DevhubdInstallation, MalFilesArePrivateWhateverTheUmask) {
  DevhubdServer server;
  std::string fixture = server.root() + "/fixture.mal";
  CollectionSpec shape;
  ASSERT_TRUE(writeMalFile(fixture, shape));
  // A folder left open by an older server closes at the start.
  fs::create_directories(server.path("/Library/Logs/MRXMAL"));
  chmod(server.path("/Library/Logs/MRXMAL").c_str(), 0755);
  mode_t before = umask(0);
  bool started = server.start({"-f", fixture, "-p", portArgument()});
  umask(before);
  ASSERT_TRUE(started) << server.log();
  EXPECT_EQ(modeOf(server.path("/Library/Logs/MRXMAL")), 0700u);
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  ASSERT_EQ(client.login(server.keys().readWrite), 0);
  ASSERT_TRUE(client.sendFrame(kServerCmmdSaveMalFile, {0x01}));
  // The file is written off the server's loop: it appears soon after.
  std::string saved = server.path("/Library/Logs/MRXMAL/" + shape.serial + ".mal");
  ASSERT_TRUE(eventually([&] { return fs::exists(saved); })) << server.log();
  EXPECT_EQ(modeOf(saved), 0600u);
  EXPECT_EQ(server.stop(), 0);
}

TEST(DevhubdInstallation, FoldersThatAreLinksAreRefused) {
  {
    SCOPED_TRACE("preferences folder");
    DevhubdServer server;
    fs::create_directories(server.path("/elsewhere"));
    fs::create_directories(server.path("/Library"));
    fs::create_directory_symlink(server.path("/elsewhere"), server.path("/Library/Preferences"));
    EXPECT_TRUE(readUnitRestart().staysEnded(server.runToEnd({"-p", portArgument()})));
    EXPECT_NE(server.log().find("Preferences folder [" + server.path("/Library/Preferences") + "] refused: it is a link"),
              std::string::npos)
        << server.log();
    // The package's set-up does not move what stands in the folder's place: an administrator does.
    EXPECT_NE(server.log().find("; an administrator moves it away, then runs: sudo dpkg-reconfigure vantrel-obrixa\n"),
              std::string::npos)
        << server.log();
    EXPECT_TRUE(fs::is_empty(server.path("/elsewhere"))) << "nothing was written through the link";
  }
  {
    // The folder above it a link into a folder others may write to: the log names the link and
    // says that the package's set-up does not replace it.
    SCOPED_TRACE("a link on the way");
    DevhubdServer server;
    const std::string open = server.path("/open"), link = server.path("/Library");
    fs::create_directories(open + "/Preferences");
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    fs::create_directory_symlink(open, link);
    EXPECT_TRUE(readUnitRestart().staysEnded(server.runToEnd({"-p", portArgument()})));
    EXPECT_NE(server.log().find("Preferences folder [" + server.path("/Library/Preferences") + "] refused: it lies in [" +
                                open + "], which may be written by others (" + ownerText(geteuid()) +
                                ", mode 0777), where the link [" + link +
                                "] leads; sudo dpkg-reconfigure vantrel-obrixa does not mend a link: an administrator "
                                "replaces the link [" + link + "] by a folder, then runs: sudo dpkg-reconfigure "
                                "vantrel-obrixa\n"),
              std::string::npos)
        << server.log();
    EXPECT_TRUE(fs::is_empty(open + "/Preferences")) << "nothing was written through the link";
    struct stat st {};
    ASSERT_EQ(lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u) << "not the server's to change";
  }
  {
    SCOPED_TRACE("MAL folder");
    DevhubdServer server;
    std::string fixture = server.root() + "/fixture.mal";
    CollectionSpec shape;
    ASSERT_TRUE(writeMalFile(fixture, shape));
    fs::create_directories(server.path("/elsewhere"));
    fs::create_directories(server.path("/Library/Logs"));
    fs::create_directory_symlink(server.path("/elsewhere"), server.path("/Library/Logs/MRXMAL"));
    ASSERT_TRUE(server.start({"-f", fixture, "-p", portArgument()})) << server.log();
    EXPECT_TRUE(server.waitForLog("MAL folder [" + server.path("/Library/Logs/MRXMAL/") + "] refused: it is a link"));
    MalRawClient client;
    ASSERT_TRUE(client.connect(server.port()));
    ASSERT_EQ(client.login(server.keys().readWrite), 0);
    ASSERT_TRUE(client.sendFrame(kServerCmmdSaveMalFile, {0x01}));
    EXPECT_FALSE(client.readMeter(0xC000).empty()) << "still serving";
    EXPECT_TRUE(server.waitForLog("Unable to Create [" + server.path("/Library/Logs/MRXMAL/") + "] (is a link)"))
        << server.log();
    EXPECT_TRUE(fs::is_empty(server.path("/elsewhere"))) << "no patient data went through the link";
    EXPECT_EQ(server.stop(), 0);
  }
}

TEST(DevhubdInstallation, LeftoversOfAKilledServerAreRemovedAtTheNextStart) {
  DevhubdServer server;
  const std::string ours[] = {"/Library/Preferences/com.merinth.mal.mal.Ab12Cd",
                              "/Library/Preferences/com.merinth.mal.keys.zz99ZZ",
                              "/Library/Logs/MRXMAL/VT1234567.mal.q1W2e3"};
  const std::string others[] = {"/Library/Preferences/com.other.app.Ab12Cd",
                                "/Library/Preferences/com.merinth.mal.mal.short",
                                "/Library/Logs/MRXMAL/notes.txt.Ab12Cd"};
  for (const auto& path : ours) writeFile(server.path(path), "half");
  for (const auto& path : others) writeFile(server.path(path), "keep");
  ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
  for (const auto& path : ours) EXPECT_FALSE(fs::exists(server.path(path))) << path;
  for (const auto& path : others) EXPECT_TRUE(fs::exists(server.path(path))) << path;
  EXPECT_EQ(server.stop(), 0);
  // Killed in the middle of its work, over and over: nothing piles up.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
    EXPECT_EQ(server.stop(SIGKILL), -1);
  }
  ASSERT_TRUE(server.start({"-p", portArgument()})) << server.log();
  MalRawClient client;  // served from the run loop, once the start's own writes are done
  ASSERT_TRUE(client.connect(server.port()));
  ASSERT_EQ(client.login(server.keys().readOnly), 0);
  for (const auto& entry : fs::directory_iterator(server.path("/Library/Preferences"))) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "com.merinth.mal.mal" || name == "com.merinth.mal.keys" || name == "com.merinth.mal.lock" ||
                name == "com.other.app.Ab12Cd" || name == "com.merinth.mal.mal.short")
        << name;
  }
  EXPECT_EQ(server.stop(), 0);
}

TEST(DevhubdInstallation, ABindErrorOtherThanATakenPortEndsTheServer) {
  DevhubdServer server;
  // The shim makes every bind of an IPv4 socket fail with "permission denied".
  server.preload(FAILBIND_LIBRARY);
  EXPECT_EQ(server.runToEnd({"-p", portArgument()}), 1);
  EXPECT_NE(server.log().find("bind(TCP) returned error 13"), std::string::npos) << server.log();
  EXPECT_EQ(server.prefs().find("tcpPort -"), std::string::npos) << "no port is recorded";
}

}  // namespace
}  // namespace vantrel_test
