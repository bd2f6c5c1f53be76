// Meter updates end to end: a meter link client sends a firmware image or a meter image
// through devhubd to a simulated meter (metersim on the socket bus), which records every update
// byte it receives; the client hears the progress and one done answer, and a refused, malformed
// or second update reaches it as a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "MalClientTestKit.h"
#include "VantrelBuildPaths.h"

using maltest::Event;
using maltest::RecordingClient;
using vantrel_test::ChildProcess;
using vantrel_test::DevhubdServer;

namespace {

constexpr int kWait = 30000;
// Text 1853 of the application's French string table: the alert of a meter pulled out while it
// is being updated, in the user's language.
constexpr const char* kFrenchRemovalText = "Le lecteur a été débranché pendant sa mise à jour.";

// An application bundle with an English and a French string table.
void writeBundle(const std::string& bundle) {
  std::string lang = bundle + "/Contents/Resources/lang";
  std::filesystem::create_directories(lang);
  auto table = [&lang](const char* name, const std::string& text) {
    std::ofstream(lang + "/" + name + ".xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n"
                                              << "  <String><Id>1853</Id><Value>" << text << "</Value></String>\n"
                                              << "</Strings>\n";
  };
  table("EN_US_App_Strings", "The meter was disconnected while it was being updated.");
  table("FR_FR_App_Strings", kFrenchRemovalText);
}

// An update image: a head of `count` entries of `size` bytes, the firmware length field, the
// firmware part (length field + fl + 140 bytes) and `user` bytes of user part.
std::vector<uint8_t> firmwareImage(uint16_t count, uint16_t size, uint32_t fl, size_t user) {
  size_t header = 24 + static_cast<size_t>(count) * size;
  std::vector<uint8_t> image(header + fl + 140 + user);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 251);
  image[4] = static_cast<uint8_t>(count), image[5] = static_cast<uint8_t>(count >> 8);
  image[6] = static_cast<uint8_t>(size), image[7] = static_cast<uint8_t>(size >> 8);
  for (int i = 0; i < 4; ++i) image[header + static_cast<size_t>(i)] = static_cast<uint8_t>(fl >> (8 * i));
  return image;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A meter with a few settings and no records: read in a moment.
DosaltoMeterModel smallMeter() {
  DosaltoMeterModel model;
  model.serialNumber = "DOS0000000077";
  model.month = 3, model.day = 14, model.year = 26, model.hour = 9, model.minute = 26;
  model.firstName = "Ann", model.lastName = "Berg";
  model.tagTable = 1;
  model.tagOrder = {1};
  model.tagTables[1].tags[0] = {1, "Before meal"};
  model.languages = {{0, 1}};
  return model;
}

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    scenario_ = server_.root() + "/small.json";
    std::ofstream(scenario_) << dosaltoScenarioJson(smallMeter());
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    // The server's alerts come from this bundle, in the user's language.
    writeBundle(server_.root() + "/bundle");
    setenv("VANTREL_BUNDLE", (server_.root() + "/bundle").c_str(), 1);
    setenv("LANGUAGE", "fr_FR", 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    // The client finds the server through the prefs devhubd wrote in its root.
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    client_.useInstallationKey(&MalLoginKeys::readWrite);
    client_.setRetryInterval(50);
    client_.initMAL(0);
    ASSERT_TRUE(client_.waitLoggedIn(kWait)) << server_.log();
  }
  void TearDown() override {
    client_.stopMAL();
    if (sim_) sim_->writeInput("quit\n");
    sim_.reset();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_BUNDLE");
    unsetenv("LANGUAGE");
  }

  // Plugs a simulated meter in, connects to it for writing and reads it once (so that no read
  // runs beside the update).
  void plugMeter(const std::vector<std::string>& extra = {}) {
    log_ = server_.root() + "/received-" + std::to_string(++meters_) + ".bin";
    size_t attaches = client_.events(Event::kAttach).size() + 1;
    sim_ = std::make_unique<ChildProcess>();
    std::vector<std::string> args = {"--bus", bus_, "--name", "meter" + std::to_string(meters_), "--scenario",
                                     scenario_, "--update-log", log_};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(sim_->start(std::string(VANTREL_BINARY_DIR) + "/bin/metersim", args));
    ASSERT_TRUE(sim_->waitForOutput("ready")) << sim_->output();
    auto next = [this](Event::Kind kind) { return client_.events(kind).size() + 1; };
    ASSERT_TRUE(client_.waitFor(Event::kAttach, attaches, kWait)) << server_.log();
    size_t connects = next(Event::kConnect), syncs = next(Event::kSync);
    ASSERT_EQ(0, client_.connectDevice(0, server_.keys().readWrite.bytes));
    ASSERT_TRUE(client_.waitFor(Event::kConnect, connects, kWait));
    ASSERT_EQ(kMalConnectWrite, client_.events(Event::kConnect).back().a);
    ASSERT_EQ(0, client_.syncMALMeterData(0, 1));
    ASSERT_TRUE(client_.waitFor(Event::kSync, syncs, kWait)) << server_.log();
  }

  // The update callbacks of one kind: progress values and done values.
  std::vector<int> progress(Event::Kind kind) const {
    std::vector<int> out;
    for (const Event& e : client_.events(kind)) {
      if (e.a == 0) out.push_back(e.b);
    }
    return out;
  }
  std::vector<int> dones(Event::Kind kind) const {
    std::vector<int> out;
    for (const Event& e : client_.events(kind)) {
      if (e.a == 1) out.push_back(e.b);
    }
    return out;
  }
  // Waits until `count` done answers of `kind` came.
  bool waitDone(Event::Kind kind, size_t count = 1) {
    for (int waited = 0; waited < kWait; waited += 20) {
      if (dones(kind).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static bool rising(const std::vector<int>& values) {
    return !values.empty() && std::is_sorted(values.begin(), values.end()) &&
           std::adjacent_find(values.begin(), values.end()) == values.end();
  }

  DevhubdServer server_;
  RecordingClient client_;
  std::string bus_, scenario_, log_;
  std::unique_ptr<ChildProcess> sim_;
  int meters_ = 0;
};

TEST_F(UpdateEndToEnd, FirmwareImageArrivesByteForByteWithProgressAndDone) {
  plugMeter();
  std::vector<uint8_t> image = firmwareImage(4, 32, 20000, 6000);
  size_t header = 24 + 4 * 32;
  ASSERT_EQ(0, client_.updateFirmware(0, image.data(), image.size()));
  ASSERT_TRUE(waitDone(Event::kFirmware)) << server_.log();
  EXPECT_EQ(std::vector<int>{0}, dones(Event::kFirmware)) << server_.log();
  std::vector<int> steps = progress(Event::kFirmware);
  EXPECT_TRUE(rising(steps));
  EXPECT_EQ(1, steps.front());
  EXPECT_EQ(100, steps.back());
  EXPECT_TRUE(sim_->waitForOutput("update firmware start " + std::to_string(image.size())));
  EXPECT_TRUE(sim_->waitForOutput("update firmware part 20140\nupdate user start 6000"));
  EXPECT_TRUE(sim_->waitForOutput("update user part 6000\n"));
  EXPECT_TRUE(sim_->waitForOutput("reboot")) << "a firmware update with a user part ends with a reboot";
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + static_cast<long>(header), image.end()), fileBytes(log_))
      << "the firmware part, then the user part";
}

TEST_F(UpdateEndToEnd, ImageArrivesByteForByteWithProgressAndDone) {
  plugMeter();
  std::vector<uint8_t> image(50000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + i / 256);
  ASSERT_EQ(0, client_.updateISO(0, image.data(), image.size()));
  ASSERT_TRUE(waitDone(Event::kIso)) << server_.log();
  EXPECT_EQ(std::vector<int>{0}, dones(Event::kIso));
  EXPECT_TRUE(rising(progress(Event::kIso)));
  EXPECT_EQ(100, progress(Event::kIso).back());
  EXPECT_TRUE(sim_->waitForOutput("update image end 50000\n")) << sim_->output();
  EXPECT_EQ(image, fileBytes(log_));
  EXPECT_EQ(std::string::npos, sim_->output().find("flow control breach"));
}

TEST_F(UpdateEndToEnd, MeterThatRefusesABlockGivesAFailure) {
  struct Case {
    const char* fault;
    bool iso;
  };
  for (const Case& c : {Case{"0x19:refuse", false}, Case{"0x18:refuse", false}, Case{"0x1B:refuse", true}}) {
    SCOPED_TRACE(c.fault);
    client_.clearEvents();
    plugMeter({"--fault", c.fault});
    std::vector<uint8_t> image = c.iso ? std::vector<uint8_t>(4000, 0x42) : firmwareImage(1, 10, 3000, 500);
    ASSERT_EQ(0, c.iso ? client_.updateISO(0, image.data(), image.size())
                       : client_.updateFirmware(0, image.data(), image.size()));
    Event::Kind kind = c.iso ? Event::kIso : Event::kFirmware;
    ASSERT_TRUE(waitDone(kind)) << server_.log();
    EXPECT_TRUE(sim_->waitForOutput("fault: refuse"));
    sim_->writeInput("quit\n");
    EXPECT_EQ(0, sim_->wait());
    EXPECT_EQ(std::string::npos, sim_->output().find("update user start")) << "nothing follows a refused part";
    sim_.reset();
    // The server's answers about the update all come before the meter's detach.
    ASSERT_TRUE(client_.waitFor(Event::kDetach, 1, kWait));
    EXPECT_EQ(std::vector<int>{-1}, dones(kind)) << "a failure, and no success after it";
  }
}

TEST_F(UpdateEndToEnd, MalformedImagesAndASecondUpdateAreRefusedToTheClient) {
  plugMeter();
  std::vector<uint8_t> bad = firmwareImage(2, 16, 100, 0);
  bad[56] = 0xFF;  // the firmware length runs past the end
  ASSERT_EQ(0, client_.updateFirmware(0, bad.data(), bad.size()));
  ASSERT_TRUE(waitDone(Event::kFirmware));
  EXPECT_EQ(std::vector<int>{-1}, dones(Event::kFirmware));
  EXPECT_TRUE(progress(Event::kFirmware).empty());
  EXPECT_TRUE(server_.waitForLog("DeviceUpdate::startFirmwareUpdate bad image"));
  ASSERT_EQ(0, client_.updateISO(0, nullptr, 0));
  ASSERT_TRUE(waitDone(Event::kIso));
  EXPECT_EQ(std::vector<int>{-1}, dones(Event::kIso)) << "an empty image is refused";
  EXPECT_EQ(std::string::npos, sim_->output().find("update ")) << "nothing reached the meter";

  client_.clearEvents();
  std::vector<uint8_t> image = firmwareImage(0, 0, 30000, 0);
  ASSERT_EQ(0, client_.updateFirmware(0, image.data(), image.size()));
  ASSERT_EQ(0, client_.updateISO(0, image.data(), 1000));
  ASSERT_TRUE(waitDone(Event::kIso));
  EXPECT_EQ(std::vector<int>{-1}, dones(Event::kIso)) << "one update at a time";
  ASSERT_TRUE(waitDone(Event::kFirmware)) << server_.log();
  EXPECT_EQ(std::vector<int>{0}, dones(Event::kFirmware)) << "the running update goes on to its end";
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 24, image.end()), fileBytes(log_));
}

// The alert never waits for anyone: the server goes on and serves the next meter.
TEST_F(UpdateEndToEnd, MeterUnpluggedMidUpdateLogsTheLocalisedAlertAndTheServerServesTheNextMeter) {
  plugMeter({"--fault", "0x18:unplug:1"});
  std::vector<uint8_t> image = firmwareImage(1, 16, 5000, 100);
  ASSERT_EQ(0, client_.updateFirmware(0, image.data(), image.size()));
  ASSERT_TRUE(waitDone(Event::kFirmware)) << server_.log();
  EXPECT_EQ(std::vector<int>{-1}, dones(Event::kFirmware));
  ASSERT_TRUE(client_.waitFor(Event::kDetach, 1, kWait));
  EXPECT_TRUE(server_.waitForLog(std::string("Alert: ") + kFrenchRemovalText + "\n")) << server_.log();
  EXPECT_TRUE(server_.running());
  std::string log = server_.log();
  EXPECT_EQ(log.find("Alert: "), log.rfind("Alert: ")) << "one alert";

  sim_->writeInput("quit\n");
  sim_->wait();
  sim_.reset();
  plugMeter();
  EXPECT_EQ(2u, client_.events(Event::kSync).size()) << "the next meter is read";
}

}  // namespace
