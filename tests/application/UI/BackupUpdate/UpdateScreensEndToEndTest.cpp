// A meter firmware update as a person goes through it, against the test's HTTPS update service,
// a real devhubd and a simulated meter: the meter's connection asks the service and shows the
// update-available screen; Check for updates opens the update window; Install downloads,
// verifies and unpacks the package and the firmware progress window follows the image to the
// meter (whose update log must equal it byte for byte) up to 100 %; the meter restarts, and once
// it is back the meter-updated screen shows. A package with a wrong digest sends nothing to the meter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AppSettings.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterConnectedUpdatedAvailableView.h"
#include "MeterHasBeenUpdatedView.h"
#include "MeterRigFixture.h"
#include "OQMALClient.h"
#include "SHA1.h"
#include "SoftwareUpdateView.h"
#include "TestHttpsServer.h"
#include "UpdateManager.h"
#include "UpdatePackages.h"
#include "UpdateWorkFiles.h"
#include "VantrelPath.h"

using vantrel::testing::AppHarness;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::TestHttpsServer;

namespace {

namespace fs = std::filesystem;
using Reply = TestHttpsServer::Reply;

constexpr uint16_t kHeadCount = 4, kHeadSize = 32;

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UpdateScreensEndToEnd : public vantrel_test::MeterRigFixture {
 protected:
  void SetUp() override {
    MeterRigFixture::SetUp();
    if (HasFatalFailure()) return;
    service_ = std::make_unique<TestHttpsServer>(app_.root().path());
    const std::string settings = AppSettings::settingsFilePath();
    fs::create_directories(fs::path(settings).parent_path());
    std::ofstream(settings) << "updateServiceHost " << service_->host() << "\r\nupdateCertificateAuthorities "
                            << service_->certificateAuthorityFile() << "\r\n";
    AppSettings::shared().reload();
    UpdateManager::sharedManager() = UpdateManager();
    SoftwareUpdateInstall::flagForRequest = 0;
    scenario_ = writeScenario();
    updateLog_ = server_.root() + "/received.bin";
    launch();
  }

  void TearDown() override {
    if (meter_) {
      meter_->quit();
      showOnFailure("metersim's output", meter_->output());
    }
    meter_.reset();
    MeterRigFixture::TearDown();
    service_.reset();
  }

  // The default scenario, set up, its clock at the computer's "now" (12:00, 14 March 2013 UTC).
  std::string writeScenario() {
    const std::string path = server_.root() + "/scenario.json";
    std::string error;
    EXPECT_TRUE(vantrel_test::writeSetUpDosaltoScenario(path, error)) << error;
    return path;
  }

  // The service offers a firmware-only update (the meter's software is older than it requires).
  void offerFirmware(const std::string& package) {
    service_->serve("/", Reply{200, "update service"});
    service_->serve("/USSFinal2/CheckConfigServlet",
                    Reply{200, "2.0;<html><body><DIV>firmware<p>Faster meter</p></DIV></body></html>;99.0;0;1;" + std::to_string(package.size()) + ";F"});
    service_->serve("/USSFinal2/GetURLServlet", Reply{200, "https://" + service_->host() + "/p/update.zip"});
    service_->serve("/USSFinal2/StatusUpdateServlet", Reply{200, "OK"});
    service_->serve("/p/update.zip", Reply{200, package});
  }


  // Plugs the meter in and waits until its read chose a screen.
  void plugAndRead(const std::vector<std::string>& faults = {}) {
    meter_ = std::make_unique<DosaltoSimMeter>();
    std::vector<std::string> args = {"--update-log", updateLog_};
    args.insert(args.end(), faults.begin(), faults.end());
    ASSERT_TRUE(meter_->start(bus_, "meter1", scenario_, args)) << meter_->output();
    ASSERT_TRUE(waitFor([&] { return readsDone() > 0; })) << server_.log();
  }

  // Check for updates from the Help menu until the update window is offered.
  SoftwareUpdateView* openUpdateWindow() {
    kit::MenuItem* item = app_.delegate().menus().checkforupdatesItem();
    EXPECT_TRUE(item->isEnabled()) << "bound once the meter was read";
    EXPECT_TRUE(item->performAction());
    CheckForUpdateCommand& command = app_.delegate().checkForUpdateCommand();
    EXPECT_TRUE(waitFor([&] { return command.updateView() != nullptr && command.updateView()->offering(); }));
    return command.updateView();
  }

  // Waits until the meter's output holds `text`, the application running meanwhile: the meter
  // restarts after an update, and an application held still could miss it going and coming back.
  bool meterSaid(const std::string& text) {
    return waitFor([&] { return meter_->waitFor(text, 1); });  // reads what came, at once
  }

  // The firmware progress window until the update ends (its header says the meter was updated,
  // or the window went).
  FirmwareUpdateProgress& firmware() { return app_.delegate().firmwareUpdate(); }

  std::unique_ptr<TestHttpsServer> service_;
  std::unique_ptr<DosaltoSimMeter> meter_;
  std::string scenario_, updateLog_;
};

TEST_F(UpdateScreensEndToEnd, FirmwareUpdateFromTheMenuToTheMeterUpdatedScreen) {
  const std::string image = vantrel_test::meterImage(kHeadCount, kHeadSize, 20000, 6000);
  offerFirmware(vantrel_test::updatePackage(
      vantrel_test::makeZip({{"meter.bin", image}, {"WindowsInstaller/setup.exe", "setup"}})));

  // The connection asks the service: the update-available screen comes first.
  plugAndRead();
  ASSERT_EQ(AppHarness::screenModelName(), "MeterConnectedUpdatedAvailableModel") << server_.log();
  auto* available = AppHarness::currentPiece<MeterConnectedUpdatedAvailableView>();
  ASSERT_NE(available, nullptr);
  EXPECT_EQ(available->message_header().stringValue(), text(1319));
  EXPECT_EQ(UpdateManager::sharedManager().updateFlag(), UpdateManager::kMeterSoftwareOlder);
  AppHarness::writePNG(app_.mainWindow(), "1-update-available");

  SoftwareUpdateView* window = openUpdateWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->firmwareOnly());
  AppHarness::writePNG(window->softwareUpdateWindow(), "2-update-window");
  const int readsBefore = readsDone();
  ASSERT_TRUE(AppHarness::click(window->installButton()));

  // The download, then the meter's progress window, which reaches 100 % and says so.
  ASSERT_TRUE(waitFor([&] { return firmware().firmwareProgressBar() != nullptr; })) << window->lastResult().detail;
  ProgressBar& bar = *firmware().firmwareProgressBar();
  EXPECT_TRUE(bar.determinate());
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().bViewCanChange()) << "no screen change during the update";
  EXPECT_EQ(bar.objHeaderLabel().stringValue(), text(1548));
  AppHarness::writePNG(bar.progressWindow(), "3-updating-meter");
  // The bar only moves forward, up to the end.
  std::vector<float> shown;
  ASSERT_TRUE(waitFor([&] {
    if (shown.empty() || shown.back() != bar.progressValue()) shown.push_back(bar.progressValue());
    return bar.objHeaderLabel().stringValue() == text(1549);
  })) << server_.log();
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]);
  EXPECT_FLOAT_EQ(bar.progressValue(), 1.0f);
  EXPECT_FLOAT_EQ(firmware().perscentage(), 1.0f);
  EXPECT_EQ(bar.cancelButton().title(), text(1202));
  AppHarness::writePNG(bar.progressWindow(), "4-meter-updated");
  ASSERT_TRUE(meterSaid("update user part 6000")) << meter_->output();
  EXPECT_EQ(fileText(updateLog_), vantrel_test::meterPart(image, kHeadCount, kHeadSize))
      << "the meter got the image's firmware and user parts as sent";
  EXPECT_TRUE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateCompleteMarker)));

  // The meter restarts with its new software: it goes, the window with it, and once it is back
  // and read, the meter-updated screen shows.
  ASSERT_TRUE(waitFor([&] { return !bar.isRunning(); }));
  ASSERT_TRUE(waitFor([&] { return readsDone() > readsBefore; })) << server_.log();
  ASSERT_EQ(AppHarness::screenModelName(), "MeterHasBeenUpdatedScreenModel");
  auto* updated = AppHarness::currentPiece<MeterHasBeenUpdatedView>();
  ASSERT_NE(updated, nullptr);
  EXPECT_FALSE(updated->showdetailsButton().isHidden()) << "after a firmware update it offers Learn more";
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateCompleteMarker)));
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateMarker)));
  EXPECT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().bViewCanChange());
  AppHarness::writePNG(app_.mainWindow(), "5-meter-has-been-updated");
}

TEST_F(UpdateScreensEndToEnd, AWrongDigestIsRefusedAndNothingReachesTheMeter) {
  const std::string inner = vantrel_test::makeZip({{"meter.bin", vantrel_test::meterImage(1, 10, 3000, 500)}});
  offerFirmware(vantrel_test::updatePackage(inner, std::string(40, '0')));
  plugAndRead();
  SoftwareUpdateView* window = openUpdateWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AppHarness::click(window->installButton()));
  ASSERT_TRUE(waitFor([&] { return window->alert() != nullptr && window->alert()->isOpen(); }));
  EXPECT_EQ(window->alert()->customMessageLabel()->stringValue(), text(1552));
  AppHarness::writePNG(*window->alert()->alertWindow(), "refused");
  EXPECT_EQ(app_.delegate().firmwareUpdate().firmwareProgressBar(), nullptr);
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateMarker)));
  ASSERT_TRUE(AppHarness::click(*window->alert()->firstButton()));
  EXPECT_EQ(meter_->output().find("update "), std::string::npos) << "nothing reached the meter";
}

TEST_F(UpdateScreensEndToEnd, AMeterThatRefusesTheImageIsToldAtOnce) {
  offerFirmware(vantrel_test::updatePackage(
      vantrel_test::makeZip({{"meter.bin", vantrel_test::meterImage(1, 10, 3000, 500)}})));
  plugAndRead({"--fault", "0x19:refuse"});
  SoftwareUpdateView* window = openUpdateWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AppHarness::click(window->installButton()));
  ASSERT_TRUE(waitFor([&] { return firmware().alert1() != nullptr && firmware().alert1()->isOpen(); })) << server_.log();
  AlertBox& alert = *firmware().alert1();
  EXPECT_EQ(alert.customMessageLabel()->stringValue(), text(1552));
  EXPECT_EQ(alert.firstButton()->title(), text(1202));
  ASSERT_NE(firmware().firmwareProgressBar(), nullptr);
  EXPECT_FALSE(firmware().firmwareProgressBar()->isRunning()) << "the progress window is gone";
  EXPECT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().bViewCanChange());
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateMarker)));
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kUpdateCompleteMarker))) << "a failure is never completion";
  AppHarness::writePNG(*alert.alertWindow(), "meter-refused");
  ASSERT_TRUE(AppHarness::click(*alert.firstButton()));
  EXPECT_FALSE(alert.isOpen());
}

// An update that was verified and unpacked before the application last ended goes to the meter
// when it is next connected.
TEST_F(UpdateScreensEndToEnd, AnUnpackedUpdateGoesToTheMeterAtItsNextConnection) {
  service_->serve("/", Reply{200, "update service"});
  service_->serve("/USSFinal2/CheckConfigServlet", Reply{200, "1.0;<html></html>;1.0;0;0;0;F"});
  const std::string image = vantrel_test::meterImage(2, 16, 4000, 700);
  ASSERT_TRUE(vantrel::makeFolders(UpdateWorkFiles::path(UpdateWorkFiles::kUpdatePack), 0700));
  std::ofstream(UpdateWorkFiles::path(std::string(UpdateWorkFiles::kUpdatePack) + "/meter.bin"), std::ios::binary) << image;
  SHA1 sha;
  sha.addBytes(image);
  ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kUpdateMarker));
  ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kInstallDoneMarker, SHA1::hexDigest(sha.getDigest())));

  plugAndRead();
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel") << "the meter's home screen";
  ASSERT_NE(firmware().firmwareProgressBar(), nullptr) << "the update started with the connection";
  const int readsBefore = readsDone();
  ASSERT_TRUE(meterSaid("update user part 700")) << meter_->output();
  EXPECT_EQ(fileText(updateLog_), vantrel_test::meterPart(image, 2, 16));
  ASSERT_TRUE(waitFor([&] { return readsDone() > readsBefore; })) << server_.log();
  EXPECT_EQ(AppHarness::screenModelName(), "MeterHasBeenUpdatedScreenModel");
  EXPECT_FALSE(fs::exists(UpdateWorkFiles::path(UpdateWorkFiles::kInstallDoneMarker)));
}

}  // namespace
