#pragma once
// The screen of a page of the meter set-up wizard (the welcome page and the three steps): the
// status bar showing the meter connected, an empty navigation panel and the page. Making it
// fills the renderer's list.
#include <functional>
#include <memory>

#include "MeterModeScreen.h"

class SetupWizardScreenModel : public MeterModeScreen {
 public:
  using MakePage = std::function<std::shared_ptr<ScreenMainView>(const kit::Rect& middleFrame)>;
  explicit SetupWizardScreenModel(const MakePage& makePage);

  std::shared_ptr<ScreenMainView> page;
};
