// The meter link client against a scripted device server on a free loopback port.
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "CapturedLog.h"
#include "OtherUser.h"
#include "MALClient.h"
#include "MalClientTestKit.h"
#include "MalClock.h"
#include "MalFixtures.h"
#include "MalRepeatedLog.h"
#include "SummedLines.h"
#include "Eventually.h"
#include "ThreadWait.h"
#include "VantrelPath.h"

namespace {

using namespace maltest;

// Both travel low byte first: 0xC000 appears as 0x00, 0xC0 at the head of the payloads checked in
// RequestsGoOutAsTheirFrames.
constexpr uint16_t kMeterA = 0xC000;
constexpr uint16_t kMeterB = 0xC001;

// What one scripted read delivers.
struct MeterImage {
  // The four numbers are the result, tag, reminder and tag table counts, and they must agree with
  // the lists below. A test that shortens a list has to change the count in top as well.
  MeterTop top = makeTop("SER0001", 3, 2, 3, 1);
  MeterSecond second = makeSecond("Ada");
  std::vector<MeterResult> results = {makeResult(1, 100), makeResult(2, 501), makeResult(3, 19)};
  // Both tags belong to number 4, the number of the one tag table sent with them. A search for
  // table 5 must therefore fail.
  std::vector<MeterTag> tags = {makeTag(4, "Before meal"), makeTag(4, "After meal")};
  std::vector<MeterReminder> reminders = {makeReminder(1, "Morning"), makeReminder(2, "Noon"),
                                          makeReminder(3, "Night")};
  std::vector<MeterTagTable> tagTables = {makeTagTable(4)};
};

class MalClientTest : public ::testing::Test {
 protected:
  // Several tests cut the connection and wait for the client to come back, so the pause between
  // attempts is kept short. It is set before a test body can call initMAL.
  void SetUp() override { client.setRetryInterval(20); }

  // Starts the client and plays the server's side of the login. Meters take slots in list order,
  // so the first pair ends up in slot 0. The ASSERT macros return without a value, which is why
  // the helpers that use them are void.
  void startAndLogin(const std::vector<std::pair<uint16_t, std::string>>& meters) {
    client.initMAL(server.port());
    server.serveLogin(meters);
    ASSERT_TRUE(client.waitLoggedIn());
    // The login answer and the attaches are separate frames, so both are waited for. A test may
    // then use slot numbers at once.
    ASSERT_TRUE(client.waitFor(Event::kAttach, meters.size()));
  }

  // Plays one complete read, one record to a frame. The MeterTop goes first because it makes the
  // client start its arrays over, and the read-complete frame goes last because it raises the
  // kSync event that callers wait for.
  void sendImage(uint16_t serverRef, const MeterImage& image) {
    server.sendRecord(serverRef, &image.top, sizeof image.top);
    server.sendRecord(serverRef, &image.second, sizeof image.second);
    for (const auto& r : image.results) server.sendRecord(serverRef, &r, sizeof r);
    for (const auto& t : image.tags) server.sendRecord(serverRef, &t, sizeof t);
    for (const auto& r : image.reminders) server.sendRecord(serverRef, &r, sizeof r);
    for (const auto& t : image.tagTables) server.sendRecord(serverRef, &t, sizeof t);
    server.sendReadComplete(serverRef);
  }

  // Connects slot 0 to meter A with write access and completes its first read.
  void connectAndRead(const MeterImage& image) {
    ASSERT_EQ(client.connectDevice(0, kTestReadWriteKey.bytes), 0);
    MalFrame request = server.expectFrame(kServerCmmdConnectReq);
    // Two bytes of serverRef and eight bytes of key make the ten.
    ASSERT_EQ(request.payload.size(), 10u);
    EXPECT_EQ(malGetU16(request.payload.data()), kMeterA);
    EXPECT_EQ(memcmp(request.payload.data() + 2, kTestReadWriteKey.bytes, 8), 0);
    server.sendConnectRsp(kMeterA, kMalConnectWrite, 0);
    ASSERT_TRUE(client.waitFor(Event::kConnect));
    // A mask other than 0 asks for a read, while 0 asks for a write. Before the first read is
    // complete the mask is left out of the frame, so the payload is the serverRef alone.
    ASSERT_EQ(client.syncMALMeterData(0, 1), 0);
    MalFrame read = server.expectFrame(kServerCmmdReadMeterData);
    EXPECT_EQ(read.payload.size(), 2u) << "the first read is a full read";
    sendImage(kMeterA, image);
    ASSERT_TRUE(client.waitFor(Event::kSync));
    // The tests count events from one after this. Without the clearing, the kSync of this read
    // would satisfy a later wait for the completion of a write, and the attaches of the login
    // would be counted too.
    client.clearEvents();
  }

  // Decodes the records of a write frame (after the serverRef).
  static std::vector<std::pair<uint16_t, uint16_t>> recordsOf(const MalFrame& write) {
    std::vector<std::pair<uint16_t, uint16_t>> found;  // (type, size)
    size_t at = 2;
    // A record head takes six bytes, with the size at offset 0 and the type at offset 2. A rest
    // shorter than that cannot be decoded and ends the walk.
    while (at + 6 <= write.payload.size()) {
      uint16_t size = malGetU16(write.payload.data() + at);
      found.emplace_back(malGetU16(write.payload.data() + at + 2), size);
      // A size below the head's own length cannot lead to a next record, and a size of 0 would
      // keep the loop on the same spot. The entry is already in the list by then, so the caller's
      // comparison still shows it.
      if (size < 6) break;
      at += size;
    }
    return found;
  }

  // Members are destroyed in reverse order: the client goes first, while the scripted server and
  // the temporary root it works with still exist.
  TempRoot root;
  FakeMalServer server;
  RecordingClient client;
};

TEST_F(MalClientTest, LoginSendsTheKeyAndMeetsMetersBeforeTheAnswer) {
  startAndLogin({{kMeterA, "SER0001"}, {kMeterB, ""}});
  std::vector<Event> attaches = client.events(Event::kAttach);
  ASSERT_EQ(attaches.size(), 2u);
  EXPECT_EQ(attaches[0].slot, 0);
  EXPECT_EQ(attaches[0].text, "SER0001");
  EXPECT_EQ(attaches[1].slot, 1);
  EXPECT_EQ(attaches[1].text, "<null>") << "an attach without serial text passes null";
  EXPECT_EQ(client.getServerRef(0), kMeterA);
  EXPECT_EQ(client.getServerRef(1), kMeterB);
  // Slot 2 has no meter. The free marker is both the content of an empty slot and the answer of
  // findClientRef when nothing matches.
  EXPECT_EQ(client.getServerRef(2), kMalFreeServerRef);
  EXPECT_EQ(client.serverUUID(), "uuid-test");
  EXPECT_TRUE(client.getAutoLaunch());
  MALClientDevice* device = nullptr;
  // The return value is the slot number, and the device pointer is filled in alongside it. When
  // nothing is found the pointer is set to null, as checked below, so a stale device cannot remain
  // in it.
  EXPECT_EQ(client.findClientRef(kMeterB, &device), 1);
  EXPECT_EQ(device, client.getClientDevice(1));
  EXPECT_EQ(client.findClientRef(kMalFreeServerRef, &device), kMalFreeServerRef)
      << "a free slot's marker is no serverRef";
  EXPECT_EQ(device, nullptr);
}

TEST_F(MalClientTest, RefusedOrCutLoginAnswersLeaveTheClientLoggedOut) {
  client.initMAL(server.port());
  // The login is played by hand here because serveLogin would give a good answer.
  ASSERT_TRUE(server.acceptClient());
  server.expectFrame(kServerCmmdLogin);
  // The status is 16 bits, low byte first, so these bytes are status 1. Anything but 0 is a
  // refusal.
  uint8_t refused[2] = {1, 0};
  server.send(malBuildFrame(kClientCmmdLoginRsp, refused, sizeof refused));
  std::vector<uint8_t> cut(20, 0);  // status 0 but no room for the UUID and flag
  server.send(malBuildFrame(kClientCmmdLoginRsp, cut.data(), cut.size()));
  server.sendAttach(kMeterA, "X");  // a frame after them proves they were handled
  ASSERT_TRUE(client.waitFor(Event::kAttach));
  EXPECT_FALSE(client.isLoggedIn());
}

TEST_F(MalClientTest, TheSixthMeterIsDroppedAndAReannouncedMeterKeepsItsSlot) {
  startAndLogin({{0xC000, "A"}, {0xC001, "B"}, {0xC002, "C"}, {0xC003, "D"}, {0xC004, "E"}});
  // The sixth meter is announced before the repeated one. Frames are handled in order, so once the
  // event for 0xC002 has arrived, 0xC005 has already been dealt with.
  server.sendAttach(0xC005, "F");
  server.sendAttach(0xC002, "C");
  // Seven announcements give six events: five from the login, none for 0xC005 and one for the
  // repeated 0xC002. Had 0xC005 raised an event, it would stand at index 5 in place of slot 2.
  ASSERT_TRUE(client.waitFor(Event::kAttach, 6));
  std::vector<Event> attaches = client.events(Event::kAttach);
  EXPECT_EQ(attaches[5].slot, 2) << "the re-announced meter kept slot 2";
  // The device pointer is optional; null asks for the slot number alone.
  EXPECT_EQ(client.findClientRef(0xC005, nullptr), kMalFreeServerRef);
  EXPECT_EQ(client.getServerRef(5), kMalFreeServerRef) << "slot 5 is never assigned";
}

TEST_F(MalClientTest, ConnectAnswerGivesModeAndPerMeterAutoLaunch) {
  startAndLogin({{kMeterA, "A"}, {kMeterB, "B"}});
  struct Case {
    uint16_t serverRef;
    int16_t mode;
    int autoLaunch;  // -1: the answer has no third field
    int expectedAutoLaunch;
  } cases[] = {{kMeterA, 2, 0, 0}, {kMeterB, 1, -1, 1}, {kMeterA, -3, 1, 1}, {kMeterB, -2, 0, 0}};
  // Meter A goes from 0 to 1 and meter B from 1 to 0, so each slot has to follow its newest
  // answer. An answer without the third field reads as on. Negative modes are stored and reported
  // like the others.
  size_t seen = 0;
  for (const Case& c : cases) {
    server.sendConnectRsp(c.serverRef, c.mode, c.autoLaunch);
    // waitFor counts events since the last clearing, so the number wanted rises by one with each
    // answer. A fixed 1 would return at once from the second case on and look at an old event.
    ASSERT_TRUE(client.waitFor(Event::kConnect, ++seen));
    int slot = client.findClientRef(c.serverRef, nullptr);
    EXPECT_EQ(client.events(Event::kConnect).back().a, c.mode);
    EXPECT_EQ(client.events(Event::kConnect).back().slot, slot);
    EXPECT_EQ(client.getClientDevice(slot)->connectMode, c.mode);
    EXPECT_EQ(client.getAutoLaunch(slot), c.expectedAutoLaunch == 1);
  }
}

TEST_F(MalClientTest, ARequestForABadSlotIsRefusedWithItsOwnCode) {
  startAndLogin({{kMeterA, "A"}});
  uint8_t data[4] = {1, 0, 0, 0};
  MeterTop top = makeTop("X", 0, 0, 0, 0);
  MeterResult result = makeResult(1, 100);
  // Slots 0 to 4 can hold a meter. The three values lie below the range, just past its end and
  // beyond that.
  for (int slot : {-1, 5, 6}) {
    // The codes differ by call: -2 from a connect, -5 from private data, -1 from reads and copies.
    // A caller can tell from the code which kind of request was refused.
    EXPECT_EQ(client.connectDevice(slot, kTestReadWriteKey.bytes), -2) << slot;
    EXPECT_EQ(client.refreshMALMeterData(slot), -1) << slot;
    EXPECT_EQ(client.syncMALMeterData(slot, 0), -1) << slot;
    EXPECT_EQ(client.sendPrivDataToServer(slot, data, 4), -5) << slot;
    EXPECT_EQ(client.copyOutMeterTop(slot, &top), -1) << slot;
    EXPECT_EQ(client.copyOutFirstResult(slot, &result), -1) << slot;
    EXPECT_EQ(client.copyInMeterTop(slot, &top), -1) << slot;
    EXPECT_EQ(client.getClientDevice(slot), nullptr) << slot;
    EXPECT_EQ(client.getServerRef(slot), kMalFreeServerRef) << slot;
    // This call answers true for a bad slot, where the others report an error. Callers must not
    // take true as proof that the slot exists.
    EXPECT_TRUE(client.isTagTableInList(slot, 4)) << slot;
  }
  // Slot 0 is valid and holds a meter, so the refusal is -3 and not the -1 of a bad slot: there is
  // nothing to copy from yet.
  EXPECT_EQ(client.copyOutMeterTop(0, &top), -3) << "no collection before the first connect";
  EXPECT_TRUE(server.quietFor(100)) << "nothing was sent for a bad slot";
}

TEST_F(MalClientTest, AReadFillsTheSlotWithEveryRecordInOrder) {
  startAndLogin({{kMeterA, "SER0001"}});
  MeterImage image;
  connectAndRead(image);

  // The caller's record needs a head of the right type before a copy-out, since the client checks
  // it. The make functions fill that head in; the values in the rest are overwritten.
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  EXPECT_STREQ(top.serialNumber, "SER0001");
  EXPECT_EQ(top.resultCount, 3u);
  EXPECT_EQ(top.tagCount, 2);
  EXPECT_EQ(top.reminderCount, 3);
  EXPECT_EQ(top.tagTableCount, 1);
  MeterSecond second = makeSecond("");
  ASSERT_EQ(client.copyOutMeterSecond(0, &second), 0);
  EXPECT_STREQ(second.firstName, "Ada");

  MeterResult result = makeResult(0, 0);
  std::vector<uint16_t> values;
  // The First call starts at the beginning and the Next call goes on from there. 0 means that a
  // record was copied and 1 that none is left, so the loop ends after the third result.
  for (int rc = client.copyOutFirstResult(0, &result); rc == 0; rc = client.copyOutNextResult(0, &result)) {
    values.push_back(result.data.test.value);
  }
  EXPECT_EQ(values, (std::vector<uint16_t>{100, 501, 19}));
  MeterReminder reminder = makeReminder(0, "");
  ASSERT_EQ(client.copyOutFirstReminder(0, &reminder), 0);
  EXPECT_STREQ(reminder.text, "Morning");
  MeterTag tag = makeTag(0, "");
  ASSERT_EQ(client.copyOutFirstTag(0, &tag), 0);
  ASSERT_EQ(client.copyOutNextTag(0, &tag), 0);
  EXPECT_STREQ(tag.text, "After meal");
  EXPECT_EQ(client.copyOutNextTag(0, &tag), 1);
  MeterEvent event{};
  // An event record built by hand has no head yet. Without this line the copy-out would be refused
  // for its type, and the test would not reach the answer for an empty list.
  setMeterRecordHead(&event.head, kMeterEventRecord);
  EXPECT_EQ(client.copyOutFirstEvent(0, &event), 1) << "no events: the caller's record stays";
  EXPECT_TRUE(client.isTagTableInList(0, 4));
  EXPECT_FALSE(client.isTagTableInList(0, 5));
  // The type in the head decides, not the C++ type of the pointer. The cast passes a tag where a
  // result is expected, and the call answers -4.
  EXPECT_EQ(client.copyOutFirstResult(0, reinterpret_cast<MeterResult*>(&tag)), -4)
      << "a record of another type is refused";

  // A new read starts the arrays over from its own MeterTop.
  MeterImage smaller;
  // Just the results shrink, from three to one, while the reminders stay at three. Results added
  // to the old ones would give 4, and reminders added to the old ones would give 6.
  smaller.results.resize(1);
  smaller.top.resultCount = 1;
  ASSERT_EQ(client.refreshMALMeterData(0), 0);
  server.expectFrame(kServerCmmdReadMeterData);
  sendImage(kMeterA, smaller);
  ASSERT_TRUE(client.waitFor(Event::kSync));
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(top.resultCount, 1u);
  EXPECT_EQ(top.reminderCount, 3);
}

TEST_F(MalClientTest, ReceivedRecordsAreBoundedByTheFrameAndTheArrays) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  // The reminder list starts empty, so the thirteen sent later reach the limit of twelve by their
  // own number.
  image.reminders.clear();
  image.top.reminderCount = 0;
  connectAndRead(image);

  // A MeterSecond whose head claims 14240 bytes but arrives with 100: only those are taken.
  MeterSecond second = makeSecond("Bea");
  server.sendRecord(kMeterA, &second, 100);
  // A head below 6 bytes and a type the client does not know are dropped.
  MeterResult tiny = makeResult(9, 200);
  // The frame still carries the whole record; it is the size in the head, 4, that is too small to
  // cover even the head. The type is a valid one, so a client that took the record would count a
  // fourth result.
  tiny.head.size = 4;
  server.sendRecord(kMeterA, &tiny, sizeof tiny);
  MeterResult alien = makeResult(9, 200);
  alien.head.type = 9;
  server.sendRecord(kMeterA, &alien, sizeof alien);
  // Thirteen reminders: the array holds twelve.
  for (int i = 0; i < 13; ++i) {
    MeterReminder reminder = makeReminder(static_cast<uint16_t>(i + 1), "r");
    server.sendRecord(kMeterA, &reminder, sizeof reminder);
  }
  server.sendReadComplete(kMeterA);
  ASSERT_TRUE(client.waitFor(Event::kSync));

  MeterSecond copy = makeSecond("");
  ASSERT_EQ(client.copyOutMeterSecond(0, &copy), 0);
  EXPECT_STREQ(copy.firstName, "Bea");
  // The events were cleared after the read, so this one belongs to the MeterSecond. The twelve
  // stored reminders and the dropped records raise no data update.
  EXPECT_EQ(client.events(Event::kDataUpdate).size(), 1u);
  EXPECT_EQ(client.events(Event::kDataUpdate)[0].a, MALClient::kDataUpdateSecond);
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(top.resultCount, 3u) << "the bad results were dropped";
  // The count in the client's MeterTop follows the reminders as they arrive, from 0 up to 12, and
  // the thirteenth does not move it.
  EXPECT_EQ(top.reminderCount, 12);
}

TEST_F(MalClientTest, AClockUpdateChangesOnlyTheClockAndKeepsStagedChanges) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);

  // The program stages a clock-type change without sending it.
  MeterTop staged = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &staged), 0);
  staged.clockType = 1;
  staged.changeMask = kTopChangeClockType;
  // The change now lives in the client's copy of the MeterTop, as its mask bit and its value,
  // until a write is answered. The clock update below lands on that same record.
  ASSERT_EQ(client.copyInMeterTop(0, &staged), 0);

  uint32_t maskDuringCallback = 0;
  // The mask is sampled inside the callback because the date and time bit is there just for that
  // long. Once the update is done the mask holds the staged bit alone, as checked at the end.
  client.onDataUpdate = [&](int slot, int) {
    maskDuringCallback = client.getClientDevice(slot)->collection->meterTop->changeMask;
  };
  // The serial number, the counts and the clock type all differ from what the slot holds. If more
  // than the date and time were copied, one of the checks below would show it.
  MeterTop clock = makeTop("OTHER", 0, 0, 0, 0);
  clock.year = 27;
  clock.month = 1;
  clock.day = 2;
  clock.hour = 3;
  clock.minute = 4;
  clock.clockType = 0;
  // This bit tells a clock update from the MeterTop that opens a read. Without it the zero counts
  // of this record would be taken as the start of a new read.
  clock.changeMask = kTopChangeDateTime;
  server.sendRecord(kMeterA, &clock, sizeof clock);
  server.sendReadComplete(kMeterA);  // handled after the clock update is wholly done
  ASSERT_TRUE(client.waitFor(Event::kSync));
  EXPECT_EQ(client.events(Event::kDataUpdate)[0].a, MALClient::kDataUpdateClock);
  EXPECT_EQ(maskDuringCallback, kTopChangeClockType | kTopChangeDateTime);

  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(top.year, 27);
  EXPECT_EQ(top.month, 1);
  EXPECT_EQ(top.day, 2);
  EXPECT_EQ(top.hour, 3);
  EXPECT_EQ(top.minute, 4);
  EXPECT_STREQ(top.serialNumber, "SER0001");
  EXPECT_EQ(top.resultCount, 3u) << "counts stay";
  EXPECT_EQ(top.clockType, 1) << "only date and time come from a clock update";
  EXPECT_EQ(top.changeMask, kTopChangeClockType) << "the staged change survives";

  // A clock update cut short after its change mask is still only a clock update.
  clock.minute = 59;
  // The record ends right after the four bytes of the mask, so the client can still see what kind
  // of record it is. The minute lies before that point and must arrive.
  server.sendRecord(kMeterA, &clock, offsetof(MeterTop, changeMask) + 4);
  server.sendReadComplete(kMeterA);
  // This is the second completion since the events were cleared; waiting for one would return
  // before the cut record was handled.
  ASSERT_TRUE(client.waitFor(Event::kSync, 2));
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(top.minute, 59);
  EXPECT_EQ(top.resultCount, 3u);
}

// One write of the changed records; the server's answers are scripted per case.
struct WriteCase {
  // The name becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  uint32_t topMask;
  // The reminders bit in this mask decides whether the reminders are sent. They then follow the
  // MeterSecond, all of them.
  uint32_t secondMask;
  // How many reminders, from the first on, get their changed byte set before the write.
  int changedReminders;
  // The server answers once per record type, not once per record: three reminders in a frame get a
  // single answer of type 6.
  std::vector<std::pair<uint16_t, int16_t>> answers;  // (type, result) in order
  // The record types in the order in which they must lie in the frame, with an entry for each
  // record.
  std::vector<uint16_t> sentTypes;
  // The result the one completion must carry: 0 when all answers are 0, otherwise the first
  // failure.
  int expected;
};

class MalClientWriteTest : public MalClientTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(MalClientWriteTest, OneFrameOneCompletionWithTheFirstFailure) {
  const WriteCase& c = GetParam();
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);

  // A copy-in hands over a whole record, so the test first takes the current one and changes just
  // the mask. A fresh record would replace the meter's counts and texts in the client.
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = c.topMask;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  MeterSecond second = makeSecond("");
  ASSERT_EQ(client.copyOutMeterSecond(0, &second), 0);
  second.changeMask = c.secondMask;
  ASSERT_EQ(client.copyInMeterSecond(0, &second), 0);
  for (int i = 0; i < c.changedReminders; ++i) {
    MeterReminder reminder = image.reminders[static_cast<size_t>(i)];
    reminder.changed = 1;
    // The first reminder is put in with the First call and the rest with the Next call, which goes
    // on from there. It is the same walk as for the copy-outs.
    ASSERT_EQ(i == 0 ? client.copyInFirstReminder(0, &reminder) : client.copyInNextReminder(0, &reminder), 0);
  }

  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  MalFrame write = server.expectFrame(kServerCmmdWriteMeterData);
  EXPECT_EQ(malGetU16(write.payload.data()), kMeterA);
  std::vector<uint16_t> types;
  // Starts at 2 for the serverRef. With a MeterSecond of 14240 bytes and three reminders, the
  // payload must be 2 + 14240 + three times the reminder size; a gap or padding between records
  // would break the sum.
  size_t bytes = 2;
  for (auto [type, size] : recordsOf(write)) {
    types.push_back(type);
    bytes += size;
  }
  EXPECT_EQ(types, c.sentTypes);
  EXPECT_EQ(bytes, write.payload.size()) << "records lie back to back";
  // The first write has not been answered, so its slot is busy. The refusal also keeps the answers
  // below from being matched to the wrong write.
  EXPECT_EQ(client.syncMALMeterData(0, 0), -6) << "a second write waits for the first";

  for (size_t i = 0; i < c.answers.size(); ++i) {
    server.sendWriteRsp(kMeterA, c.answers[i].first, c.answers[i].second);
    // After every answer but the last, the client must stay silent for a short while. The real
    // completion is awaited once the loop is done.
    if (i + 1 < c.answers.size()) {
      EXPECT_FALSE(client.waitFor(Event::kSync, 1, 100)) << "completed before the last answer";
    }
  }
  ASSERT_TRUE(client.waitFor(Event::kSync));
  EXPECT_FALSE(client.waitFor(Event::kSync, 2, 200)) << "one completion per write";
  // In TopFailsSecondSucceeds the answers are -1 and then 0, and the completion must say -1.
  // Taking the last answer would turn that failure into a success.
  EXPECT_EQ(client.events(Event::kSync)[0].a, c.expected);
  // The marks are cleared after failed answers too, so a program that wants another try has to
  // mark its changes again.
  EXPECT_FALSE(client.getClientDevice(0)->WriteChangesPending()) << "answers clear the marks";
}

// Types 1, 2 and 6 are the MeterTop, the MeterSecond and a reminder. LastTypeFails sends five
// records (1, 2, 6, 6, 6) and gets three answers. In the fourth case no reminder has its changed
// byte set, yet all three are sent, because the mask bit alone decides.
INSTANTIATE_TEST_SUITE_P(
    Writes, MalClientWriteTest,
    ::testing::Values(
        WriteCase{"SecondWithThreeReminders", 0, kSecondChangeReminders, 3,
                  {{2, 0}, {6, 0}}, {2, 6, 6, 6}, 0},
        WriteCase{"TopFailsSecondSucceeds", kTopChangeDateTime, kSecondChangePatientName, 0,
                  {{1, -1}, {2, 0}}, {1, 2}, -1},
        WriteCase{"LastTypeFails", kTopChangeDateTime, kSecondChangeReminders, 3,
                  {{1, 0}, {2, 0}, {6, -1}}, {1, 2, 6, 6, 6}, -1},
        WriteCase{"RemindersWithoutChangedBytesStillOneCompletion", 0, kSecondChangeReminders, 0,
                  {{2, 0}, {6, 0}}, {2, 6, 6, 6}, 0},
        WriteCase{"TopAlone", kTopChangeClockType, 0, 0, {{1, 0}}, {1}, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(MalClientTest, AWriteOfNothingCompletesBeforeItReturns) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  bool completedInside = false;
  // With no change marked there is nothing to send and no answer to wait for, so onSync runs
  // within the call itself. A program must be ready for its completion before syncMALMeterData
  // returns.
  client.onSync = [&](int, int) { completedInside = true; };
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  EXPECT_TRUE(completedInside);
  EXPECT_EQ(client.events(Event::kSync).at(0).a, 0);
  EXPECT_TRUE(server.quietFor(100));
}

TEST_F(MalClientTest, AWriteBeforeTheFirstReadIsRefusedNotSentAsARead) {
  startAndLogin({{kMeterA, "A"}});
  ASSERT_EQ(client.connectDevice(0, kTestReadWriteKey.bytes), 0);
  // The connect request is taken off the server's queue but never answered. The copy-in below is
  // accepted all the same.
  server.expectFrame(kServerCmmdConnectReq);
  MeterTop top = makeTop("A", 0, 0, 0, 0);
  top.changeMask = kTopChangeDateTime;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  // The code is the same -6 as for a write that is still in flight. The staged change stays
  // unsent, and no completion follows a refused write.
  EXPECT_EQ(client.syncMALMeterData(0, 0), -6);
  EXPECT_TRUE(server.quietFor(100)) << "neither a write nor a read went out";
  EXPECT_TRUE(client.events(Event::kSync).empty());
  // A read request (mask set) still works before the first read, as a full read.
  ASSERT_EQ(client.syncMALMeterData(0, 1), 0);
  EXPECT_EQ(server.expectFrame(kServerCmmdReadMeterData).payload.size(), 2u);
}

TEST_F(MalClientTest, APartialReadCarriesItsMaskAfterTheFirstRead) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  ASSERT_EQ(client.syncMALMeterData(0, 1), 0);
  MalFrame read = server.expectFrame(kServerCmmdReadMeterData);
  // Two bytes of serverRef and two of mask. The same call before the first read gives a payload of
  // two bytes.
  ASSERT_EQ(read.payload.size(), 4u);
  EXPECT_EQ(malGetU16(read.payload.data() + 2), 1);
}

TEST_F(MalClientTest, AWriteAnswerOfTheWrongLengthIsIgnored) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  server.expectFrame(kServerCmmdWriteMeterData);
  // The length counts the command (2), the serverRef (2) and the data (3). A proper answer has a
  // 16-bit type and a 16-bit result, four bytes of data, and so a length of 8.
  uint8_t shortAnswer[3] = {1, 0, 0};  // length field 7
  server.send(malBuildFrameU16(kClientCmmdWriteMeterRsp, kMeterA, shortAnswer, sizeof shortAnswer));
  EXPECT_FALSE(client.waitFor(Event::kSync, 1, 200));
  // The malformed answer neither completes nor fails the write: it stays in flight, and the proper
  // answer sent next completes it.
  EXPECT_TRUE(client.getClientDevice(0)->WriteChangesPending());
  server.sendWriteRsp(kMeterA, kMeterTopRecord, 0);
  ASSERT_TRUE(client.waitFor(Event::kSync));
}

TEST_F(MalClientTest, AWriteInFlightFailsWhenTheMeterOrTheServerGoesAway) {
  startAndLogin({{kMeterA, "A"}, {kMeterB, "B"}});
  MeterImage image;
  connectAndRead(image);
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  server.expectFrame(kServerCmmdWriteMeterData);

  server.dropClient();
  // The detach of slot 1 is the last event expected, so once two detaches have come the whole list
  // can be compared.
  ASSERT_TRUE(client.waitFor(Event::kDetach, 2));
  std::vector<Event> events = client.allEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Event::kSync);
  EXPECT_EQ(events[0].a, -1) << "the write completes as failed before the detach";
  EXPECT_EQ(events[1].kind, Event::kDetach);
  EXPECT_EQ(events[1].slot, 0);
  EXPECT_EQ(events[2].slot, 1) << "detaches in slot order";
  // Losing the server leaves the records readable in the slot. A detach of the meter itself frees
  // them, as the next test shows.
  EXPECT_NE(client.getClientDevice(0)->collection, nullptr) << "the collection stays";
}

TEST_F(MalClientTest, AMeterDetachFailsItsWriteAndFreesItsRecords) {
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  server.expectFrame(kServerCmmdWriteMeterData);
  server.sendDetach(0xC00F);  // held by no slot: ignored
  server.sendDetach(kMeterA);
  ASSERT_TRUE(client.waitFor(Event::kDetach));
  std::vector<Event> events = client.allEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Event::kSync);
  EXPECT_EQ(events[0].a, -1);
  // The empty slot refuses a write with -6 and not with the -1 of a bad slot number, because slot
  // 0 remains a valid one.
  EXPECT_EQ(client.syncMALMeterData(0, 0), -6) << "no meter in the slot";
  // The next meter takes the slot once the detach is fully handled; its records start afresh.
  server.sendAttach(kMeterB, "B");
  ASSERT_TRUE(client.waitFor(Event::kAttach));  // events were cleared after the read
  EXPECT_EQ(client.getServerRef(0), kMeterB);
  EXPECT_EQ(client.getClientDevice(0)->collection, nullptr);
}

TEST_F(MalClientTest, AnUnansweredWriteFailsAfterTheAnswerTime) {
  auto clock = std::make_shared<MalVirtualClock>();
  // The virtual clock is put in before the client starts, so the write's deadline is counted on
  // it. It serves the whole process and is therefore given back at the end.
  MalClock::setInstance(clock);
  client.setAnswerTimeout(60000);
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  server.expectFrame(kServerCmmdWriteMeterData);
  // 59000 of 60000 have passed, so the write must still be waiting. The next step of 1000 reaches
  // the limit exactly, and that already counts as timed out.
  clock->advance(59000);
  EXPECT_FALSE(client.waitFor(Event::kSync, 1, 500));
  clock->advance(1000);
  ASSERT_TRUE(client.waitFor(Event::kSync));
  EXPECT_EQ(client.events(Event::kSync)[0].a, -1);
  // A late answer finds no write in flight and completes nothing twice.
  server.sendWriteRsp(kMeterA, kMeterTopRecord, 0);
  EXPECT_FALSE(client.waitFor(Event::kSync, 2, 200));
  MalClock::setInstance(nullptr);
}

// The time-out the network thread's poll waits with (-1: none), or -2 when it is not in poll.
int networkPollTimeout() {
  std::optional<vantrel_test::ThreadWait> wait = vantrel_test::threadWait("mal-network");
  // The time-out is the third argument of the call, so fewer than three recorded arguments give
  // nothing to read.
  if (!wait || wait->args.size() < 3) return -2;
  // The argument is recorded as a raw register value; narrowing it to int turns the stored form of
  // -1 back into -1.
  if (wait->number == SYS_poll) return static_cast<int>(wait->args[2]);
#ifdef SYS_ppoll
  // ppoll takes a pointer to its time-out, and a null pointer means to wait with no end. For any
  // other pointer the function answers -2, since the time it points to is not read here.
  if (wait->number == SYS_ppoll && wait->args[2] == 0) return -1;
#endif
  return -2;
}

// Starts a write of slot 0 (a changed clock type) and waits until the server has it.
void startClockWrite(MALClient& client, FakeMalServer& server) {
  MeterTop top = makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client.copyOutMeterTop(0, &top), 0);
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client.copyInMeterTop(0, &top), 0);
  ASSERT_EQ(client.syncMALMeterData(0, 0), 0);
  server.expectFrame(kServerCmmdWriteMeterData);
}

TEST_F(MalClientTest, TheNetworkThreadSleepsUntilTheServerOrTheNearestAnswerTimeOut) {
  client.setAnswerTimeout(600000);
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  // Nothing is due: the thread waits for the server with no end.
  EXPECT_TRUE(vantrel_test::eventually([] { return networkPollTimeout() == -1; })) << networkPollTimeout();
  // A write in flight: it wakes at the answer's time-out (ten minutes away), not sooner.
  startClockWrite(client, server);
  EXPECT_TRUE(vantrel_test::eventually([] {
    const int timeout = networkPollTimeout();
    // The time left shrinks between the write and the look at the thread, hence a range. The lower
    // bound also rules out -1 and -2, so an endless wait does not pass.
    return timeout > 500000 && timeout <= 600000;
  })) << networkPollTimeout();
  server.sendWriteRsp(kMeterA, kMeterTopRecord, 0);
  ASSERT_TRUE(client.waitFor(Event::kSync));
  EXPECT_EQ(client.events(Event::kSync)[0].a, 0);
  EXPECT_TRUE(vantrel_test::eventually([] { return networkPollTimeout() == -1; })) << networkPollTimeout();
}

TEST_F(MalClientTest, AnUnansweredWriteFailsAtItsTimeOutOnTheRealClock) {
  client.setAnswerTimeout(300);
  startAndLogin({{kMeterA, "A"}});
  MeterImage image;
  connectAndRead(image);
  // The thread slept without an end before the write: the write itself must wake it.
  ASSERT_TRUE(vantrel_test::eventually([] { return networkPollTimeout() == -1; }));
  startClockWrite(client, server);
  // The write fails after 300, and the much longer wait just leaves room for a slow machine. It
  // ends as soon as the event arrives.
  ASSERT_TRUE(client.waitFor(Event::kSync, 1, 60000));
  EXPECT_EQ(client.events(Event::kSync)[0].a, -1);
}

TEST_F(MalClientTest, PrivateDataUpdatesAndServerStateReachTheirCallbacks) {
  startAndLogin({{kMeterA, "A"}});
  uint8_t state[4];
  malPutU16(state, kClientPrivMeterState);
  malPutU16(state + 2, 2);
  server.send(malBuildFrameU16(kClientCmmdPrivData, kMeterA, state, sizeof state));
  // Nothing follows the serverRef, so there is no sub-code to act on. The frame is dropped without
  // a callback, which is why one private data event is expected below.
  server.send(malBuildFrameU16(kClientCmmdPrivData, kMeterA, nullptr, 0));  // no sub-code
  // The low byte of 0x0132 is 0x32, that is 50. The high byte must not get into the progress
  // value.
  server.send(malBuildFrame2U16(kClientCmmdFirmwareProgress, kMeterA, 0x0132, nullptr, 0));
  server.send(malBuildFrame2U16(kClientCmmdFirmwareDone, kMeterA, 0xFFFF, nullptr, 0));
  // The low byte of this result is 0. A client that cut a result down as it does a progress value
  // would report success.
  server.send(malBuildFrame2U16(kClientCmmdISODone, kMeterA, 0xFF00, nullptr, 0));
  server.send(malBuildFrame2U16(kClientCmmdISOProgress, 0xC00F, 5, nullptr, 0));  // no slot
  uint8_t off = 0;
  server.send(malBuildFrame(kClientCmmdNewServerState, &off, 1));
  // The two characters fill the payload, so the client has to take the text's end from the frame's
  // length.
  const char text[] = {'h', 'i'};  // no terminator
  server.send(malBuildFrame(kMalCmmdText, text, sizeof text));
  // This attach is the last frame. Its event shows that those before it have been handled, so the
  // lists below are complete.
  server.sendAttach(kMeterB, "END");
  ASSERT_TRUE(client.waitFor(Event::kAttach, 2));

  std::vector<Event> priv = client.events(Event::kPrivData);
  ASSERT_EQ(priv.size(), 1u);
  EXPECT_EQ(priv[0].a, 4);
  EXPECT_EQ(priv[0].text, std::string(reinterpret_cast<char*>(state), 4));
  std::vector<Event> firmware = client.events(Event::kFirmware);
  ASSERT_EQ(firmware.size(), 2u);
  EXPECT_EQ(firmware[0].a, 0);
  EXPECT_EQ(firmware[0].b, 0x32) << "progress is the low byte";
  EXPECT_EQ(firmware[1].a, 1);
  EXPECT_EQ(firmware[1].b, -1) << "a failed update reads as failed";
  std::vector<Event> iso = client.events(Event::kIso);
  ASSERT_EQ(iso.size(), 1u);
  EXPECT_NE(iso[0].b, 0) << "a result whose low byte is 0 is still a failure";
  EXPECT_FALSE(client.getAutoLaunch());
}

TEST_F(MalClientTest, RequestsGoOutAsTheirFrames) {
  startAndLogin({{kMeterA, "A"}});
  uint8_t term[] = {1, 0, '$', 'x', '?', 0};
  EXPECT_EQ(client.sendPrivDataToServer(0, term, sizeof term), 0);
  MalFrame frame = server.expectFrame(kServerCmmdPrivData);
  // The serverRef is put in front and the data follows unchanged, with its own sub-code 1 in the
  // first two bytes.
  EXPECT_EQ(frame.payload, (std::vector<uint8_t>{0x00, 0xC0, 1, 0, '$', 'x', '?', 0}));

  EXPECT_EQ(client.setAutoLaunch(0, false), 0);
  frame = server.expectFrame(kServerCmmdPrivData);
  // The setting of one meter travels as private data: sub-code 2, then the value 0, both 16 bits.
  // The overload without a slot uses its own command and a single byte.
  EXPECT_EQ(frame.payload, (std::vector<uint8_t>{0x00, 0xC0, 2, 0, 0, 0}));
  // The client's own copy has changed although the server has sent no answer.
  EXPECT_FALSE(client.getAutoLaunch(0));

  EXPECT_EQ(client.setAutoLaunch(true), 0);
  EXPECT_EQ(server.expectFrame(kServerCmmdSetAutoLaunch).payload, std::vector<uint8_t>{1});

  std::vector<uint8_t> image(20000, 0x5A);
  EXPECT_EQ(client.updateFirmware(0, image.data(), image.size()), 0);
  frame = server.expectFrame(kServerCmmdFirmwareUpdate);
  EXPECT_EQ(frame.payload.size(), 2 + image.size()) << "an image has no size limit";
  EXPECT_EQ(client.updateISO(0, image.data(), 10), 0);
  EXPECT_EQ(server.expectFrame(kServerCmmdISOUpdate).payload.size(), 12u);

  EXPECT_EQ(client.loadMalFile("/x.mal"), 0);
  EXPECT_EQ(server.expectFrame(kServerCmmdLoadMalFile).payload.back(), 0) << "NUL-terminated";
  EXPECT_EQ(client.detachMalFile(kMeterA), 0);
  EXPECT_EQ(server.expectFrame(kServerCmmdDetachMalFile).payload, (std::vector<uint8_t>{0x00, 0xC0}));

  // The limit is on the whole payload. 9992 bytes plus the serverRef make 9994, which is refused
  // here just as a bare payload of 9994 is; 9991 plus 2 make 9993, which passes.
  std::vector<uint8_t> big(9992, 0);
  EXPECT_EQ(client.sendPrivDataToServer(0, big.data(), 9992), -8);
  EXPECT_EQ(client.sendCmmdPayloadToServer(kServerCmmdLoadMalFile, big.data(), 9994), -8);
  EXPECT_EQ(client.sendPrivDataToServer(0, big.data(), 9991), 0);
  // The next private data frame to arrive is the accepted one, so the refused one was not sent in
  // part either.
  EXPECT_EQ(server.expectFrame(kServerCmmdPrivData).payload.size(), 9993u);
}

TEST_F(MalClientTest, ServerGoneDetachesReconnectsAndLogsInAgain) {
  startAndLogin({{kMeterA, "A"}, {kMeterB, "B"}});
  server.dropClient();
  ASSERT_TRUE(client.waitFor(Event::kDetach, 2));
  EXPECT_FALSE(client.isLoggedIn());
  EXPECT_EQ(client.getServerRef(0), kMalFreeServerRef);
  // Just meter B is there after the reconnection. It had slot 1 before and gets slot 0 now, so a
  // program must not keep slot numbers across a lost connection.
  server.serveLogin({{kMeterB, "B"}});
  ASSERT_TRUE(client.waitFor(Event::kAttach, 3));
  ASSERT_TRUE(client.waitLoggedIn());
  EXPECT_EQ(client.events(Event::kAttach).back().slot, 0) << "slots are handed out afresh";
  EXPECT_EQ(client.getServerRef(0), kMeterB);
}

TEST_F(MalClientTest, ABrokenFrameLengthEndsTheConnectionAndTheClientComesBack) {
  struct Case {
    // 19997 is one more than the largest length accepted. The other two cannot hold the two-byte
    // command that the length has to cover.
    uint32_t length;
  } cases[] = {{19997}, {1}, {0}};
  startAndLogin({{kMeterA, "A"}});
  size_t detaches = 0;
  for (const Case& c : cases) {
    // Four bytes of length and two of command. They are sent raw because malBuildFrame takes the
    // length from the payload it is given.
    uint8_t head[6];
    malPutU32(head, c.length);
    malPutU16(head + 4, kClientCmmdPrivData);
    server.sendBytes(head, sizeof head);
    ASSERT_TRUE(client.waitFor(Event::kDetach, ++detaches)) << c.length;
    server.serveLogin({{kMeterA, "A"}});
    ASSERT_TRUE(client.waitLoggedIn()) << c.length;
  }
}

// A server that hangs up at every attempt: the client says so once, then sums it while it goes on
// (on the virtual clock), and says that it is over once the server answers.
TEST_F(MalClientTest, AFailureAtEveryAttemptIsLoggedOnceThenSummedAndItsEndOnceTheServerAnswers) {
  auto clock = std::make_shared<MalVirtualClock>();
  MalClock::setInstance(clock);
  // Each attempt has sent its login when the server hangs up on it (at the next accept): it ends
  // as a disconnection, and its end is noted before the client connects again.
  auto hangUps = [&](int attempts) {
    // A failed step ends the loop and is returned, not asserted on the spot, so the test gets to
    // put the real clock back first.
    bool served = true;
    for (int i = 0; i < attempts && served; ++i) {
      MalFrame login;
      served = server.acceptClient() && server.nextFrame(login) && login.command == kServerCmmdLogin;
    }
    return served;
  };
  vantrel_test::captureLog();
  client.initMAL(server.port());
  const bool first = hangUps(6);  // five ended at once
  clock->advance(MalRepeatedLog::kReportMs);
  const bool later = hangUps(4);  // the sixth ends ten seconds on, three more at once
  server.serveLogin({});          // the tenth ends too; the eleventh is answered
  const bool loggedIn = client.waitLoggedIn();
  const std::string log = vantrel_test::capturedLog();
  // The clock is given back before the first ASSERT, so a failure from here on cannot leave the
  // virtual one to later tests.
  MalClock::setInstance(nullptr);
  ASSERT_TRUE(first && later && loggedIn) << log;
  std::vector<std::string> said;
  std::istringstream lines(vantrel_test::withoutRunStarts(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Server Disconnected") != std::string::npos) said.push_back(line);
  }
  // The counts add up: the first failure has a line of its own, five more make 6, and four more
  // make 10. The last span is 0.0 s because the virtual clock stands still after its one advance.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Server Disconnected",
                      "Server Disconnected: 5 more in 10.0 s, 6 in all since T",
                      "Server Disconnected: 4 more in 0.0 s, 10 in all since T; over: the device server answers"}))
      << log;
}

TEST_F(MalClientTest, AMeterSecondFrameOfTheLargestSizeIsAccepted) {
  startAndLogin({{kMeterA, "A"}});
  // The length field of a MeterSecond frame is 14244; a frame of exactly 19996 also passes.
  std::vector<uint8_t> payload(19996 - 2, 0);
  malPutU16(payload.data(), kMeterA);
  malPutU16(payload.data() + 2, kClientPrivTermRsp);
  server.send(malBuildFrame(kClientCmmdPrivData, payload.data(), payload.size()));
  ASSERT_TRUE(client.waitFor(Event::kPrivData));
  // The size handed to the callback leaves out the command (2) and the serverRef (2) but includes
  // the sub-code.
  EXPECT_EQ(client.events(Event::kPrivData)[0].a, 19996 - 4);
  EXPECT_TRUE(client.isLoggedIn());
}

TEST_F(MalClientTest, StopFromInsideACallbackEndsTheConnectionWithoutFurtherCallbacks) {
  startAndLogin({{kMeterA, "A"}, {kMeterB, "B"}});
  // The callback runs while the client is handling a frame, so stopMAL is called from the very
  // thread it has to end and cannot wait for that thread there.
  client.onSync = [&](int, int) { client.stopMAL(); };
  server.sendReadComplete(kMeterA);
  server.sendReadComplete(kMeterB);  // never handled: the client stopped before
  EXPECT_TRUE(server.clientClosed());
  // Two threads stop the client at once after it has already been stopped from the callback. Both
  // calls must return, or the join below would hang.
  std::thread other([&] { client.stopMAL(); });
  client.stopMAL();
  other.join();
  EXPECT_EQ(client.events(Event::kSync).size(), 1u);
  EXPECT_TRUE(client.events(Event::kDetach).empty()) << "a stopped client reports nothing more";
}

// The client is started before any server listens, and finds the server through the prefs.
TEST(MalClientStartTest, WaitsForTheServerAndFollowsThePrefsPort) {
  TempRoot root;
  uint16_t port = freePort();
  root.writeServerPrefs(port);
  RecordingClient client;
  client.setRetryInterval(20);
  client.initMAL(freePort());  // the prefs' tcpPort wins over this one
  // Long enough for several attempts at an interval of 20, with nothing listening on the port yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(client.isLoggedIn());
  FakeMalServer server(port);
  server.serveLogin({{kMeterA, "A"}});
  EXPECT_TRUE(client.waitLoggedIn());
  EXPECT_EQ(MALClient::getTcpPort(), port);
}

// The installation's keys come from its key file, read again before each login: a client
// started before the device server made the file says why it cannot log in and logs in once
// the file is there.
TEST(MalClientStartTest, TheDefaultLoginKeyComesFromTheInstallationsKeyFile) {
  TempRoot root;
  FakeMalServer server;
  vantrel_test::captureLog();
  RecordingClient client;
  // The member pointer chooses which of the file's three keys this client logs in with.
  client.useInstallationKey(&MalLoginKeys::readWrite);
  std::string said = vantrel_test::capturedLog();
  EXPECT_NE(said.find("cannot log in to the device server: the key file [" + malKeyFilePath() + "]"),
            std::string::npos)
      << said;
  EXPECT_EQ(client.loginKey(), MalKey{}) << "no built-in key stands in";
  client.setRetryInterval(20);
  client.initMAL(server.port());
  ASSERT_TRUE(server.acceptClient());
  MalFrame refused = server.expectFrame(kServerCmmdLogin);
  ASSERT_EQ(refused.payload.size(), kMalKeyLength);
  EXPECT_EQ(memcmp(refused.payload.data(), MalKey{}.bytes, kMalKeyLength), 0);

  // The server makes the key file, and the client's next attempt logs in.
  MalLoginKeys installed;
  // The three keys differ in their first byte, so logging in with the wrong one of them would be
  // noticed.
  installed.readWrite = {{1, 2, 3, 4, 5, 6, 7, 8}};
  installed.readOnly = {{2, 2, 3, 4, 5, 6, 7, 8}};
  installed.launch = {{3, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_TRUE(vantrel::makeFolders(root.path() + "/Library/Preferences"));
  ASSERT_TRUE(vantrel::writeFileAtomically(malKeyFilePath(), malLoginKeysText(installed)));
  // The connection is dropped after the file is in place. The attempt that follows reads the file
  // again and finds the new key.
  server.dropClient();
  server.serveLogin({}, installed.readWrite);
  EXPECT_TRUE(client.waitLoggedIn());
  EXPECT_EQ(client.loginKey(), installed.readWrite);

  RecordingClient launcher(kTestLaunchKey.bytes);
  EXPECT_EQ(launcher.loginKey(), kTestLaunchKey) << "a key given to the constructor wins";
}

// A key file that is missing is normal before the server's first start; one that is there but
// cannot be used is a problem the application tells its user, with the reason, and one that is
// damaged (not one this user may not read) is the administrator's to repair.
TEST(MalClientStartTest, OnlyAKeyFileThatIsThereButRefusedIsAKeyProblem) {
  TempRoot root;
  vantrel_test::captureLog();
  RecordingClient client;
  client.useInstallationKey(&MalLoginKeys::readWrite);
  EXPECT_EQ(client.keyProblem(), "") << "missing";
  EXPECT_FALSE(client.keyFileDamaged());
  ASSERT_TRUE(vantrel::makeFolders(root.path() + "/Library/Preferences"));
  // The file exists, but its one key has two bytes in place of eight and the other keys are
  // absent.
  ASSERT_TRUE(vantrel::writeFileAtomically(malKeyFilePath(), "readWriteKey 0102\r\n"));
  // Each call reads the file afresh and replaces the earlier verdict. The test relies on this to
  // go from missing to malformed, to a link and to a good file with one client.
  client.useInstallationKey(&MalLoginKeys::readWrite);
  EXPECT_NE(client.keyProblem().find("is malformed"), std::string::npos) << client.keyProblem();
  EXPECT_TRUE(client.keyFileDamaged());
  EXPECT_EQ(client.keyGroup(), "") << "no group to join mends it";
  ASSERT_EQ(std::remove(malKeyFilePath().c_str()), 0);
  // The link is refused for being a link, whatever it points to. The old file had to be removed
  // first, because symlink fails when the name is taken.
  ASSERT_EQ(symlink("/dev/null", malKeyFilePath().c_str()), 0);
  client.useInstallationKey(&MalLoginKeys::readWrite);
  EXPECT_EQ(client.keyProblem(), "is a link");
  EXPECT_TRUE(client.keyFileDamaged()) << "a link is no key file";
  ASSERT_EQ(std::remove(malKeyFilePath().c_str()), 0);
  MalLoginKeys installed;
  installed.readWrite = {{1, 2, 3, 4, 5, 6, 7, 8}};
  installed.readOnly = {{2, 2, 3, 4, 5, 6, 7, 8}};
  installed.launch = {{3, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_TRUE(vantrel::writeFileAtomically(malKeyFilePath(), malLoginKeysText(installed)));
  client.useInstallationKey(&MalLoginKeys::readWrite);
  EXPECT_EQ(client.keyProblem(), "") << "read";
  EXPECT_FALSE(client.keyFileDamaged());
  vantrel_test::capturedLog();
}

// A person outside the meters' group may not read the key file: the meter link counts that as a
// key problem (the application tells her), not as a damaged file, with the group she has to
// join; she sends no key.
TEST(MalClientStartTest, AKeyFileAPersonOutsideTheMetersGroupMayNotReadIsAProblemWithTheGroupToJoin) {
  if (!vantrel_test::OtherUser::available()) GTEST_SKIP() << "needs root, to read as another user";
  const gid_t meters = vantrel_test::OtherUser::groupWithout();
  ASSERT_NE(meters, static_cast<gid_t>(-1)) << "no group on this machine to be outside of";
  // getgrgid may reuse its storage on a later call, so the name is copied at once.
  const std::string name = getgrgid(meters)->gr_name;
  TempRoot root;
  // The other user must be able to pass through the folder. Otherwise the folder would cause the
  // refusal, and not the file's mode 0640, which admits its owner and its group.
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  ASSERT_TRUE(vantrel_test::writeTestKeyFile(vantrel_test::testLoginKeys(), 0640, static_cast<int>(meters)));
  // The child changes its user while the parent keeps its rights, which it needs to remove the
  // temporary root afterwards.
  const pid_t child = fork();
  if (child == 0) {
    const uid_t other = vantrel_test::OtherUser::id();
    // 90 means that the change of user failed. Every way out of the child is _exit, which runs no
    // destructors, so the child does not clean up the root that the parent still uses.
    if (!vantrel_test::OtherUser::become(other, static_cast<gid_t>(other))) _exit(90);
    RecordingClient client;
    client.useInstallationKey(&MalLoginKeys::readWrite);
    if (client.keyProblem().find("only members of the group " + name) == std::string::npos) _exit(1);
    if (client.keyFileDamaged()) _exit(2);
    if (client.keyGroup() != name) _exit(3);
    _exit(client.loginKey() == MalKey{} ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only when the child ended by itself, so WIFEXITED is asked
  // first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "exit " << WEXITSTATUS(status) << " (1: no key problem, 2: damaged, 3: no group, 4: a key)";
}

TEST(MalClientStartTest, PrefsWithoutATcpPortLineGiveZero) {
  TempRoot root;
  EXPECT_EQ(MALClient::getTcpPort(), 0) << "no prefs file";
  std::string folder = root.path() + "/Library/Preferences";
  ASSERT_TRUE(vantrel::makeFolders(folder));
  ASSERT_TRUE(vantrel::writeFileAtomically(folder + "/com.merinth.mal.mal",
                                           std::string("initialTcpPort 5400\r\nFlags 0\r\n")));
  // A key is matched by its whole name. The port 5400 in the file belongs to another key, so the
  // answer stays 0 as it was without a file.
  EXPECT_EQ(MALClient::getTcpPort(), 0) << "initialTcpPort is another key";
}

TEST(MalClientStartTest, RequestsBeforeInitAreRefusedAndStopEndsTheThread) {
  RecordingClient client;
  // Before initMAL these two calls give -7, whether or not the slot has a meter. The plain send
  // below reports the absent connection as -1.
  EXPECT_EQ(client.refreshMALMeterData(0), -7);
  EXPECT_EQ(client.syncMALMeterData(0, 0), -7);
  EXPECT_EQ(client.sendToMalServer("x", 1), -1) << "no connection";
  client.setRetryInterval(10);
  // Nothing listens on this port, yet the call succeeds: it starts the thread, and connecting goes
  // on in the background. The stop that follows has to end it in the middle of its attempts.
  EXPECT_EQ(client.initMAL(freePort()), 0);
  EXPECT_TRUE(client.isInitialised());
  client.stopMAL();
  // A second stop finds nothing left to end and must simply return.
  client.stopMAL();
}

}  // namespace
