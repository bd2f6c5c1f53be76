#pragma once
// The screen models of the guided report set-up's six steps (report tags 1-6): a status bar at
// the connected status, a navigation panel without items (the step bar shows where the user is;
// the last step's panel holds one empty item) and the step's view. The glucose-target and
// auto-save steps list their view first, so that the shell asks it first whether the screen may
// be left.
#include <memory>
#include <string>

#include "GuidedReportStepView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class GuidedReportScreenModel {
 public:
  // `tag`: 1 name confirmation ... 6 ready to create.
  explicit GuidedReportScreenModel(int tag);

  // The screen model's name for the step (NameConfirmationScreenModel ... ReadyToCreateScreenModel).
  static std::string modelName(int tag);

  std::shared_ptr<NavigationController> navigationController;
  std::shared_ptr<MyStatusBar> statusBar;
  std::shared_ptr<GuidedReportStepView> stepView;
};
