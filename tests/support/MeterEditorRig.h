#pragma once
// The meter editors as a person uses them, against a real devhubd and a simulated meter started
// by the test: a gtest fixture on the meter rig (MeterRigFixture) that plugs a meter in and
// brings the application up in meter mode, and the steps every editor test takes (go to an
// entry, Save to meter, answer the unsaved-changes question, read the meter's model back, plug
// the meter in again for a fresh read).
//
// Link with appui and metersim_dosalto; compile AppHarness.cpp, KitTestSupport.cpp,
// DevhubdServer.cpp, ChildProcess.cpp, DosaltoSimMeter.cpp, SaveWatcher.cpp and MeterEditorRig.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DosaltoSimMeter.h"
#include "Event.h"
#include "MeterRigFixture.h"
#include "SaveWatcher.h"
#include "Timer.h"
#include "WriteBackEditor.h"

class AlertBox;

namespace vantrel_test {

class MeterEditorRig : public MeterRigFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the simulated meter's scenario; the default is the default scenario as a meter that is
  // set up, on a 24-hour clock at the harness's fixed "now".
  virtual bool writeScenario(const std::string& path, std::string& error);

  // The meter link's state, for failure messages.
  std::string linkState();
  DosaltoMeterModel meterModel();
  // Seconds between the meter's clock and the computer's.
  long meterClockOffset();
  // Clicks the navigation panel's entry `label`.
  void navigate(const std::string& label);
  // Clicks the navigation entry `label` and waits for the editor `Editor` on screen.
  template <class Editor>
  Editor& open(const std::string& label) {
    navigate(label);
    EXPECT_TRUE(waitFor([] { return vantrel::testing::AppHarness::currentPiece<Editor>() != nullptr; }))
        << vantrel::testing::AppHarness::screenModelName();
    return *vantrel::testing::AppHarness::currentPiece<Editor>();
  }
  void pressSave();
  void pressCancelChanges();
  // Saves and waits for the status bar's last word; the save showed "saving complete".
  void saveAndWaitForConnected();
  // Runs `leave` and answers the unsaved-changes question `editor` asks with button `button` (0
  // save, 1 cancel, 2 don't save); returns the question's two texts.
  std::vector<std::string> answering(WriteBackEditor& editor, int button, const std::function<void()>& leave);
  // The same, answered from the keyboard: `key` pressed on the question's window.
  std::vector<std::string> answeringWithKey(WriteBackEditor& editor, kit::Key key, const std::function<void()>& leave);
  // Runs `leave` and, once the editor's unsaved-changes question is up, `answer` on it (a picture
  // of it kept as `picture`); returns the question's two texts.
  std::vector<std::string> answeringBy(WriteBackEditor& editor, const std::string& picture,
                                       const std::function<void(AlertBox&)>& answer, const std::function<void()>& leave);
  // Goes for the navigation entry `target` with unsaved changes and answers the question.
  std::vector<std::string> leaveAnswering(WriteBackEditor& editor, int button, const std::string& target) {
    return answering(editor, button, [&] { navigate(target); });
  }
  // Unplugs and plugs the meter in again and waits for the application's fresh read of it.
  void replugAndWaitForRead();

  std::string scenario_;
  std::unique_ptr<DosaltoSimMeter> meter_;
};

}  // namespace vantrel_test
