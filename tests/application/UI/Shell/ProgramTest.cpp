// The real program on a display (the virtual X server the tests run under): it shows its main
// window, a second start ends at once with status 0, SIGTERM ends it with status 0, and its first
// screen (no meter) matches the headless rendering at the probe points.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include <cairo.h>

#include "AppHarness.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "Image.h"
#include "VantrelBuildPaths.h"
#include "XWindowCapture.h"

using kittest::Pixel;
using vantrel::testing::AppHarness;
using vantrel_test::ChildProcess;

namespace {

const std::string kProgram = VANTREL_BINARY_DIR "/bin/vantrel-obrixa";
const std::string kWindowTitle = "^Vantrel Obrixa$";
// Generous: the program starts slowly under the sanitizers on a loaded machine.
constexpr int kStartMs = 90000;

// The main window's probe points (window coordinates of its content, y upwards).
struct Probe {
  const char* what;
  double x, y;
};
const Probe kProbes[] = {
    {"header band", 60, 716},        {"meter tab", 182, 691},            {"reports tab", 303, 691},
    {"status bar footer", 100, 20},  {"status box", 1015, 20},           {"empty centre", 600, 300},
    {"navigation panel", 80, 400},
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run, as test.sh does)";
    runtime_ = app_.root() / "/run-user";
    std::filesystem::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    environment_ = {{"XDG_RUNTIME_DIR", runtime_},
                    {"VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app"},
                    {"NO_AT_BRIDGE", "1"}};
  }

  // The X window of the program's main window, found by its title among the windows of that
  // process (other tests may show windows on the same display), once it shows at its full size;
  // 0 when it did not in time. A search can fail while other tests' windows come and go, and GTK
  // maps a window before it has its final size: both are tried again until the deadline.
  unsigned long waitForMainWindow(const ChildProcess& program) {
    unsigned long main = 0;
    vantrel_test::eventually([&] {
      ChildProcess search;
      if (!search.start("/usr/bin/xdotool", {"search", "--all", "--sync", "--onlyvisible", "--pid",
                                             std::to_string(program.pid()), "--name", kWindowTitle}) ||
          search.wait(kStartMs) != 0) {
        return false;
      }
      // GTK gives the process more windows than its toplevel: take the one of the main window's size.
      std::istringstream ids(search.output());
      for (std::string id; std::getline(ids, id);) {
        const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
        cairo_surface_t* pixels = captureXWindow(window);
        if (!pixels) continue;
        const bool full = cairo_image_surface_get_width(pixels) == 1024 && cairo_image_surface_get_height(pixels) >= 746;
        cairo_surface_destroy(pixels);
        if (full) main = window;
      }
      return main != 0;
    }, kStartMs);
    return main;
  }

  AppHarness app_;
  std::string runtime_;
  ChildProcess::Environment environment_;
};

std::shared_ptr<kit::Image> capture(unsigned long window) {
  cairo_surface_t* surface = captureXWindow(window);
  return surface ? std::make_shared<kit::Image>(surface) : nullptr;
}

TEST_F(ProgramTest, SecondStartEndsAtOnceAndSigtermEndsWithStatusZero) {
  ChildProcess first;
  ASSERT_TRUE(first.start(kProgram, {}, environment_));
  ASSERT_NE(waitForMainWindow(first), 0u) << first.output();

  ChildProcess second;
  ASSERT_TRUE(second.start(kProgram, {}, environment_));
  // Generous: a sanitized start beside a full machine has taken over 20 s.
  EXPECT_EQ(second.wait(90000), 0) << second.output();
  EXPECT_EQ(second.output(), "") << "it ends before it makes anything";
  EXPECT_EQ(kill(first.pid(), 0), 0) << "the first instance runs on";

  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(90000), 0) << first.output();
}

TEST_F(ProgramTest, NoMeterScreenOnScreenMatchesTheHeadlessRendering) {
  // The same state rendered headless, in this process; a click on the reports tab does not leave
  // the no-meter screen.
  app_.launch();
  app_.skipSplash();
  AppHarness::click(app_.mainWindow(), {357, 705});
  ASSERT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  auto headless = app_.mainWindow().snapshot();

  ChildProcess program;
  ASSERT_TRUE(program.start(kProgram, {}, environment_));
  const unsigned long window = waitForMainWindow(program);
  ASSERT_NE(window, 0u) << program.output();
  std::shared_ptr<kit::Image> shot;
  // The content is the bottom of the captured window, so its coordinates (y upwards) hold there.
  auto probe = [&](const Probe& p) { return kittest::pixelAt(*shot, p.x, p.y); };
  ASSERT_TRUE(vantrel_test::eventually([&] {
    shot = capture(window);
    return shot && probe(kProbes[0]).near({149, 202, 234, 255}, 3);
  }, 20000)) << "the main window never showed its header band";

  auto matches = [&](const Probe& p) { return probe(p).near(kittest::pixelAt(*headless, p.x, p.y), 3); };
  const bool same = vantrel_test::eventually([&] {
    shot = capture(window);
    return shot && std::all_of(std::begin(kProbes), std::end(kProbes), matches);
  }, 20000);
  if (shot) shot->writePNG(AppHarness::artefactFolder() + "screen.png");
  AppHarness::writePNG(app_.mainWindow(), "headless");
  EXPECT_TRUE(same) << "the screen never matched the headless rendering";
  for (const Probe& p : kProbes) {
    const Pixel onScreen = probe(p), drawn = kittest::pixelAt(*headless, p.x, p.y);
    EXPECT_TRUE(onScreen.near(drawn, 3)) << p.what << ": screen " << onScreen << ", headless " << drawn;
  }
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(20000), 0);
}

}  // namespace
