// The serial-bridge transport over the socket bus against metersim playing a bridge with the
// test echo meter behind it: attach, bytes at the meter's baud rate answered, bytes at another
// rate lost, long answers in pieces, boot mode with the firmware download, and removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MALTransLegacySerial.h"
#include "MalRunLoop.h"
#include "MetersimProcess.h"
#include "SerialSession.h"
#include "SocketBridgeBus.h"
#include "TempRoot.h"
#include "VantrelBuildPaths.h"

namespace {

constexpr uint16_t kVid = 0x3A5E;
const std::string kMetersim = std::string(VANTREL_BINARY_DIR) + "/bin/metersim";

// Joins a real transport and a metersim process through one bus folder. Tests start the simulator,
// start the transport with table_, then wait with until() for what the callback recorded or the
// simulator printed.
class BridgeEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = root_.path() + "/bus";
    std::filesystem::create_directories(bus_);
    firmware_ = root_.path() + "/mrnttusb.i51";
    // Only the boot mode test writes this file; in the other tests the variable names a file that
    // does not exist.
    setenv("VANTREL_BRIDGE_FIRMWARE", firmware_.c_str(), 1);
    transport_ = std::make_unique<MALTransLegacySerial>(
        std::make_unique<vantrel::usb::SocketBridgeBus>(bus_, MalRunLoop::current().context()));
    // Every event code is kept in order, and p1 of a data event is the number of bytes to read. A
    // negative result from read() adds nothing to received_.
    transport_->setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t) {
      events_.push_back(code);
      if (code == kTMCharAvail) {
        std::vector<uint8_t> buffer(p1);
        int got = transport_->read(id, buffer.data(), static_cast<int>(p1));
        received_.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(std::max(got, 0)));
      }
      return 1;
    });
    // The third value is the baud rate the tests expect the bridge to be set to: 9600 for 0x3420,
    // 19200 for 0x3410.
    table_.rows[0] = {kVid, 0x3420, 9600, 0};
    table_.rows[1] = {kVid, 0x3410, 19200, 0};
  }
  // The callback writes to events_ and received_, which are declared after transport_ and so
  // destroyed before it. The transport has to go here, while they still exist.
  void TearDown() override {
    transport_->stop();
    transport_.reset();
    unsetenv("VANTREL_BRIDGE_FIRMWARE");
  }
  // Returns once the simulator has printed "ready ", or after the time limit with a failed check.
  // It gets the vendor number in decimal (0x3A5E is 14942), the same one table_ matches.
  std::unique_ptr<MetersimProcess> metersim(std::vector<std::string> extra) {
    std::vector<std::string> argv{kMetersim, "--bus", bus_, "--vid", std::to_string(kVid)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto process = std::make_unique<MetersimProcess>(argv);
    EXPECT_TRUE(until([&]() { return process->saw("ready "); })) << process->output();
    return process;
  }
  // Runs the loop whose context the bus was given, so the transport's work goes on during the
  // wait.
  bool until(const std::function<bool()>& done, int ms = 30000) { return MalRunLoop::current().runUntil(done, ms); }
  bool attached() const { return std::count(events_.begin(), events_.end(), kTMAttach) > 0; }
  std::string writeScenario(const std::string& text) {
    std::string path = root_.path() + "/echo.txt";
    std::ofstream(path) << text;
    return path;
  }
  // Writes to port 1. The result is write()'s own, which the tests expect to be 0, not a byte
  // count.
  int send(const std::string& text) {
    return transport_->write(1, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  }

  vantrel::testing::TempRoot root_;
  std::string bus_, firmware_;
  std::unique_ptr<MALTransLegacySerial> transport_;
  matchTable table_{};
  std::vector<uint32_t> events_;
  std::string received_;
};

TEST_F(BridgeEndToEndTest, BytesAtTheMetersBaudRateAreAnsweredAndAtAnotherRateLost) {
  auto sim = metersim({"--bridge-pid", "0x3420", "--model", "echo", "--name", "b1"});
  transport_->start(&table_);
  ASSERT_TRUE(until([&]() { return attached(); }));
  EXPECT_EQ(transport_->getPid(1), 0x3420);
  ASSERT_TRUE(until([&]() { return sim->saw("uart 9600"); })) << sim->output();

  ASSERT_EQ(send("$mem\r\n"), 0);
  ASSERT_TRUE(until([&]() { return received_ == "ECHO $mem\r\n"; })) << received_;

  ASSERT_EQ(transport_->setBaudRate(1, 19200), 0);
  ASSERT_EQ(send("$xmem\r\n"), 0);
  // "$xmem" and its line end are 7 bytes, all sent at a rate the echo meter does not use.
  ASSERT_TRUE(until([&]() { return sim->saw("lost 7 at 19200"); })) << sim->output();
  ASSERT_EQ(transport_->setBaudRate(1, 9600), 0);
  ASSERT_EQ(send("again\r\n"), 0);
  // The whole text is compared, so an answer to the lost line would fail here too.
  ASSERT_TRUE(until([&]() { return received_ == "ECHO $mem\r\nECHO again\r\n"; })) << received_;
}

TEST_F(BridgeEndToEndTest, ALongAnswerArrivesWhole) {
  auto sim = metersim({"--bridge-pid", "0x3420"});
  transport_->start(&table_);
  ASSERT_TRUE(until([&]() { return attached(); }));
  std::string line(1500, 'z');
  line += "\r\n";
  ASSERT_EQ(send(line), 0);
  // The line is 1502 bytes, and "ECHO " in front makes the answer 1507, more than one read of 256
  // can hold.
  ASSERT_TRUE(until([&]() { return received_.size() >= line.size() + 5; })) << received_.size();
  EXPECT_EQ(received_, "ECHO " + line);
  // More than one data event: the chip sends at most 256 bytes a read.
  EXPECT_GE(std::count(events_.begin(), events_.end(), kTMCharAvail), 2);
}

TEST_F(BridgeEndToEndTest, ABootModeBridgeTakesTheFirmwareAndComesBackRunningIt) {
  std::ofstream(firmware_, std::ios::binary) << std::string("\x02\x10\x20\x7f", 4);
  // The scenario sets the meter to 19200, the rate in the table's row for 0x3410; at the default
  // rate "hi" would be lost.
  auto sim = metersim({"--bridge-pid", "0x3410", "--boot", "--scenario", writeScenario("baud 19200\n")});
  transport_->start(&table_);
  ASSERT_TRUE(until([&]() { return attached(); })) << sim->output();
  EXPECT_TRUE(sim->saw("firmware 4 bytes")) << sim->output();
  EXPECT_TRUE(sim->saw("reenumerating"));
  // The bridge appears on the bus twice, before and after the download, but only one attach may be
  // reported.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), kTMAttach), 1);
  ASSERT_TRUE(until([&]() { return sim->saw("uart 19200"); })) << sim->output();
  ASSERT_EQ(send("hi\n"), 0);
  ASSERT_TRUE(until([&]() { return received_ == "ECHO hi\n"; })) << received_;
}

TEST_F(BridgeEndToEndTest, UnpluggingTheBridgeDetachesItsPort) {
  auto sim = metersim({"--bridge-pid", "0x3420"});
  transport_->start(&table_);
  ASSERT_TRUE(until([&]() { return attached(); }));
  sim->say("unplug");
  ASSERT_TRUE(until([&]() { return !events_.empty() && events_.back() == kTMDetach; })) << sim->output();
  EXPECT_EQ(SerialSession::sessionCount(), 0u);
  EXPECT_EQ(transport_->getPid(1), 0xFFFF);
  sim->say("plug");
  // The last event was a detach, so an attach at the end of the list must come from plugging in
  // again.
  ASSERT_TRUE(until([&]() { return events_.back() == kTMAttach; }));
}

TEST_F(BridgeEndToEndTest, BadBridgeCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 is expected for an unsupported product number or a name with a path in it, 1 for a
  // model or scenario file that cannot be found.
  for (const Case& c : {Case{{"--bridge-pid", "0x3450"}, 2}, Case{{"--bridge-pid", "0x3410", "--model", "nosuch"}, 1},
                        Case{{"--bridge-pid", "0x3410", "--scenario", root_.path() + "/missing"}, 1},
                        Case{{"--bridge-pid", "0x3410", "--name", "../x"}, 2}}) {
    std::vector<std::string> argv{kMetersim, "--bus", bus_};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    MetersimProcess process(argv);
    EXPECT_EQ(process.wait(30000), c.status) << c.args.back();
  }
  // A refused start must leave nothing behind in the bus folder, where a transport would look for
  // bridges.
  EXPECT_TRUE(std::filesystem::is_empty(bus_));
}

}  // namespace
