// The metersim program on the socket bus, driven by the real HID transport and a line driver
// in this process: handshake, text both ways under flow control, text the meter sends on its
// own, unplug and plug again, and the end of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MetersimProcess.h"
#include "LineDriver.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalRunLoop.h"
#include "SocketHidBus.h"
#include "VantrelBuildPaths.h"

namespace {

const std::string kMetersim = std::string(VANTREL_BINARY_DIR) + "/bin/metersim";
// A limit in real time, since the program runs as a separate process; until() returns as soon as
// its condition holds.
constexpr int kWaitMs = 30000;

class MetersimProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/metersim-bus-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    // The transport is not started here: each test first waits for its meter to be ready and then
    // calls start, and the tests that only run the program need no transport.
    MALTprogaccess::shared().setBus(
        std::make_unique<vantrel::usb::SocketHidBus>(folder_, MalRunLoop::current().context()));
    transport_.setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
      return family_.event(id, code, p1, p2);
    });
    table_ = matchTable{};
    table_.rows[0] = {0x3A5E, 0x3450, 0xFFA7, 0};
  }
  void TearDown() override {
    transport_.stop();
    family_.drivers.clear();
    MALTprogaccess::shared().setBus(nullptr);
    // Removed last, once the bus that uses the folder has been taken down.
    std::filesystem::remove_all(folder_);
  }
  std::unique_ptr<MetersimProcess> startMeter(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {kMetersim, "--bus", folder_, "--name", "m1", "--vid", "0x3A5E", "--credits", "2"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto meter = std::make_unique<MetersimProcess>(argv);
    // EXPECT and not ASSERT, because an ASSERT can only leave a function that returns void; a
    // meter that never gets ready is still returned, with its output in the failure message.
    EXPECT_TRUE(until([&]() { return meter->saw("ready "); })) << meter->output();
    return meter;
  }
  // Keeps the run loop turning while it waits, so bus and transport events are handled in the
  // meantime; the result is false when the time runs out.
  bool until(const std::function<bool()>& done) { return MalRunLoop::current().runUntil(done, kWaitMs); }

  std::string folder_;
  MALTransSerialHid transport_;
  LineFamily family_{&transport_};
  matchTable table_;
};

TEST_F(MetersimProgramTest, MeterPlugsInTalksUnderFlowControlAndUnplugs) {
  auto meter = startMeter();
  transport_.start(&table_);
  ASSERT_TRUE(until([&]() { return family_.driver() != nullptr; })) << meter->output();
  EXPECT_TRUE(meter->saw("opened"));

  std::string line = std::string(250, 'z') + "\r\n";
  family_.driver()->ask(line);
  ASSERT_TRUE(until([&]() { return !family_.driver()->replies.empty(); }));
  EXPECT_TRUE(family_.driver()->replies[0].ok);
  EXPECT_EQ("ECHO " + line, family_.driver()->replies[0].text);
  // The program prints the line's ending as the visible characters \r\n, which is why the
  // backslashes are doubled here.
  EXPECT_TRUE(meter->saw("text " + std::string(250, 'z') + "\\r\\n"));
  EXPECT_FALSE(meter->saw("flow control breach"));

  // No command is outstanding, so the text lands in `unsolicited` and not among the replies; the
  // program adds the line ending itself.
  meter->say("send READY");
  ASSERT_TRUE(until([&]() { return !family_.driver()->unsolicited.empty(); }));
  EXPECT_EQ("READY\r\n", family_.driver()->unsolicited);

  meter->say("unplug");
  ASSERT_TRUE(until([&]() { return family_.driver() == nullptr; }));
  EXPECT_EQ(kTMDetach, family_.events.back());
  meter->say("plug");
  ASSERT_TRUE(until([&]() { return family_.driver() != nullptr; })) << "the same meter comes back";

  // A termination signal counts as an orderly end: the exit code is 0, and the host side sees the
  // meter leave just as after "unplug".
  meter->signal(SIGTERM);
  EXPECT_EQ(0, meter->wait(kWaitMs));
  ASSERT_TRUE(until([&]() { return family_.driver() == nullptr; }));
}

TEST_F(MetersimProgramTest, MeterThatLeavesMidExchangeEndsTheCommand) {
  auto meter = startMeter({"--fault", "0x21:unplug"});
  transport_.start(&table_);
  ASSERT_TRUE(until([&]() { return family_.driver() != nullptr; }));
  family_.driver()->ask("$q?\r\n");
  ASSERT_TRUE(until([&]() { return family_.driver() == nullptr; })) << meter->output();
  EXPECT_TRUE(meter->saw("fault: unplug"));
  // The fault takes the meter off the bus but leaves the program running, so it still obeys a
  // command and exits with 0.
  meter->say("quit");
  EXPECT_EQ(0, meter->wait(kWaitMs));
}

TEST_F(MetersimProgramTest, BadCommandLinesAreRefused) {
  // Covers values out of range, unknown names, a malformed fault, a name that would lead out of
  // the bus folder, an option without its value and an unknown option. All of them exit with 2.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--credits", "0"}, {"--model", "nosuch"}, {"--fault", "0x21:explode"}, {"--fault", "0x21:late:1:100:-1"},
           {"--name", "../x"}, {"--pid"}, {"--bogus", "1"}}) {
    std::vector<std::string> argv = {kMetersim, "--bus", folder_};
    argv.insert(argv.end(), args.begin(), args.end());
    MetersimProcess meter(argv);
    EXPECT_EQ(2, meter.wait(kWaitMs)) << args[0];
  }
  // The child inherits this environment, so the variable has to go before a start without --bus
  // can count as having no bus at all.
  unsetenv("VANTREL_USB_BUS");
  MetersimProcess noBus({kMetersim});
  EXPECT_EQ(2, noBus.wait(kWaitMs));
  // This command line is well-formed and fails only because the folder does not exist, which gives
  // exit code 1 instead of 2.
  MetersimProcess missingFolder({kMetersim, "--bus", folder_ + "/missing"});
  EXPECT_EQ(1, missingFolder.wait(kWaitMs));
}

// -h and --help print how to call the program, both kinds of meter, and end well.
TEST_F(MetersimProgramTest, HelpOptionPrintsTheUsage) {
  // None of these names a bus, so help must be handled before a bus is demanded; in the last set
  // -h also wins when it follows another option.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"--bridge-pid", "0x3410", "-h"}}) {
    std::vector<std::string> argv = {kMetersim};
    argv.insert(argv.end(), args.begin(), args.end());
    MetersimProcess meter(argv);
    EXPECT_EQ(0, meter.wait(kWaitMs)) << args.back();
    EXPECT_TRUE(meter.saw("usage: metersim [--bus DIR]")) << meter.output();
    EXPECT_TRUE(meter.saw("usage: metersim --bridge-pid")) << meter.output();
  }
}

}  // namespace
