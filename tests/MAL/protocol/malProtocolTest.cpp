#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include "DamagedFileCases.h"
#include "MalFixtures.h"
#include "OtherUser.h"
#include "OwnerText.h"
#include "TempRoot.h"
#include "VantrelPath.h"
#include "malKeys.h"
#include "malProtocol.h"

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(malProtocolTest, FramesCarryLengthCommandAndPayloadLittleEndian) {
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(malBuildFrame(kServerCmmdLogin, key, 8),
            bytesOf({10, 0, 0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(malBuildFrameU16(kClientCmmdMeterDetach, 0xC001, nullptr, 0),
            bytesOf({4, 0, 0, 0, 0x02, 0x40, 0x01, 0xC0}));
  const uint8_t result[2] = {0xFF, 0xFF};
  EXPECT_EQ(malBuildFrame2U16(kClientCmmdWriteMeterRsp, 0xC000, 2, result, 2),
            bytesOf({8, 0, 0, 0, 0x04, 0x80, 0x00, 0xC0, 2, 0, 0xFF, 0xFF}));
}

TEST(malProtocolTest, ReaderReassemblesFramesSplitAnywhere) {
  std::vector<uint8_t> stream;
  for (uint16_t ref = 0; ref < 3; ++ref) {
    std::vector<uint8_t> text(ref * 700, static_cast<uint8_t>('a' + ref));
    auto frame = malBuildFrameU16(kClientCmmdSendMeterData, static_cast<uint16_t>(0xC000 + ref),
                                  text.data(), text.size());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{1000}, stream.size()}) {
    MalFrameReader reader(kMalClientMaxLength);
    std::vector<MalFrame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      reader.feed(stream.data() + at, std::min(chunk, stream.size() - at));
      MalFrame frame;
      while (reader.next(frame) == MalFrameReader::Status::kFrame) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << "chunk " << chunk;
    for (uint16_t ref = 0; ref < 3; ++ref) {
      EXPECT_EQ(frames[ref].command, kClientCmmdSendMeterData);
      ASSERT_EQ(frames[ref].payload.size(), 2u + ref * 700);
      EXPECT_EQ(malGetU16(frames[ref].payload.data()), 0xC000 + ref);
    }
  }
}

TEST(malProtocolTest, AbsurdOrEmptyLengthBreaksTheStream) {
  struct Case {
    std::vector<uint8_t> bytes;
    MalFrameReader::Status status;
  } cases[] = {
      {bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 0}), MalFrameReader::Status::kTooLong},
      {bytesOf({0x21, 0x4E, 0, 0, 7, 0x40}), MalFrameReader::Status::kTooLong},  // 20001 > 19996
      {bytesOf({1, 0, 0, 0, 1}), MalFrameReader::Status::kTooShort},
      {bytesOf({0, 0, 0, 0}), MalFrameReader::Status::kTooShort},
  };
  for (const Case& c : cases) {
    MalFrameReader reader(kMalClientMaxLength);
    reader.feed(c.bytes.data(), c.bytes.size());
    MalFrame frame;
    EXPECT_EQ(reader.next(frame), c.status);
    // Once broken, later bytes are never taken for frames.
    auto good = malBuildFrame(kClientCmmdNewServerState, "\x01", 1);
    reader.feed(good.data(), good.size());
    EXPECT_EQ(reader.next(frame), c.status);
  }
}

TEST(malProtocolTest, LargestClientFrameIsAcceptedAndOneMoreIsNot) {
  // A MeterSecond record: 14244 bytes after the length field is well inside the limit.
  std::vector<uint8_t> record(14240, 0x5A);
  auto frame = malBuildFrameU16(kClientCmmdSendMeterData, 0xC000, record.data(), record.size());
  MalFrameReader reader(kMalClientMaxLength);
  reader.feed(frame.data(), frame.size());
  MalFrame out;
  ASSERT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  EXPECT_EQ(out.payload.size(), 14242u);

  std::vector<uint8_t> edge(kMalClientMaxLength - 2, 1);
  auto atLimit = malBuildFrame(kClientCmmdSendMeterData, edge.data(), edge.size());
  reader.feed(atLimit.data(), atLimit.size());
  EXPECT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  edge.push_back(1);
  auto overLimit = malBuildFrame(kClientCmmdSendMeterData, edge.data(), edge.size());
  reader.feed(overLimit.data(), overLimit.size());
  EXPECT_EQ(reader.next(out), MalFrameReader::Status::kTooLong);
  EXPECT_EQ(reader.badLength(), kMalClientMaxLength + 1);
}

TEST(malProtocolTest, WantedNeverReadsPastTheCurrentFrame) {
  MalFrameReader reader(kMalClientMaxLength);
  EXPECT_EQ(reader.wanted(), 4u);
  auto frame = malBuildFrame(kMalCmmdText, "hello", 6);
  reader.feed(frame.data(), 4);
  EXPECT_EQ(reader.wanted(), 8u);
  reader.feed(frame.data() + 4, 8);
  MalFrame out;
  ASSERT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  EXPECT_EQ(malPayloadText(out.payload.data(), out.payload.size()), "hello");
  EXPECT_EQ(reader.wanted(), 4u);
}

TEST(malProtocolTest, PayloadTextStopsAtTheBufferWithoutTerminator) {
  const uint8_t unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(malPayloadText(unterminated, 3), "abc");
  EXPECT_EQ(malPayloadText(unterminated, 0), "");
  EXPECT_EQ(malPayloadText(nullptr, 5), "");
}

TEST(malProtocolTest, KeyFileTextIsReadStrictlyAndNeverEchoesAKey) {
  MalLoginKeys made;
  made.readWrite = {{0xA1, 2, 3, 4, 5, 6, 7, 0xFF}};
  made.readOnly = {{0xB2, 2, 3, 4, 5, 6, 7, 0xFF}};
  made.launch = {{0xC3, 2, 3, 4, 5, 6, 7, 0xFF}};
  MalLoginKeys read;
  ASSERT_TRUE(malParseLoginKeys(malLoginKeysText(made), read, nullptr));
  EXPECT_EQ(read.readWrite, made.readWrite);
  EXPECT_EQ(read.readOnly, made.readOnly);
  EXPECT_EQ(read.launch, made.launch);

  const std::string rw = "readWriteKey a102030405060708\n";
  const std::string ro = "readOnlyKey b202030405060708\n";
  const std::string lc = "launchKey c302030405060708\n";
  struct Case {
    std::string text;
    bool good;
  };
  const Case cases[] = {
      {"# installation keys\n\n" + lc + ro + rw, true},
      {rw + ro, false},                                       // a key missing
      {rw + ro + lc + rw, false},                             // a key twice
      {rw + ro + "launchKey c30203040506070\n", false},       // 15 digits
      {rw + ro + "launchKey c30203040506070g\n", false},      // not hexadecimal
      {rw + ro + "launchKey  c302030405060708\n", false},     // two blanks
      {rw + ro + lc + "otherKey 0000000000000000\n", false},  // a line that is no key
      {rw + "readOnlyKey a102030405060708\n" + lc, false},    // two keys the same
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MalLoginKeys keys = made;
    std::string reason;
    EXPECT_EQ(malParseLoginKeys(c.text, keys, &reason), c.good);
    if (c.good) continue;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("0203040506"), std::string::npos) << "a key value is never told";
    EXPECT_EQ(keys.readWrite, made.readWrite) << "a refused text changes nothing";
  }
}

// What stands at the key file's path: a file that is damaged in any way is refused (the device
// server replaces it), and so is a file of this user's own that she may not read: joining a
// group would not help her. Neither hands out keys.
TEST(malProtocolTest, AKeyFileIsReadMissingOrRefusedAsDamaged) {
  MalLoginKeys made;
  made.readWrite = {{0xA1, 2, 3, 4, 5, 6, 7, 0xFF}};
  made.readOnly = {{0xB2, 2, 3, 4, 5, 6, 7, 0xFF}};
  made.launch = {{0xC3, 2, 3, 4, 5, 6, 7, 0xFF}};
  const std::string good = malLoginKeysText(made);
  for (const vantrel_test::DamagedFileCase& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    vantrel::testing::TempRoot root;
    ASSERT_TRUE(vantrel::makeFolders(root.path() + "/Library/Preferences"));
    if (!c.leave(malKeyFilePath(), good)) continue;  // root reads any file
    MalLoginKeys keys;
    std::string reason;
    std::string group = "none";
    EXPECT_EQ(malReadLoginKeys(keys, &reason, &group), MalKeyFileStatus::kRefused);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(group, "none") << "no group to join";
    EXPECT_EQ(keys.readWrite, MalKey{}) << "no key handed out";
  }
  vantrel::testing::TempRoot root;
  MalLoginKeys keys;
  std::string reason;
  EXPECT_EQ(malReadLoginKeys(keys, &reason), MalKeyFileStatus::kMissing);
  ASSERT_TRUE(vantrel::makeFolders(root.path() + "/Library/Preferences"));
  ASSERT_TRUE(vantrel::writeFileAtomically(malKeyFilePath(), good, 0640));
  EXPECT_EQ(malReadLoginKeys(keys, &reason), MalKeyFileStatus::kRead);
  EXPECT_EQ(keys.readWrite, made.readWrite);
}

// A key file that another user (outside the key file's group, or in it) may not read: she is
// denied, and told the meters' group to join, only where joining it lets her read the file: the
// file has the meters' group (the one the server prefs name, else its own, never root's) and
// that group may read it. Anything else an administrator left is damaged to her.
struct OutsiderCase {
  const char* name;
  bool rootsGroup;        // the file has root's group, not the meters' one
  unsigned mode;
  bool prefsNameGroup;    // the server prefs name the meters' group (keyGroup)
  bool prefsNameOther;    // ...or another group than the file's
  bool inGroup;           // she is in the file's group
  MalKeyFileStatus status;
};

TEST(malProtocolTest, OnlyAPersonOutsideTheMetersGroupWhomJoiningItLetsReadTheKeyFileIsDenied) {
  if (!vantrel_test::OtherUser::available()) GTEST_SKIP() << "needs root, to read as another user";
  const gid_t meters = vantrel_test::OtherUser::groupWithout();
  ASSERT_NE(meters, static_cast<gid_t>(-1)) << "no group on this machine to be outside of";
  const std::string metersName = getgrgid(meters)->gr_name;
  const OutsiderCase cases[] = {
      {"outside the group the prefs name", false, 0640, true, false, false, MalKeyFileStatus::kDenied},
      {"outside the file's group, no prefs", false, 0640, false, false, false, MalKeyFileStatus::kDenied},
      {"root's own file", true, 0600, true, false, false, MalKeyFileStatus::kRefused},
      {"root's group, no prefs", true, 0640, false, false, false, MalKeyFileStatus::kRefused},
      {"the group may not read it", false, 0600, true, false, false, MalKeyFileStatus::kRefused},
      {"the prefs name another group", false, 0640, false, true, false, MalKeyFileStatus::kRefused},
      {"in the group and still cannot read it", false, 0600, true, false, true, MalKeyFileStatus::kRefused},
  };
  for (const OutsiderCase& c : cases) {
    SCOPED_TRACE(c.name);
    vantrel::testing::TempRoot root;
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    ASSERT_TRUE(vantrel_test::writeTestKeyFile(vantrel_test::testLoginKeys(), c.mode, c.rootsGroup ? 0 : static_cast<int>(meters)));
    std::string prefs = "tcpPort 5327\r\n";
    if (c.prefsNameGroup) prefs += "keyGroup " + metersName + "\r\n";
    if (c.prefsNameOther) prefs += "keyGroup root\r\n";
    ASSERT_TRUE(vantrel::writeFileAtomically(root.path() + "/Library/Preferences/com.merinth.mal.mal", prefs));
    const pid_t child = fork();
    if (child == 0) {
      const uid_t other = vantrel_test::OtherUser::id();
      if (!vantrel_test::OtherUser::become(other, c.inGroup ? meters : static_cast<gid_t>(other))) _exit(90);
      MalLoginKeys keys;
      std::string why;
      std::string group;
      const MalKeyFileStatus status = malReadLoginKeys(keys, &why, &group);
      const bool denied = status == MalKeyFileStatus::kDenied;
      const bool told = !why.empty() && keys.readWrite == MalKey{} &&
                        (denied ? group == metersName && why.find("only members of the group " + metersName) != std::string::npos
                                : group.empty());
      _exit(status == c.status && told ? 0 : denied ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (1: denied, 2: refused, or not as told)";
  }
}

// Nothing in the device server's preferences folder is relied on where a user other than the
// device server's (the folder's owner) and root could have changed it: the key file (another
// user's, or open to others' writing), the port record beside it, the folder itself, or one above
// it. The key file is untrusted then, however good it is, and no key is handed out; the reason
// names what is at fault, with its owner and mode. The folder's owner, whoever that is, stands for
// the device server.
TEST(malProtocolTest, AKeyFileOthersCouldHaveChangedIsNotTrusted) {
  using vantrel_test::OtherUser;
  using vantrel_test::ownerText;
  struct Paths {
    std::string library, folder, keys, record;
  };
  struct Case {
    const char* name;
    bool needsRoot;  // to leave files of another user's
    std::function<bool(const Paths&)> leave;
    std::function<std::string(const Paths&)> told;  // the reason; "" when the keys are read
    std::function<std::string(const Paths&)> link = nullptr;  // the link it comes through, if any
  };
  const std::string me = ownerText(geteuid()), other = ownerText(OtherUser::id());
  static const uid_t stranger = OtherUser::id() + 1;
  auto mode = [](const std::string& path, unsigned bits) { return chmod(path.c_str(), bits) == 0; };
  auto none = [](const Paths&) { return std::string(); };
  auto inFolder = [](const std::string& why) {
    return [why](const Paths& p) { return "is not trusted: its folder [" + p.folder + "] " + why; };
  };
  auto keyFile = [](const std::string& why) { return [why](const Paths&) { return "is not trusted: it " + why; }; };
  const Case cases[] = {
      {"as the device server leaves them", false, [](const Paths&) { return true; }, none},
      {"the folder open to all", false, [&](const Paths& p) { return mode(p.folder, 0777); },
       inFolder("may be written by others (" + me + ", mode 0777)")},
      {"the folder open to its group", false, [&](const Paths& p) { return mode(p.folder, 0775); },
       inFolder("may be written by others (" + me + ", mode 0775)")},
      {"the folder open to all, sticky", false, [&](const Paths& p) { return mode(p.folder, 01777); },
       inFolder("may be written by others (" + me + ", mode 1777)")},
      {"the folder a link", false,
       [](const Paths& p) {
         return rename(p.folder.c_str(), (p.library + "/Elsewhere").c_str()) == 0 &&
                symlink("Elsewhere", p.folder.c_str()) == 0;
       },
       inFolder("is a link"), [](const Paths& p) { return p.folder; }},
      {"a folder above open to all", false, [&](const Paths& p) { return mode(p.library, 0777); },
       [me](const Paths& p) {
         return "is not trusted: its folder [" + p.folder + "] lies in [" + p.library +
                "], which may be written by others (" + me + ", mode 0777)";
       }},
      {"a folder above open to all, sticky", false, [&](const Paths& p) { return mode(p.library, 01777); }, none},
      {"the key file open to its group's writing", false, [&](const Paths& p) { return mode(p.keys, 0660); },
       keyFile("may be written by others (" + me + ", mode 0660)")},
      {"the key file open to all", false, [&](const Paths& p) { return mode(p.keys, 0646); },
       keyFile("may be written by others (" + me + ", mode 0646)")},
      {"the port record open to all", false, [&](const Paths& p) { return mode(p.record, 0666); },
       [me](const Paths& p) {
         return "is not trusted: the port record [" + p.record + "] beside it may be written by others (" + me +
                ", mode 0666)";
       }},
      {"the key file another user's", true, [](const Paths& p) { return OtherUser::give(p.keys, 0640); },
       keyFile("belongs to another user (" + other + ", mode 0640)")},
      {"the port record another user's", true, [](const Paths& p) { return OtherUser::give(p.record, 0644); },
       [other](const Paths& p) {
         return "is not trusted: the port record [" + p.record + "] beside it belongs to another user (" + other +
                ", mode 0644)";
       }},
      {"a folder above another user's", true, [](const Paths& p) { return OtherUser::give(p.library, 0755); },
       [other](const Paths& p) {
         return "is not trusted: its folder [" + p.folder + "] lies in [" + p.library +
                "], which belongs to another user (" + other + ", mode 0755)";
       }},
      // The folder of one user in the folders of another (installed: the device server's state
      // folder): the folder is what is refused, not the folder above it, unless something else on
      // the way is at fault whoever the device server is (a folder open to all that a link of the
      // server's folders leads to).
      {"the folder another user's in a third user's folder", true,
       [](const Paths& p) { return OtherUser::give(p.folder, 0755) && lchown(p.library.c_str(), stranger, stranger) == 0; },
       [other](const Paths& p) {
         return "is not trusted: its folder [" + p.folder + "] belongs to another user (" + other +
                ", mode 0755) than [" + p.library + "] on the way to it (" + ownerText(stranger) + ", mode 0755)";
       }},
      {"the folder another user's where a third user's link leads, into a folder open to all", true,
       [](const Paths& p) {
         const std::string open = p.library + "-open";
         return rename(p.library.c_str(), open.c_str()) == 0 && chmod(open.c_str(), 0777) == 0 &&
                symlink(open.c_str(), p.library.c_str()) == 0 && lchown(p.library.c_str(), stranger, stranger) == 0 &&
                OtherUser::give(open + "/Preferences", 0755);
       },
       [me](const Paths& p) {
         return "is not trusted: its folder [" + p.folder + "] lies in [" + p.library + "-open], which may be written by "
                "others (" + me + ", mode 0777), where the link [" + p.library + "] leads";
       },
       [](const Paths& p) { return p.library; }},
      // The device server runs as a user of its own: the folder is its user's, the files root's.
      {"the folder the device server's user's", true, [](const Paths& p) { return OtherUser::give(p.folder, 0755); },
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !OtherUser::available()) {
      std::cout << "skipped \"" << c.name << "\": needs root, to leave files of another user's\n";
      continue;
    }
    vantrel::testing::TempRoot root;
    const Paths paths{root / "/Library", root / "/Library/Preferences", malKeyFilePath(),
                      root / "/Library/Preferences/com.merinth.mal.mal"};
    ASSERT_TRUE(vantrel_test::writeTestKeyFile());
    ASSERT_TRUE(vantrel::writeFileAtomically(paths.record, "tcpPort 5327\r\n"));
    ASSERT_TRUE(c.leave(paths));
    MalLoginKeys keys;
    std::string reason, link = "not told";
    const MalKeyFileStatus status = malReadLoginKeys(keys, &reason, nullptr, &link);
    const std::string told = c.told(paths);
    EXPECT_EQ(link, c.link ? c.link(paths) : std::string());
    EXPECT_EQ(status, told.empty() ? MalKeyFileStatus::kRead : MalKeyFileStatus::kUntrusted);
    EXPECT_EQ(told.empty() ? std::string() : reason, told);
    EXPECT_EQ(keys.readWrite == vantrel_test::testLoginKeys().readWrite, told.empty()) << "keys handed out or not";
  }
}

// The command that mends the device server's files: the package's set-up, after the link that
// they are refused through is removed (quoted for the shell where its name needs it).
TEST(malProtocolTest, TheRepairCommandRemovesTheLinkFirst) {
  struct Case {
    std::string link, command;
  } const cases[] = {
      {"", "sudo dpkg-reconfigure vantrel-obrixa"},
      {"/var/lib/vantrel-obrixa/Library", "sudo rm /var/lib/vantrel-obrixa/Library && sudo dpkg-reconfigure vantrel-obrixa"},
      {"/tmp/a b/Library", "sudo rm '/tmp/a b/Library' && sudo dpkg-reconfigure vantrel-obrixa"},
      {"/tmp/it's;rm", "sudo rm '/tmp/it'\\''s;rm' && sudo dpkg-reconfigure vantrel-obrixa"},
  };
  for (const Case& c : cases) EXPECT_EQ(malRepairCommand(c.link), c.command) << c.link;
}

}  // namespace
