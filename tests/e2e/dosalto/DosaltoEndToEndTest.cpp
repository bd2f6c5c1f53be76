// devhubd, simulated insulin-calculator meters (metersim on the socket bus) and a MALClient:
// the collection the client receives equals the meter's scenario; a write from the client
// changes the meter and a later read shows it; faults of the meter end each read or write once,
// with its failure, and the server goes on to serve the next meter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "DevhubdServer.h"
#include "DosaltoExpect.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "MalClientTestKit.h"
#include "MalRawClient.h"
#include "malKeys.h"

namespace {

using dosalto_e2e::expectCollection;
using dosalto_e2e::Received;
using dosalto_e2e::receive;
using maltest::Event;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::MalRawClient;

constexpr int kReadMs = 60000;

DosaltoMeterModel scenario(const std::string& path) {
  DosaltoMeterModel model;
  std::string error;
  EXPECT_TRUE(loadDosaltoScenario(path, model, error)) << error;
  return model;
}

// A second, small meter: a result of every kind, HI and LO readings, tags in two tables, texts
// beyond ASCII (they travel as Windows-1252).
DosaltoMeterModel smallMeter() {
  DosaltoMeterModel m;
  m.serialNumber = "DOS0000000042";
  m.softwareVersion = "02.11.00";
  m.month = 3, m.day = 14, m.year = 26, m.hour = 9, m.minute = 26;
  m.firstName = "Ann", m.lastName = "Bergstr\xC3\xB6m", m.middleName = "C", m.patientId = "ID-77";
  m.reminderTexts[0] = {1, "Morning"};
  m.reminderTexts[1] = {2, "Soir\xC3\xA9" "e"};
  m.reminders[0] = {1, 1, 1, 7, 30};
  m.reminders[2] = {2, 2, 0, 21, 0};
  m.reminderOrder = {2, 1};
  m.languages = {{0, 1}, {3, 1}};
  m.language = 3;
  m.weeklyTrend = {1, 80, 170, 3, 10, 26, 8, 15, 0};
  m.insulinLock = {1, 1};
  m.calculatorActive = 1;
  m.carbRatio = {{9, 10, 11, 12, 13}, 1};
  m.bgTargetRange = {{80, 85, 90, 95, 100}, {140, 145, 150, 155, 160}, 1};
  m.tagTable = 1;
  m.tagOrder = {2, 1, 3};
  m.tagTables[1].tags[0] = {1, "Before meal"};
  m.tagTables[1].tags[1] = {1, "After meal"};
  m.tagTables[1].tags[3] = {1, "Exercise"};
  m.tagTables[5].info = 2;
  for (int n = 0; n < 11; ++n) {
    m.tagTables[5].tags[static_cast<size_t>(n)] = {n % 2, "\xC3\x89tape " + std::to_string(n + 1)};
  }
  m.results = {
      {0, 1, 3, 10, 26, 7, 5, 1, {"0", "0", "3", "1", "0", "HI", "1", "4"}},
      {0, 2, 3, 10, 26, 8, 0, 1, {"1", "0", "3", "0", "0", "HI", "0", "0"}},
      {0, 3, 3, 11, 26, 7, 2, 1, {"0", "0", "3", "1", "0", "LO", "4", "4"}},
      {0, 4, 3, 11, 26, 12, 40, 1, {"0", "1", "2", "2", "0", "143", "1", "4"}},
      {1, 5, 3, 11, 26, 12, 42, 1, {"0", "0", "3", "255", "9", "6", "0", "31"}},
      {2, 6, 3, 11, 26, 22, 0, 1, {"1", "24"}},
      {3, 7, 3, 12, 26, 8, 0, 1, {"3", "12", "26", "7", "45", "4"}},
      {4, 8, 3, 12, 26, 9, 0, 1, {"1", "300", "70", "180", "2", "1", "3"}},
      {5, 9, 3, 13, 26, 6, 30, 1, {"1", "0", "3", "HI"}},
      {6, 10, 3, 13, 26, 10, 0, 1, {"3", "13", "26", "23", "59"}},
  };
  return m;
}

class DosaltoClientEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    // The client finds the server through the prefs that devhubd wrote in its root.
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    client_.useInstallationKey(&MalLoginKeys::readWrite);
    client_.setRetryInterval(50);
    client_.initMAL(0);
    ASSERT_TRUE(client_.waitLoggedIn(10000)) << server_.log();
  }

  void TearDown() override {
    client_.stopMAL();
    for (auto& meter : meters_) EXPECT_EQ(0, meter->quit()) << meter->output();
    // A server that ended by itself (a crash, or a sanitizer's report) fails the test.
    EXPECT_TRUE(server_.running()) << server_.log();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  size_t count(Event::Kind kind) const { return client_.events(kind).size(); }

  // Starts a simulated meter with a scenario (and faults it starts with); the client's slot of
  // the meter, or -1.
  int plug(const std::string& scenarioFile, const std::vector<std::string>& extra = {}) {
    size_t attaches = count(Event::kAttach);
    meters_.push_back(std::make_unique<DosaltoSimMeter>());
    std::string name = "meter" + std::to_string(meters_.size());
    EXPECT_TRUE(meters_.back()->start(bus_, name, scenarioFile, extra)) << meters_.back()->output();
    return nextAttach(attaches);
  }

  // Puts the meter back on the bus after it left; its new slot, or -1.
  int replug(DosaltoSimMeter& meter) {
    size_t attaches = count(Event::kAttach);
    meter.control("plug");
    return nextAttach(attaches);
  }

  int nextAttach(size_t before) {
    if (!client_.waitFor(Event::kAttach, before + 1, 20000)) {
      ADD_FAILURE() << "no meter announced\n" << server_.log();
      return -1;
    }
    return client_.events(Event::kAttach)[before].slot;
  }

  // Asks for write access and the meter's data; true when the read completed without error.
  bool connectAndRead(int slot) {
    if (slot < 0) return false;
    size_t connects = count(Event::kConnect);
    EXPECT_EQ(0, client_.connectDevice(slot, server_.keys().readWrite.bytes));
    EXPECT_TRUE(client_.waitFor(Event::kConnect, connects + 1));
    EXPECT_EQ(kMalConnectWrite, client_.events(Event::kConnect).back().a);
    return read(slot);
  }

  bool read(int slot) {
    size_t syncs = count(Event::kSync);
    EXPECT_EQ(0, client_.syncMALMeterData(slot, 1));
    if (!client_.waitFor(Event::kSync, syncs + 1, kReadMs)) {
      ADD_FAILURE() << "the read never completed\n" << server_.log();
      return false;
    }
    Event done = client_.events(Event::kSync)[syncs];
    return done.slot == slot && done.a == 0;
  }

  // Sends the slot's marked records; the write's result (-100 when none came).
  int write(int slot) {
    size_t syncs = count(Event::kSync);
    EXPECT_EQ(0, client_.syncMALMeterData(slot, 0));
    if (!client_.waitFor(Event::kSync, syncs + 1, kReadMs)) return -100;
    Event done = client_.events(Event::kSync)[syncs];
    EXPECT_EQ(slot, done.slot);
    return done.a;
  }

  // Marks a change of name, ID and clock in the slot, ready to be written.
  void stageNameIdAndClock(int slot) {
    MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
    ASSERT_EQ(0, client_.copyOutMeterTop(slot, &top));
    top.changeMask = kTopChangeDateTime;
    top.day = 2;
    ASSERT_EQ(0, client_.copyInMeterTop(slot, &top));
    auto second = std::make_unique<MeterSecond>(maltest::makeSecond(""));
    ASSERT_EQ(0, client_.copyOutMeterSecond(slot, second.get()));
    second->changeMask = kSecondChangePatientName | kSecondChangePatientId;
    strcpy(second->firstName, "Lena");
    strcpy(second->patientId, "X-1");
    ASSERT_EQ(0, client_.copyInMeterSecond(slot, second.get()));
  }

  std::string smallMeterFile() {
    std::string path = server_.root() + "/small-meter.json";
    EXPECT_TRUE(vantrel_test::writeDosaltoScenario(path, smallMeter()));
    return path;
  }

  DevhubdServer server_;
  maltest::RecordingClient client_;
  std::string bus_;
  std::vector<std::unique_ptr<DosaltoSimMeter>> meters_;
};

TEST_F(DosaltoClientEndToEnd, ReadGivesTheDefaultScenarioSettingBySettingAndRecordByRecord) {
  DosaltoMeterModel meter = scenario(vantrel_test::defaultDosaltoScenario());
  int slot = plug(vantrel_test::defaultDosaltoScenario());
  ASSERT_TRUE(connectAndRead(slot)) << server_.log();
  expectCollection(receive(client_, slot), meter);
  EXPECT_EQ(1u, count(Event::kSync));
}

TEST_F(DosaltoClientEndToEnd, ResultsOfEveryKindHiLoAndResultTagTables) {
  int slot = plug(smallMeterFile());
  ASSERT_TRUE(connectAndRead(slot)) << server_.log();
  Received got = receive(client_, slot);
  expectCollection(got, smallMeter());
  ASSERT_EQ(1u, got.tagTables.size());
  EXPECT_EQ(0x5, got.tagTables[0].requestMask) << "one fetch of table 5 for the masks 1, 4 and 1";
}

TEST_F(DosaltoClientEndToEnd, WriteChangesTheMeterAndTheNextReadShowsIt) {
  DosaltoMeterModel expected = scenario(vantrel_test::defaultDosaltoScenario());
  int slot = plug(vantrel_test::defaultDosaltoScenario());
  ASSERT_TRUE(connectAndRead(slot)) << server_.log();

  // Clock, name, ID, reminders, tags and the insulin calculator, as an editor changes them.
  MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(0, client_.copyOutMeterTop(slot, &top));
  top.changeMask = kTopChangeDateTime;
  top.month = 11, top.day = 30, top.hour = 6, top.minute = 45;
  expected.month = 11, expected.day = 30, expected.hour = 6, expected.minute = 45;
  ASSERT_EQ(0, client_.copyInMeterTop(slot, &top));

  auto second = std::make_unique<MeterSecond>(maltest::makeSecond(""));
  ASSERT_EQ(0, client_.copyOutMeterSecond(slot, second.get()));
  second->changeMask = kSecondChangePatientName | kSecondChangePatientId | kSecondChangeReminders |
                       kSecondChangeTags | kSecondChangeCalculator;
  strcpy(second->firstName, "Jonas");
  strcpy(second->lastName, "Berg, Jr");
  strcpy(second->patientId, "PT-99\r\n$deltags,0");
  expected.firstName = "Jonas";
  expected.lastName = "Berg  Jr";            // a comma would shift the meter's fields
  expected.patientId = "PT-99$deltags 0";    // no line end reaches the meter
  second->carbRatios[2] = 15, expected.carbRatio.values[2] = 15;
  second->targets[1] = 105, expected.bgTarget.values[1] = 105;
  second->targetRangeHigh[4] = 160, expected.bgTargetRange.high[4] = 160;
  second->mealDoses[0] = 7, expected.mealDoses[0] = 7;
  second->insulinDuration = 5, expected.insulinOnBoard[1] = 5;
  second->calculatorSetupStatus = 0, expected.calculatorSetup[1] = 0;
  strcpy(second->reminderStrings[1], "Lunch walk\n");
  expected.reminderTexts[1].text = "Lunch walk";
  ASSERT_EQ(0, client_.copyInMeterSecond(slot, second.get()));

  std::vector<MeterReminder> reminders;
  MeterReminder reminder = maltest::makeReminder(0, "");
  for (int rc = client_.copyOutFirstReminder(slot, &reminder); rc == 0;
       rc = client_.copyOutNextReminder(slot, &reminder)) {
    reminders.push_back(reminder);
  }
  ASSERT_FALSE(reminders.empty());
  reminders[0].hour = 5, reminders[0].changed = 1;
  expected.reminders[0].hour = 5;
  for (size_t i = 0; i < reminders.size(); ++i) {
    ASSERT_EQ(0, i == 0 ? client_.copyInFirstReminder(slot, &reminders[i])
                        : client_.copyInNextReminder(slot, &reminders[i]));
  }
  std::vector<MeterTag> tags;
  MeterTag tag = maltest::makeTag(0, "");
  for (int rc = client_.copyOutFirstTag(slot, &tag); rc == 0; rc = client_.copyOutNextTag(slot, &tag)) {
    tags.push_back(tag);
  }
  ASSERT_FALSE(tags.empty());
  strcpy(tags[0].text, "Pre-\tmeal");
  tags[0].changed = 1;
  expected.tagTables[expected.tagTable].tags[0].text = "Pre-meal";
  for (size_t i = 0; i < tags.size(); ++i) {
    ASSERT_EQ(0, i == 0 ? client_.copyInFirstTag(slot, &tags[i]) : client_.copyInNextTag(slot, &tags[i]));
  }

  ASSERT_EQ(0, write(slot)) << server_.log();
  EXPECT_FALSE(client_.getClientDevice(slot)->WriteChangesPending());

  // The meter holds the new values and nothing else changed.
  DosaltoMeterModel held;
  std::string error;
  ASSERT_TRUE(meters_[0]->model(held, error)) << error;
  EXPECT_EQ(dosaltoScenarioJson(expected), dosaltoScenarioJson(held));

  // The server's copy shows them at once, as the meter holds them...
  ASSERT_TRUE(read(slot));
  expectCollection(receive(client_, slot), expected);

  // ...and the meter itself gives them back when it is read again.
  size_t detaches = count(Event::kDetach);
  meters_[0]->control("unplug");
  ASSERT_TRUE(client_.waitFor(Event::kDetach, detaches + 1, 20000)) << server_.log();
  slot = replug(*meters_[0]);
  ASSERT_TRUE(connectAndRead(slot)) << server_.log();
  expectCollection(receive(client_, slot), expected);
  EXPECT_EQ(4u, count(Event::kSync)) << "first read, write, server copy, new read: one completion each";
}

// ---- Faults of the meter ----

enum class During { kRead, kWrite };

struct FaultCase {
  const char* name;
  During during;
  std::vector<std::string> startFaults;  // the meter starts with them: they hit the first read
  const char* writeFault;                // control line given just before the write
  bool unplugs;                          // the meter leaves the bus
  bool queryFails;                       // a query of the read fails for good
  // What a read that went on despite the fault gave the client.
  std::function<void(const Received&, const DosaltoMeterModel&)> check;
  const char* meterSays = nullptr;  // a line the meter wrote once the read is over
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

void everything(const Received& got, const DosaltoMeterModel& meter) { expectCollection(got, meter); }

void allButSerial(const Received& got, const DosaltoMeterModel& meter) {
  DosaltoMeterModel lost = meter;
  lost.serialNumber.clear();
  expectCollection(got, lost);
}

void allButName(const Received& got, const DosaltoMeterModel& meter) {
  DosaltoMeterModel lost = meter;
  lost.firstName.clear(), lost.lastName.clear(), lost.middleName.clear();
  expectCollection(got, lost);
}

void allButTags(const Received& got, const DosaltoMeterModel& meter) {
  ASSERT_NE(got.second, nullptr);
  dosalto_e2e::expectSecond(*got.second, meter);
  dosalto_e2e::expectResults(got.results, meter);
  dosalto_e2e::expectReminders(got.reminders, meter);
  EXPECT_TRUE(got.tags.empty());
  EXPECT_TRUE(got.tagTables.empty());
}

class DosaltoMeterFault : public DosaltoClientEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DosaltoMeterFault, EndsTheReadOrWriteOnceAndTheNextMeterIsServed) {
  const FaultCase& c = GetParam();
  const std::string defaultFile = vantrel_test::defaultDosaltoScenario();
  DosaltoMeterModel meter = scenario(defaultFile);
  int slot = plug(defaultFile, c.startFaults);
  ASSERT_GE(slot, 0);
  DosaltoSimMeter& sim = *meters_[0];
  size_t syncsBefore = 0;

  if (c.during == During::kRead) {
    if (c.unplugs) {
      // The client's read waits for the meter's; the meter leaves in the middle of it.
      ASSERT_EQ(0, client_.connectDevice(slot, server_.keys().readWrite.bytes));
      ASSERT_EQ(0, client_.syncMALMeterData(slot, 1));
      ASSERT_TRUE(client_.waitFor(Event::kDetach, 1, kReadMs)) << server_.log();
    } else {
      ASSERT_TRUE(connectAndRead(slot)) << "the read completes: a meter's failed query does not fail it\n"
                                         << server_.log();
      if (c.queryFails) {
        EXPECT_TRUE(server_.waitForLog("read qfx Fail")) << "the server saw the failure";
      }
      c.check(receive(client_, slot), meter);
      if (c.meterSays != nullptr) { EXPECT_TRUE(sim.waitFor(c.meterSays)) << sim.output(); }
    }
  } else {
    ASSERT_TRUE(connectAndRead(slot)) << server_.log();
    stageNameIdAndClock(slot);
    sim.control(c.writeFault);
    syncsBefore = count(Event::kSync);
    EXPECT_EQ(-1, write(slot)) << server_.log();
    if (c.unplugs) {
      ASSERT_TRUE(client_.waitFor(Event::kDetach, 1, 20000)) << server_.log();
    }
  }
  size_t syncs = count(Event::kSync);
  size_t detaches = count(Event::kDetach);

  // The next meter: the same one back on the bus, or a second one beside it.
  int next = -1;
  DosaltoMeterModel nextMeter = meter;
  if (c.unplugs) {
    next = replug(sim);
  } else {
    nextMeter = smallMeter();
    next = plug(smallMeterFile());
  }
  ASSERT_TRUE(connectAndRead(next)) << server_.log();
  expectCollection(receive(client_, next), nextMeter);

  // Each read and write ended exactly once.
  std::vector<Event> completions = client_.events(Event::kSync);
  EXPECT_EQ(syncs + 1, completions.size()) << "nothing more of the faulted meter arrived";
  EXPECT_EQ(detaches, count(Event::kDetach));
  if (c.during == During::kWrite) {
    EXPECT_EQ(syncsBefore + 1, syncs) << "the write completed once";
  } else {
    EXPECT_EQ(c.unplugs ? 0u : 1u, syncs) << "a read the meter left is no completed read";
  }
  EXPECT_EQ(c.unplugs ? 1u : 0u, detaches);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DosaltoMeterFault,
    ::testing::Values(
        FaultCase{"ReadNoAnswerToTheSerialNumber", During::kRead, {"--dfault", "noanswer:serlnum?:4"}, nullptr,
                  false, true, allButSerial},
        FaultCase{"ReadBadChecksumOfThePatientName", During::kRead, {"--dfault", "checksum:ptname?:4"}, nullptr,
                  false, true, allButName},
        FaultCase{"ReadCmdFailOfEveryTagTable", During::kRead, {"--dfault", "fail:gettags:8"}, nullptr, false,
                  true, allButTags},
        FaultCase{"ReadWithSplitReplies", During::kRead, {"--fault", "0x21:split:37"}, nullptr, false, false,
                  everything},
        // The first answer comes late, so that the client's read is waiting when the meter leaves.
        FaultCase{"ReadUnplugged", During::kRead,
                  {"--fault", "0x21:late:1:1000", "--dfault", "unplug:taglang?:1"}, nullptr, true, false, nullptr},
        // The 21st query of the read is answered after the server gave it up (3 s) and asked again;
        // that answer comes while the query after the repeat waits for its own (1 s late), and
        // must not be taken for it.
        FaultCase{"ReadAnswerLateInTheMiddle", During::kRead,
                  {"--fault", "0x21:late:1:3600:20", "--fault", "0x21:late:1:1000:22"}, nullptr, false, false,
                  everything, "fault: late answer"},
        FaultCase{"WriteCmdFailOfTheName", During::kWrite, {}, "dfault fail:ptname:4", false, false, nullptr},
        FaultCase{"WriteBadChecksumOfTheClock", During::kWrite, {}, "dfault checksum:date:4", false, false,
                  nullptr},
        FaultCase{"WriteUnplugged", During::kWrite, {}, "fault 0x21:unplug:1", true, false, nullptr}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- Writes the server refuses ----

// A second client, which may only read the meter (the first holds write access), sends a write:
// each record type it held is answered -1, nothing reaches the meter, and the meter is read
// again, so that the next read gives what the meter holds, not what the server kept. Here the
// first read lost the patient's name to a fault of the meter; the new read has it.
TEST_F(DosaltoClientEndToEnd, ARefusedWriteReachesNothingAndTheMeterIsReadAgain) {
  const DosaltoMeterModel meter = scenario(vantrel_test::defaultDosaltoScenario());
  int slot = plug(vantrel_test::defaultDosaltoScenario(), {"--dfault", "checksum:ptname?:4"});
  ASSERT_TRUE(connectAndRead(slot)) << server_.log();
  allButName(receive(client_, slot), meter);
  const uint16_t serverRef = client_.getClientDevice(slot)->serverRef;

  MalRawClient other;
  ASSERT_TRUE(other.connect(server_.port()));
  ASSERT_EQ(0, other.login(server_.keys().readWrite));
  ASSERT_EQ(kMalConnectRead, other.connectMeter(serverRef, server_.keys().readWrite)) << "the first client writes";
  MeterTop top = maltest::makeTop("", 0, 0, 0, 0);
  ASSERT_EQ(0, client_.copyOutMeterTop(slot, &top));
  top.changeMask = kTopChangeDateTime;
  top.day = top.day % 28 + 1;
  auto second = std::make_unique<MeterSecond>(maltest::makeSecond(""));
  ASSERT_EQ(0, client_.copyOutMeterSecond(slot, second.get()));
  second->changeMask = kSecondChangePatientName;
  strcpy(second->firstName, "Eve");
  std::vector<uint8_t> payload = vantrel_test::u16Payload(serverRef);
  for (const MeterDataRecord* record : {&top.head, &second->head}) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    payload.insert(payload.end(), bytes, bytes + record->size);
  }

  DosaltoSimMeter& sim = *meters_[0];
  DosaltoMeterModel before;
  std::string error;
  ASSERT_TRUE(sim.model(before, error)) << error;  // from here on, what the meter is sent
  ASSERT_TRUE(other.sendFrame(kServerCmmdWriteMeterData, payload));
  for (uint16_t type : {kMeterTopRecord, kMeterSecondRecord}) {
    std::optional<MalFrame> answer = other.receiveCommand(kClientCmmdWriteMeterRsp, kReadMs);
    ASSERT_TRUE(answer) << server_.log();
    EXPECT_EQ(type, vantrel_test::payloadU16(*answer, 2));
    EXPECT_EQ(-1, static_cast<int16_t>(vantrel_test::payloadU16(*answer, 4)));
  }

  // The meter is read again, from its serial number to its last results.
  EXPECT_TRUE(sim.waitFor("text $serlnum?")) << sim.output();
  EXPECT_TRUE(sim.waitFor("text $result?")) << sim.output();
  ASSERT_TRUE(read(slot)) << server_.log();
  expectCollection(receive(client_, slot), meter);

  // Nothing of the write reached the meter.
  const std::string sent = sim.output();
  for (const char* command : {"text $ptname,", "text $date,", "text $time,"}) {
    EXPECT_EQ(std::string::npos, sent.find(command)) << command;
  }
  DosaltoMeterModel after;
  ASSERT_TRUE(sim.model(after, error)) << error;
  EXPECT_EQ(dosaltoScenarioJson(before), dosaltoScenarioJson(after));
}

}  // namespace
