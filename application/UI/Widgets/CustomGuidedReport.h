#pragma once
// The step bar of the six-step guided report set-up (name, time frame, reports, glucose targets,
// auto-save, ready).
#include "GuidedStepPanel.h"

class CustomGuidedReport : public GuidedStepPanel {
 public:
  static constexpr int kSteps = 6;
  // The current step of every report step bar made from now on (0-5; others highlight none).
  static void initializeStaticValue(int step);
  static int currentStaticValue();

  explicit CustomGuidedReport(const kit::Rect& frame);
};
