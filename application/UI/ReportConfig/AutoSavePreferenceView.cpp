#include "AutoSavePreferenceView.h"

#include "AppConfig.h"
#include "CommonButtonActionClass.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UpdateReportObject.h"

namespace {

// File names leave out a name and an ID kept off the reports.
constexpr int kHiddenNameNoteText = 9808;

}  // namespace

AutoSavePreferenceView::AutoSavePreferenceView(const kit::Rect& frame) : PreferenceView(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  // The file names are made of the meter's patient; the stored file is not read here.
  gv.setBFromCreateReports(false);
  UpdateReportObject().refreshNameInReportSetting();
  const kit::Rect sub = addHeaders(1018, 1261, gv.labelSubHeaderAutosavePreferencesHeight());
  const double height = frame.height * 180 / 646;
  const kit::Rect editor{sub.x, sub.y - gv.twentyPixelMeasure() - height, width778(frame.width), height};
  objAutoSaveView_ = std::make_shared<AutoSaveView>(editor);
  objAutoSaveView_->setAllStringValues();
  objAutoSaveView_->createAutoSave(editor, true);
  addSubview(objAutoSaveView_);
  // Under the box, where its texts begin.
  const double ten = gv.tenPixelMeasure(), noteHeight = 2 * gv.twentyPixelMeasure();
  hiddenNameNote_ = std::make_shared<CustomLabel>(
      kit::Rect{editor.x + ten, editor.y - ten - noteHeight, editor.width - 2 * ten, noteHeight},
      AppConfig::sharedConfigFile().getValueOfKey(kHiddenNameNoteText));
  hiddenNameNote_->setFont(toKitFont(gv.instructionTextFont()));
  hiddenNameNote_->setTextColor(toKitColor(gv.informativeTextColor()));
  addSubview(hiddenNameNote_);
}

bool AutoSavePreferenceView::updateReportObject() {
  UpdateReportObject store;
  store.applyEditor(*objAutoSaveView_);
  store.reportSettingWrite();
  return true;
}

bool AutoSavePreferenceView::cleanUpViews() {
  if (objAutoSaveView_->validateData(false)) updateReportObject();
  return true;
}

void AutoSavePreferenceView::viewOnScreenAction() {
  CommonButtonActionClass::viewOnScreenButtonAction(*objAutoSaveView_);
}
