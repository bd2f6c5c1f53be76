// The X server of a driver comes up beside other servers: one that holds a display without a
// trace in /tmp (only its abstract socket) and another driver's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "RequiredTools.h"
#include "ScreenDriver.h"

using vantrel_test::ChildProcess;
using vantrel_test::ScreenDriver;
using vantrel_test::toolsPresent;

namespace {

bool answers(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  XCloseDisplay(connection);
  return true;
}

bool traceless(int number) {
  const std::string n = std::to_string(number);
  return access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0 && access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0;
}

TEST(ScreenDriverTest, ADisplayHeldUnseenOrByAnotherDriverIsPassedOver) {
  ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb"}));
  // A server on the first display the drivers try, listening on its abstract socket only: the
  // display looks free, but a server started there finds its sockets in use and ends.
  // (A display another test takes at the same moment makes it end: the next one is tried.)
  int held = ScreenDriver::kFirstDisplay + ScreenDriver::kDisplayRange / 2 + getpid() % 100;
  std::unique_ptr<ChildProcess> hidden;
  std::string h;
  for (int tries = 0; tries < 10 && !hidden; ++held) {
    if (!traceless(held)) continue;
    ++tries;
    h = std::to_string(held);
    hidden = std::make_unique<ChildProcess>();
    ASSERT_TRUE(hidden->start("/usr/bin/Xvfb", {":" + h, "-displayfd", "1", "-nolisten", "tcp", "-nolisten", "unix", "-noreset"}));
    if (!hidden->waitForOutput(h + "\n", 30000)) hidden.reset();
  }
  ASSERT_TRUE(hidden) << "no hidden server came up";
  held = std::stoi(h);
  ASSERT_TRUE(traceless(held)) << "the hidden server left a trace";

  ScreenDriver first, second;
  std::string error;
  ASSERT_TRUE(first.startDisplay(error, held)) << error;
  ASSERT_TRUE(second.startDisplay(error, held)) << error;
  EXPECT_NE(":" + h, first.display());
  EXPECT_NE(":" + h, second.display());
  EXPECT_NE(first.display(), second.display());
  EXPECT_EQ(second.display(), std::getenv("DISPLAY"));
  EXPECT_TRUE(answers(first.display())) << first.display();
  EXPECT_TRUE(answers(second.display())) << second.display();
  EXPECT_TRUE(answers(":" + h)) << "the hidden server was disturbed";
  hidden->signal(SIGTERM);
  EXPECT_EQ(0, hidden->wait(10000)) << hidden->output();
}

}  // namespace
