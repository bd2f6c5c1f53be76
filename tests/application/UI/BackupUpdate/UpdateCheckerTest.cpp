// The update service client against a local HTTPS service with its own certificate authority:
// the exact requests, what the answers do to the update state, the request key kept out of the
// log, a service that does not answer, and certificates or addresses that are refused.
#include <gtest/gtest.h>

#include <chrono>

#include "CapturedLog.h"
#include "UpdateChecker.h"
#include "UpdateHttps.h"
#include "UpdateRequestDetails.h"
#include "UpdateServiceFixture.h"

namespace {

// Runs UpdateChecker against the fixture's local HTTPS server and reads the outcome from the
// requests the server recorded, the alert id the check gives and the shared UpdateManager.
// webserviceRequest hands the alert id back as its result, while start reports it through a
// callback, so those tests run the main loop with runUntil until it arrives. An alert id of 0
// means there is nothing to tell the user. The UpdateManager is one shared object, so a test that
// runs several independent checks replaces it with a fresh one in between.
class UpdateCheckerTest : public UpdateServiceFixture {};

// A plain TEST on a local object: it needs neither the server nor the shared state.
TEST(UpdateManagerTest, InitialStateAndSizeText) {
  UpdateManager state;
  EXPECT_EQ(state.avlVersion(), " ");
  EXPECT_EQ(state.pathForDownload(), " ");
  EXPECT_EQ(state.swUpdateLabel(), " ");
  EXPECT_EQ(state.downloadStatus(), 4);
  EXPECT_EQ(state.cancelStatus(), 1);
  EXPECT_EQ(state.ipAddress(), std::nullopt);
  EXPECT_EQ(state.currentVersion(), "1.0.0") << "the bundle's version";
  EXPECT_FALSE(state.firmwareOnly());
  // Sizes are in units of 1048576 bytes, rounded to the nearest whole one: 5000000 is about 4.77
  // and gives 5MB, 1572864 is exactly 1.5 and gives 2MB, and 524287 is one byte short of a half
  // and gives 0MB.
  for (auto [bytes, text] : {std::pair{5000000, "5MB"}, {0, "0MB"}, {1572864, "2MB"}, {524287, "0MB"}}) {
    state.setFileSize(bytes);
    EXPECT_EQ(state.fileSizeText(), text) << bytes;
  }
}

TEST_F(UpdateCheckerTest, CheckSendsTheTwoRequestsAndStoresTheOffer) {
  offerUpdate(kFirmwareOnly);
  UpdateChecker checker;
  // Taken before the check so that it can be compared with the ip field of the second request and
  // with the address the state keeps.
  std::string ip = UpdateChecker::getIPAddress();
  EXPECT_EQ(checker.webserviceRequest(true), 0);

  std::vector<vantrel_test::TestHttpsServer::Request> requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/USSFinal2/CheckConfigServlet");
  EXPECT_EQ(requests[1].path, "/USSFinal2/GetURLServlet");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded charset=utf-8");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
  }
  // Comparing the whole body pins the order of the fields as well as their values. Spaces go out
  // as %20, and values that are not available as NA.
  EXPECT_EQ(requests[0].body,
            std::string("appID=0002&seckey=") + kKey +
                "&frmVersion=1.9.0&appVersion=1.0.0&osName=Linux&osVersion=12.5&processorVersion=Test%20Core%20i5"
                "&servicePackVer=NA&pcAppName=vantrel-obrixa&pcAppTimeZone=Europe&pcAppLanguage=English"
                "&meterID=DOS0000000077&meterMode=NA&meterVersion=NA&meterLang=fr_FR&meterHardwareVersion=4");
  // version is the offered version, the same 2.0 that the state holds as avlVersion afterwards.
  // The space and the colon of the date and time are percent-encoded.
  EXPECT_EQ(requests[1].body, std::string("appID=0002&seckey=") + kKey +
                                  "&version=2.0&dateTime=20260314%2009%3A26&userID=001&meterID=DOS0000000077&ip=" +
                                  ip);

  const UpdateManager& state = UpdateManager::sharedManager();
  EXPECT_EQ(state.flag(), 1);
  EXPECT_EQ(state.flagStatus(), 1);
  EXPECT_EQ(state.responseFlag(), 1);
  EXPECT_EQ(state.pathForDownload(), packageAddress("/packages/update.zip"));
  EXPECT_EQ(state.avlVersion(), "2.0");
  EXPECT_EQ(state.fileSize(), 5000000);
  // With no application section the label becomes nullopt, which differs from the single space a
  // fresh UpdateManager starts with.
  EXPECT_EQ(state.swUpdateLabel(), std::nullopt);
  EXPECT_EQ(state.mtUpdateLabel(), "headDIVfirmware<p>Faster meter</p>DIVtail");
  EXPECT_TRUE(state.firmwareOnly());
  // Versions compare part by part, 9 against 10; read as decimal numbers, 1.9 would be the larger.
  EXPECT_EQ(state.updateFlag(), UpdateManager::kMeterSoftwareOlder) << "1.9 is older than 1.10";
  EXPECT_EQ(state.ipAddress().value_or(""), ip);
}

TEST_F(UpdateCheckerTest, WithoutAMeterTheLanguagesAreEmpty) {
  offerUpdate(kFirmwareOnly);
  // Only the connected flag changes. Both language fields are then sent empty, while the hardware
  // version still goes out as 4.
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  UpdateChecker checker;
  checker.webserviceRequest(false);
  ASSERT_FALSE(server_->requests().empty());
  std::string body = server_->requests().front().body;
  EXPECT_NE(body.find("&pcAppLanguage=&meterID="), std::string::npos) << body;
  EXPECT_NE(body.find("&meterLang=&meterHardwareVersion=4"), std::string::npos) << body;
}

TEST_F(UpdateCheckerTest, AnswersDecideAlertsAndState) {
  // The third field of the check answer is the version the meter's own is compared with. 1.9
  // against 1.10 gives updateFlag 1; 1.10 against 1.10 gives 0, yet flag is still 1 because there
  // is an offer. A recovery request gives 2 even though 9.9 is newer. Without an answer,
  // responseFlag drops to 0 only when alerts were asked for.
  struct Case {
    const char* what;
    Reply check;
    bool alerts;
    int recovery;
    const char* softVer;
    int alert;
    int flag, updateFlag, responseFlag;
  } cases[] = {
      {"no answer, alerts", {404, "gone"}, true, 0, "1.9", UpdateChecker::kNoConnectionAlert, 0, 0, 0},
      {"no answer, silent", {404, "gone"}, false, 0, "1.9", 0, 0, 0, 1},
      {"empty answer", {200, ""}, true, 0, "1.9", UpdateChecker::kNoConnectionAlert, 0, 0, 0},
      {"too few fields", {200, "2.0;a;b;c"}, true, 0, "1.9", UpdateChecker::kNoUpdateAlert, 0, 0, 0},
      {"no section", {200, "2.0;nothing;1.10;0;0;10;F"}, true, 0, "1.9", UpdateChecker::kNoUpdateAlert, 0, 0, 0},
      {"meter older", {200, std::string("2.0;") + kFirmwareOnly + ";1.10;0;0;10;F"}, true, 0, "1.9", 0, 1, 1, 1},
      {"same version", {200, std::string("2.0;") + kFirmwareOnly + ";1.10;0;0;10;F"}, true, 0, "1.10", 0, 1, 0, 1},
      {"recovery", {200, std::string("2.0;") + kFirmwareOnly + ";1.10;0;0;10;F"}, false, 1, "9.9", 0, 1, 2, 1},
  };
  for (const Case& c : cases) {
    // Without a fresh state, the flags of the previous case could satisfy the expectations of this
    // one.
    UpdateManager::sharedManager() = UpdateManager();
    server_->serve("/USSFinal2/CheckConfigServlet", c.check);
    server_->serve("/USSFinal2/GetURLServlet", Reply{200, packageAddress("/p.zip")});
    stDeviceObject& ui = stDeviceObject::sharedDevObj();
    ui.nRcvryNeeded_$swver = c.recovery;
    setText(ui.szSoftwareVer_$swver, c.softVer);
    UpdateChecker checker;
    EXPECT_EQ(checker.webserviceRequest(c.alerts), c.alert) << c.what;
    const UpdateManager& state = UpdateManager::sharedManager();
    EXPECT_EQ(state.flag(), c.flag) << c.what;
    EXPECT_EQ(state.updateFlag(), c.updateFlag) << c.what;
    EXPECT_EQ(state.responseFlag(), c.responseFlag) << c.what;
  }
}

// A refused address is told to the user who asked (and only logged on an automatic check).
TEST_F(UpdateCheckerTest, PackageAddressElsewhereIsRefused) {
  // One address has the right host but the wrong scheme, one has https and the right port but
  // another host, and one is no web address at all.
  for (const std::string& address : {std::string("http://") + server_->host() + "/p.zip",
                                     std::string("https://127.0.0.2:") + std::to_string(server_->port()) + "/p.zip",
                                     std::string("file:///etc/passwd")}) {
    UpdateManager::sharedManager() = UpdateManager();
    offerUpdate(kFirmwareOnly);
    server_->serve("/USSFinal2/GetURLServlet", Reply{200, address});
    UpdateChecker checker;
    EXPECT_EQ(checker.webserviceRequest(true), UpdateChecker::kNotFetchedAlert) << address;
    EXPECT_EQ(UpdateChecker().webserviceRequest(false), 0) << address;
    EXPECT_EQ(UpdateManager::sharedManager().flag(), 0) << address;
    // Still the initial single space: a refused address is never stored.
    EXPECT_EQ(UpdateManager::sharedManager().pathForDownload(), " ") << address;
    EXPECT_EQ(UpdateManager::sharedManager().responseFlag(), 1);
  }
}

TEST_F(UpdateCheckerTest, AServiceWhoseCertificateIsNotTrustedGivesNoAnswer) {
  offerUpdate(kFirmwareOnly);
  writeSettings("");  // the system's authorities do not know the test's
  UpdateChecker checker;
  EXPECT_EQ(checker.webserviceRequest(true), UpdateChecker::kNoConnectionAlert);
  EXPECT_FALSE(UpdateChecker::connectedToInternet());
  EXPECT_TRUE(server_->requests().empty()) << "nothing may be sent before the certificate is trusted";
  // Same server, now with its authority in the settings: success here shows that the certificate
  // alone caused the refusals above.
  writeSettings(server_->certificateAuthorityFile());
  EXPECT_TRUE(UpdateChecker::connectedToInternet());
}

TEST_F(UpdateCheckerTest, RequestKeyStaysOutOfTheLog) {
  offerUpdate(kFirmwareOnly);
  vantrel_test::captureLog();
  testing::internal::CaptureStderr();
  UpdateChecker checker;
  checker.webserviceRequest(true);
  // The second check fails, so what is logged about an error is searched for the key as well.
  server_->serve("/USSFinal2/CheckConfigServlet", Reply{500, "broken"});
  UpdateChecker failing;
  failing.webserviceRequest(false);
  std::string log = vantrel_test::capturedLog() + testing::internal::GetCapturedStderr();
  // These two finds show that the requests really were logged, without which the key's absence
  // below would prove nothing. In the logged body frmVersion follows appID directly, so the key's
  // field is left out altogether.
  EXPECT_NE(log.find("Post request:appID=0002&frmVersion="), std::string::npos) << log;
  EXPECT_NE(log.find("GetURLServlet Request: https://"), std::string::npos) << log;
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
  EXPECT_EQ(log.find("seckey"), std::string::npos) << log;
  EXPECT_NE(server_->requests().front().body.find(kKey), std::string::npos) << "the key is sent";
}

// The whole exchange has a time-out: a service that takes the request and never answers ends
// the check with the no-connection alert, and the online test with "offline".
TEST_F(UpdateCheckerTest, AServiceThatDoesNotAnswerTimesOut) {
  server_->serve("/USSFinal2/CheckConfigServlet", Reply{200, "", true});
  server_->serve("/", Reply{200, "", true});
  // Two checkers, so that both calls wait at the same time instead of one after the other.
  UpdateChecker checker, reachability;
  // Empty optionals tell "the callback has not run" apart from an answer of 0 or false.
  std::optional<int> alert;
  std::optional<bool> online;
  auto started = std::chrono::steady_clock::now();
  checker.start(true, [&](int id) { alert = id; });
  reachability.connectedToInternet([&](bool answer) { online = answer; });
  ASSERT_TRUE(runUntil([&] { return alert.has_value() && online.has_value(); }));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(*alert, UpdateChecker::kNoConnectionAlert);
  EXPECT_FALSE(*online);
  // The lower bound shows that the check really waited for the time-out and did not fail early;
  // the one second less is slack.
  EXPECT_GE(waited, std::chrono::seconds(UpdateChecker::kRequestTimeoutSeconds - 1));
  EXPECT_EQ(UpdateManager::sharedManager().responseFlag(), 0);
}

TEST_F(UpdateCheckerTest, ATransferEndsAtItsOwnTimeOut) {
  server_->serve("/slow", Reply{200, "", true});
  UpdateHttps::Options options;
  options.certificateAuthorities = server_->certificateAuthorityFile();
  // A limit of one second shows that the transfer obeys the options it is given, and keeps the
  // test short.
  options.timeoutSeconds = 1;
  std::string answer, error;
  EXPECT_FALSE(UpdateHttps::post("https://" + server_->host() + "/slow", "a=1", options, answer, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(UpdateHttps::get("http://" + server_->host() + "/slow", options, answer)) << "https only";
}

TEST_F(UpdateCheckerTest, CheckOnTheWorkerReportsOnTheMainLoop) {
  offerUpdate(kBothSections);
  UpdateChecker checker;
  std::optional<int> alert;
  checker.start(true, [&](int id) { alert = id; });
  // The main loop has not run since start, so the result cannot have been reported yet.
  EXPECT_TRUE(checker.running());
  ASSERT_TRUE(runUntil([&] { return alert.has_value(); }));
  EXPECT_EQ(*alert, 0);
  EXPECT_FALSE(checker.running());
  EXPECT_EQ(UpdateManager::sharedManager().flag(), 1);
  EXPECT_EQ(UpdateManager::sharedManager().swUpdateLabel(), "headDIVapplication<p>New reports</p>DIVtail");
  EXPECT_FALSE(UpdateManager::sharedManager().firmwareOnly());

  // A cancelled check changes nothing and calls nobody.
  UpdateManager::sharedManager() = UpdateManager();
  server_->serve("/USSFinal2/CheckConfigServlet", Reply{200, "", true});
  bool called = false;
  {
    UpdateChecker stopped;
    stopped.start(true, [&](int) { called = true; });
    // The first of the two requests came from the check above; the second shows that this check is
    // in the middle of its transfer, held by the server, when it is cancelled.
    ASSERT_TRUE(server_->waitForRequests("/USSFinal2/CheckConfigServlet", 2));
    stopped.cancel();
  }
  // Runs whatever is still queued, so a callback posted in spite of the cancel would be noticed.
  MalRunLoop::main().runUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(UpdateManager::sharedManager().flag(), 0);
}

}  // namespace
