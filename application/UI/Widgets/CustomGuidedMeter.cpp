/*
 * Builds a step panel from one step index shared by the whole program. The index must be set
 * through initializeStaticValue before a meter is constructed, because the constructor reads it
 * then; until set it is 0.
 */
#include "CustomGuidedMeter.h"

#include "AppConfig.h"

namespace {

int& meterIndex() {
  static int index = 0;
  return index;
}

std::vector<kit::Rect> captionFrames(const kit::Rect& frame) {
  const double u = frame.width / CustomGuidedMeter::kSteps;
  std::vector<kit::Rect> frames;
  // Captions get equal columns, 20 high and centred vertically: a frame 60 high puts them at y =
  // 20.
  for (int k = 0; k < CustomGuidedMeter::kSteps; ++k) frames.push_back({k * u, (frame.height - 20) / 2, u, 20});
  return frames;
}

// The second caption's text may carry "&&", shown as one "&".
std::vector<std::string> captionTexts(const std::vector<int>& ids) {
  std::vector<std::string> texts;
  for (int id : ids) texts.push_back(AppConfig::sharedConfigFile().getValueOfKey(id));
  std::string& second = texts[1];
  // Searching on from at + 1 keeps the remaining "&" from pairing again, so "&&&&" becomes "&&".
  for (size_t at = second.find("&&"); at != std::string::npos; at = second.find("&&", at + 1)) second.erase(at, 1);
  return texts;
}

GuidedStepPanel::Style meterStyle() { return {{1188, 1306, 1227}, kit::Color::black(), false, true}; }

}  // namespace

void CustomGuidedMeter::initializeStaticValue(int step) { meterIndex() = step; }
int CustomGuidedMeter::currentStaticValue() { return meterIndex(); }

CustomGuidedMeter::CustomGuidedMeter(const kit::Rect& frame)
    : GuidedStepPanel(frame, meterIndex(), meterStyle(), captionFrames(frame), captionTexts(meterStyle().captionIds)) {}
