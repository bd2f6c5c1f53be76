/*
 * Applies the editor to the report settings, then asks the controller for the viewer; does neither
 * when the set's first slot is empty.
 */
#include "CommonButtonActionClass.h"

#include "CReportSettingVO.h"
#include "Controller.h"
#include "UpdateReportObject.h"

bool CommonButtonActionClass::viewOnScreenButtonAction(kit::View& editor) {
  const auto& set = CReportSettingVO::Instance().getReportSet();
  if (!set || !set->getReportSet(0)) return false;
  UpdateReportObject().applyEditor(editor);
  constexpr int kReportCategory = 2, kReportViewerTag = 7;
  Controller::sharedController().execute(kReportCategory, kReportViewerTag);
  return true;
}
