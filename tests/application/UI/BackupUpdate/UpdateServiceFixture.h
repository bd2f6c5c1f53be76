/*
 * Runs update code against a local HTTPS server. Setup starts the server before writing its host,
 * a request key and its authority file to the settings, because the host is known only from the
 * running object. A test then sets replies with offerUpdate and pumps the main loop with runUntil.
 * The update manager, device data and system details are shared across tests and are not restored
 * by teardown, so setup prepares them again.
 */
#pragma once
// A test's own update service: an HTTPS server with its own certificate authority in a
// temporary root, the application's settings pointing at it, a fresh update state and a meter
// in the UI copy of the device data.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AppSettings.h"
#include "GlobalVariableClass.h"
#include "MalRunLoop.h"
#include "TempRoot.h"
#include "TestHttpsServer.h"
#include "UpdateManager.h"
#include "VantrelPath.h"
#include "WallClock.h"
#include "stDeviceObject.h"

class UpdateServiceFixture : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Zq%25A1%25B2test_key9";
  static constexpr int kWaitMs = 60000;

  void SetUp() override {
    // A failure here ends setup before the server exists, but GoogleTest still runs TearDown,
    // where resetting the empty pointer does nothing.
    ASSERT_TRUE(root_.ok());
    server_ = std::make_unique<vantrel_test::TestHttpsServer>(root_.path());
    writeSettings(server_->certificateAuthorityFile());
    UpdateManager::sharedManager() = UpdateManager();
    stDeviceObject& ui = stDeviceObject::sharedDevObj();
    ui.Reset();
    ui.m_nIsDeviceConnected = 1;
    setText(ui.sz_SerialNumber, "DOS0000000077");
    setText(ui.szSoftwareVer_$swver, "1.9");
    ui.nRcvryNeeded_$swver = 0;
    ui.nhardwareVer_$hwver = 4;
    ui.nLanguageID_$lang = 2;
    auto& details = GlobalVariableClass::sharedGlobalVariableClass().systemDetails();
    details["OSVersion"] = "12.5";
    details["ProcessorName"] = "Test Core i5";
    details["TimeZone"] = "Europe";
    setWallClockForTesting(moment_);
  }
  void TearDown() override {
    setWallClockForTesting(std::nullopt);
    server_.reset();
    // Removed before the reload, which would otherwise read this test's host and key again.
    std::remove(AppSettings::settingsFilePath().c_str());
    AppSettings::shared().reload();
  }

  void writeSettings(const std::string& authorities) {
    std::string file = AppSettings::settingsFilePath();
    vantrel::makeFolders(file.substr(0, file.rfind('/')));
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the reload reads it.
    std::ofstream(file) << "updateServiceHost " << server_->host() << "\r\nupdateRequestKey " << kKey
                        << "\r\nupdateCertificateAuthorities " << authorities << "\r\n";
    AppSettings::shared().reload();
  }
  template <size_t N>
  static void setText(char (&field)[N], const char* text) {
    // N comes from the array, so longer text is cut to N - 1 characters and stays terminated.
    snprintf(field, N, "%s", text);
  }
  // Serves a check that offers an update with these description parts and a package address.
  void offerUpdate(const std::string& description, const std::string& packagePath = "/packages/update.zip",
                   int fileSize = 5000000, const std::string& required = "1.10") {
    // By default the reply reads 2.0;description;1.10;0;1;5000000;F1, so a semicolon inside the
    // description would shift the later fields.
    server_->serve("/USSFinal2/CheckConfigServlet",
                   Reply{200, "2.0;" + description + ";" + required + ";0;1;" + std::to_string(fileSize) + ";F1"});
    server_->serve("/USSFinal2/GetURLServlet", Reply{200, packageAddress(packagePath)});
    server_->serve("/USSFinal2/StatusUpdateServlet", Reply{200, "OK"});
    server_->serve("/", Reply{200, "update service"});
  }
  std::string packageAddress(const std::string& path) const { return "https://" + server_->host() + path; }
  // Runs the main loop until `done` or the deadline.
  static bool runUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    return MalRunLoop::main().runUntil(done, timeoutMs);
  }

  using Reply = vantrel_test::TestHttpsServer::Reply;
  static constexpr const char* kFirmwareOnly = "headDIVfirmware<p>Faster meter</p>DIVtail";
  static constexpr const char* kBothSections = "headDIVapplication<p>New reports</p>DIVfirmware<p>Fast</p>DIVtail";

  vantrel::testing::TempRoot root_;
  std::unique_ptr<vantrel_test::TestHttpsServer> server_;
  // 14 March 2026, 09:26 local time.
  time_t moment_ = [] {
    struct tm t {};
    // Years count from 1900 and months from 0, so 126 and 2 mean March 2026; -1 lets mktime work
    // out daylight saving.
    t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 14, t.tm_hour = 9, t.tm_min = 26, t.tm_isdst = -1;
    return mktime(&t);
  }();
};
