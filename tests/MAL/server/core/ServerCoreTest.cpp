// The device server's protocol handling and device table with scripted meter drivers.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <memory>
#include <thread>

#include "Eventually.h"
#include "InProcessServer.h"
#include "MalFixtures.h"
#include "MalRawClient.h"
#include "TempRoot.h"
#include "malDeviceTable.h"
#include "malServerMsg.h"
#include "malprocessbinfile.h"

namespace vantrel_test {
namespace {

// The reference of the device table's first entry. Later entries count up from it: the second is
// 0xC001, the fifth 0xC004.
constexpr uint16_t kFirstRef = 0xC000;

class ServerCoreTest : public ::testing::Test {
 protected:
  // The time-out goes straight to the server, so a derived fixture can choose how long a client
  // may block a send.
  explicit ServerCoreTest(int sendTimeoutMs = 5000) : server_(sendTimeoutMs) {}

  void TearDown() override {
    // Meters go away before the server does, as they would on a real shutdown.
    server_.run([this] {
      // A driver may have been detached by its test already, as the first one is in the test that
      // reuses a freed entry, so a second removal has to do no harm.
      for (auto& driver : drivers_) MeterAdded(driver.get(), false, nullptr);
    });
  }

  // Attaches a new meter (its read not yet finished).
  TestDriver& attach(const std::string& serial, const char* launchPath = nullptr) {
    CollectionSpec shape;
    shape.serial = serial;
    return attach(shape, launchPath);
  }
  TestDriver& attach(const CollectionSpec& shape, const char* launchPath = nullptr) {
    // Drivers are held by pointer because the server and the returned references keep their
    // addresses while the vector grows.
    drivers_.push_back(std::make_unique<TestDriver>(shape));
    TestDriver& driver = *drivers_.back();
    // run returns after MeterAdded has finished, so the driver's serverRef can be read at once.
    server_.run([&] { MeterAdded(&driver, true, launchPath); });
    return driver;
  }
  // The template passes either a serial or a whole CollectionSpec on to the matching attach.
  template <typename Shape>
  TestDriver& attachReady(const Shape& shape) {
    TestDriver& driver = attach(shape);
    // Attaching starts the meter's first read and this ends it. A ready meter therefore has
    // `reads` at 1, the number the later counts build on.
    server_.run([&] { driver.completeRead(true); });
    return driver;
  }

  // Each call opens a connection of its own that lasts as long as the returned pointer, so
  // resetting the pointer is how a test makes a client leave. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::unique_ptr<MalRawClient> client(const MalKey& key) {
    auto c = std::make_unique<MalRawClient>();
    EXPECT_TRUE(c->connect(server_.port()));
    EXPECT_EQ(c->login(key), 0);
    return c;
  }

  // A read `reader` asks for while the meter's new read goes on waits for it (the data are not
  // ready before), and is answered once, when `meter` ends it.
  void expectReadAnsweredByTheNewRead(MalRawClient& reader, TestDriver& meter) {
    ASSERT_TRUE(reader.sendFrameU16(kServerCmmdReadMeterData, kFirstRef));
    EXPECT_FALSE(reader.receiveCommand(kClientCmmdReadComplete, 200)) << "the read waits for the meter's";
    // Needs a read in progress in the driver: completeRead does nothing without one, and the
    // answer expected next would not come.
    server_.run([&] { meter.completeRead(true); });
    EXPECT_TRUE(reader.receiveCommand(kClientCmmdReadComplete));
    EXPECT_FALSE(reader.receiveCommand(kClientCmmdReadComplete, 200)) << "answered once";
  }

  // Members are destroyed in reverse order, so the drivers go while the server's thread is still
  // running. TearDown must have detached them by then, or the table would point at freed drivers.
  InProcessServer server_;
  std::vector<std::unique_ptr<TestDriver>> drivers_;
};

// Connects with the read-write key once the previous writer's disconnect was handled.
int connectWhenFree(MalRawClient& client) {
  // Keeps the last mode the server gave. If write access never comes, the wait runs out and the
  // caller gets that mode, such as kMalConnectRead, and not an error.
  int mode = 0;
  vantrel_test::eventually([&] { return (mode = client.connectMeter(kFirstRef, testLoginKeys().readWrite)) == kMalConnectWrite; });
  return mode;
}

// A write frame's records, in the order given.
std::vector<uint8_t> writePayload(uint16_t serverRef, const std::vector<const MeterDataRecord*>& records) {
  // The frame is the 2-byte reference followed by the records back to back. Each record's own size
  // decides how many bytes are copied, so a test that changes the size also changes how much is
  // sent.
  std::vector<uint8_t> payload = u16Payload(serverRef);
  for (const MeterDataRecord* record : records) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    payload.insert(payload.end(), bytes, bytes + record->size);
  }
  return payload;
}

// The write answers a client gets: (type, result) pairs.
std::vector<std::pair<uint16_t, int16_t>> writeAnswers(MalRawClient& client, size_t count) {
  std::vector<std::pair<uint16_t, int16_t>> answers;
  for (size_t i = 0; i < count; ++i) {
    std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdWriteMeterRsp);
    // A missing answer ends the list early, so the caller's comparison fails and shows which
    // answers did come.
    if (!answer) break;
    EXPECT_EQ(answer->payload.size(), 6u);
    // The type is at offset 2 and the result at offset 4. The result is signed: the bytes FF FF
    // read as -1.
    answers.emplace_back(payloadU16(*answer, 2), static_cast<int16_t>(payloadU16(*answer, 4)));
  }
  return answers;
}

// A collection apart from the driver's, with one marked record of each of four writable types.
// Tests can spoil it freely without touching what the meter serves, and it is freed with this
// object.
struct ChangedRecords {
  explicit ChangedRecords(TestDriver& driver) : c(makeCollection({})) {
    c->meterTop->changeMask = kTopChangeDateTime;
    c->meterSecond->changeMask = kSecondChangeTags;
    c->tags[0].changed = 1;
    c->reminders[0].changed = 1;
    (void)driver;
  }
  ~ChangedRecords() { freeMeterCollection(c); }
  MeterCollection* c;
};

TEST_F(ServerCoreTest, WriterGetsOneAnswerPerTypeInOrderThenEveryoneHearsTheChange) {
  TestDriver& meter = attachReady("WR0001");
  auto writer = client(testLoginKeys().readWrite);
  auto other = client(testLoginKeys().readOnly);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  // The records go out as reminder, tag, MeterSecond, MeterTop, which are types 6, 5, 2, 1. The
  // driver must get them in that order, while the answers must come sorted by type as 1, 2, 5, 6.
  ChangedRecords r(meter);
  ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData,
                                writePayload(kFirstRef, {&r.c->reminders[0].head, &r.c->tags[0].head,
                                                         &r.c->meterSecond->head, &r.c->meterTop->head})));
  ASSERT_TRUE(server_.runUntil([&] { return meter.writes > 0; })) << "the write reaches the driver";
  ASSERT_TRUE(writer->quietFor(200)) << "nothing is answered before the driver is done";
  server_.run([&] {
    EXPECT_EQ(meter.writes, 1);
    EXPECT_EQ(meter.writtenTypes, (std::vector<uint16_t>{6, 5, 2, 1}));
    meter.completeWrite(true);
  });
  using Answers = std::vector<std::pair<uint16_t, int16_t>>;
  EXPECT_EQ(writeAnswers(*writer, 4), (Answers{{1, 0}, {2, 0}, {5, 0}, {6, 0}}));
  // The state change goes to the read-only client as well as to the writer. The frame has its
  // sub-code at offset 2 and the state at offset 4.
  for (MalRawClient* c : {writer.get(), other.get()}) {
    std::optional<MalFrame> state = c->receiveCommand(kClientCmmdPrivData);
    ASSERT_TRUE(state);
    EXPECT_EQ(payloadU16(*state, 2), kClientPrivMeterState);
    EXPECT_EQ(payloadU16(*state, 4), 2);
  }
  EXPECT_TRUE(writer->quietFor(100)) << "answered once";
}

struct RefusedWrite {
  const char* name;
  // When false, another client holds write access, so the write fails for want of the role and not
  // for its content.
  bool connectAsWriter;
  MalKey login;
  // Builds the frame from a collection made new for the case, so what one case spoils does not
  // reach the next.
  std::function<std::vector<uint8_t>(MeterCollection*)> payload;
  std::vector<std::pair<uint16_t, int16_t>> answers;
  bool readAgain = false;  // the meter is read again, as after a failed write
};

// A refused write never reaches the driver's records. One from a client that may not write
// ends as a failed write does: the meter is read again, and a read asked for after the answer
// waits for that new read.
TEST_F(ServerCoreTest, RefusedWritesAreAnsweredAndLeaveTheDriverAlone) {
  auto topAndTag = [](MeterCollection* c) {
    return writePayload(kFirstRef, {&c->meterTop->head, &c->tags[0].head});
  };
  // The order matters: the cases without write access come first, while `holder` still has it. In
  // the others one bad record refuses the whole frame, so a correctly marked tag beside it is
  // answered -1 too.
  const RefusedWrite cases[] = {
      {"client is not the writer", false, testLoginKeys().readWrite, topAndTag, {{1, -1}, {5, -1}}, true},
      {"read-only client", false, testLoginKeys().readOnly, topAndTag, {{1, -1}, {5, -1}}, true},
      {"MeterTop without marks", true, testLoginKeys().readWrite,
       [](MeterCollection* c) {
         // The tag keeps its mark and would be writable by itself; it is refused because it shares
         // the frame with this MeterTop.
         c->meterTop->changeMask = 0;
         return writePayload(kFirstRef, {&c->meterTop->head, &c->tags[0].head});
       },
       {{1, -1}, {5, -1}}},
      {"MeterSecond without marks", true, testLoginKeys().readWrite,
       [](MeterCollection* c) {
         c->meterSecond->changeMask = 0;
         return writePayload(kFirstRef, {&c->meterSecond->head});
       },
       {{2, -1}}},
      {"head size not the type's", true, testLoginKeys().readWrite,
       [](MeterCollection* c) {
         c->tags[0].head.size = 30;  // 4 bytes short of a tag
         // writePayload copies by the head's size, so 30 bytes of the tag go out and the records
         // still add up to the frame's length. Only the comparison with a tag's real size, 34, can
         // find the error.
         std::vector<uint8_t> p = writePayload(kFirstRef, {&c->meterTop->head, &c->tags[0].head});
         c->tags[0].head.size = kMeterTagSize;
         return p;
       },
       {{1, -1}, {5, -1}}},
      {"result records cannot be written", true, testLoginKeys().readWrite,
       [](MeterCollection* c) { return writePayload(kFirstRef, {&c->meterTop->head, &c->results[0].head}); },
       {{1, -1}, {3, -1}}},
      {"meter that is not there", true, testLoginKeys().readWrite,
       [](MeterCollection* c) {
         std::vector<uint8_t> p = writePayload(kFirstRef, {&c->meterTop->head});
         // References travel low byte first, so changing byte 0 turns 0xC000 into 0xC009, an entry
         // no meter has.
         p[0] = 0x09;  // serverRef 0xC009
         return p;
       },
       {{1, -1}}},
  };
  TestDriver& meter = attachReady("RF0001");
  auto holder = client(testLoginKeys().readWrite);
  // Starts at 1 for the read made on attaching. The first two cases raise it to 2 and 3, and it
  // stays at 3 for the remaining five.
  int reads = 1;
  for (const RefusedWrite& c : cases) {
    SCOPED_TRACE(c.name);
    auto writer = client(c.login);
    if (c.connectAsWriter) {
      // In the first such case this frees the role; later `holder` is already empty and the role
      // is freed when the previous case's writer is destroyed. The server learns of either a
      // little later, hence connectWhenFree.
      holder.reset();  // give up write access
      ASSERT_EQ(connectWhenFree(*writer), kMalConnectWrite);
    } else if (holder) {
      // On the second pass `holder` has the role already; asking again must still give it write
      // access.
      ASSERT_EQ(holder->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
      // The read-write key is offered here too, but the role is taken, so the server grants
      // reading only.
      ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectRead);
    }
    ChangedRecords r(meter);
    ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData, c.payload(r.c)));
    EXPECT_EQ(writeAnswers(*writer, c.answers.size()), c.answers);
    EXPECT_TRUE(writer->quietFor(100));
    if (c.readAgain) ++reads;
    server_.run([&] {
      EXPECT_EQ(meter.writes, 0) << "the driver never saw the write";
      EXPECT_EQ(meter.reads, reads) << (c.readAgain ? "the meter is read again" : "the meter is not read again");
    });
    if (c.readAgain) {
      // Ends the new read before the next case, which needs the driver idle for its own count. A
      // fatal failure in the helper leaves only the helper, so the wrapper is needed to stop this
      // test as well.
      ASSERT_NO_FATAL_FAILURE(expectReadAnsweredByTheNewRead(*writer, meter));
    }
  }
}

// Two refusals that look the same to the client, -1 each, but differ behind it: write protection
// stops the write before the driver and causes a new read, while a driver that declines is asked
// once and no read follows.
TEST_F(ServerCoreTest, WriteProtectionAndABusyDriverAreAnsweredToo) {
  TestDriver& meter = attachReady("WP0001");
  auto writer = client(testLoginKeys().readWrite);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  ChangedRecords r(meter);
  std::vector<uint8_t> payload = writePayload(kFirstRef, {&r.c->meterTop->head});

  // Settings are changed on the loop because the server reads them there.
  server_.run([] { malServerSettings().Flags |= kMalFlagWriteProtected; });
  ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData, payload));
  EXPECT_EQ(writeAnswers(*writer, 1), (std::vector<std::pair<uint16_t, int16_t>>{{1, -1}}));
  server_.run([&] {
    EXPECT_EQ(meter.writes, 0);
    EXPECT_EQ(meter.reads, 2) << "refused as a failed write: the meter is read again";
    // Ends the read that the refusal started, so the next write meets a meter with ready data and
    // a `reads` count that should stay at 2.
    meter.completeRead(true);
    malServerSettings().Flags &= ~kMalFlagWriteProtected;
    meter.acceptWrites = false;
  });
  ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData, payload));
  EXPECT_EQ(writeAnswers(*writer, 1), (std::vector<std::pair<uint16_t, int16_t>>{{1, -1}}));
  server_.run([&] {
    // TestDriver counts the call before it declines, which is how the test can tell this refusal
    // from the one by write protection.
    EXPECT_EQ(meter.writes, 1) << "asked, and it said no";
    EXPECT_EQ(meter.reads, 2) << "a busy driver wrote nothing: no new read";
  });
}

TEST_F(ServerCoreTest, FailedWriteRereadsTheMeterAndAWaitingReadIsAnsweredOnce) {
  TestDriver& meter = attachReady("FW0001");
  auto writer = client(testLoginKeys().readWrite);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  ChangedRecords r(meter);
  ASSERT_TRUE(writer->sendFrame(kServerCmmdWriteMeterData, writePayload(kFirstRef, {&r.c->meterTop->head})));
  ASSERT_TRUE(server_.runUntil([&] { return meter.writes > 0; })) << "the write reaches the driver";
  ASSERT_TRUE(writer->quietFor(100)) << "nothing is answered before the driver is done";
  // The driver had accepted this write, so what the meter now holds is uncertain. The client gets
  // -1 and the server reads the meter again: `reads` goes from 1 to 2.
  server_.run([&] { meter.completeWrite(false); });
  EXPECT_EQ(writeAnswers(*writer, 1), (std::vector<std::pair<uint16_t, int16_t>>{{1, -1}}));
  server_.run([&] { EXPECT_EQ(meter.reads, 2) << "read again after the failed write"; });
  expectReadAnsweredByTheNewRead(*writer, meter);
}

// A second refused write while the meter is being read again leaves that read to end: the data
// are not ready before it, and a waiting read is answered once, by it.
TEST_F(ServerCoreTest, ARefusedWriteDuringTheNewReadLeavesItToEnd) {
  TestDriver& meter = attachReady("RB0001");
  auto holder = client(testLoginKeys().readWrite);
  ASSERT_EQ(holder->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  // This client never asks for the meter, and `holder` has the role, so both its writes are
  // refused for want of write access.
  auto other = client(testLoginKeys().readOnly);
  ChangedRecords r(meter);
  const std::vector<uint8_t> payload = writePayload(kFirstRef, {&r.c->meterTop->head});
  using Answers = std::vector<std::pair<uint16_t, int16_t>>;
  // The first refusal starts the new read and the second falls while it is going on. Each still
  // gets its own -1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(other->sendFrame(kServerCmmdWriteMeterData, payload));
    EXPECT_EQ(writeAnswers(*other, 1), (Answers{{1, -1}}));
  }
  // TestDriver counts only reads it accepts, so this number alone does not show that the data are
  // still held back; the waiting read below does.
  server_.run([&] { EXPECT_EQ(meter.reads, 2) << "one new read, still going"; });
  expectReadAnsweredByTheNewRead(*other, meter);
  server_.run([&] { EXPECT_EQ(meter.writes, 0); });
}

TEST_F(ServerCoreTest, ReadBeforeTheFirstReadEndsIsAnsweredWhenItEnds) {
  // Attached without ending its first read, so there are no data to send yet and the request has
  // to wait.
  TestDriver& first = attach("RD0001");
  auto reader = client(testLoginKeys().readOnly);
  ASSERT_TRUE(reader->sendFrameU16(kServerCmmdReadMeterData, kFirstRef));
  EXPECT_FALSE(reader->receiveCommand(kClientCmmdSendMeterData, 200));
  // Another meter arriving meanwhile does not cancel the waiting read.
  TestDriver& second = attach("RD0002");
  EXPECT_EQ(second.serverRef(), 0xC001);
  // Ending the second meter's read must not release the request, which names the first.
  server_.run([&] { second.completeRead(true); });
  EXPECT_FALSE(reader->receiveCommand(kClientCmmdSendMeterData, 200)) << "not the meter asked for";
  server_.run([&] { first.completeRead(true); });
  // Collects the frames that come before the completion, so the serial in the MeterTop can prove
  // whose data were sent.
  std::vector<MalFrame> frames;
  std::optional<MalFrame> done = reader->receiveCommand(kClientCmmdReadComplete, 5000, &frames);
  ASSERT_TRUE(done);
  EXPECT_EQ(payloadU16(*done, 0), kFirstRef);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(topSerial(frames), "RD0001");
  EXPECT_FALSE(reader->receiveCommand(kClientCmmdReadComplete, 200)) << "answered once";
}

// Reads of two meters being read: each request is answered once, when its own meter's read ends,
// whatever the other meter does meanwhile; a meter asked for twice is sent twice.
TEST_F(ServerCoreTest, EveryReadRequestIsAnsweredOnceByItsOwnMeter) {
  TestDriver& first = attach("TW0001");
  TestDriver& second = attach("TW0002");
  auto reader = client(testLoginKeys().readOnly);
  // The first meter is asked for on both sides of the second, so two requests wait on one read and
  // one on the other.
  for (uint16_t ref : {first.serverRef(), second.serverRef(), first.serverRef()}) {
    ASSERT_TRUE(reader->sendFrameU16(kServerCmmdReadMeterData, ref));
  }
  EXPECT_FALSE(reader->receiveCommand(kClientCmmdReadComplete, 200)) << "nothing is ready yet";
  // The second meter ends first, so its answer overtakes the older request: 0xC001 comes ahead of
  // the two for 0xC000. Two separate run calls fix that order.
  server_.run([&] { second.completeRead(true); });
  server_.run([&] { first.completeRead(true); });
  std::vector<std::pair<uint16_t, std::string>> answers;
  for (int i = 0; i < 3; ++i) {
    std::vector<MalFrame> frames;
    std::optional<MalFrame> done = reader->receiveCommand(kClientCmmdReadComplete, 5000, &frames);
    ASSERT_TRUE(done) << "answer " << i;
    answers.emplace_back(payloadU16(*done, 0), topSerial(frames));
  }
  using Answers = std::vector<std::pair<uint16_t, std::string>>;
  EXPECT_EQ(answers, (Answers{{0xC001, "TW0002"}, {0xC000, "TW0001"}, {0xC000, "TW0001"}}));
  EXPECT_FALSE(reader->receiveCommand(kClientCmmdReadComplete, 200)) << "answered once each";
}

// The driver's MeterTop holds the marks of a clock write in progress; a full read that falls
// meanwhile still sends the records as they are, which a client never takes for a clock update.
TEST_F(ServerCoreTest, AFullReadSendsItsMeterTopWithoutChangeMarks) {
  TestDriver& meter = attachReady("CM0001");
  // Sets the marks straight in the driver's data, which gives the state of a write in progress
  // without having to start one.
  server_.run([&] { meter.data()->meterTop->changeMask = kTopChangeDateTime | kTopChangeClockType; });
  auto reader = client(testLoginKeys().readOnly);
  std::vector<MalFrame> frames = reader->readMeter(kFirstRef);
  ASSERT_GE(frames.size(), 2u);
  // The first frame carries the MeterTop: a 2-byte reference, then the record, whose type is 2
  // bytes into its head. This is why the offsets below start with 2.
  const MalFrame& top = frames.front();
  ASSERT_EQ(top.payload.size(), 2 + kMeterTopSize);
  EXPECT_EQ(malGetU16(top.payload.data() + 2 + 2), kMeterTopRecord);
  uint32_t mask = 0;
  // Copied out because the record starts 2 bytes into the payload and the 32-bit mask may not be
  // aligned there.
  memcpy(&mask, top.payload.data() + 2 + offsetof(MeterTop, changeMask), sizeof mask);
  EXPECT_EQ(mask, 0u);
  server_.run([&] {
    // The marks must be cleared in what is sent and not in the driver's record, or the write in
    // progress would lose track of what it changes.
    EXPECT_EQ(meter.data()->meterTop->changeMask, kTopChangeDateTime | kTopChangeClockType)
        << "the driver's write in progress keeps its marks";
  });
}

// Files a client loads: only plain files of the server's own MAL folder, at most the
// settings' count and total size, in entries after those kept for meters, and announced after
// the meters at login.
TEST_F(ServerCoreTest, ClientLoadsComeOnlyFromTheMalFolderWithinBoundsAndAfterTheMeters) {
  vantrel::testing::TempRoot root;
  std::string folder = root / kMalBinFolder;
  CollectionSpec shape;
  for (const char* name : {"A1.mal", "A2.mal", "A3.mal"}) {
    shape.serial = std::string("F") + name;
    // The path is joined with nothing between, so the folder's name has to end in a slash.
    ASSERT_TRUE(writeMalFile(folder + name, shape));
  }
  std::string outside = root / "/elsewhere/B1.mal";
  ASSERT_TRUE(writeMalFile(outside, shape));
  ASSERT_EQ(symlink(outside.c_str(), (folder + "link.mal").c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directories(folder + "sub"));
  ASSERT_TRUE(writeMalFile(folder + "sub/C1.mal", shape));

  // A load and the reference it should get, with -1 for a refused file.
  struct Load {
    std::string path;
    int serverRef;
  };
  // The loads build on each other. The refused ones must use up no entry, so A1 still gets 0xC004,
  // the first after the four kept for meters (0xC000 to 0xC003). A1 and A2 then fill the permitted
  // count, and A3 is refused although it is a good file in the right folder.
  const Load loads[] = {
      {outside, -1},                         // another folder
      {folder + "../../../elsewhere/B1.mal", -1},  // out of the folder by name
      {folder + "link.mal", -1},             // a link out of it
      {folder + "sub/C1.mal", -1},           // a folder below it
      {folder, -1},                          // the folder itself
      {folder + "A1.mal", 0xC004},           // after the entries kept for meters
      {folder + "A2.mal", 0xC005},
      {folder + "A3.mal", -1},  // beyond the count the settings allow
  };
  for (const Load& load : loads) {
    int ref = 0;
    server_.run([&] { ref = loadClientMalFile(load.path.c_str()); });
    EXPECT_EQ(ref, load.serverRef) << load.path;
  }
  server_.run([&] {
    // Removing A2 makes room in the count, so the next refusal can only come from the size. The
    // limit is A1's size plus 10 bytes: with A1 still loaded, a second file of about the same size
    // goes far over it.
    detachMalFile(0xC005);
    malServerSettings().limits.maxMalFileBytes = static_cast<long>(std::filesystem::file_size(folder + "A1.mal")) + 10;
  });
  int ref = 0;
  server_.run([&] { ref = loadClientMalFile((folder + "A3.mal").c_str()); });
  EXPECT_EQ(ref, -1) << "beyond the total size the settings allow";

  // The file was loaded first, yet the meter gets the first entry, since loaded files start after
  // the kept ones.
  TestDriver& meter = attachReady("MT0001");
  EXPECT_EQ(meter.serverRef(), kFirstRef) << "the meter comes ahead of the loaded file";
  auto late = std::make_unique<MalRawClient>();
  ASSERT_TRUE(late->connect(server_.port()));
  std::vector<MalFrame> before;
  // The frames that arrive before the login's answer are collected here: one attach for the meter
  // and one for the file, in table order.
  ASSERT_EQ(late->login(testLoginKeys().readOnly, &before), 0);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(payloadU16(before[0], 0), kFirstRef) << "the meter is announced first";
  EXPECT_EQ(payloadU16(before[1], 0), 0xC004);
}

// Update progress and terminal answers follow the connection that asked, not its table index:
// once it has gone they are dropped, even when a new client got the same index.
TEST_F(ServerCoreTest, AnswersForAClientThatHasGoneReachNoLaterClientOfItsIndex) {
  attachReady("ID0001");
  TestDriver& meter = *drivers_.back();
  MalClientId asker = kMalNoClient;
  {
    auto writer = client(testLoginKeys().readWrite);
    ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
    ASSERT_TRUE(writer->sendFrameU16(kServerCmmdFirmwareUpdate, kFirstRef, {1, 2, 3}));
    // After the reference come the sub-code, 1 with its low byte first, and the text with its
    // terminator.
    ASSERT_TRUE(writer->sendFrameU16(kServerCmmdPrivData, kFirstRef, {1, 0, '$', '\0'}));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool handled = false;
    while (!handled && std::chrono::steady_clock::now() < deadline) {
      // Waits for both requests, since either may be the last to set lastClient and neither must
      // still be on its way when the client leaves.
      server_.run([&] { handled = meter.updates == 1 && meter.privData == 1; });
    }
    ASSERT_TRUE(handled) << "both requests reach the driver";
    server_.run([&] {
      asker = meter.lastClient;
      EXPECT_NE(MalServerMsg::findConnection(asker), nullptr);
      // Shows that the id works while its client is connected, so the -1 further down can be put
      // down to the client having gone.
      EXPECT_EQ(MalServerSendToClient(asker, kClientCmmdFirmwareProgress, kFirstRef, 50, nullptr, 0), 0);
    });
    std::optional<MalFrame> progress = writer->receiveCommand(kClientCmmdFirmwareProgress);
    ASSERT_TRUE(progress) << "the asker hears of its update";
    EXPECT_EQ(payloadU16(*progress, 2), 50);
  }
  // The asker has gone; the next client takes its place in the table.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The writer closed its connection at the end of the block, but the server notices later.
  // Connecting the next client too early would give it another index, and the reuse would go
  // untested.
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline) {
    server_.run([&] { gone = MalServerMsg::findConnection(asker) == nullptr; });
  }
  ASSERT_TRUE(gone);
  auto next = client(testLoginKeys().readWrite);
  int result = 0;
  server_.run([&] {
    // ASSERT in a lambda leaves only the lambda. `result` would then still be 0, so the check for
    // -1 after it fails too.
    ASSERT_EQ(MalServerMsg::allClients().size(), 1u);
    EXPECT_EQ(MalServerMsg::allClients()[0]->clientIndex(), 0) << "the index is reused";
    result = MalServerSendToClient(asker, kClientCmmdFirmwareDone, kFirstRef, 0, nullptr, 0);
    // This result is not looked at; the quiet check at the end covers both sends.
    MalServerSendToClient(asker, kClientCmmdPrivData, kFirstRef, kClientPrivTermRsp, "OK", 3);
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(next->quietFor(300)) << "nothing of the gone client's requests reaches the new one";
}

// Four entries are kept for meters, so the fifth makes the table grow and gets 0xC004, the
// reference a loaded file would otherwise have had.
TEST_F(ServerCoreTest, TableGrowsForAFifthMeterAndFreedEntriesAreReused) {
  // Logged in before any meter is there, so it hears of each attach as it happens.
  auto watcher = client(testLoginKeys().readOnly);
  for (int i = 0; i < 5; ++i) attachReady("GR000" + std::to_string(i));
  EXPECT_EQ(drivers_[4]->serverRef(), 0xC004);
  for (int i = 0; i < 5; ++i) {
    std::optional<MalFrame> attachFrame = watcher->receiveCommand(kClientCmmdMeterAttach);
    ASSERT_TRUE(attachFrame);
    EXPECT_EQ(payloadU16(*attachFrame, 0), 0xC000 + i);
  }
  server_.run([&] { EXPECT_EQ(malDeviceTable::shared().size(), 5u); });
  // Frees the first entry while the other four stay. The next meter must take that entry, 0xC000,
  // and not be added at the end.
  server_.run([&] { MeterAdded(drivers_[0].get(), false, nullptr); });
  std::optional<MalFrame> detach = watcher->receiveCommand(kClientCmmdMeterDetach);
  ASSERT_TRUE(detach);
  EXPECT_EQ(payloadU16(*detach, 0), kFirstRef);
  TestDriver& again = attachReady("GR0009");
  EXPECT_EQ(again.serverRef(), kFirstRef);
  // The other meters keep serving their own data.
  std::vector<MalFrame> frames = watcher->readMeter(0xC003);
  ASSERT_FALSE(frames.empty());
  // The fourth meter made has the serial GR0003 and the reference 0xC003, so a match shows that
  // neither growth nor reuse moved its data.
  EXPECT_EQ(topSerial(frames), "GR0003");
}

TEST_F(ServerCoreTest, UpdatesBelongToTheWriterOfAnUnprotectedServer) {
  TestDriver& meter = attachReady("UP0001");
  auto writer = client(testLoginKeys().readWrite);
  auto other = client(testLoginKeys().readWrite);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  ASSERT_EQ(other->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectRead);
  auto doneOf = [](MalRawClient& c) {
    std::optional<MalFrame> done = c.receiveCommand(kClientCmmdFirmwareDone, 30000);
    // INT16_MIN stands for no answer at all, which keeps a time-out apart from the results -1 and
    // -8 that the test expects.
    return done ? static_cast<int16_t>(payloadU16(*done, 2)) : INT16_MIN;
  };
  // This client logged in with the read-write key, but the role belongs to `writer`, so the key
  // alone does not permit an update.
  ASSERT_TRUE(other->sendFrameU16(kServerCmmdFirmwareUpdate, kFirstRef, {9, 9}));
  EXPECT_EQ(doneOf(*other), -1);

  server_.run([] { malServerSettings().Flags |= kMalFlagWriteProtected; });
  // Even the client with the write role is refused while the server is write-protected, and the
  // driver is not asked.
  ASSERT_TRUE(writer->sendFrameU16(kServerCmmdFirmwareUpdate, kFirstRef, {9, 9}));
  EXPECT_EQ(doneOf(*writer), -1);
  server_.run([&] {
    EXPECT_EQ(meter.updates, 0);
    malServerSettings().Flags &= ~kMalFlagWriteProtected;
  });

  ASSERT_TRUE(writer->sendFrameU16(kServerCmmdFirmwareUpdate, kFirstRef, {1, 2, 3}));
  // The driver returned 0, meaning the update has started. The server must stay silent here, since
  // the end is for the driver to report.
  EXPECT_FALSE(writer->receiveCommand(kClientCmmdFirmwareDone, 200)) << "started: the driver reports";
  server_.run([&] {
    EXPECT_EQ(meter.updates, 1);
    EXPECT_EQ(meter.lastImage, (std::vector<uint8_t>{1, 2, 3}));
    // A start that fails is answered at once with the driver's own code: the client has to see -8
    // and not a general -1.
    meter.updateResult = -8;
  });
  ASSERT_TRUE(writer->sendFrameU16(kServerCmmdFirmwareUpdate, kFirstRef, {4}));
  EXPECT_EQ(doneOf(*writer), -8);
}

TEST_F(ServerCoreTest, PrivateDataRightsDependOnTheSubCode) {
  TestDriver& meter = attachReady("PD0001");
  auto writer = client(testLoginKeys().readWrite);
  auto reader = client(testLoginKeys().readOnly);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  struct Case {
    MalRawClient* client;
    uint16_t subCode;
    bool reachesDriver;
  };
  // Each sub-code is sent once by the read-only client and once by the writer, so the two differ
  // only in their rights.
  const Case cases[] = {{reader.get(), kServerPrivTermSend, false},
                        {writer.get(), kServerPrivTermSend, true},
                        {reader.get(), kServerPrivSetAutoLaunch, false},
                        {writer.get(), kServerPrivSetAutoLaunch, true},
                        {reader.get(), kServerMeterStateUpdateRsp, false},
                        {writer.get(), kServerMeterStateUpdateRsp, true}};
  // Runs on over the cases, going 0, 1, 1, 2, 2, 3, so a refused message that reached the driver
  // would show in the count.
  int expected = 0;
  for (const Case& c : cases) {
    std::vector<uint8_t> payload = u16Payload(c.subCode);
    payload.insert(payload.end(), {'$', 'x', '\r', '\n', 0});
    ASSERT_TRUE(c.client->sendFrameU16(kServerCmmdPrivData, kFirstRef, payload));
    if (c.reachesDriver) {
      ++expected;
      // The wait is for at least the expected number; the exact check after it catches a message
      // delivered twice.
      ASSERT_TRUE(server_.runUntil([&] { return meter.privData >= expected; })) << "sub-code " << c.subCode;
    } else {
      ASSERT_TRUE(c.client->quietFor(100)) << "refused without an answer";
    }
    server_.run([&] {
      EXPECT_EQ(meter.privData, expected) << "sub-code " << c.subCode;
      if (c.reachesDriver) {
        // The driver gets the bytes after the sub-code unchanged, with the line end and the
        // terminator.
        EXPECT_EQ(meter.lastPrivData, (std::vector<uint8_t>{'$', 'x', '\r', '\n', 0}));
      }
    });
  }
}

TEST_F(ServerCoreTest, LaunchPathsGoToLaunchClientsUnlessAutoLaunchIsOff) {
  auto launcher = client(testLoginKeys().launch);
  auto plain = client(testLoginKeys().readWrite);
  // Takes one private-data frame and gives its text, which starts after the reference and the
  // sub-code. A time-out and a frame with another sub-code both give an empty string.
  auto launchText = [](MalRawClient& c, int timeoutMs) -> std::string {
    std::optional<MalFrame> frame = c.receiveCommand(kClientCmmdPrivData, timeoutMs);
    if (!frame || payloadU16(*frame, 2) != kClientPrivLaunchApp) return {};
    return malPayloadText(frame->payload.data() + 4, frame->payload.size() - 4);
  };
  attachReady("LA0001");  // no path
  // The meter's first read is left unfinished, so this also shows that launch paths do not wait
  // for the meter's data. The path list arrives as one text, separators included.
  attach("LA0002", "/opt/app/a;/opt/app/b");
  EXPECT_EQ(launchText(*launcher, 30000), "/opt/app/a;/opt/app/b");
  EXPECT_EQ(launchText(*plain, 200), "") << "only launch clients";

  server_.run([] { malServerSettings().Flags |= kMalFlagAutoLaunchDisabled; });
  attach("LA0003", "/opt/app/c");
  EXPECT_EQ(launchText(*launcher, 200), "");

  // A launch client logging in asks every meter's driver for its paths.
  server_.run([&] {
    // Allowed again before the late client logs in, or its login would bring no path. Only the
    // second driver has a launchPath, and the others send nothing when asked.
    malServerSettings().Flags &= ~kMalFlagAutoLaunchDisabled;
    drivers_[1]->launchPath = "/opt/app/late";
  });
  auto late = std::make_unique<MalRawClient>();
  ASSERT_TRUE(late->connect(server_.port()));
  std::vector<MalFrame> before;
  // No meter is attached after this login, so the path that follows can come only from the driver
  // being asked, not from a MeterAdded call.
  ASSERT_EQ(late->login(testLoginKeys().launch, &before), 0);
  EXPECT_EQ(launchText(*late, 30000), "/opt/app/late");
}

TEST_F(ServerCoreTest, SignedOnLaunchClientFromReadWriteKeepsWriting) {
  attachReady("SO0001");
  auto readWrite = client(testLoginKeys().readWrite);
  // Signing on as a launch client must add to the read-write login and not replace it, so write
  // access is still granted afterwards.
  ASSERT_TRUE(readWrite->sendFrame(kServerCmmdLaunchSignon));
  EXPECT_EQ(readWrite->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  auto readOnly = client(testLoginKeys().readOnly);
  ASSERT_TRUE(readOnly->sendFrame(kServerCmmdLaunchSignon));  // refused: stays read-only
  readWrite.reset();
  // Write access never comes, so connectWhenFree polls until its time runs out and returns the
  // last mode. The long wait also makes sure that the former writer's disconnect was handled, so
  // the refusal is due to this client's own rights.
  EXPECT_EQ(connectWhenFree(*readOnly), kMalConnectRead) << "read-only even with no writer left";
}

TEST_F(ServerCoreTest, AWriterThatLogsInAgainWithTheReadOnlyKeyGivesUpTheWriterRole) {
  attachReady("RO0001");
  auto writer = client(testLoginKeys().readWrite);
  ASSERT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
  // A second login on the same connection. It replaces the rights of the first, and the role must
  // go with them although the client never disconnects.
  ASSERT_EQ(writer->login(testLoginKeys().readOnly), 0);
  auto next = client(testLoginKeys().readWrite);
  // Asked once, without connectWhenFree: the role has to be free by the time the second login is
  // answered.
  EXPECT_EQ(next->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite)
      << "the role went with the read-write login";
  // Offering the read-write key for the meter does not raise a read-only login.
  EXPECT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectRead);
}

TEST_F(ServerCoreTest, ALaunchKeyClientCannotTakeWriteAccessWhenNoWriterIsHeld) {
  attachReady("LK0001");
  auto launcher = client(testLoginKeys().launch);
  // Nobody holds the role and the right key is offered, so the launch login itself is what limits
  // this client to reading.
  EXPECT_EQ(launcher->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectRead);
  // The role is still free for a read-write client.
  auto writer = client(testLoginKeys().readWrite);
  EXPECT_EQ(writer->connectMeter(kFirstRef, testLoginKeys().readWrite), kMalConnectWrite);
}

class SlowClientTest : public ServerCoreTest {
 protected:
  // 300 ms in place of the usual 5000, so the stuck client is dropped soon enough for a test.
  SlowClientTest() : ServerCoreTest(300) {}
};

TEST_F(SlowClientTest, AClientThatNeverReadsIsDroppedAndTheOthersAreServed) {
  TestDriver& meter = attachReady("SL0001");
  server_.run([&] {
    // A full collection: about half a megabyte per read.
    MeterTop* top = meter.data()->meterTop;
    // The counts in the MeterTop decide how many records a read sends, so raising them makes the
    // answers large.
    top->resultCount = kStandardResults;
    top->eventCount = kStandardEvents;
    top->tagTableCount = kStandardTagTables;
  });
  MalRawClient stuck;
  // The second argument keeps this client's receive buffer small, so the server's sends to it soon
  // find no room.
  ASSERT_TRUE(stuck.connect(server_.port(), 4096));
  ASSERT_EQ(stuck.login(testLoginKeys().readOnly), 0);
  // Forty answers of about half a megabyte make some 20 MB, far more than the sockets can hold.
  // None of it is read, so the server is sure to block on this client.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(stuck.sendFrameU16(kServerCmmdReadMeterData, kFirstRef));
  auto reader = client(testLoginKeys().readOnly);
  for (int i = 0; i < 3; ++i) {
    // A full answer is 3079 frames. The exact number shows that the stuck client cost the others
    // no record.
    EXPECT_EQ(reader->readMeter(kFirstRef).size(), 2u + 3 * 1024 + 2 + 2 + 1) << "read " << i;
  }
  // The drop shows in the server's client table: reading the stuck socket to see it closed
  // would make room and keep the client served.
  EXPECT_TRUE(eventually([&] {
    size_t clients = 0;
    server_.run([&] { clients = MalServerMsg::allClients().size(); });
    // The stuck client and `reader` were the two connected, so one left means that the stuck one
    // was dropped.
    return clients == 1;
  })) << "dropped after the send time-out";
  // Looked at only now that the server has dropped the client, so reading from the socket can no
  // longer keep it alive.
  EXPECT_TRUE(stuck.closedByServer());
  EXPECT_FALSE(reader->readMeter(kFirstRef).empty());
}

// What a client takes from the frames it receives: whole answers (their records back to back),
// and the meter states broadcast meanwhile, in the order they came.
struct ReceivedStream {
  std::vector<std::vector<uint8_t>> answers;
  std::vector<uint16_t> states;
  std::string fault;  // the first frame out of place

  // Receives until `answers` answers and `states` states have come, or a fault or a time-out.
  void receive(MalRawClient& client, size_t answerCount, size_t stateCount) {
    // The answer under way. It joins `answers` only when its completion comes, so a broken one is
    // never taken for a whole one.
    std::vector<uint8_t> answer;
    size_t records = 0;
    while (fault.empty() && (this->answers.size() < answerCount || this->states.size() < stateCount)) {
      // The 30 seconds hold for each frame, not for the whole stream, so a slow stream that keeps
      // moving does not fail.
      std::optional<MalFrame> frame = client.receive(30000);
      if (!frame) {
        fault = "the stream stopped";
        return;
      }
      if (frame->command == kClientCmmdSendMeterData) {
        // Leaves out the 2-byte reference, so the records join up into the same bytes as the
        // meter's collection.
        answer.insert(answer.end(), frame->payload.begin() + 2, frame->payload.end());
        ++records;
      } else if (frame->command == kClientCmmdReadComplete) {
        this->answers.push_back(std::move(answer));
        // A moved-from vector has no promised content, so it is cleared before the next answer is
        // gathered.
        answer.clear();
        records = 0;
      } else if (records > 0) {
        // Once an answer has begun, nothing but its records and its completion may come.
        // Broadcasts are welcome between answers, and a frame cutting into one ends the receiving.
        fault = "command " + std::to_string(frame->command) + " inside an answer after " + std::to_string(records) +
                " records";
      } else if (frame->command == kClientCmmdPrivData && payloadU16(*frame, 2) == kClientPrivMeterState) {
        this->states.push_back(payloadU16(*frame, 4));
      }
    }
  }
};

TEST_F(ServerCoreTest, AClientWithASmallSlowSocketGetsEveryFrameOfAFullReadIntactAndInOrder) {
  TestDriver& meter = attachReady(fullCollectionSpec("BG0001"));
  std::vector<uint8_t> records;
  // The expected bytes are taken on the loop, where the driver's data may be read.
  server_.run([&] { records = collectionFileBytes(meter.data()); });
  // Guards the test's own premise: small answers would fit into the socket's buffers and never
  // bring about a partial write.
  ASSERT_GT(records.size(), 400u * 1024);
  // A receive buffer far smaller than an answer, and answers queued beyond what the server's
  // socket can hold (at most 4 MB): the socket is full most of the time and takes each write
  // only in part.
  constexpr size_t kReads = 10;
  MalRawClient reader;
  ASSERT_TRUE(reader.connect(server_.port(), 2048));
  ASSERT_EQ(reader.login(testLoginKeys().readOnly), 0);
  // The requests all go out before anything is received, so the answers pile up behind the small
  // buffer.
  for (size_t read = 0; read < kReads; ++read) {
    ASSERT_TRUE(reader.sendFrameU16(kServerCmmdReadMeterData, kFirstRef));
  }
  ReceivedStream stream;
  stream.receive(reader, kReads, 0);
  ASSERT_EQ(stream.fault, "");
  ASSERT_EQ(stream.answers.size(), kReads);
  for (const auto& answer : stream.answers) {
    // The sizes are compared first to tell lost bytes from changed ones. The contents use
    // EXPECT_TRUE so that a failure does not print hundreds of thousands of bytes.
    ASSERT_EQ(answer.size(), records.size());
    EXPECT_TRUE(answer == records) << "a record lost, cut, doubled or out of order";
  }
  EXPECT_TRUE(reader.quietFor(100)) << "each read answered once";
}

TEST_F(ServerCoreTest, ClientsServedInParallelEachGetTheirOwnFramesInOrder) {
  constexpr int kClients = 6;
  constexpr size_t kReads = 3;
  constexpr uint16_t kStates = 40;
  TestDriver& meter = attachReady(fullCollectionSpec("PA0001"));
  std::vector<uint8_t> records;
  server_.run([&] { records = collectionFileBytes(meter.data()); });
  std::vector<std::unique_ptr<MalRawClient>> clients;
  // All clients are logged in before the first broadcast, so each of them is due all 40 states.
  for (int k = 0; k < kClients; ++k) clients.push_back(client(testLoginKeys().readOnly));
  // Sized before the threads start and not changed afterwards, so each thread fills its own
  // element without a lock.
  std::vector<ReceivedStream> streams(kClients);
  std::vector<std::thread> readers;
  for (int k = 0; k < kClients; ++k) {
    // `k` is captured by value because the loop changes it while the threads run.
    readers.emplace_back([&, k] {
      // Whether the sends succeed is not checked here: a request that got lost shows up as a
      // stream that stopped.
      for (size_t read = 0; read < kReads; ++read) clients[k]->sendFrameU16(kServerCmmdReadMeterData, kFirstRef);
      streams[k].receive(*clients[k], kReads, kStates);
    });
  }
  // Broadcasts fall between the answers while the clients' reads are being served.
  for (uint16_t state = 1; state <= kStates; ++state) {
    // Each broadcast is a job of its own on the loop, so the server can serve the clients between
    // two of them. The state is a running number, which makes a lost, doubled or misplaced one
    // visible.
    server_.run([&] { MalServerMsg::sendMeterState(kFirstRef, state); });
  }
  // The streams may be looked at only after the joins, when no thread writes to them any more.
  for (auto& thread : readers) thread.join();
  std::vector<uint16_t> states(kStates);
  for (uint16_t state = 1; state <= kStates; ++state) states[state - 1] = state;
  for (int k = 0; k < kClients; ++k) {
    SCOPED_TRACE("client " + std::to_string(k));
    EXPECT_EQ(streams[k].fault, "");
    EXPECT_EQ(streams[k].states, states) << "every broadcast once, in the order sent";
    ASSERT_EQ(streams[k].answers.size(), kReads);
    for (const auto& answer : streams[k].answers) EXPECT_TRUE(answer == records) << "an answer's records changed";
  }
}

}  // namespace
}  // namespace vantrel_test
