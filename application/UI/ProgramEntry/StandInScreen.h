#pragma once
// Stand-ins for the screen models that later parts of the application build. Each action tag
// that has no screen yet shows one: the screen's navigation panel, its status bar in the status
// the real screen asks for, and an empty main view that carries the name of the screen model it
// stands for. Dispatch, tabs, status and tests work with them; a real screen replaces its
// stand-in by changing the one line of the action's table that builds it.
#include <memory>
#include <string>
#include <vector>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ScreenView.h"

class StandInScreenView : public ScreenMainView {
 public:
  StandInScreenView(const kit::Rect& frame, std::string screenModelName, std::string part)
      : ScreenMainView(frame), screenModelName_(std::move(screenModelName)), part_(std::move(part)) {}
  // The screen model this view stands for ("ProfileScreenModel") and its part ("view").
  std::string screenModelName() const override { return part_ == "view" ? screenModelName_ : ""; }
  const std::string& part() const { return part_; }

 private:
  std::string screenModelName_;
  std::string part_;
};

class StandInScreenModel {
 public:
  // Parts a screen model makes besides its navigation panel, status bar and main view.
  enum Extra : unsigned { kNoExtra = 0, kMeterView = 1, kHeaderView = 2 };

  // Like a real screen model, it empties the renderer's list and appends its parts (navigation
  // unless `menu` is absent, status bar, extras, main view).
  StandInScreenModel(std::string screenModelName, int status, NavigationController::Menu menu,
                     unsigned extras = kNoExtra, bool withNavigation = true);

  std::shared_ptr<NavigationController> navigationController;
  std::shared_ptr<MyStatusBar> statusBar;
  std::shared_ptr<StandInScreenView> mainView;
  std::shared_ptr<StandInScreenView> meterView;
  std::shared_ptr<StandInScreenView> headerView;
};
