// The running devhubd serving a MAL Binary file, driven frame by frame by a raw client.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "Eventually.h"
#include "DevhubdTestBase.h"

namespace vantrel_test {
namespace {

// Drives a running server through its socket with raw frames and checks both the frames that come
// back and the lines that land in the server's log. The fixture starts one server per test on a
// generated file, so a test begins without a writer on the meter. Silence counts as a result too:
// a frame the server drops is shown by a quiet period, mostly followed by a request that must
// still work. Some tests carry state from step to step, such as who holds write access, and depend
// on their steps running in the order written.
const MalKey kBadKey = {{'n', 'o', 't', 'a', 'k', 'e', 'y', '!'}};

// The log with the client index that begins a line ("12: ") left out.
std::string withoutClientIndex(const std::string& log) {
  // Goes line by line and drops a prefix only when at least one digit is followed directly by ":
  // ", so "12: abc" becomes "abc" while "12 abc" stays whole. A last line without a newline is
  // kept, its end being the end of the log.
  std::string out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    size_t digits = at;
    while (digits < end && isdigit(static_cast<unsigned char>(log[digits]))) ++digits;
    // The test digits > at keeps a line that merely starts with ": " whole. The compare may begin
    // at the very end of the log, where it finds nothing and so does not match.
    bool indexed = digits > at && log.compare(digits, 2, ": ") == 0;
    out.append(log, indexed ? digits + 2 : at, end - (indexed ? digits + 2 : at));
    at = end;
  }
  return out;
}

std::string serialText(const MalFrame& attach) {
  // The payload starts with the 2-byte serverRef and the serial follows it, so 2 bytes or fewer
  // hold no serial.
  if (attach.payload.size() <= 2) return {};
  return malPayloadText(attach.payload.data() + 2, attach.payload.size() - 2);
}

struct LoginCase {
  const char* name;
  MalKey key;
  // The U16 that opens the login answer: 0 for an accepted key, 1 for a refused one.
  int status;
};

TEST_F(DevhubdFileTest, LoginAnswersEachKeyAndSendsTheMetersFirst) {
  const LoginCase cases[] = {{"read-write", keys_.readWrite, 0},
                             {"read-only", keys_.readOnly, 0},
                             {"launch", keys_.launch, 0},
                             {"unknown", kBadKey, 1}};
  std::string prefs = server_.prefs();
  size_t at = prefs.find("MalUUID ");
  ASSERT_NE(at, std::string::npos);
  // The value starts 8 characters after the match, the length of "MalUUID " with its space, and a
  // UUID in text form has 36 characters.
  std::string uuid = prefs.substr(at + 8, 36);
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    MalRawClient client;
    ASSERT_TRUE(client.connect(server_.port()));
    // Collects the frames that arrive ahead of the login answer, which is how the order of attach
    // and answer can be checked.
    std::vector<MalFrame> before;
    ASSERT_EQ(client.sendFrame(kServerCmmdLogin, keyPayload(c.key)), true);
    std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdLoginRsp, 5000, &before);
    ASSERT_TRUE(answer);
    EXPECT_EQ(payloadU16(*answer, 0), c.status);
    if (c.status != 0) {
      // A refusal is the 2-byte status alone, so the UUID and the auto-launch byte checked below
      // are not there to read.
      EXPECT_EQ(answer->payload.size(), 2u);
      EXPECT_TRUE(before.empty()) << "a refused client learns nothing of the meters";
      continue;
    }
    ASSERT_EQ(answer->payload.size(), kMalLoginRspSize);
    EXPECT_EQ(malPayloadText(answer->payload.data() + 2, kMalLoginRspUuidLength), uuid);
    EXPECT_EQ(answer->payload[2 + kMalLoginRspUuidLength], 1) << "auto-launch is on";
    ASSERT_EQ(before.size(), 1u) << "the file's attach comes before the login answer";
    EXPECT_EQ(before[0].command, kClientCmmdMeterAttach);
    EXPECT_EQ(payloadU16(before[0], 0), kFileRef);
    EXPECT_EQ(serialText(before[0]), shape_.serial);
  }
}

TEST_F(DevhubdFileTest, NoKeyEverAppearsInTheLog) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server_.port()));
  // A refused login, an accepted login and a connect each hand the server a key. The log is copied
  // only after the connect's line has appeared, else the search could run on a log that is still
  // too short.
  ASSERT_EQ(client.login(kBadKey), 1);
  ASSERT_EQ(client.login(keys_.readWrite), 0);
  ASSERT_EQ(client.connectMeter(kFileRef, keys_.readWrite), kMalConnectWrite);
  ASSERT_TRUE(server_.waitForLog("Write success"));
  std::string log = server_.log();
  for (const MalKey& key : {kBadKey, keys_.readWrite, keys_.readOnly,
                            keys_.launch}) {
    // A key has no terminator, so its length must be given to make a text of its raw bytes.
    std::string text(reinterpret_cast<const char*>(key.bytes), kMalKeyLength);
    EXPECT_EQ(log.find(text), std::string::npos);
    char hex[8];
    // Two bytes in hex take 5 characters and a NUL, which fit the buffer. The refused key starts
    // with 'n' and 'o', so for it the text searched for is "key 6e 6f".
    snprintf(hex, sizeof hex, "%02x %02x", key.bytes[0], key.bytes[1]);
    EXPECT_EQ(log.find(std::string("key ") + hex), std::string::npos);
  }
}

TEST_F(DevhubdFileTest, LoginOfWrongLengthIsNotAnsweredAndTheConnectionStays) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server_.port()));
  // Lengths on both sides of the 8-byte key: 6 and 7 cut a good key short, 9 adds a zero byte to
  // it. All three go over the same connection, which must still accept the correct login
  // afterwards.
  for (size_t length : {size_t{6}, size_t{7}, size_t{9}}) {
    std::vector<uint8_t> payload = keyPayload(keys_.readWrite);
    payload.resize(length, 0);
    ASSERT_TRUE(client.sendFrame(kServerCmmdLogin, payload));
    EXPECT_TRUE(client.quietFor(200)) << "length " << length;
  }
  EXPECT_EQ(client.login(keys_.readWrite), 0);
}

TEST_F(DevhubdFileTest, RefusedLoginLeavesTheClientLoggedOut) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server_.port()));
  ASSERT_EQ(client.login(kBadKey), 1);
  // A read request before login gets no frame back, so the client sees only silence and the reason
  // has to be looked up in the log.
  ASSERT_TRUE(client.sendFrameU16(kServerCmmdReadMeterData, kFileRef));
  EXPECT_TRUE(client.quietFor(300));
  EXPECT_TRUE(server_.waitForLog("Bad client state [1], waiting on Login"));
  EXPECT_EQ(client.login(keys_.readOnly), 0);
  EXPECT_FALSE(client.readMeter(kFileRef).empty());
}

TEST_F(DevhubdFileTest, ConnectModesFollowKeyLoginAndWriter) {
  auto first = loggedIn(keys_.readWrite);
  auto second = loggedIn(keys_.readWrite);
  auto readOnly = loggedIn(keys_.readOnly);
  auto launch = loggedIn(keys_.launch);
  struct Case {
    const char* name;
    MalRawClient* client;
    uint16_t serverRef;
    MalKey key;
    // What connectMeter gives: 2 for write access, 1 for read access, -2 for a serverRef with no
    // meter behind it, -3 for a key that does not open the meter.
    int mode;
  };
  const Case cases[] = {
      {"first read-write client writes", first.get(), kFileRef, keys_.readWrite, 2},
      {"the writer again keeps writing", first.get(), kFileRef, keys_.readWrite, 2},
      {"second read-write client reads", second.get(), kFileRef, keys_.readWrite, 1},
      {"read-only key reads", second.get(), kFileRef, keys_.readOnly, 1},
      {"read-only login cannot write", readOnly.get(), kFileRef, keys_.readWrite, 1},
      {"launch login cannot write", launch.get(), kFileRef, keys_.readWrite, 1},
      {"bad key", second.get(), kFileRef, kBadKey, -3},
      {"launch key is no connect key", second.get(), kFileRef, keys_.launch, -3},
      {"free entry", second.get(), 0xC001, keys_.readWrite, -2},
      {"outside the table", second.get(), 0xC0FF, keys_.readWrite, -2},
      {"no serverRef at all", second.get(), 0x0001, keys_.readWrite, -2},
  };
  // The order of the table matters: the first case makes its client the writer, and the later
  // cases expecting 1 from the second client hold only while that writer stays connected.
  for (const Case& c : cases) {
    EXPECT_EQ(c.client->connectMeter(c.serverRef, c.key), c.mode) << c.name;
  }
  first->close();
  // Once the writer is gone the next read-write connect gets write access.
  int mode = 0;
  // The server learns of the closed connection in its own time, so the connect is repeated until
  // it yields 2. The last mode is kept outside the lambda so that a failure shows what was granted
  // instead.
  vantrel_test::eventually([&] { return (mode = second->connectMeter(kFileRef, keys_.readWrite)) == 2; });
  EXPECT_EQ(mode, 2);
}

TEST_F(DevhubdFileTest, ReadSendsEveryRecordInOrderThenTheCompletion) {
  auto client = loggedIn(keys_.readOnly);
  std::vector<MalFrame> frames = client->readMeter(kFileRef);
  std::vector<uint16_t> expected = {kMeterTopRecord, kMeterSecondRecord};
  for (int i = 0; i < shape_.results; ++i) expected.push_back(kMeterResultRecord);
  for (int i = 0; i < shape_.tags; ++i) expected.push_back(kMeterTagRecord);
  for (int i = 0; i < shape_.reminders; ++i) expected.push_back(kMeterReminderRecord);
  for (int i = 0; i < shape_.tagTables; ++i) expected.push_back(kMeterTagTableRecord);
  // One frame per record, plus the completion that ends the read.
  ASSERT_EQ(frames.size(), expected.size() + 1);
  int result = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const MalFrame& frame = frames[i];
    ASSERT_EQ(frame.command, kClientCmmdSendMeterData);
    EXPECT_EQ(payloadU16(frame, 0), kFileRef);
    // The payload is the 2-byte serverRef and then the record, whose head holds its size at
    // payload offset 2 and its type at offset 4.
    uint16_t size = payloadU16(frame, 2);
    EXPECT_EQ(payloadU16(frame, 4), expected[i]) << "record " << i;
    EXPECT_EQ(size, meterRecordSize(expected[i]));
    EXPECT_EQ(size + 2u, frame.payload.size()) << "the head's size equals the length field minus 4";
    if (expected[i] == kMeterResultRecord) {
      // Result records are numbered from 1 without gaps; the field's offset is shifted by 2 for
      // the serverRef in front.
      EXPECT_EQ(payloadU16(frame, 2 + offsetof(MeterResult, recordNumber)), ++result);
    }
  }
  const MalFrame& done = frames.back();
  EXPECT_EQ(done.command, kClientCmmdReadComplete);
  EXPECT_EQ(payloadU16(done, 0), kFileRef);
  EXPECT_EQ(payloadU16(done, 2), 0);
  EXPECT_TRUE(client->quietFor(100)) << "one read is answered once";

  // The log keeps one line per frame sent, in the order sent ("LG" marks a record too long
  // for the builder's own buffer).
  std::string lines;
  for (uint16_t type : expected) {
    uint16_t size = meterRecordSize(type);
    // The logged length is the record's size without the serverRef, and the mark appears from 9992
    // bytes on.
    lines += "sendCmmdU16PayloadToClient cmmd 4007  len " + std::to_string(size) + (size > 9991 ? " LG\n" : "\n");
  }
  lines += "sendCmmd2U16PayloadToClient cmmd 8003  0  len 0\n";
  // The expected lines must stand together as one block, so a missing, extra or reordered line
  // fails. The search is repeated because the log may trail the frames the client has already
  // received.
  EXPECT_TRUE(eventually([&] { return withoutClientIndex(server_.log()).find(lines) != std::string::npos; }))
      << server_.log();
}

// Each bad input hits one connection; the server goes on serving a second client.
struct BadInputCase {
  const char* name;
  bool loginFirst;
  std::vector<uint8_t> bytes;
  bool closes;  // the server closes that connection
};

std::vector<uint8_t> frameBytes(uint16_t command, std::vector<uint8_t> payload) {
  return malBuildFrame(command, payload.data(), payload.size());
}

std::vector<uint8_t> writeWithHeadSize(uint16_t size) {
  // The record part is fixed at 8 bytes while its head claims any size, low byte first: 400
  // (0x0190) is written as 90 01. So 3 is less than a head needs and 400 is more than the frame
  // holds.
  std::vector<uint8_t> payload = u16Payload(kFileRef);
  std::vector<uint8_t> head = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 1, 0, 1, 0, 0, 0};
  payload.insert(payload.end(), head.begin(), head.end());
  return frameBytes(kServerCmmdWriteMeterData, payload);
}

TEST_F(DevhubdFileTest, BadInputAffectsOnlyItsOwnConnection) {
  std::vector<uint8_t> text = frameBytes(kMalCmmdText, {'h', 'e', 'l', 'l', 'o'});  // no NUL
  // A sound length field lets the server skip a frame it cannot use and go on with the next. The
  // length counts the 2-byte command, so 0 and 1 leave no room for one, and those connections are
  // closed.
  const BadInputCase cases[] = {
      {"read before login", false, frameBytes(kServerCmmdReadMeterData, u16Payload(kFileRef)), false},
      {"unknown command 7", true, frameBytes(7, {}), false},
      {"unknown command 0x7777", true, frameBytes(0x7777, {1, 2, 3}), false},
      {"text without terminator", true, text, false},
      {"connect request too short", true, frameBytes(kServerCmmdConnectReq, {0x00, 0xC0, 1}), false},
      {"read request too short", true, frameBytes(kServerCmmdReadMeterData, {0x00}), false},
      {"private data too short", true, frameBytes(kServerCmmdPrivData, {0x00, 0xC0}), false},
      {"record head shorter than 6 bytes", true, writeWithHeadSize(3), false},
      {"record head longer than the frame", true, writeWithHeadSize(400), false},
      {"length 0xFFFFFFFF", true, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}, true},
      {"length 1 (no command)", true, {0x01, 0x00, 0x00, 0x00, 0x01}, true},
      {"length 0", false, {0x00, 0x00, 0x00, 0x00}, true},
  };
  auto bystander = loggedIn(keys_.readOnly);
  for (const BadInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    MalRawClient client;
    ASSERT_TRUE(client.connect(server_.port()));
    if (c.loginFirst) {
      ASSERT_EQ(client.login(keys_.readWrite), 0);
    }
    // Sent as raw bytes because some cases have a length field that does not match what follows.
    ASSERT_TRUE(client.sendBytes(c.bytes.data(), c.bytes.size()));
    if (c.closes) {
      EXPECT_TRUE(client.closedByServer());
    } else {
      EXPECT_TRUE(client.quietFor(150)) << "not answered, connection kept";
      // The case sent before login cannot be followed by a read, as its client is still logged
      // out.
      if (c.loginFirst) {
        EXPECT_FALSE(client.readMeter(kFileRef).empty()) << "still served";
      }
    }
    EXPECT_FALSE(bystander->readMeter(kFileRef).empty()) << "the other client is still served";
  }
}

TEST_F(DevhubdFileTest, FrameCutInTheMiddleEndsOnlyThatClient) {
  auto bystander = loggedIn(keys_.readOnly);
  {
    MalRawClient client;
    ASSERT_TRUE(client.connect(server_.port()));
    std::vector<uint8_t> login = frameBytes(kServerCmmdLogin, keyPayload(keys_.readWrite));
    // The frame has a 4-byte length, a 2-byte command and then the key, so 7 bytes stop after the
    // key's first byte. Leaving the block ends the client with the rest unsent.
    ASSERT_TRUE(client.sendBytes(login.data(), 7));
  }
  // Its end is logged as a disconnection, or, when its socket had gone before the server took
  // it in (so that no user owns it any more), as a connection closed at once.
  ASSERT_TRUE(eventually([&] {
    const std::string log = server_.log();
    return log.find("Client Disconnected") != std::string::npos ||
           log.find("cannot tell which user connects; connection closed at once") != std::string::npos;
  }));
  EXPECT_FALSE(bystander->readMeter(kFileRef).empty());
  // Write access must still be free, since the cut login never became a login.
  auto next = loggedIn(keys_.readWrite);
  EXPECT_EQ(next->connectMeter(kFileRef, keys_.readWrite), kMalConnectWrite);
}

TEST_F(DevhubdFileTest, LengthFieldInPiecesAndLongFramesAreRead) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server_.port()));
  std::vector<uint8_t> login = frameBytes(kServerCmmdLogin, keyPayload(keys_.readWrite));
  // Steps of 2 bytes split the 4-byte length field over two sends, and the pause makes it likely
  // that the server reads them apart. The minimum guards the last piece of a frame with an odd
  // size.
  for (size_t i = 0; i < login.size(); i += 2) {
    ASSERT_TRUE(client.sendBytes(login.data() + i, std::min<size_t>(2, login.size() - i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(client.receiveCommand(kClientCmmdLoginRsp));
  // A text frame beyond the server's small receive buffer is handled like a short one.
  std::vector<uint8_t> text(1500, 'x');
  // The text needs its terminator to be accepted. With the 2-byte command the 1500 bytes give the
  // length 1502 looked for in the log below.
  text.back() = 0;
  ASSERT_TRUE(client.sendFrame(kMalCmmdText, text));
  EXPECT_FALSE(client.readMeter(kFileRef).empty());
  EXPECT_TRUE(server_.waitForLog("processMalMsgFromClient msg 0  len 1502"));
}

}  // namespace
}  // namespace vantrel_test
