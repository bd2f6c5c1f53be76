// End to end on the socket bus: the device server's core with the HID transport and a driver of
// the framework, and the metersim program playing the meter. A client logs in, hears of the
// meter, reads it (the driver's text goes to the meter under flow control and the meter's
// answer comes back), and hears of its removal; the server keeps serving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "InProcessServer.h"
#include "MalFixtures.h"
#include "LineDriver.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalRawClient.h"
#include "MeterDriverServerLink.h"
#include "MetersimProcess.h"
#include "SocketHidBus.h"
#include "VantrelBuildPaths.h"

using vantrel_test::InProcessServer;
using vantrel_test::MalRawClient;

namespace {

// Runs a device server inside the test process and a simulated meter as a separate program, joined
// by a socket bus in a temporary folder. The transport reports the meter to the family, which
// makes a driver and enters it in the device table; a client's read then makes the driver send its
// line, and the answer completes the read. Transport, drivers and bus are touched only inside
// server.run, while the client talks to the server from outside through its port.
const std::string kMetersim = std::string(VANTREL_BINARY_DIR) + "/bin/metersim";
// An upper limit and not a delay: the waits end as soon as the awaited thing happens.
constexpr int kWaitMs = 30000;
// The line has 204 characters with its line end, long enough to need more reports than the 2
// credits the meter grants at once.
const std::string kQuestion = "$" + std::string(200, 'q') + "?\r\n";

// A framework driver as the server sees it: its read sends one long text line and completes
// with the meter's answer.
class ServerLineDriver : public LineDriver {
 public:
  // The collection is asked for with every count zero, as this test looks at the text exchange and
  // not at records. The driver owns it and frees it in its destructor.
  ServerLineDriver(uint32_t id, MALTransportManager* transport) : LineDriver(id, transport) {
    meterData = allocMeterCollection(0, 0, 0, 0, 0, 0);
  }
  ~ServerLineDriver() override { freeMeterCollection(meterData); }
  int GetMeterType() override { return 1; }
  // Only starts the exchange and returns; the read ends later, when the callback reports the
  // meter's reply.
  bool ReadMeter() override {
    SendCommand(kQuestion.c_str(),
                [](MeterDriver* driver, char* reply, bool ok, void*) {
                  auto* self = static_cast<ServerLineDriver*>(driver);
                  self->replies.push_back({ok, reply});
                  // The reply must be the whole question behind "ECHO ", so a lost or doubled
                  // report makes the read fail instead of completing with damaged text.
                  self->ReadMeterComplete(ok && self->replies.back().text == "ECHO " + kQuestion);
                },
                nullptr, 1500, 3);
    return true;
  }
};

// The family: a driver per attached meter, entered in the device table and taken out again.
struct ServerLineFamily {
  explicit ServerLineFamily(MALTransportManager* transport) : transport(transport) {}
  int event(uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
    // The driver must exist and be in the table before the event is passed on below, so that there
    // is a driver to receive it. A second attach with the same id keeps the driver already there.
    if (code == kTMAttach && drivers.count(id) == 0) {
      drivers[id] = std::make_unique<ServerLineDriver>(id, transport);
      MeterDriverServerLink::attached(drivers[id].get(), true, nullptr);
    }
    int taken = MeterDriver::TransportEventHandler(transport, id, code, p1, p2);
    // Detach runs the other way round: the driver first gets the event, is then taken out of the
    // table, and only then destroyed, so the table is not left pointing at a freed driver.
    if (code == kTMDetach && drivers.count(id) != 0) {
      MeterDriverServerLink::attached(drivers[id].get(), false, nullptr);
      drivers.erase(id);
    }
    return taken;
  }
  MALTransportManager* transport;
  std::map<uint32_t, std::unique_ptr<ServerLineDriver>> drivers;
};

class HidMeterServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so the pattern must be a writable
    // array.
    char pattern[] = "/tmp/hid-server-bus-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::unique_ptr<MetersimProcess> startMeter() {
    auto meter = std::make_unique<MetersimProcess>(std::vector<std::string>{
        kMetersim, "--bus", folder_, "--name", "meter", "--vid", "0x3A5E", "--credits", "2"});
    // Returns after the simulator has said it is ready; a simulator that does not start fails here
    // with its output shown.
    EXPECT_TRUE(waitFor([&]() { return meter->saw("ready "); })) << meter->output();
    return meter;
  }
  // Looks every 20 ms, up to 1500 times for 30000 ms, and once more after the last sleep so that a
  // late success still counts.
  static bool waitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  std::string folder_;
};

TEST_F(HidMeterServerTest, ClientReadsAMeterThatTalksThroughTheHidTransport) {
  InProcessServer server;
  MALTransSerialHid transport;
  ServerLineFamily family(&transport);
  auto meter = startMeter();
  server.run([&]() {
    // The bus needs the context of the server's run loop, which is the current one only inside
    // this function.
    MALTprogaccess::shared().setBus(std::make_unique<vantrel::usb::SocketHidBus>(folder_, MalRunLoop::current().context()));
    // Set before start, so that the attach of a meter that is already plugged in reaches the
    // family.
    transport.setCallbacks([&family](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
      return family.event(id, code, p1, p2);
    });
    matchTable table{};
    // The first value equals the vendor id the simulator was started with; with another one the
    // meter would not be matched.
    table.rows[0] = {0x3A5E, 0x3450, 0xFFA7, 0};
    transport.start(&table);
  });

  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  std::vector<MalFrame> before;
  ASSERT_EQ(0, client.login(vantrel_test::testLoginKeys().readWrite, &before));
  std::optional<MalFrame> attach;
  // The meter may have been found before or after the login, so its attach is looked for among the
  // frames ahead of the answer and awaited only if it is not there.
  for (const MalFrame& frame : before) {
    if (frame.command == kClientCmmdMeterAttach) attach = frame;
  }
  if (!attach) attach = client.receiveCommand(kClientCmmdMeterAttach, kWaitMs);
  ASSERT_TRUE(attach) << meter->output();
  uint16_t serverRef = vantrel_test::payloadU16(*attach, 0);
  EXPECT_EQ(0xC000, serverRef);

  std::vector<MalFrame> records = client.readMeter(serverRef, kWaitMs);
  ASSERT_FALSE(records.empty()) << "the read completed";
  EXPECT_EQ(kClientCmmdReadComplete, records.back().command);
  bool answered = false;
  server.run([&]() {
    // Checking count first keeps the map's [] from adding an empty entry for a driver that is
    // missing.
    ServerLineDriver* driver = family.drivers.count(0) ? family.drivers[0].get() : nullptr;
    answered = driver != nullptr && driver->replies.size() == 1 && driver->replies[0].ok &&
               driver->replies[0].text == "ECHO " + kQuestion;
  });
  EXPECT_TRUE(answered) << "the meter's answer came back whole";
  // The simulator prints the line end as visible escapes, hence the doubled backslashes.
  EXPECT_TRUE(meter->saw("text $" + std::string(200, 'q') + "?\\r\\n"));
  EXPECT_FALSE(meter->saw("flow control breach")) << "4 reports went out on 2 credits";

  meter->say("unplug");
  ASSERT_TRUE(client.receiveCommand(kClientCmmdMeterDetach, kWaitMs)) << meter->output();
  MalRawClient second;
  ASSERT_TRUE(second.connect(server.port()));
  EXPECT_EQ(0, second.login(vantrel_test::testLoginKeys().readWrite)) << "the server goes on serving";

  meter->say("plug");
  EXPECT_TRUE(client.receiveCommand(kClientCmmdMeterAttach, kWaitMs)) << "and takes the meter back";

  server.run([&]() {
    // The transport stops first so that no event reaches a driver being destroyed. The bus sits in
    // a shared object that outlives this test, so it must be removed while the server whose
    // context it uses still exists.
    transport.stop();
    family.drivers.clear();
    MALTprogaccess::shared().setBus(nullptr);
  });
}

}  // namespace
