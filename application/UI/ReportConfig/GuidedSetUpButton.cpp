/*
 * Makes a button whose title is looked up once, at creation, and whose action captures nothing, so
 * it depends on no state of the screen that hosts it.
 */
#include "GuidedSetUpButton.h"

#include "AppConfig.h"
#include "Controller.h"

namespace {

constexpr int kReportCategory = 2, kNameStepTag = 1;
constexpr int kGuidedSetUpTitle = 2620;

}  // namespace

std::shared_ptr<CustomButton> makeGuidedSetUpButton(const kit::Rect& frame) {
  auto button = std::make_shared<CustomButton>(frame);
  button->setTitle(AppConfig::sharedConfigFile().getValueOfKey(kGuidedSetUpTitle));
  button->setAction([](kit::Control&) { Controller::sharedController().execute(kReportCategory, kNameStepTag); });
  return button;
}
