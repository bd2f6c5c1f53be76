/*
 * Reads the shared report settings, works out one flag and gives it to both buttons of the first
 * status bar found among the current views.
 */
#include "ReportStatusBarButtons.h"

#include "CReportSettingVO.h"
#include "MyStatusBar.h"
#include "UIRenderer.h"

namespace ReportStatusBarButtons {

void changeButtons() {
  const CReportSettingVO& settings = CReportSettingVO::Instance();
  const auto& autoSave = settings.getAutoSave();
  const auto& frame = settings.getTimeFrame();
  const auto& targets = settings.getGlucoseTargets();
  const auto& set = settings.getReportSet();
  // A missing entry object counts as valid, but a missing report set does not: with no auto-save
  // object, no errors and an empty set, both buttons go off.
  const bool enabled = !(autoSave && autoSave->getError()) && !(frame && frame->getError()) &&
                       !(targets && targets->getError()) && set && set->getReportSet(0);
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
      bar->saveToMeter_button().setEnabled(enabled);
      bar->cancelChanges_button().setEnabled(enabled);
      return;
    }
  }
}

}  // namespace ReportStatusBarButtons
