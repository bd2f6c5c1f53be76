// The update screens as a person uses them, against the test's own HTTPS update service: the
// update-available screen and its Update button, the meter-updated screen and its learn-more
// link, Check for updates from the Help menu, and the software update window with its choices,
// Install, the download's progress window and its Cancel, and the alerts that end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AppSettings.h"
#include "CheckForUpdateCommand.h"
#include "Controller.h"
#include "DamagedFileNotice.h"
#include "GlobalVariableClass.h"
#include "MeterConnectedUpdatedAvailableView.h"
#include "MeterHasBeenUpdatedView.h"
#include "SHA1.h"
#include "SoftwareUpdateView.h"
#include "TestHttpsServer.h"
#include "URLOpener.h"
#include "UpdateChecker.h"
#include "UpdateManager.h"
#include "UpdatePackages.h"
#include "UpdateWorkFiles.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::TestHttpsServer;

namespace {

namespace fs = std::filesystem;
using Reply = TestHttpsServer::Reply;

// Launches the whole application under AppHarness against a local HTTPS server and works it
// through controller commands, the Help menu and button clicks. The server starts first and its
// address goes into the settings file before the launch. Two clocks are at work: window timers
// follow the harness's virtual clock, while network transfers take real time, and waitFor moves
// both along. Device data, update state and global flags live in shared objects, so SetUp resets
// the update state and tests fill in the meter they need. Tests that cancel or fail an update
// finish by checking that no work files or markers remain.
constexpr int kWaitMs = 60000;
constexpr const char* kKey = "Zq%25A1%25B2test_key9";
// Descriptions as the service writes them: HTML whose sections are DIV elements, each named by
// its first word.
constexpr const char* kFirmwareOnly =
    "<html><body><DIV>firmware<p>Faster <b>meter</b>, <i>clock</i></p></DIV></body></html>";
// The application section beside the firmware one is what turns the offer into a choice with check
// boxes.
constexpr const char* kBothSections =
    "<html><body><DIV>application<p>New reports</p></DIV><DIV>firmware<p>Fast pairing</p></DIV></body></html>";

// Looks the expected text up by id in the application's own configuration, so the tests compare
// ids rather than fixed wording.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

// The array's size is deduced from the field, so a value that is too long is cut and still ends in
// a zero instead of running over the next field.
template <size_t N>
void setText(char (&field)[N], const char* value) {
  snprintf(field, N, "%s", value);
}

class UpdateScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server comes before the launch because the settings need its address and its certificate
    // authority file.
    server_ = std::make_unique<TestHttpsServer>(app_.root().path());
    useService(server_->host());
    app_.launch();
    app_.skipSplash();
    // The meter watch settles on the no-meter screen first.
    app_.advanceSeconds(4);
    // A static member, so a value left by an earlier test would carry over into this one.
    SoftwareUpdateInstall::flagForRequest = 0;
    // Done after the launch, so anything the start-up put into the shared state is dropped as
    // well.
    UpdateManager::sharedManager() = UpdateManager();
    // Records the address and reports success instead of opening a browser. The lambda holds this
    // fixture, so TearDown has to remove it.
    kit::URLOpener::setHandler([this](const std::string& address) {
      opened_.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    kit::URLOpener::setHandler({});
    server_.reset();
  }

  // Rewrites the whole settings file and reloads it, so a test can switch in mid-run between the
  // real server and an address that does not answer. Key and certificate authority stay the same;
  // only the host changes.
  void useService(const std::string& host) {
    const std::string file = AppSettings::settingsFilePath();
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "updateServiceHost " << host << "\r\nupdateRequestKey " << kKey
                        << "\r\nupdateCertificateAuthorities " << server_->certificateAuthorityFile()
                        << "\r\nproductWebHost www.example.test\r\n";
    AppSettings::shared().reload();
  }
  // A set-up meter in the UI copy of the device data.
  static void meterInUiCopy(bool connected = true) {
    stDeviceObject& ui = stDeviceObject::sharedDevObj();
    // Without a connection the serial number, version and language are still filled in; only this
    // flag tells the two situations apart.
    ui.m_nIsDeviceConnected = connected ? 1 : 0;
    ui.nFrstStrtUpSeq_$frststrt = 1;
    setText(ui.sz_SerialNumber, "DOS0000000077");
    setText(ui.szSoftwareVer_$swver, "1.9");
    ui.nLanguageID_$lang = 2;
  }
  // The service offers an update with this description; the package is served as given.
  void offer(const std::string& description, const std::string& package, int fileSize = 5000000) {
    server_->serve("/", Reply{200, "update service"});
    // The third field, 9.0, is newer than the 1.9 that meterInUiCopy gives the meter, so the meter
    // counts as out of date. The size field is what the service claims and need not match the
    // length of the package served.
    server_->serve("/USSFinal2/CheckConfigServlet",
                   Reply{200, "2.0;" + description + ";9.0;0;1;" + std::to_string(fileSize) + ";F1"});
    server_->serve("/USSFinal2/GetURLServlet", Reply{200, "https://" + server_->host() + "/packages/update.zip"});
    server_->serve("/USSFinal2/StatusUpdateServlet", Reply{200, "OK"});
    // The largest size_t sets no stopping point within the package. The cancel test puts 64 * 1024
    // in its place to hold the transfer partway.
    server_->serve("/packages/update.zip", Reply{200, package, false, static_cast<size_t>(-1), 4096});
  }
  // A test passes a digest of its own to get a package that fails verification.
  std::string firmwarePackage(const std::string& digest = "") {
    return vantrel_test::updatePackage(vantrel_test::makeZip({{"meter.bin", std::string(3000, 'm')}}), digest);
  }

  // Waits for `done` while the virtual clock moves on (timers of the windows) and the network
  // work of the update classes runs in real time.
  bool waitFor(const std::function<bool()>& done) {
    // At most 60000 / 20 = 3000 rounds. Each gives the condition a short real wait and then moves
    // the virtual clock on by 50, so neither network work nor window timers can stall the other.
    for (int spent = 0; spent < kWaitMs; spent += 20) {
      if (AppHarness::waitUntil(done, 20)) return true;
      app_.advance(50);
    }
    // One last look, since the final advance may have fulfilled the condition.
    return done();
  }

  CheckForUpdateCommand& command() { return app_.delegate().checkForUpdateCommand(); }
  // Check for updates from the Help menu, as the user chooses it.
  void chooseCheckForUpdates() {
    app_.delegate().checkUpdateMenu();
    kit::MenuItem* item = app_.delegate().menus().checkforupdatesItem();
    ASSERT_NE(item, nullptr);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(item->isEnabled());
    ASSERT_TRUE(item->performAction());
  }
  // Check for updates until the update window is offered.
  SoftwareUpdateView& openWindowFromMenu() {
    // The function returns a reference, so a failure in here cannot end the calling test. Callers
    // must check HasFailure() right afterwards, before they use the window.
    chooseCheckForUpdates();
    EXPECT_TRUE(waitFor([&] { return command().updateView() != nullptr; })) << "the update window opens";
    static SoftwareUpdateView* none = nullptr;
    return command().updateView() != nullptr ? *command().updateView() : *none;
  }
  static bool workFileExists(std::string_view relative) { return fs::exists(UpdateWorkFiles::path(relative)); }
  static bool nothingLeftBehind() {
    // The unpacked package folder, kUpdatePack, is not among these paths; a test that cares about
    // it checks it separately.
    return !workFileExists(UpdateWorkFiles::kWebData) && !workFileExists(UpdateWorkFiles::kSoftwareUpdate) &&
           !workFileExists(UpdateWorkFiles::kUpdateMarker) && !workFileExists(UpdateWorkFiles::kInstallDoneMarker) &&
           !workFileExists(UpdateWorkFiles::kParkedPreferences);
  }
  std::vector<std::string> statusBodies() {
    std::vector<std::string> bodies;
    for (const auto& request : server_->requests("/USSFinal2/StatusUpdateServlet")) bodies.push_back(request.body);
    return bodies;
  }

  // Declared before the server, which is created with this application's root folder; members are
  // destroyed in reverse order, so the application goes last.
  AppHarness app_;
  std::unique_ptr<TestHttpsServer> server_;
  std::vector<std::string> opened_;
};

// ---- the update-available screen

TEST_F(UpdateScreens, UpdateAvailableScreenTellsNewSoftwareOrARecoveryTheMeterAsksFor) {
  struct Case {
    int updateFlag;
    int header, footer;
  };
  // The update flag decides only the header and the footer text; the title, the description and
  // the button are the same in both cases.
  for (const Case& c : {Case{UpdateManager::kMeterSoftwareOlder, 1319, 1190}, Case{UpdateManager::kMeterAsksForRecovery, 1851, 1852}}) {
    SCOPED_TRACE(c.updateFlag);
    meterInUiCopy();
    // Set before the command that opens the screen, because the screen's texts depend on it.
    UpdateManager::sharedManager().setUpdateFlag(c.updateFlag);
    Controller::sharedController().execute(2, 12);
    ASSERT_EQ(AppHarness::screenModelName(), "MeterConnectedUpdatedAvailableModel");
    auto* view = AppHarness::currentPiece<MeterConnectedUpdatedAvailableView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->headerTextField().stringValue(), text(1351));
    EXPECT_EQ(view->subHeaderTextField().stringValue(), text(1341));
    EXPECT_EQ(view->message_header().stringValue(), text(c.header));
    EXPECT_EQ(view->message_footer().stringValue(), text(c.footer));
    EXPECT_EQ(view->message_description().stringValue(), text(1191));
    EXPECT_EQ(view->updateButton().title(), text(1274));
    ASSERT_NE(view->updateImage().image(), nullptr) << "the update picture is in the bundle";
    ASSERT_NE(view->objMeterView(), nullptr);
    EXPECT_EQ(view->objMeterView()->label_Serial()->stringValue(), text(1262) + " DOS0000000077");
    // The texts lie one under the other, right of the picture, above the button.
    EXPECT_GT(view->message_header().frame().x, view->updateImage().frame().maxX());
    // y grows upwards in these windows: the footer lies above the description, and the description
    // above the button's upper edge.
    EXPECT_GT(view->message_footer().frame().y, view->message_description().frame().y);
    EXPECT_GT(view->message_description().frame().y, view->updateButton().frame().maxY());
    for (const std::string& label : AppHarness::labelTexts(app_.mainWindow().contentView()))
      EXPECT_EQ(label.find("ID:"), std::string::npos) << label;
    AppHarness::writePNG(app_.mainWindow(), "update-available-" + std::to_string(c.updateFlag));
  }
}

TEST_F(UpdateScreens, UpdateButtonOpensTheWindowOnlyWhenTheServiceAnswers) {
  meterInUiCopy();
  offer(kFirmwareOnly, firmwarePackage());
  Controller::sharedController().execute(2, 12);
  auto* view = AppHarness::currentPiece<MeterConnectedUpdatedAvailableView>();
  ASSERT_NE(view, nullptr);

  // Unreachable: the alert says so; the screen stays.
  useService("127.0.0.1:1");
  ASSERT_TRUE(AppHarness::click(view->updateButton()));
  ASSERT_TRUE(waitFor([&] { return view->noConnectionAlert() != nullptr; }));
  AlertBox* alert = view->noConnectionAlert();
  ASSERT_TRUE(alert->isOpen());
  EXPECT_EQ(alert->customMessageLabel()->stringValue(), text(1604));
  EXPECT_EQ(alert->firstButton()->title(), text(1202));
  AppHarness::writePNG(*alert->alertWindow(), "no-connection");
  // A press while the alert is up does nothing.
  view->updateDetailView();
  EXPECT_FALSE(view->testingConnection());
  ASSERT_TRUE(AppHarness::click(*alert->firstButton()));
  EXPECT_FALSE(alert->isOpen());
  EXPECT_EQ(view->updateView(), nullptr);

  // Reachable: the update window, application-modal.
  useService(server_->host());
  ASSERT_TRUE(AppHarness::click(view->updateButton()));
  ASSERT_TRUE(waitFor([&] { return view->updateView() != nullptr; }));
  SoftwareUpdateView& window = *view->updateView();
  EXPECT_TRUE(window.softwareUpdateWindow().isVisible());
  EXPECT_EQ(kit::Application::shared().modalWindow(), &window.softwareUpdateWindow());
  ASSERT_TRUE(AppHarness::click(window.cancelButton()));
  EXPECT_FALSE(window.softwareUpdateWindow().isVisible());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  // The server's own record of requests is the evidence here, not the state of the window.
  EXPECT_TRUE(server_->requests("/packages/update.zip").empty()) << "Cancel downloads nothing";
  EXPECT_TRUE(nothingLeftBehind());
}

// ---- the meter-updated screen

TEST_F(UpdateScreens, MeterUpdatedScreenOffersItsLearnMoreLinkWithEncodedValues) {
  meterInUiCopy();
  // The space, & and = would break the link's query if they were copied as they are; the expected
  // form is 2.01%20b%26x%3D1.
  setText(stDeviceObject::sharedDevObj().szSoftwareVer_$swver, "2.01 b&x=1");
  UpdateManager::sharedManager().setCurrentVersion("3.0 rc");
  Controller::sharedController().execute(1, 16);
  ASSERT_EQ(AppHarness::screenModelName(), "MeterHasBeenUpdatedScreenModel");
  auto* view = AppHarness::currentPiece<MeterHasBeenUpdatedView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->headerTextField().stringValue(), text(1839));
  EXPECT_EQ(view->subHeaderTextField().stringValue(), text(1341));
  EXPECT_EQ(view->showdetailsButton().title(), text(1612));
  EXPECT_FALSE(view->showdetailsButton().isHidden());
  AppHarness::writePNG(app_.mainWindow(), "meter-updated");

  ASSERT_TRUE(AppHarness::click(view->showdetailsButton()));
  // Filled by the handler that SetUp installed; exactly one entry means that one click opens one
  // page.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "http://www.example.test/learn?pcapplanguage=EN_US&pcappversion=3.0%20rc&meterlanguage=" +
                            GlobalVariableClass::meterLanguage(2) + "&meterswversion=2.01%20b%26x%3D1");

  // Without a meter the meter language is empty.
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  // The device still has language 2, so the empty field comes from the connected flag alone.
  EXPECT_NE(MeterHasBeenUpdatedView::learnMoreLink(stDeviceObject::sharedDevObj()).find("&meterlanguage=&meterswversion="),
            std::string::npos);

  // Reached after a save of the app's own, the screen has no learn-more button.
  state().setBShowLearnMoreButton(false);
  Controller::sharedController().execute(1, 16);
  // Put back straight after the command, since the flag is global and would otherwise hide the
  // button in later tests. The screen opened above has already taken the value it needs.
  state().setBShowLearnMoreButton(true);
  // The command opened the screen anew, so the pointer from before must not be used any more.
  view = AppHarness::currentPiece<MeterHasBeenUpdatedView>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->showdetailsButton().isHidden());
  EXPECT_FALSE(view->showdetailsButton().isEnabled());
}

// ---- Check for updates

TEST_F(UpdateScreens, CheckForUpdatesTellsWhenThereIsNoUpdateOrNoServiceOrNoAcceptablePackage) {
  meterInUiCopy();
  // Each case spoils one thing: the description has no named section, the service cannot be
  // reached, the package address is plain http, or it points to another host. serviceUp chooses
  // the address written to the settings, and a packageAddress that is given replaces the one
  // served by offer.
  struct Case {
    const char* what;
    bool serviceUp;
    const char* description;
    std::string packageAddress;  // "" as offered
    int alert;
  };
  const char* nothingNew = "<html><body><DIV><p>Nothing new</p></DIV></body></html>";
  for (const Case& c : {Case{"no update", true, nothingNew, "", 1605}, Case{"no service", false, nothingNew, "", 1604},
                        Case{"plain http package", true, kFirmwareOnly, "http://" + server_->host() + "/p.zip",
                             UpdateChecker::kNotFetchedAlert},
                        Case{"package on another host", true, kFirmwareOnly, "https://127.0.0.2/p.zip",
                             UpdateChecker::kNotFetchedAlert}}) {
    SCOPED_TRACE(c.what);
    offer(c.description, firmwarePackage());
    // Has to come after offer, which registers an acceptable address for the same path.
    if (!c.packageAddress.empty()) server_->serve("/USSFinal2/GetURLServlet", Reply{200, c.packageAddress});
    useService(c.serviceUp ? server_->host() : "127.0.0.1:1");
    chooseCheckForUpdates();
    ASSERT_TRUE(waitFor([&] { return command().alert() != nullptr && command().alert()->isOpen(); }));
    EXPECT_EQ(command().alert()->customMessageLabel()->stringValue(), text(c.alert));
    EXPECT_EQ(command().updateView(), nullptr);
    // The alert must be closed before the next round, because waitFor there would otherwise be
    // satisfied by this old one.
    ASSERT_TRUE(AppHarness::click(*command().alert()->firstButton()));
    EXPECT_FALSE(command().alert()->isOpen());
  }
}

TEST_F(UpdateScreens, FirmwareOnlyUpdateIsOfferedWithoutAChoiceOverTheUpdateAvailableScreen) {
  meterInUiCopy();
  offer(kFirmwareOnly, firmwarePackage());
  SoftwareUpdateView& window = openWindowFromMenu();
  ASSERT_FALSE(HasFailure());
  // A connected meter's home screen is the update-available screen, shown once.
  EXPECT_EQ(AppHarness::screenModelName(), "MeterConnectedUpdatedAvailableModel");
  // An accepted offer sets flag to 1, so 0 here means that showing the screen has used it up.
  EXPECT_EQ(UpdateManager::sharedManager().flag(), 0);

  EXPECT_TRUE(window.firmwareOnly());
  // There is no meter check box to tick in this window, yet the status is 1: the firmware is the
  // whole update, so Install includes it.
  EXPECT_EQ(window.meterUpdateCheckBoxStatus(), 1);
  EXPECT_EQ(window.softwareUpdateCheckBox(), nullptr);
  EXPECT_EQ(window.meterUpdateCheckBox(), nullptr);
  EXPECT_EQ(window.sInfoView(), nullptr);
  ASSERT_NE(window.meterSizeLabel(), nullptr);
  // Comes from the 5000000 bytes the service claims, about 4.77 units of 1048576 rounded up, not
  // from the far smaller package that is served.
  EXPECT_EQ(window.meterSizeLabel()->stringValue(), "5MB");
  EXPECT_EQ(window.meterSizeLabel()->frame(), kit::Rect(335, 250, 122, 20));
  ASSERT_NE(window.mInfoView(), nullptr);
  EXPECT_EQ(window.mInfoView()->stringValue().find('<'), std::string::npos) << "the description is plain text";
  // The tags inside the sentence go without leaving gaps: "Faster <b>meter</b>, <i>clock</i>"
  // reads "Faster meter, clock".
  EXPECT_NE(window.mInfoView()->stringValue().find("Faster meter, clock"), std::string::npos) << window.mInfoView()->stringValue();
  EXPECT_EQ(window.softwareUpdateWindow().title(), text(1681));
  EXPECT_EQ(window.installButton().title(), text(1139));
  EXPECT_EQ(window.cancelButton().title(), text(1199));
  EXPECT_NE(AppHarness::labelWithText(window.softwareUpdateWindow().contentView(), text(1190)), nullptr);
  EXPECT_NE(AppHarness::labelWithText(window.softwareUpdateWindow().contentView(), text(1787)), nullptr);
  AppHarness::writePNG(window.softwareUpdateWindow(), "firmware-only-window");
  AppHarness::writePNG(app_.mainWindow(), "update-available-behind");

  // Closing the window is Cancel: nothing downloaded, nothing marked.
  window.softwareUpdateWindow().performClose();
  EXPECT_FALSE(window.offering());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  EXPECT_TRUE(server_->requests("/packages/update.zip").empty());
  EXPECT_TRUE(nothingLeftBehind());
}

TEST_F(UpdateScreens, BothSectionsOfferTheMeterAsAChoice) {
  meterInUiCopy(false);
  offer(kBothSections, firmwarePackage());
  SoftwareUpdateView& window = openWindowFromMenu();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel") << "without a meter the screen stays";
  EXPECT_FALSE(window.firmwareOnly());
  ASSERT_NE(window.softwareUpdateCheckBox(), nullptr);
  // The application part is ticked and cannot be unticked, whereas the meter part starts unticked
  // and is left to the user.
  EXPECT_EQ(window.softwareUpdateCheckBox()->state(), 1);
  EXPECT_FALSE(window.softwareUpdateCheckBox()->isEnabled());
  ASSERT_NE(window.meterUpdateCheckBox(), nullptr);
  EXPECT_EQ(window.meterUpdateCheckBox()->state(), 0);
  EXPECT_EQ(window.meterUpdateCheckBoxStatus(), 0);
  ASSERT_NE(window.sInfoView(), nullptr);
  ASSERT_NE(window.mInfoView(), nullptr);
  EXPECT_NE(window.sInfoView()->stringValue().find("New reports"), std::string::npos);
  // The application's size takes the place that the meter's size has in the firmware-only window,
  // and the meter's moves down to y 139.
  EXPECT_EQ(window.softwareSizeLabel()->frame(), kit::Rect(335, 250, 122, 20));
  EXPECT_EQ(window.meterSizeLabel()->frame(), kit::Rect(335, 139, 122, 20));
  // Two clicks, on and off again: the box and the status that Install relies on must change
  // together each time.
  ASSERT_TRUE(AppHarness::click(*window.meterUpdateCheckBox()));
  EXPECT_EQ(window.meterUpdateCheckBox()->state(), 1);
  EXPECT_EQ(window.meterUpdateCheckBoxStatus(), 1);
  AppHarness::writePNG(window.softwareUpdateWindow(), "both-sections-window");
  ASSERT_TRUE(AppHarness::click(*window.meterUpdateCheckBox()));
  EXPECT_EQ(window.meterUpdateCheckBoxStatus(), 0);
  ASSERT_TRUE(AppHarness::click(window.cancelButton()));
  EXPECT_FALSE(window.offering());
}

// ---- Install

TEST_F(UpdateScreens, APackageWithAWrongDigestIsRefusedWithAClearMessage) {
  meterInUiCopy(false);
  // Forty characters is the length of a SHA-1 digest in hex, so this one has the right form and
  // fails only because it does not match the package.
  offer(kFirmwareOnly, firmwarePackage(std::string(40, 'A')));
  SoftwareUpdateView& window = openWindowFromMenu();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(AppHarness::click(window.installButton()));
  // The update window gives way to the progress window within the click itself, before the
  // download has finished.
  EXPECT_FALSE(window.softwareUpdateWindow().isVisible());
  ASSERT_NE(window.progressBar(), nullptr);
  EXPECT_EQ(window.progressBar()->objHeaderLabel().stringValue(), text(1547));
  AppHarness::writePNG(window.progressBar()->progressWindow(), "downloading");

  ASSERT_TRUE(waitFor([&] { return window.alert() != nullptr; }));
  AlertBox& alert = *window.alert();
  EXPECT_TRUE(alert.isOpen());
  EXPECT_EQ(alert.customMessageLabel()->stringValue(), text(1552));
  EXPECT_EQ(alert.firstButton()->title(), text(1202));
  EXPECT_FALSE(window.progressBar()->isRunning());
  AppHarness::writePNG(*alert.alertWindow(), "refused");
  // A package that fails verification is fetched again: four downloads in all, and each of them is
  // reported to the service with downloadStatus=2.
  EXPECT_EQ(window.lastResult().downloads, 4);
  const std::vector<std::string> reports = statusBodies();
  ASSERT_EQ(reports.size(), 4u);
  for (const std::string& body : reports) EXPECT_NE(body.find("&downloadStatus=2&"), std::string::npos) << body;
  EXPECT_TRUE(nothingLeftBehind());
  // Checked on its own because nothingLeftBehind does not cover the unpacked package folder.
  EXPECT_FALSE(workFileExists(UpdateWorkFiles::kUpdatePack));

  ASSERT_TRUE(AppHarness::click(*alert.firstButton()));
  EXPECT_FALSE(alert.isOpen());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

TEST_F(UpdateScreens, CancelDuringTheDownloadLeavesNothingBehind) {
  meterInUiCopy(false);
  // The 1 << 20 = 1048576 extra bytes make the transfer long enough to be stopped partway.
  const std::string package = firmwarePackage() + std::string(1 << 20, 'z');
  offer(kFirmwareOnly, package, static_cast<int>(package.size()));
  // Replaces the reply that offer registered. The server holds the transfer after 65536 bytes,
  // about 6 percent of the package, so the bar is certain to stand between 0 and 1 when Cancel is
  // pressed.
  server_->serve("/packages/update.zip", Reply{200, package, false, 64 * 1024, 4096});
  // Set to a known value so that the check at the end can tell whether the download's Cancel
  // changed it.
  state().setCancelStatus(0);
  SoftwareUpdateView& window = openWindowFromMenu();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(AppHarness::click(window.installButton()));
  ProgressBar* bar = window.progressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->determinate()) << "the package's size is known";
  ASSERT_TRUE(waitFor([&] { return bar->progressValue() > 0; })) << "part of the package came";
  EXPECT_LT(bar->progressValue(), 1.0f);
  EXPECT_TRUE(bar->isRunning());
  AppHarness::writePNG(bar->progressWindow(), "download-progress");
  // While the package comes, Check for updates offers no second window.
  EXPECT_TRUE(SoftwareUpdateView::anyInstallRunning());
  // Opening the window has already caused a check, so the count is taken now and must be the same
  // after the menu item is chosen again.
  const size_t checks = server_->requests("/USSFinal2/CheckConfigServlet").size();
  chooseCheckForUpdates();
  EXPECT_FALSE(command().running());
  EXPECT_EQ(server_->requests("/USSFinal2/CheckConfigServlet").size(), checks);

  ASSERT_FALSE(bar->cancelButton().isHidden());
  ASSERT_TRUE(AppHarness::click(bar->cancelButton()));
  // The progress window goes at the click itself, while the transfer behind it ends a little later
  // and has to be waited for.
  EXPECT_FALSE(bar->isRunning());
  ASSERT_TRUE(waitFor([&] { return !window.downloading(); })) << "the held transfer ends at once";
  EXPECT_EQ(window.lastResult().outcome, SoftwareUpdateInstall::Outcome::Cancelled);
  EXPECT_FALSE(SoftwareUpdateView::anyInstallRunning());
  EXPECT_EQ(window.alert(), nullptr) << "a cancelled download tells nothing more";
  EXPECT_TRUE(nothingLeftBehind());
  EXPECT_TRUE(statusBodies().empty()) << "nothing was checked, nothing reported";
  EXPECT_EQ(state().cancelStatus(), 0) << "the meter reading's cancel mark is not touched";
  // Lets the held reply go before TearDown takes the server down.
  server_->release();
}

TEST_F(UpdateScreens, AnApplicationPackageIsSavedAndTheUserToldWhere) {
  meterInUiCopy(false);
  // The package holds both an installer and a meter image, so firmwareReady is false below only
  // because the meter box is unticked, not because there is no image.
  const std::string inner = vantrel_test::makeZip({{"MacInstaller/App.pkg", "installer"}, {"meter.bin", "image"}});
  offer(kBothSections, vantrel_test::updatePackage(inner));
  SoftwareUpdateView& window = openWindowFromMenu();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(AppHarness::click(window.installButton()));
  ASSERT_TRUE(waitFor([&] { return window.alert() != nullptr; }));
  const SoftwareUpdateInstall::Result& result = window.lastResult();
  ASSERT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::Installed) << result.detail;
  EXPECT_FALSE(result.firmwareReady) << "the meter box was left unticked";
  ASSERT_FALSE(result.savedPackagePath.empty());
  EXPECT_TRUE(fs::is_regular_file(result.savedPackagePath));
  const std::string message = window.alert()->customMessageLabel()->stringValue();
  EXPECT_NE(message.find(result.savedPackagePath), std::string::npos) << message;
  // The message text has a %@ placeholder for the path; none may be left once it is filled in.
  EXPECT_EQ(message.find("%@"), std::string::npos);
  AppHarness::writePNG(*window.alert()->alertWindow(), "package-saved");
  EXPECT_FALSE(workFileExists(UpdateWorkFiles::kUpdateMarker));
  ASSERT_TRUE(AppHarness::click(*window.alert()->firstButton()));
}

// ---- the meter firmware update's start

TEST_F(UpdateScreens, AFirmwareUpdateThatCannotStartIsToldAndLeavesNoMarker) {
  // markers says whether a pending update is recorded, and recordedDigest is what that record
  // claims about the image. toldDamaged defaults to false, so only the case with an unreadable
  // record names it.
  struct Case {
    const char* what;
    bool markers;
    std::string recordedDigest;
    MeterFirmwareUpdate::Start start;
    bool toldDamaged = false;  // the record of the image is damaged: that is told besides
  };
  const std::string image(500, 'i');
  SHA1 sha;
  sha.addBytes(image);
  // The image's true digest. The cases that use it can fail only for another reason: no markers,
  // or no meter.
  const std::string digest = SHA1::hexDigest(sha.getDigest());
  // The second case records a well-formed digest that belongs to no such image, the third a text
  // that is no digest at all. Both give NoImage, but only the third brings up the damaged-file
  // notice. In the last case everything matches and just the meter is missing.
  for (const Case& c : {Case{"nothing pending", false, digest, MeterFirmwareUpdate::Start::NothingPending},
                        Case{"not the verified image", true, std::string(40, 'B'), MeterFirmwareUpdate::Start::NoImage},
                        Case{"a record that is no digest", true, "Dear diary", MeterFirmwareUpdate::Start::NoImage, true},
                        Case{"no meter", true, digest, MeterFirmwareUpdate::Start::NoMeterLink}}) {
    SCOPED_TRACE(c.what);
    // Made again in each round, because the nothing-pending case clears the update folders.
    ASSERT_TRUE(vantrel::makeFolders(UpdateWorkFiles::path(UpdateWorkFiles::kUpdatePack), 0700));
    std::ofstream(UpdateWorkFiles::path(std::string(UpdateWorkFiles::kUpdatePack) + "/meter.bin")) << image;
    if (c.markers) {
      ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kUpdateMarker));
      ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kInstallDoneMarker, c.recordedDigest));
    }
    FirmwareUpdateProgress& firmware = app_.delegate().firmwareUpdate();
    // The list of notices keeps growing from case to case, so only the difference from this count
    // is checked.
    const size_t notices = DamagedFileNotice::shown().size();
    EXPECT_EQ(firmware.checkForFirmwareUpdate(), c.start);
    // The start result comes back directly, but the alerts are queued and show only once the
    // pending work has run.
    AppHarness::runPending();
    ASSERT_EQ(DamagedFileNotice::shown().size(), notices + (c.toldDamaged ? 1 : 0));
    if (c.toldDamaged) {
      // The newer alert shows on top; the failure alert shows again once it is answered.
      ASSERT_TRUE(AppHarness::click(*DamagedFileNotice::shown().back()->firstButton()));
      AppHarness::runPending();
    }
    EXPECT_FALSE(firmware.running());
    EXPECT_EQ(firmware.firmwareProgressBar(), nullptr) << "no progress window";
    // A start that failed clears its markers too, so the next connection does not try the same
    // update again.
    EXPECT_FALSE(workFileExists(UpdateWorkFiles::kUpdateMarker));
    EXPECT_FALSE(workFileExists(UpdateWorkFiles::kInstallDoneMarker));
    if (c.start == MeterFirmwareUpdate::Start::NothingPending) {
      EXPECT_FALSE(workFileExists(UpdateWorkFiles::kSoftwareUpdate)) << "the update folders are cleared";
      // Nothing pending is no failure, so the user is told nothing. The alert may not exist yet or
      // may exist closed; either will do.
      EXPECT_TRUE(firmware.alert1() == nullptr || !firmware.alert1()->isOpen());
      continue;
    }
    ASSERT_NE(firmware.alert1(), nullptr);
    ASSERT_TRUE(firmware.alert1()->isOpen());
    EXPECT_EQ(firmware.alert1()->customMessageLabel()->stringValue(), text(1552));
    // Closed before the next round, so that an open alert there can only be a new one.
    ASSERT_TRUE(AppHarness::click(*firmware.alert1()->firstButton()));
    EXPECT_FALSE(firmware.alert1()->isOpen());
  }
}

}  // namespace
