#pragma once
// What an end-to-end test of the real program lays out in devhubd's root before it starts the
// program: a folder of artefacts of its own, the control map, a USB bus of its own, a meter that
// is set up and the user's private folders.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DosaltoMeterModel.h"
#include "ScreenDriver.h"

namespace vantrel_test {

struct EndToEndRoot {
  std::filesystem::path artefacts;  // the running test's own, emptied
  std::filesystem::path bus;        // the simulated meters' USB bus; VANTREL_USB_BUS names it
  std::filesystem::path scenario;   // the meter's scenario file
  DosaltoMeterModel meter;          // what the scenario file holds

  // Lays out `root` for the running test: its artefact folder (named after it, a "/" of a
  // parameterised name as "_"), the control map of `screen`, the bus (0700), a meter of the
  // default scenario that is set up, its clock at the moment the test runs so that no clock
  // question comes (`adjustMeter` changes it before it is written), home, run-user (0700),
  // Library/Preferences, `privateFolders` (0700), and an update check that goes to a local port
  // where nothing listens. A failure is fatal to the test: call it under ASSERT_NO_FATAL_FAILURE.
  void layOut(const std::filesystem::path& root, ScreenDriver& screen, const std::vector<std::string>& privateFolders = {},
              const std::function<void(DosaltoMeterModel&)>& adjustMeter = {});
};

}  // namespace vantrel_test
