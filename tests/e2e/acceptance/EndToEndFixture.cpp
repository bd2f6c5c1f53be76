/*
 * Supplies what a test needs to start the program, then clicks and takes pictures through screen_.
 * The environment is built from root_ and screen_'s map path, and the pictures go to
 * layout_.artefacts, so root_ must be set and layout_.layOut() run before these are used.
 */
#include "EndToEndFixture.h"

#include "VantrelBuildPaths.h"

namespace vantrel_test {

namespace fs = std::filesystem;

const std::string EndToEndFixture::kProgram = VANTREL_BINARY_DIR "/bin/vantrel-obrixa";
const std::string EndToEndFixture::kMainWindow = "Vantrel Obrixa";

ChildProcess::Environment EndToEndFixture::programEnvironment(const ChildProcess::Environment& extra) const {
  ChildProcess::Environment environment = {{"VANTREL_ROOT", root_.string()},
                                           {"VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app"},
                                           {"VANTREL_CONTROL_MAP", screen_.mapFile()},
                                           {"XDG_RUNTIME_DIR", (root_ / "run-user").string()},
                                           {"HOME", (root_ / "home").string()},
                                           {"NO_AT_BRIDGE", "1"}};
  // An entry in `extra` replaces the default of the same name.
  for (const auto& [name, value] : extra) environment[name] = value;
  return environment;
}

std::vector<std::string> EndToEndFixture::loggedStart(const std::string& program, const fs::path& log,
                                                      const std::vector<std::string>& arguments) {
  // The word after the script becomes $0, so `program` is $0 and the log $1; shift drops the log,
  // leaving "$@" as the program's arguments. With exec the program takes over the shell's process
  // id, so signals reach it directly.
  std::vector<std::string> shell = {"-c", "log=$1; shift; exec \"$0\" \"$@\" >\"$log\" 2>&1", program, log.string()};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return shell;
}

void EndToEndFixture::clickText(const std::string& text, const std::string& type) {
  auto control = screen_.waitForText(text, type, kWaitMs);
  // A fatal failure leaves only this function; the calling test runs on unless it checks.
  ASSERT_TRUE(control) << "no control \"" << text << "\" on the screen";
  ASSERT_TRUE(screen_.click(*control)) << screen_.lastOutput();
}

void EndToEndFixture::shoot(const std::string& name) {
  EXPECT_TRUE(screen_.screenshot((layout_.artefacts / (name + ".png")).string())) << name;
}

bool EndToEndFixture::keepScreenOnFailure() {
  // Both stay empty until set-up has reached them.
  if (!HasFailure() || layout_.artefacts.empty() || screen_.display().empty()) return false;
  shoot("failure");
  std::error_code ignored;
  // With the error code, a missing map does not throw.
  fs::copy_file(screen_.mapFile(), layout_.artefacts / "control-map-at-failure.txt", fs::copy_options::overwrite_existing,
                ignored);
  return true;
}

}  // namespace vantrel_test
