/*
 * Fills a root folder with what the program reads at its start, and points the screen driver and
 * this process's environment there. The root must exist already, because mkdir makes a single
 * level. A failed ASSERT returns at once and leaves the later steps undone.
 */
#include "EndToEndRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>

#include "BuildPaths.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"

namespace vantrel_test {

namespace fs = std::filesystem;

void EndToEndRoot::layOut(const fs::path& root, ScreenDriver& screen, const std::vector<std::string>& privateFolders,
                          const std::function<void(DosaltoMeterModel&)>& adjustMeter) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // "Sizes/Panel.Opens/0" becomes "Sizes_Panel.Opens_0", one folder rather than nested ones.
  artefacts = fs::path(artefactsDir()) / std::regex_replace(name, std::regex("/"), "_");
  fs::remove_all(artefacts);
  fs::create_directories(artefacts);
  screen.setMapFile(root / "control-map.txt");
  bus = root / "usb-bus";
  // Fails when the folder exists, so a root can be laid out only once.
  ASSERT_EQ(0, mkdir(bus.c_str(), 0700));
  setenv("VANTREL_USB_BUS", bus.c_str(), 1);

  // Set up already: the program shows the meter, not the set-up wizard nor a clock question.
  std::string error;
  ASSERT_TRUE(presentDosaltoMeter(meter, time(nullptr), 1, error)) << error;
  // An empty function would throw if called.
  if (adjustMeter) adjustMeter(meter);
  scenario = root / "scenario.json";
  ASSERT_TRUE(writeDosaltoScenario(scenario, meter));

  for (const char* folder : {"home", "run-user", "Library/Preferences"}) fs::create_directories(root / folder);
  // create_directories leaves the mode to the umask; XDG_RUNTIME_DIR must be its owner's alone.
  fs::permissions(root / "run-user", fs::perms::owner_all);
  for (const std::string& folder : privateFolders) {
    fs::create_directories(root / folder);
    fs::permissions(root / folder, fs::perms::owner_all);
  }
  // The update check goes to a local port where nothing listens.
  std::ofstream(root / "Library/Preferences/com.merinth.VantrelObrixa.settings")
      << "updateServiceHost 127.0.0.1:" << DevhubdServer::freePort() << "\r\n";
}

}  // namespace vantrel_test
