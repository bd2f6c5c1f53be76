#pragma once
// The step bar of the three-step meter setup wizard (name; time, date and language; save).
#include "GuidedStepPanel.h"

class CustomGuidedMeter : public GuidedStepPanel {
 public:
  static constexpr int kSteps = 3;
  // The current step of every meter step bar made from now on (0-2; others highlight none).
  static void initializeStaticValue(int step);
  static int currentStaticValue();

  explicit CustomGuidedMeter(const kit::Rect& frame);
};
