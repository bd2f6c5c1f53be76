// devhubd and a simulated insulin-calculator meter (metersim on the socket bus) with a protocol
// client: the records the client gets equal the meter's scenario, a write changes the meter and
// the next read shows it, and meter faults end each read or write with its failure while the
// server goes on serving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "MALMeterData.h"
#include "MalRawClient.h"
#include "malKeys.h"
#include "malProtocol.h"

using namespace vantrel_test;

namespace {

std::string scenarioPath() { return std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/dosalto-default.json"; }

struct Records {
  std::vector<std::vector<uint8_t>> all;
  template <typename Record>
  std::vector<Record> of(uint16_t type) const {
    std::vector<Record> out;
    for (const auto& r : all) {
      if (r.size() == sizeof(Record) && reinterpret_cast<const MeterDataRecord*>(r.data())->type == type) {
        Record record;
        memcpy(&record, r.data(), sizeof record);
        out.push_back(record);
      }
    }
    return out;
  }
};

Records recordsOf(const std::vector<MalFrame>& frames) {
  Records records;
  for (const MalFrame& f : frames) {
    if (f.command == kClientCmmdSendMeterData && f.payload.size() > 2 + sizeof(MeterDataRecord)) {
      records.all.emplace_back(f.payload.begin() + 2, f.payload.end());
    }
  }
  return records;
}

class DosaltoEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    ASSERT_TRUE(client_.connect(server_.port()));
    ASSERT_EQ(0, client_.login(kMalDefaultReadWriteKey));
  }
  void TearDown() override {
    if (sim_) sim_->writeInput("quit\n");
    sim_.reset();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
  }

  // Plugs in a simulated meter and waits until the server announces it; its serverRef.
  uint16_t plugMeter(const std::vector<std::string>& extra = {}) {
    sim_ = std::make_unique<ChildProcess>();
    std::vector<std::string> args = {"--bus", bus_, "--name", "meter" + std::to_string(++meters_), "--scenario",
                                     scenarioPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(sim_->start(std::string(VANTREL_BINARY_DIR) + "/bin/metersim", args));
    EXPECT_TRUE(sim_->waitForOutput("ready")) << sim_->output();
    auto attach = client_.receiveCommand(kClientCmmdMeterAttach, 20000);
    EXPECT_TRUE(attach.has_value()) << server_.log();
    if (!attach) return 0;
    uint16_t ref = payloadU16(*attach, 0);
    EXPECT_EQ(kMalConnectWrite, client_.connectMeter(ref, kMalDefaultReadWriteKey));
    return ref;
  }

  // The simulator's model as it stands now (asked once per test).
  DosaltoMeterModel simModel() {
    DosaltoMeterModel model;
    sim_->writeInput("dump\n");
    EXPECT_TRUE(sim_->waitForOutput("model end\n"));
    const std::string& out = sim_->output();
    size_t at = out.find("model {");
    EXPECT_NE(std::string::npos, at);
    if (at == std::string::npos) return model;
    size_t end = out.find('\n', at);
    std::string error;
    EXPECT_TRUE(parseDosaltoScenario(out.substr(at + 6, end - at - 6), model, error)) << error;
    return model;
  }

  // Sends a write and collects the write answers (one per record type) within timeoutMs.
  std::map<uint16_t, int16_t> write(uint16_t ref, const std::vector<uint8_t>& records, size_t types,
                                    int timeoutMs = 60000) {
    std::map<uint16_t, int16_t> answers;
    EXPECT_TRUE(client_.sendFrameU16(kServerCmmdWriteMeterData, ref, records));
    while (answers.size() < types) {
      auto answer = client_.receiveCommand(kClientCmmdWriteMeterRsp, timeoutMs, &skipped_);
      if (!answer) break;
      answers[payloadU16(*answer, 2)] = static_cast<int16_t>(payloadU16(*answer, 4));
    }
    return answers;
  }

  DevhubdServer server_;
  MalRawClient client_;
  std::string bus_;
  std::unique_ptr<ChildProcess> sim_;
  int meters_ = 0;
  std::vector<MalFrame> skipped_;  // other frames that came while a write was answered
};

TEST_F(DosaltoEndToEnd, ReadGivesTheScenarioRecordByRecord) {
  DosaltoMeterModel m;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(scenarioPath(), m, error)) << error;
  uint16_t ref = plugMeter();
  Records got = recordsOf(client_.readMeter(ref, 60000));
  auto tops = got.of<MeterTop>(kMeterTopRecord);
  auto seconds = got.of<MeterSecond>(kMeterSecondRecord);
  ASSERT_EQ(1u, tops.size()) << server_.log();
  ASSERT_EQ(1u, seconds.size());
  const MeterTop& top = tops[0];
  const MeterSecond& s = seconds[0];
  EXPECT_STREQ(m.serialNumber.c_str(), top.serialNumber);
  EXPECT_STREQ(m.softwareVersion.c_str(), top.softwareVersion);
  EXPECT_EQ((std::vector<int>{m.month, m.day, m.year}), (std::vector<int>{top.month, top.day, top.year}));
  EXPECT_STREQ(m.firstName.c_str(), s.firstName);
  EXPECT_STREQ(m.lastName.c_str(), s.lastName);
  EXPECT_STREQ(m.patientId.c_str(), s.patientId);
  EXPECT_EQ(m.doseIncrement, s.doseIncrement);
  EXPECT_EQ(m.bgTarget.values[2], s.targets[2]);
  EXPECT_EQ(m.bgTargetRange.high[4], s.targetRangeHigh[4]);
  EXPECT_EQ(m.insulinOnBoard[1], s.insulinDuration);

  auto results = got.of<MeterResult>(kMeterResultRecord);
  ASSERT_EQ(m.results.size(), results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    const DosaltoResult& want = m.results[i];
    ASSERT_EQ(want.recordNumber, results[i].recordNumber) << i;
    EXPECT_EQ(want.type, results[i].kind) << i;
    EXPECT_EQ(want.hour, results[i].hour) << i;
    if (want.type == 0 && want.rest[5] != "HI" && want.rest[5] != "LO") {
      EXPECT_EQ(std::stoi(want.rest[5]), results[i].data.test.value) << i;
    }
  }
  int reminders = 0;
  for (const DosaltoReminder& r : m.reminders) reminders += r.type != 0;
  auto gotReminders = got.of<MeterReminder>(kMeterReminderRecord);
  ASSERT_EQ(static_cast<size_t>(reminders), gotReminders.size());
  for (const MeterReminder& r : gotReminders) {
    EXPECT_STREQ(m.reminderTexts[r.stringIndex - 1].text.c_str(), r.text);
  }
  auto tags = got.of<MeterTag>(kMeterTagRecord);
  ASSERT_EQ(static_cast<size_t>(top.tagCount), tags.size());
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(m.tagTables[m.tagTable].tags[i].text, tags[i].text);
}

TEST_F(DosaltoEndToEnd, WriteChangesTheMeterAndTheNextReadShowsIt) {
  uint16_t ref = plugMeter();
  Records got = recordsOf(client_.readMeter(ref, 60000));
  auto tops = got.of<MeterTop>(kMeterTopRecord);
  auto seconds = got.of<MeterSecond>(kMeterSecondRecord);
  ASSERT_EQ(1u, tops.size());
  ASSERT_EQ(1u, seconds.size());
  MeterTop top = tops[0];
  MeterSecond second = seconds[0];
  top.changeMask = kTopChangeDateTime;
  top.month = 11, top.day = 30, top.hour = 6, top.minute = 45;
  second.changeMask = kSecondChangePatientName | kSecondChangePatientId | kSecondChangeCalculator |
                      kSecondChangeReminders | kSecondChangeTags;
  strcpy(second.firstName, "Jonas");
  strcpy(second.patientId, "PT-99\r\n$deltags,0");
  second.insulinDuration = 5;
  second.calculatorIcon = 1;
  std::vector<uint8_t> records;
  auto append = [&records](const void* record, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    records.insert(records.end(), bytes, bytes + size);
  };
  append(&top, sizeof top);
  append(&second, sizeof second);
  auto reminders = got.of<MeterReminder>(kMeterReminderRecord);
  ASSERT_FALSE(reminders.empty());
  reminders[0].hour = 5, reminders[0].changed = 1;
  for (const MeterReminder& r : reminders) append(&r, sizeof r);
  auto tags = got.of<MeterTag>(kMeterTagRecord);
  ASSERT_FALSE(tags.empty());
  strcpy(tags[0].text, "Pre-meal");
  tags[0].changed = 1;
  for (const MeterTag& t : tags) append(&t, sizeof t);
  auto answers = write(ref, records, 4);
  EXPECT_EQ((std::map<uint16_t, int16_t>{{1, 0}, {2, 0}, {5, 0}, {6, 0}}), answers) << server_.log();

  DosaltoMeterModel m = simModel();
  EXPECT_EQ((std::vector<int>{11, 30, 6, 45}), (std::vector<int>{m.month, m.day, m.hour, m.minute}));
  EXPECT_EQ("Jonas", m.firstName);
  EXPECT_EQ("PT-99$deltags 0", m.patientId) << "no line end reaches the meter";
  EXPECT_EQ(5, m.insulinOnBoard[1]);
  EXPECT_EQ(5, m.reminders[0].hour);
  EXPECT_EQ("Pre-meal", m.tagTables[m.tagTable].tags[0].text);

  Records again = recordsOf(client_.readMeter(ref, 60000));
  auto second2 = again.of<MeterSecond>(kMeterSecondRecord);
  ASSERT_EQ(1u, second2.size());
  EXPECT_STREQ("Jonas", second2[0].firstName);
  EXPECT_EQ(30, again.of<MeterTop>(kMeterTopRecord).at(0).day);
  EXPECT_EQ(got.of<MeterResult>(kMeterResultRecord).size(), again.of<MeterResult>(kMeterResultRecord).size());
}

TEST_F(DosaltoEndToEnd, RefusedClockSetFailsTheWriteAndTheServerServesTheNextMeter) {
  uint16_t ref = plugMeter({"--dfault", "fail:date:4"});
  Records got = recordsOf(client_.readMeter(ref, 60000));
  auto tops = got.of<MeterTop>(kMeterTopRecord);
  auto seconds = got.of<MeterSecond>(kMeterSecondRecord);
  ASSERT_EQ(1u, tops.size());
  MeterTop top = tops[0];
  top.changeMask = kTopChangeDateTime;
  MeterSecond second = seconds.at(0);
  second.changeMask = kSecondChangePatientId;
  strcpy(second.patientId, "X-1");
  std::vector<uint8_t> records(reinterpret_cast<uint8_t*>(&top), reinterpret_cast<uint8_t*>(&top) + sizeof top);
  records.insert(records.end(), reinterpret_cast<uint8_t*>(&second), reinterpret_cast<uint8_t*>(&second) + sizeof second);
  auto answers = write(ref, records, 2);
  ASSERT_EQ(2u, answers.size()) << server_.log();
  EXPECT_NE(0, answers[1]);
  EXPECT_NE(0, answers[2]);

  // Unplugged in the middle of a write: the write ends failed, then the next meter is read.
  sim_->writeInput("fault 0x21:unplug:1\n");
  second.changeMask = kSecondChangePatientId;
  records.assign(reinterpret_cast<uint8_t*>(&second), reinterpret_cast<uint8_t*>(&second) + sizeof second);
  auto cut = write(ref, records, 1, 20000);
  ASSERT_EQ(1u, cut.size()) << server_.log();
  EXPECT_NE(0, cut.begin()->second);
  bool detached = false;
  for (const MalFrame& f : skipped_) detached = detached || f.command == kClientCmmdMeterDetach;
  EXPECT_TRUE(detached || client_.receiveCommand(kClientCmmdMeterDetach, 20000).has_value());
  sim_->writeInput("quit\n");
  sim_->wait();
  uint16_t next = plugMeter();
  EXPECT_FALSE(recordsOf(client_.readMeter(next, 60000)).all.empty()) << server_.log();
}

}  // namespace
