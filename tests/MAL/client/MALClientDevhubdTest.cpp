// The meter link client against the real device server serving a MAL Binary file.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "DamagedFileCases.h"
#include "DevhubdServer.h"
#include "MALClient.h"
#include "MalClientTestKit.h"
#include "MalFixtures.h"

namespace {

using maltest::Event;
using maltest::RecordingClient;
using vantrel_test::CollectionSpec;
using vantrel_test::DevhubdServer;

// The server reference the first test expects for slot 0 once the file's meter is attached.
constexpr uint16_t kFileRef = 0xC000;

// Byte images of a record with its change marks left out (the server clears them on the wire).
template <typename Record>
std::vector<uint8_t> withoutMarks(Record record) {
  // The record came in by value, so clearing its mark leaves the caller's copy alone. For other
  // record types both branches are discarded at compile time, so they need no changeMask member.
  if constexpr (std::is_same_v<Record, MeterTop>) record.changeMask = 0;
  if constexpr (std::is_same_v<Record, MeterSecond>) record.changeMask = record.changeMask2 = 0;
  return maltest::bytesOf(record);
}

// Each test gets its own data file, server and client. All are driven by shape_, which also gives
// the expected values later, so the tests compare against the same numbers the file was written
// from.
class MalClientDevhubdTest : public ::testing::Test {
 protected:
  // The order matters: shape_ is filled before the file is written from it, and the server runs
  // before the client is pointed at its root and takes its key from there.
  void SetUp() override {
    shape_.serial = "VT7654321";
    shape_.results = 40;
    shape_.tags = 3;
    shape_.reminders = 4;
    shape_.tagTables = 2;
    fixture_ = server_.root() + "/fixture.mal";
    ASSERT_TRUE(vantrel_test::writeMalFile(fixture_, shape_));
    startServer(DevhubdServer::freePort());
    // The client finds the server through the prefs that devhubd wrote in its root.
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    // ... and logs in with the keys devhubd made for that installation.
    client_.useInstallationKey(&MalLoginKeys::readWrite);
    // The restart tests rely on the client trying again by itself, and this interval paces those
    // attempts.
    client_.setRetryInterval(50);
  }
  void TearDown() override {
    // The client stops first, so that it does not take the server's planned end for a lost
    // connection and start retrying. The server is stopped only if it still runs, since a test may
    // have ended it already.
    client_.stopMAL();
    if (server_.running()) {
      EXPECT_EQ(server_.stop(), 0) << server_.log();
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    unsetenv("VANTREL_ROOT");
  }

  // The restart tests call this again with the same fixture_, so the new server process serves the
  // same records.
  void startServer(int port) {
    ASSERT_TRUE(server_.start({"-f", fixture_, "-p", std::to_string(port)})) << server_.log();
  }

  // Logs in, connects slot 0 with the read-write key and completes the first read.
  void loginConnectAndRead() {
    // Port 0 names no port here; the client takes it from the prefs under VANTREL_ROOT.
    client_.initMAL(0);
    ASSERT_TRUE(client_.waitFor(Event::kAttach)) << server_.log();
    ASSERT_TRUE(client_.waitLoggedIn());
    // A return of 0 does not yet tell which access was granted. That comes with the kConnect
    // event, in its field a.
    ASSERT_EQ(client_.connectDevice(0, server_.keys().readWrite.bytes), 0);
    ASSERT_TRUE(client_.waitFor(Event::kConnect));
    // The last argument 1 asks for a read; the write test passes 0. Both end in a kSync event.
    ASSERT_EQ(client_.syncMALMeterData(0, 1), 0);
    ASSERT_TRUE(client_.waitFor(Event::kSync)) << server_.log();
  }

  CollectionSpec shape_;
  DevhubdServer server_;
  std::string fixture_;
  // Declared after server_, so it is destroyed before it.
  RecordingClient client_;
};

TEST_F(MalClientDevhubdTest, AttachConnectEveryRecordAndTheReadCompletion) {
  loginConnectAndRead();
  std::vector<Event> attach = client_.events(Event::kAttach);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].slot, 0);
  EXPECT_EQ(attach[0].text, shape_.serial) << "the file's records are there at login";
  EXPECT_EQ(client_.getServerRef(0), kFileRef);
  EXPECT_EQ(client_.events(Event::kConnect).at(0).a, kMalConnectWrite);
  EXPECT_EQ(client_.events(Event::kSync).at(0).a, 0);
  EXPECT_FALSE(client_.serverUUID().empty());

  MeterCollection* expected = vantrel_test::makeCollection(shape_);
  ASSERT_NE(expected, nullptr);
  MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client_.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(withoutMarks(top), withoutMarks(*expected->meterTop));
  MeterSecond second = maltest::makeSecond("");
  ASSERT_EQ(client_.copyOutMeterSecond(0, &second), 0);
  EXPECT_EQ(withoutMarks(second), withoutMarks(*expected->meterSecond));

  MeterResult result = maltest::makeResult(0, 0);
  int index = 0;
  // A nonzero return ends the walk. With 40 results the index runs from 0 to 39 and stands at 40
  // afterwards.
  for (int rc = client_.copyOutFirstResult(0, &result); rc == 0;
       rc = client_.copyOutNextResult(0, &result), ++index) {
    // Stops the test at a 41st result, before expected->results is read past its end.
    ASSERT_LT(index, shape_.results);
    EXPECT_EQ(maltest::bytesOf(result), maltest::bytesOf(expected->results[index])) << index;
  }
  // Catches a list that ends too early, which the loop alone would accept.
  EXPECT_EQ(index, shape_.results);
  MeterTag tag = maltest::makeTag(0, "");
  index = 0;
  for (int rc = client_.copyOutFirstTag(0, &tag); rc == 0; rc = client_.copyOutNextTag(0, &tag), ++index) {
    EXPECT_EQ(maltest::bytesOf(tag), maltest::bytesOf(expected->tags[index])) << index;
  }
  EXPECT_EQ(index, shape_.tags);
  MeterReminder reminder = maltest::makeReminder(0, "");
  index = 0;
  for (int rc = client_.copyOutFirstReminder(0, &reminder); rc == 0;
       rc = client_.copyOutNextReminder(0, &reminder), ++index) {
    EXPECT_EQ(maltest::bytesOf(reminder), maltest::bytesOf(expected->reminders[index])) << index;
  }
  EXPECT_EQ(index, shape_.reminders);
  for (int i = 0; i < shape_.tagTables; ++i) {
    EXPECT_TRUE(client_.isTagTableInList(0, expected->tagTables[i].tableNumber)) << i;
  }
  freeMeterCollection(expected);
}

// The second client presents the same read-write key as the first, so the lesser access comes from
// the first one still being connected, not from the key.
TEST_F(MalClientDevhubdTest, ASecondClientGetsReadAccessOnly) {
  loginConnectAndRead();
  RecordingClient reader(server_.keys().readWrite.bytes);
  reader.setRetryInterval(50);
  reader.initMAL(0);
  ASSERT_TRUE(reader.waitFor(Event::kAttach));
  ASSERT_TRUE(reader.waitLoggedIn());
  ASSERT_EQ(reader.connectDevice(0, server_.keys().readWrite.bytes), 0);
  ASSERT_TRUE(reader.waitFor(Event::kConnect));
  EXPECT_EQ(reader.events(Event::kConnect)[0].a, kMalConnectRead) << "the meter has its writer";
  // TearDown stops only client_, so this one is stopped here.
  reader.stopMAL();
}

TEST_F(MalClientDevhubdTest, AWriteTheServerCannotCarryOutCompletesOnceAsFailed) {
  loginConnectAndRead();
  // Drops the kSync of the first read, so that the first one found below belongs to the write.
  client_.clearEvents();
  MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client_.copyOutMeterTop(0, &top), 0);
  // The record was just copied out, so the mark is all that differs from what the client holds.
  top.changeMask = kTopChangeClockType;
  ASSERT_EQ(client_.copyInMeterTop(0, &top), 0);
  MeterSecond second = maltest::makeSecond("");
  ASSERT_EQ(client_.copyOutMeterSecond(0, &second), 0);
  second.changeMask = kSecondChangeReminders;
  ASSERT_EQ(client_.copyInMeterSecond(0, &second), 0);

  // A data file has no driver: every record type is answered -1, the write completes once.
  ASSERT_EQ(client_.syncMALMeterData(0, 0), 0);
  ASSERT_TRUE(client_.waitFor(Event::kSync)) << server_.log();
  // Two records were staged. A completion for each would make a second kSync, so this wait has to
  // run out.
  EXPECT_FALSE(client_.waitFor(Event::kSync, 2, 500));
  EXPECT_EQ(client_.events(Event::kSync)[0].a, -1);
  EXPECT_FALSE(client_.getClientDevice(0)->WriteChangesPending());
}

TEST_F(MalClientDevhubdTest, AServerRestartIsReportedAndTheClientComesBackByItself) {
  loginConnectAndRead();
  client_.clearEvents();
  ASSERT_EQ(server_.stop(), 0) << server_.log();
  ASSERT_TRUE(client_.waitFor(Event::kDetach)) << "the client noticed the server's end";
  EXPECT_EQ(client_.events(Event::kDetach)[0].slot, 0);
  EXPECT_FALSE(client_.isLoggedIn());

  // The server comes back on another port; the client follows the prefs' tcpPort.
  std::string prefs = server_.prefs();
  size_t at = prefs.find("initialTcpPort ");
  ASSERT_NE(at, std::string::npos);
  size_t end = prefs.find('\r', at);
  int port = DevhubdServer::freePort();
  // Only the number is replaced: the text before the entry is kept, and the rest starts at the
  // '\r', so the line ending survives. "initialTcpPort 4000\r" becomes "initialTcpPort 5000\r".
  server_.writePrefs(prefs.substr(0, at) + "initialTcpPort " + std::to_string(port) + prefs.substr(end));
  startServer(port);
  // The client follows the prefs, so the server must really listen on the port written there.
  ASSERT_EQ(server_.port(), port);

  ASSERT_TRUE(client_.waitFor(Event::kAttach, 1, 10000)) << server_.log();
  ASSERT_TRUE(client_.waitLoggedIn());
  EXPECT_EQ(client_.events(Event::kAttach)[0].text, shape_.serial);
  ASSERT_EQ(client_.connectDevice(0, server_.keys().readWrite.bytes), 0);
  ASSERT_TRUE(client_.waitFor(Event::kConnect));
  EXPECT_EQ(client_.events(Event::kConnect)[0].a, kMalConnectWrite);
  ASSERT_EQ(client_.refreshMALMeterData(0), 0);
  ASSERT_TRUE(client_.waitFor(Event::kSync));
  MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(client_.copyOutMeterTop(0, &top), 0);
  EXPECT_EQ(top.resultCount, static_cast<uint32_t>(shape_.results));
}

// The key file is damaged while the server is away; the server sets it aside and makes new keys as
// it starts again. The client, which still holds the old key, reads the new one before it logs
// in again: no restart of the client's program is needed.
TEST_F(MalClientDevhubdTest, AfterTheServerReplacedADamagedKeyFileTheClientLogsInWithTheNewKeys) {
  loginConnectAndRead();
  const MalLoginKeys old = server_.keys();
  ASSERT_EQ(client_.loginKey(), old.readWrite);
  client_.clearEvents();
  // Restarting on the same port leaves the key as the only thing the client has to learn anew.
  const int port = server_.port();
  ASSERT_EQ(server_.stop(), 0) << server_.log();
  ASSERT_TRUE(client_.waitFor(Event::kDetach)) << "the client noticed the server's end";
  // The damage has to be in place before the start below, because that is when the server replaces
  // the file.
  ASSERT_TRUE(vantrel_test::writeBytes(malKeyFilePath(), vantrel_test::randomBytes()));
  startServer(port);

  ASSERT_TRUE(client_.waitFor(Event::kAttach, 1, 10000)) << server_.log();
  ASSERT_TRUE(client_.waitLoggedIn());
  const MalLoginKeys made = server_.keys();
  EXPECT_FALSE(made.readWrite == old.readWrite) << "new keys";
  // The client was never handed the new key by this test; it can only have read it from the key
  // file.
  EXPECT_EQ(client_.loginKey(), made.readWrite);
  EXPECT_EQ(client_.keyProblem(), "");
  EXPECT_EQ(vantrel_test::keptAside(malKeyFilePath()).size(), 1u) << "the damaged file is kept beside";
  ASSERT_EQ(client_.connectDevice(0, made.readWrite.bytes), 0);
  ASSERT_TRUE(client_.waitFor(Event::kConnect));
  EXPECT_EQ(client_.events(Event::kConnect)[0].a, kMalConnectWrite);
  ASSERT_EQ(client_.refreshMALMeterData(0), 0);
  ASSERT_TRUE(client_.waitFor(Event::kSync)) << server_.log();
}

}  // namespace
