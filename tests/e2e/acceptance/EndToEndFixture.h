#pragma once
// A gtest fixture for the real program on an X server of the test's own: the screen driver, the
// root the test lays out (EndToEndRoot, usually devhubd's), the environment the program runs in
// below that root, a start through the shell with its output in a file, and the steps every such
// test takes: a click on a text, a picture of the screen kept as an artefact, the screen and its
// map kept after a failure. Each test starts its own servers, meter and program.
//
//   class MyEndToEnd : public vantrel_test::EndToEndFixture {
//     void SetUp() override {
//       ASSERT_TRUE(screen_.startDisplay(error)) << error;
//       root_ = server_.root();
//       ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_));
//       ... start devhubd and the meter ...
//       ASSERT_TRUE(program_.start("/bin/sh", loggedStart(kProgram, root_ / "program.log"), programEnvironment()));
//     }
//   };
//
// Build it with vantrel_add_end_to_end_test (cmake/VantrelTargets.cmake).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EndToEndRoot.h"
#include "ScreenDriver.h"

namespace vantrel_test {

class EndToEndFixture : public ::testing::Test {
 protected:
  // Every positive wait: generous, the whole suite may run beside these tests.
  static constexpr int kWaitMs = 90000;
  static const std::string kProgram;     // the built program
  static const std::string kMainWindow;  // its main window's title

  // The environment the program (or meterwake, which starts it) runs in, with `extra` on top:
  // root_ as its root, the built bundle, screen_'s control map, run-user and home below root_,
  // no accessibility bus.
  ChildProcess::Environment programEnvironment(const ChildProcess::Environment& extra = {}) const;
  // The shell's arguments (for /bin/sh) that start `program` with `arguments`, its output and
  // errors in the file `log`: a pipe nobody reads would stop it once full.
  static std::vector<std::string> loggedStart(const std::string& program, const std::filesystem::path& log,
                                              const std::vector<std::string>& arguments = {});

  // Clicks the view showing `text` (of class `type` when given) once it shows.
  void clickText(const std::string& text, const std::string& type = "");
  // A picture of the whole screen: <artefacts>/<Suite>.<Test>/<name>.png.
  void shoot(const std::string& name);
  // After a failure, the screen and the control map as they are, kept as artefacts. True when
  // the test failed and they were kept, so that the caller keeps its own beside them.
  bool keepScreenOnFailure();

  ScreenDriver screen_;
  std::filesystem::path root_;
  EndToEndRoot layout_;
};

}  // namespace vantrel_test
