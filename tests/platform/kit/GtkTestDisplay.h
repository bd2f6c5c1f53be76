#pragma once
// GTK for a suite of tests that type into its windows through the X server: on an X server of
// the suite's own when GTK has not opened a display yet, so that the keys reach no window of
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

// Starts the server (kept in `server`, which the suite ends last) and makes GTK the
// application's back end; false when GTK has no display.
inline bool startGtkOnOwnDisplay(std::unique_ptr<vantrel_test::ScreenDriver>& server) {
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
