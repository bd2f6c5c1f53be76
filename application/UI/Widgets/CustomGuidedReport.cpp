/*
 * Supplies GuidedStepPanel with what makes it the report bar: the current step, a style, six
 * caption frames and the matching texts. The step is held in one process-wide variable that the
 * constructor reads, so initializeStaticValue has to run before the bar it is meant for is made.
 */
#include "CustomGuidedReport.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"

namespace {

int& reportIndex() {
  static int index = 0;
  return index;
}

const std::vector<int> kCaptionIds{1188, 1307, 1239, 1113, 1017, 1224};

// The last three captions take the heights their languages need; all are centred vertically.
std::vector<kit::Rect> captionFrames(const kit::Rect& frame) {
  const GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const double u = frame.width / CustomGuidedReport::kSteps;
  const double heights[CustomGuidedReport::kSteps] = {20, 20, 20, gv.labelHeightReportsequenceIndigatorGT(),
                                                       gv.labelHeightReportsequenceIndigator(),
                                                       gv.labelHeightReportsequenceIndigatorRTC()};
  std::vector<kit::Rect> frames;
  for (int k = 0; k < CustomGuidedReport::kSteps; ++k) {
    // A height of zero or less falls back to 20, so the caption still has room to show.
    const double h = heights[k] > 0 ? heights[k] : 20;
    // The last caption gives up the 18 points of left offset so that it ends at the frame's edge:
    // with a width of 600, u is 100 and it runs from 518 to 600.
    const double width = k == CustomGuidedReport::kSteps - 1 ? u - 18 : u;
    frames.push_back({18 + k * u, (frame.height - h) / 2, width, h});
  }
  return frames;
}

std::vector<std::string> captionTexts() {
  std::vector<std::string> texts;
  for (int id : kCaptionIds) texts.push_back(AppConfig::sharedConfigFile().getValueOfKey(id));
  return texts;
}

GuidedStepPanel::Style reportStyle() { return {kCaptionIds, kit::Color::rgb(0.49, 0.49, 0.49), true, false}; }

}  // namespace

void CustomGuidedReport::initializeStaticValue(int step) { reportIndex() = step; }
int CustomGuidedReport::currentStaticValue() { return reportIndex(); }

CustomGuidedReport::CustomGuidedReport(const kit::Rect& frame)
    : GuidedStepPanel(frame, reportIndex(), reportStyle(), captionFrames(frame), captionTexts()) {}
