#pragma once
// GTK for the suites of tests that type into its windows through the X server: on an X server of
// the test program's own when GTK has not opened a display yet, so that the keys reach no window of
// another test sharing a display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Application.h"
#include "GtkBackend.h"
#include "ScreenDriver.h"

namespace kit_test {

// Starts the X server when GTK has not opened a display yet, and makes GTK the application's back
// end; false when GTK has no display. GTK keeps the display it opened until the process ends, so
// the server lives as long as the process, not as the suite that started it: ended with that
// suite, it would leave the next suite of the same process (a run of the whole program rather
// than one test at a time) a display whose server is gone, and GTK would end the process there.
inline bool startGtkOnOwnDisplay() {
  static std::unique_ptr<vantrel_test::ScreenDriver> server;
  if (!gdk_display_get_default() && std::filesystem::exists("/usr/bin/Xvfb")) {
    server = std::make_unique<vantrel_test::ScreenDriver>();
    std::string error;
    if (!server->startDisplay(error)) ADD_FAILURE() << error;
  }
  auto backend = kit::GtkBackend::create();
  if (!backend) return false;
  kit::Application::shared().setBackend(std::move(backend));
  return true;
}

}  // namespace kit_test
