// A firmware update from the update service to the meter: the test's HTTPS update service
// offers a firmware-only package; the check, the download, the digest check and the unpacking
// run as Install runs them, and the firmware glue sends the image through devhubd to a
// simulated meter, whose update log must equal the image byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "MeterFirmwareUpdate.h"
#include "OQMALClient.h"
#include "SoftwareUpdateInstall.h"
#include "TestHttpsServer.h"
#include "TestZip.h"
#include "UpdatePackages.h"
#include "UpdateChecker.h"
#include "UpdateManager.h"
#include "UpdateWorkFiles.h"
#include "AppSettings.h"
#include "MalRunLoop.h"
#include "stDeviceObject.h"
#include "VantrelBuildPaths.h"

namespace {

using vantrel_test::ChildProcess;
using vantrel_test::DevhubdServer;
using vantrel_test::TestHttpsServer;
using Reply = TestHttpsServer::Reply;
using vantrel_test::meterImage;

// This limit goes to each wait on the main run loop as a bound in milliseconds, one minute in all.
// A wait ends as soon as its condition holds, so only a failing run takes this long.
constexpr int kWaitMs = 60000;

// Binary mode keeps the bytes as they are on disk, which the comparison with the image needs. A
// file that cannot be opened gives an empty string, so the comparison fails instead of throwing.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FirmwareUpdateEndToEnd : public ::testing::Test {
 protected:
  // The order matters: the bus folder exists and VANTREL_USB_BUS is set before devhubd is started,
  // so the daemon starts with both in place. VANTREL_ROOT is set before the settings path is asked
  // for.
  void SetUp() override {
    bus_ = devhubd_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(devhubd_.start({"-p", std::to_string(DevhubdServer::freePort())})) << devhubd_.log();
    setenv("VANTREL_ROOT", devhubd_.root().c_str(), 1);
    service_ = std::make_unique<TestHttpsServer>(devhubd_.root());
    std::string settings = AppSettings::settingsFilePath();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // reload below therefore reads the whole file, with the host and the certificate authority of
    // this test's own service.
    std::ofstream(settings) << "updateServiceHost " << service_->host() << "\r\nupdateCertificateAuthorities "
                            << service_->certificateAuthorityFile() << "\r\n";
    AppSettings::shared().reload();
    // The manager is one object for the whole process. Overwriting it with a new one keeps the
    // flags of an earlier test's update check out of this one.
    UpdateManager::sharedManager() = UpdateManager();
  }
  void TearDown() override {
    // The meter leaves first, so the meter link forgets it before it stops; a later test starts
    // the link again.
    if (sim_) sim_->writeInput("quit\n");
    // A test that failed before plugging a meter has no simulator, so the pointer may already be
    // null here; reset() accepts that.
    sim_.reset();
    GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
    if (OQMALClient* link = state.malClient()) {
      stDeviceObject* meter = state.readMeterData();
      EXPECT_TRUE(MalRunLoop::main().runUntil(
          [&] {
            // The lock is taken afresh at each look and is not held between looks, so the link can
            // get it to record that the meter has left.
            std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
            return meter->m_nIsDeviceConnected == 0;
          },
          kWaitMs));
      link->stopMAL();
    }
    service_.reset();
    // If SetUp failed to start the daemon there is no exit status to check. EXPECT rather than
    // ASSERT lets the lines below still run after a bad exit.
    if (devhubd_.running()) {
      EXPECT_EQ(0, devhubd_.stop()) << devhubd_.log();
    }
    // The environment belongs to the process, so variables left set would point later tests at a
    // root that is gone.
    unsetenv("VANTREL_USB_BUS");
    unsetenv("VANTREL_ROOT");
  }

  // Plugs a simulated meter in (extra metersim arguments: faults) and waits until the
  // application's meter link has read it and the UI copy holds it, as the shell does.
  void plugMeter(const std::vector<std::string>& extra = {}) {
    // The simulator gets this path through --update-log, and the test later compares the file's
    // bytes with the image.
    log_ = devhubd_.root() + "/received.bin";
    sim_ = std::make_unique<ChildProcess>();
    std::vector<std::string> args = {"--bus", bus_, "--name", "meter1", "--scenario",
                                     std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/dosalto-default.json",
                                     "--update-log", log_};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(sim_->start(std::string(VANTREL_BINARY_DIR) + "/bin/metersim", args));
    ASSERT_TRUE(sim_->waitForOutput("ready")) << sim_->output();
    GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
    stDeviceObject* meter = state.readMeterData();
    state.malClient()->setRetryInterval(50);
    state.malClient()->initMAL(0);  // again, after an earlier test stopped it
    ASSERT_TRUE(MalRunLoop::main().runUntil(
        [&] {
          // Both conditions are read under one lock, so they belong to the same moment. A
          // connected meter alone is not enough: the copy below needs the data of a finished read.
          std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
          return meter->m_nIsDeviceConnected == 1 && meter->m_eFlag == kDevFlagFinished;
        },
        kWaitMs))
        << devhubd_.log();
    // The guard inside the wait is gone by now. The lock is taken again so that the link cannot
    // change the meter data halfway through the copy.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*meter);
  }

  // The service offers a firmware-only update of `image`; the check and Install run.
  SoftwareUpdateInstall::Result downloadFirmware(const std::string& image) {
    // The image sits in an inner zip, which updatePackage wraps. The size announced below is that
    // of the wrapped package, the same bytes that /p/update.zip serves.
    std::string package =
        vantrel_test::updatePackage(vantrel_test::makeZip({{"meter.bin", image}, {"WindowsInstaller/setup.exe", "setup"}}));
    service_->serve("/", Reply{200, "update service"});
    service_->serve("/USSFinal2/CheckConfigServlet",
                    Reply{200, "2.0;headDIVfirmware<p>Faster meter</p>DIVtail;9.0;0;1;" +
                                   std::to_string(package.size()) + ";F"});
    // The address names the test's own host, so the download comes back to this service.
    service_->serve("/USSFinal2/GetURLServlet", Reply{200, "https://" + service_->host() + "/p/update.zip"});
    service_->serve("/USSFinal2/StatusUpdateServlet", Reply{200, "OK"});
    service_->serve("/p/update.zip", Reply{200, package});
    UpdateChecker checker;
    // The check has to come before the install. Its outcome is looked up in the shared
    // UpdateManager, and the return value alone does not say that a meter update was found.
    EXPECT_EQ(checker.webserviceRequest(true), 0);
    EXPECT_EQ(UpdateManager::sharedManager().flag(), 1);
    EXPECT_EQ(UpdateManager::sharedManager().updateFlag(), UpdateManager::kMeterSoftwareOlder);
    SoftwareUpdateInstall install;
    // The optional tells "not called back yet" from any result, even a default one; the wait below
    // ends when it is filled.
    std::optional<SoftwareUpdateInstall::Result> result;
    install.downloadApplication(false, nullptr, [&](const SoftwareUpdateInstall::Result& r) { result = r; });
    EXPECT_TRUE(MalRunLoop::main().runUntil([&] { return result.has_value(); }, kWaitMs));
    // After a timeout value() would throw. A default result is returned instead, and the caller's
    // own checks judge it.
    return result.value_or(SoftwareUpdateInstall::Result{});
  }

  // Runs the firmware glue until the update ends; the statuses it reported.
  std::vector<MeterFirmwareUpdate::Status> flash(MeterFirmwareUpdate::Start expected) {
    MeterFirmwareUpdate update;
    std::vector<MeterFirmwareUpdate::Status> statuses;
    EXPECT_EQ(update.checkForFirmwareUpdate([&](const MeterFirmwareUpdate::Status& s) { statuses.push_back(s); }),
              expected);
    if (expected == MeterFirmwareUpdate::Start::Started) {
      // The empty check comes first because back() on an empty vector is undefined. Any state but
      // Running ends the wait, so failure ends it as well as completion. When nothing is pending
      // this block is skipped, as no status is awaited.
      EXPECT_TRUE(MalRunLoop::main().runUntil(
          [&] { return !statuses.empty() && statuses.back().state != MeterFirmwareUpdate::Status::Running; }, kWaitMs))
          << devhubd_.log();
      EXPECT_FALSE(update.running());
    }
    return statuses;
  }

  // Members are destroyed in reverse order, so the server whose root holds the bus folder, the
  // settings and the update log goes last.
  DevhubdServer devhubd_;
  std::unique_ptr<TestHttpsServer> service_;
  std::unique_ptr<ChildProcess> sim_;
  std::string bus_, log_;
};

TEST_F(FirmwareUpdateEndToEnd, VerifiedImageReachesTheMeterByteForByte) {
  plugMeter();
  // The last argument, 6000, is the length the simulator reports below as "update user part 6000".
  std::string image = meterImage(4, 32, 20000, 6000);
  SoftwareUpdateInstall::Result result = downloadFirmware(image);
  ASSERT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::Installed) << result.detail;
  ASSERT_TRUE(result.firmwareReady);

  std::vector<MeterFirmwareUpdate::Status> statuses = flash(MeterFirmwareUpdate::Start::Started);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back().state, MeterFirmwareUpdate::Status::Complete);
  EXPECT_EQ(statuses.back().percent, 100);
  // Progress may repeat a value but must not fall. The loop starts at 1 because each status is
  // compared with the one before it.
  for (size_t i = 1; i < statuses.size(); ++i) EXPECT_LE(statuses[i - 1].percent, statuses[i].percent);
  // The simulator is a separate process, so its own closing line is awaited before its log file is
  // read.
  EXPECT_TRUE(sim_->waitForOutput("update user part 6000\n")) << sim_->output();
  EXPECT_EQ(fileText(log_), vantrel_test::meterPart(image, 4, 32)) << "the meter got the firmware and user parts as sent";
  EXPECT_TRUE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateCompleteMarker));
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker));
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kInstallDoneMarker));
}

TEST_F(FirmwareUpdateEndToEnd, AMeterThatRefusesTheImageEndsAsAFailure) {
  plugMeter({"--fault", "0x19:refuse"});
  SoftwareUpdateInstall::Result result = downloadFirmware(meterImage(1, 10, 3000, 500));
  // The download and the digest check succeed here, which places the failure below at the meter
  // and not in the package.
  ASSERT_TRUE(result.firmwareReady) << result.detail;
  std::vector<MeterFirmwareUpdate::Status> statuses = flash(MeterFirmwareUpdate::Start::Started);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back().state, MeterFirmwareUpdate::Status::Failed);
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateCompleteMarker)) << "a failure is never completion";
  // The pending marker goes after a failure too, so the refused image is not left waiting for
  // another start.
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker));
}

TEST_F(FirmwareUpdateEndToEnd, AWrongDigestSendsNothingToTheMeter) {
  plugMeter();
  std::string image = meterImage(1, 10, 3000, 500);
  std::string inner = vantrel_test::makeZip({{"meter.bin", image}});
  service_->serve("/", Reply{200, "update service"});
  service_->serve("/USSFinal2/CheckConfigServlet", Reply{200, "2.0;aDIVfirmware<p>x</p>DIVz;9.0;0;1;100;F"});
  service_->serve("/USSFinal2/GetURLServlet", Reply{200, "https://" + service_->host() + "/p/update.zip"});
  // The second argument puts forty characters, the length of a SHA-1 digest in hex, where the
  // digest of the inner zip belongs. The image itself is sound, so only the digest check can stop
  // it.
  service_->serve("/p/update.zip", Reply{200, vantrel_test::updatePackage(inner, std::string(40, '0'))});
  UpdateChecker checker;
  checker.webserviceRequest(true);
  SoftwareUpdateInstall install;
  std::optional<SoftwareUpdateInstall::Result> result;
  install.downloadApplication(true, nullptr, [&](const SoftwareUpdateInstall::Result& r) { result = r; });
  ASSERT_TRUE(MalRunLoop::main().runUntil([&] { return result.has_value(); }, kWaitMs));
  EXPECT_EQ(result->alertMessageId, 1552);
  EXPECT_FALSE(result->firmwareReady);
  // With NothingPending expected, flash returns at once without waiting on the run loop.
  flash(MeterFirmwareUpdate::Start::NothingPending);
  // The simulator's update lines contain "update ", as in "update user part 6000", so its whole
  // output is searched for that.
  EXPECT_EQ(std::string::npos, sim_->output().find("update ")) << "nothing reached the meter";
}

}  // namespace
