#pragma once
// A gtest fixture for the windowed application beside a meter rig: devhubd in its own temporary
// root on a free port, with an empty simulated USB bus (VANTREL_USB_BUS) where metersim meters
// plug in, and the application's meter link pointed at that server. The application runs on the
// real clock (the meter link's timers do).
//
//   class MyEndToEnd : public vantrel_test::MeterRigFixture {
//     void SetUp() override {
//       MeterRigFixture::SetUp();
//       if (HasFatalFailure()) return;
//       ... write the scenario, launch(), plug a DosaltoSimMeter into bus_ ...
//     }
//     void TearDown() override {
//       ... quit the meters ...
//       MeterRigFixture::TearDown();
//     }
//   };
//
// TearDown ends the meter link and stops the server, which must end cleanly, and takes the bus away.
// Link with appui; compile AppHarness.cpp, KitTestSupport.cpp, DevhubdServer.cpp, ChildProcess.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "AppHarness.h"
#include "DevhubdServer.h"
#include "GlobalVariableClass.h"
#include "OQMALClient.h"
#include "ProgressBar.h"

namespace vantrel_test {

class MeterRigFixture : public ::testing::Test {
 protected:
  // Every positive wait: generous, so that a loaded machine still makes it.
  static constexpr int kWaitMs = 60000;

  explicit MeterRigFixture(vantrel::testing::AppHarness::Options options = {.virtualClock = false})
      : app_(options) {}

  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    // At its debug level: the tests follow the frames and replies, and a failure shows them.
    ASSERT_TRUE(server_.start({"-v", "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    app_.useDeviceServer(server_.root(), server_.port());
  }

  void TearDown() override {
    // The next case in this process links to its own server.
    GlobalVariableClass::sharedGlobalVariableClass().endMeterLinkForTesting();
    EXPECT_EQ(0, server_.stop()) << server_.log();
    showOnFailure("devhubd's log", server_.log());
    unsetenv("VANTREL_USB_BUS");
  }

  // After a failure, what a program wrote (its end when long): what the server and the meter did
  // is what tells a fault of the system from one of the test.
  void showOnFailure(const std::string& what, const std::string& text) const {
    if (!HasFailure()) return;
    constexpr size_t kShown = 400000;
    const size_t from = text.size() > kShown ? text.size() - kShown : 0;
    std::fprintf(stderr, "----- %s%s -----\n%s\n----- end of %s -----\n", what.c_str(),
                 from > 0 ? " (its end)" : "", text.c_str() + from, what.c_str());
  }

  // Runs the start-up sequence and waits until the splash has gone.
  void launch() {
    app_.launch();
    ASSERT_TRUE(waitFor([&] { return app_.splashWindow() == nullptr; }));
  }

  static bool waitFor(const std::function<bool()>& done) { return vantrel::testing::AppHarness::waitUntil(done, kWaitMs); }
  // The meter watch's reading window runs (while the server reads a meter).
  bool readingWindowUp() {
    ProgressBar* bar = app_.delegate().meterWatch().firmwareProgressBar();
    return bar != nullptr && bar->isRunning();
  }
  // Reading windows the meter watch has opened so far.
  int readingWindowsShown() const { return app_.delegate().meterWatch().readingWindowsShown(); }
  // Meter connections the application has handled so far.
  int readsDone() const { return app_.delegate().meterWatch().connectionsHandled(); }

  vantrel::testing::AppHarness app_;
  DevhubdServer server_;
  std::string bus_;
};

}  // namespace vantrel_test
