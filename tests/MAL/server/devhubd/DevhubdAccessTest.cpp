// Who may do what on a running devhubd: each managing command from each kind of login.
#include <filesystem>
#include <fstream>
#include <thread>
#include <gtest/gtest.h>

#include "Eventually.h"
#include "DevhubdTestBase.h"

namespace vantrel_test {
namespace {

// Drives a running server through frames sent under different logins and checks which commands
// take effect. A login is turned into a key, a client is opened with that key, and a signed-on
// client then sends one more frame. Rights are judged by effects: a second, read-only client
// watches for announcements, while other checks read the server's preferences, its log or the
// saved file. Refusals differ by command, some being answered with a frame and others only visible
// as silence or a log line.
enum class Login { kReadWrite, kReadOnly, kLaunch, kSignedOn };

MalKey keyOf(const MalLoginKeys& keys, Login login) {
  switch (login) {
    case Login::kReadOnly: return keys.readOnly;
    case Login::kLaunch: return keys.launch;
    // Covers kSignedOn as well as kReadWrite: both log in with the same key and differ only in the
    // frame that as() sends afterwards.
    default: return keys.readWrite;
  }
}

const char* nameOf(Login login) {
  switch (login) {
    case Login::kReadWrite: return "read-write";
    case Login::kReadOnly: return "read-only";
    case Login::kLaunch: return "launch";
    default: return "read-write signed on as launch client";
  }
}

class DevhubdAccessTest : public DevhubdFileTest {
 protected:
  std::unique_ptr<MalRawClient> as(Login login) {
    auto client = loggedIn(keyOf(keys_, login));
    if (login == Login::kSignedOn) {
      // EXPECT rather than ASSERT, because a fatal assertion returns void and this method must
      // return the client.
      EXPECT_TRUE(client->sendFrame(kServerCmmdLaunchSignon));
    }
    return client;
  }
  std::string savedFile() const { return server_.path("/Library/Logs/MRXMAL/" + shape_.serial + ".mal"); }
};

// The value sent flips only after an accepted command, so the accepted rounds send 0, 1, 0, and
// the refused read-only round leaves it at 0.
TEST_F(DevhubdAccessTest, SetAutoLaunchNeedsReadWriteOrLaunchRights) {
  const std::pair<Login, bool> cases[] = {{Login::kReadOnly, false},
                                          {Login::kReadWrite, true},
                                          {Login::kLaunch, true},
                                          {Login::kSignedOn, true}};
  // Must be logged in before the first command, since it learns of a change only from the frame
  // the server sends out.
  auto watcher = loggedIn(keys_.readOnly);
  uint8_t next = 0;
  for (auto [login, allowed] : cases) {
    SCOPED_TRACE(nameOf(login));
    auto client = as(login);
    ASSERT_TRUE(client->sendFrame(kServerCmmdSetAutoLaunch, {next}));
    std::optional<MalFrame> state = watcher->receiveCommand(kClientCmmdNewServerState, 400);
    EXPECT_EQ(state.has_value(), allowed);
    if (!allowed) continue;
    ASSERT_EQ(state->payload.size(), 1u);
    EXPECT_EQ(state->payload[0], next);
    // The stored flag runs opposite to the value sent: 1 expects "Flags 0" and 0 expects "Flags
    // 4".
    const char* line = next ? "Flags 0\r\n" : "Flags 4\r\n";
    EXPECT_TRUE(vantrel_test::eventually([&] { return server_.prefs().find(line) != std::string::npos; }))
        << server_.prefs();
    next = next ? 0 : 1;
  }
}

TEST_F(DevhubdAccessTest, LoadAndDetachOfFilesNeedReadWriteOrLaunchRights) {
  CollectionSpec other;
  other.serial = "ZZ0000001";
  std::string path = server_.path("/Library/Logs/MRXMAL/other.mal");
  ASSERT_TRUE(writeMalFile(path, other));
  std::vector<uint8_t> pathPayload(path.begin(), path.end());
  // The path travels as its bytes plus a closing zero, which the string's own range leaves out.
  pathPayload.push_back(0);
  auto watcher = loggedIn(keys_.readOnly);

  auto reader = as(Login::kReadOnly);
  ASSERT_TRUE(reader->sendFrame(kServerCmmdLoadMalFile, pathPayload));
  // A refused load comes back to the sender as a detach frame carrying kMalRefusedLoadRef in place
  // of a real reference.
  std::optional<MalFrame> refused = reader->receiveCommand(kClientCmmdMeterDetach);
  ASSERT_TRUE(refused) << "the refusal is answered at once";
  EXPECT_EQ(payloadU16(*refused, 0), kMalRefusedLoadRef);
  EXPECT_FALSE(watcher->receiveCommand(kClientCmmdMeterAttach, 400)) << "refused for read-only";

  for (Login login : {Login::kReadWrite, Login::kLaunch}) {
    SCOPED_TRACE(nameOf(login));
    auto client = as(login);
    ASSERT_TRUE(client->sendFrame(kServerCmmdLoadMalFile, pathPayload));
    std::optional<MalFrame> attach = watcher->receiveCommand(kClientCmmdMeterAttach);
    ASSERT_TRUE(attach);
    uint16_t serverRef = payloadU16(*attach, 0);
    // Holds in both rounds because each one detaches its file before the next load, which frees
    // the reference for reuse.
    EXPECT_EQ(serverRef, 0xC004) << "after the entries kept for meters";
    std::vector<MalFrame> frames = watcher->readMeter(serverRef);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(topSerial(frames),
              other.serial);

    // The read-only attempt comes first, while the file is still loaded, so silence means refusal
    // and not that there was nothing to detach.
    ASSERT_TRUE(reader->sendFrameU16(kServerCmmdDetachMalFile, serverRef));
    EXPECT_FALSE(watcher->receiveCommand(kClientCmmdMeterDetach, 300)) << "refused for read-only";
    ASSERT_TRUE(client->sendFrameU16(kServerCmmdDetachMalFile, serverRef));
    std::optional<MalFrame> detach = watcher->receiveCommand(kClientCmmdMeterDetach);
    ASSERT_TRUE(detach);
    EXPECT_EQ(payloadU16(*detach, 0), serverRef);
  }
}

TEST_F(DevhubdAccessTest, LoadRefusesWhatIsNotARegularMalFile) {
  std::string folder = server_.path("/Library/Logs/MRXMAL/");
  std::string junk = folder + "junk.mal";
  // The explicit length is needed because the bytes contain zeros, and the temporary stream closes
  // at the end of the statement, so the file is complete before it is loaded.
  std::ofstream(junk, std::ios::binary).write("\x06\x00\x09\x00\x01\x00", 6);  // record type 9
  auto client = as(Login::kReadWrite);
  for (std::string path : {folder, std::string("/dev/zero"), folder + "missing.mal", junk, fixture_}) {
    std::vector<uint8_t> payload(path.begin(), path.end());
    payload.push_back(0);
    ASSERT_TRUE(client->sendFrame(kServerCmmdLoadMalFile, payload));
    // Taking the answer inside the loop keeps it from being mistaken for the reply to the next
    // path.
    std::optional<MalFrame> answer = client->receiveCommand(kClientCmmdMeterDetach);
    ASSERT_TRUE(answer) << path << ": the refusal is answered at once";
    EXPECT_EQ(payloadU16(*answer, 0), kMalRefusedLoadRef) << path;
    EXPECT_FALSE(client->receiveCommand(kClientCmmdMeterAttach, 300)) << path;
  }
  EXPECT_FALSE(client->readMeter(kFileRef).empty()) << "still serving";
}

TEST_F(DevhubdAccessTest, SaveNeedsReadWriteOrLaunchRightsAndNamesTheFileAfterTheSerial) {
  auto reader = as(Login::kReadOnly);
  ASSERT_TRUE(reader->sendFrame(kServerCmmdSaveMalFile, {0x01}));
  // Waiting for the log line proves the command was handled; without it the file could be missing
  // merely because the server had not got that far.
  ASSERT_TRUE(server_.waitForLog("kServerCmmdSaveMalFile 01 no login"));
  EXPECT_FALSE(std::filesystem::exists(savedFile()));

  auto writer = as(Login::kReadWrite);
  ASSERT_TRUE(writer->sendFrame(kServerCmmdSaveMalFile, {0x01}));
  // The file is written off the server's loop: it appears soon after.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(savedFile()); })) << server_.log();
  EXPECT_EQ(std::filesystem::file_size(savedFile()), std::filesystem::file_size(fixture_));
}

TEST_F(DevhubdAccessTest, WritesAndUpdatesOfAFileAreRefusedWithAnAnswer) {
  auto writer = as(Login::kReadWrite);
  // Write access is granted first, so the failures below cannot be put down to missing rights.
  ASSERT_EQ(writer->connectMeter(kFileRef, keys_.readWrite), kMalConnectWrite);
  MeterCollection* c = makeCollection(shape_);
  c->meterTop->changeMask = kTopChangeDateTime;
  // The payload is the file's reference, then the raw top record, then one raw tag record. The
  // inserts copy the bytes, so the collection can be freed before sending.
  std::vector<uint8_t> payload = u16Payload(kFileRef);
  const uint8_t* top = reinterpret_cast<const uint8_t*>(c->meterTop);
  payload.insert(payload.end(), top, top + kMeterTopSize);
  const uint8_t* tag = reinterpret_cast<const uint8_t*>(&c->tags[0]);
  payload.insert(payload.end(), tag, tag + kMeterTagSize);
  freeMeterCollection(c);

  ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData, payload));
  // One frame carries two records and gets two answers, expected in the order the records were
  // packed.
  for (uint16_t type : {kMeterTopRecord, kMeterTagRecord}) {
    std::optional<MalFrame> answer = writer->receiveCommand(kClientCmmdWriteMeterRsp);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload.size(), 6u) << "length field 8";
    EXPECT_EQ(payloadU16(*answer, 2), type);
    // The result is read as unsigned, so -1 arrives as 65535 and needs the cast to compare equal.
    EXPECT_EQ(static_cast<int16_t>(payloadU16(*answer, 4)), -1) << "a file has no driver";
  }
  ASSERT_TRUE(writer->sendFrameU16(kServerCmmdFirmwareUpdate, kFileRef, {1, 2, 3, 4}));
  std::optional<MalFrame> done = writer->receiveCommand(kClientCmmdFirmwareDone);
  ASSERT_TRUE(done);
  // The result sits at offset 2 here, not 4, as this answer has no record type before it.
  EXPECT_EQ(static_cast<int16_t>(payloadU16(*done, 2)), -1);
}

}  // namespace
}  // namespace vantrel_test
