/*
 * Copies the meter's data into the shared UI object, then works on its own 0/1 fields until a
 * save. The constructor fills those fields before it builds the controls, because the check boxes
 * take their first state from them. A click on the switch or the long-acting box flips a field,
 * repaints from it and marks the editor changed, leaving the shared object alone. saveChanges puts
 * the fields into the shared object, carries them on to the write stage and then asks for the
 * logbook write.
 */
#include "InsulinSettingView.h"

#include <mutex>

#include "AppConfig.h"
#include "DeviceDataMutex.h"
#include "EditorControls.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterWriteStage.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

constexpr int kSwitchName = 9563;  // what screen readers call the switch: "Insulin logging"

kit::AttributedString checkTitle(int id) {
  GlobalVariableClass& gv = screen::state();
  kit::TextAttributes look;
  look.font = toKitFont(gv.instructionTextFont());
  look.color = toKitColor(gv.informativeTextColor());
  kit::AttributedString title;
  title.append(screen::text(id), look);
  return title;
}

}  // namespace

InsulinSettingView::InsulinSettingView(const kit::Rect& frame) : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}) {
  GlobalVariableClass& gv = screen::state();
  {
    // The lock covers the copy out of the meter data; the reads below use the copied object after
    // the lock is released.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*gv.readMeterData());
  }
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  toggleBtnWidth_ = switchWidthFor(gv.iApplicationLanguage());
  // Any nonzero value becomes 1, because the code below tests for exactly 1: a stored 2 would
  // otherwise show as off.
  toggleStatus_ = ui.nStatusOfLogInsulinButton$inslog != 0 ? 1 : 0;
  insulinRapidStatus_ = 1;
  insulinLongStatus_ = ui.nLogLongActingInsulin$inslog != 0 ? 1 : 0;
  setupView();
}

double InsulinSettingView::switchWidthFor(int layoutLanguage) {
  // Layouts 1 to 5, 7 and 8 get the wide switch: 3 gives 100, while 0, 6 and 9 give 94.
  return layoutLanguage >= 1 && layoutLanguage <= 8 && layoutLanguage != 6 ? 100 : 94;
}

// Places everything downward from the header; y grows upward here, so each step down subtracts a
// gap and the height of the next control. With header.y 400 and a 20-point measure, the switch
// stands at 349, the line at 319, the caption at 281 and the two boxes at 251 and 221.
void InsulinSettingView::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double w = bounds().width;
  const double twenty = gv.twentyPixelMeasure();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  textTitle_ = std::make_shared<CustomLabel>(header, screen::text(2017));
  textTitle_->setFont(toKitFont(gv.headerFont()));
  textTitle_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(textTitle_);

  const double switchY = header.y - twenty - 31;
  onOffButton_ = EditorControls::switchButton({twenty, switchY, toggleBtnWidth_, 31}, screen::text(kSwitchName));
  onOffButton_->setAction([this](kit::Control&) { onoffButtonClick(); });
  addSubview(onOffButton_);

  const double textX = twenty + toggleBtnWidth_ + twenty;
  textInstruction_ =
      std::make_shared<CustomLabel>(kit::Rect{textX, switchY - 9, w * 500 / 846, 40}, screen::text(1334));
  textInstruction_->setFont(toKitFont(gv.instructionTextFont()));
  textInstruction_->setTextColor(toKitColor(gv.informativeTextColor()));
  textInstruction_->setLineBreak(kit::LineBreak::WordWrap);
  addSubview(textInstruction_);
  textInstructionBtnStatus_ = std::make_shared<CustomLabel>(kit::Rect{textX, switchY - 9 - 18, w * 500 / 846, 18});
  // Stays hidden, yet showSwitchState still writes the on or off text into it at each repaint.
  textInstructionBtnStatus_->setHidden(true);
  addSubview(textInstructionBtnStatus_);

  const double lineY = switchY - twenty - 10;
  line_ = std::make_shared<kit::View>(kit::Rect{twenty, lineY, w * 0.97, 1});
  line_->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.8)); });
  addSubview(line_);

  textInsulintypetitle_ =
      std::make_shared<CustomLabel>(kit::Rect{twenty, lineY - twenty - 18, w - 2 * twenty, 18}, screen::text(1156));
  textInsulintypetitle_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  addSubview(textInsulintypetitle_);
  const double rapidY = textInsulintypetitle_->frame().y - 10 - 20;
  insulinRapid_ = std::make_shared<MyCheckBox>(kit::Rect{twenty, rapidY, w / 2, 20});
  insulinRapid_->setAttributedTitle(checkTitle(1222));
  insulinRapid_->setState(insulinRapidStatus_);
  insulinRapid_->setAction([this](kit::Control&) { insulinRapidChecked(); });
  addSubview(insulinRapid_);
  insulinLong_ = std::make_shared<MyCheckBox>(kit::Rect{twenty, rapidY - 10 - 20, w / 2, 20});
  insulinLong_->setAttributedTitle(checkTitle(1158));
  insulinLong_->setState(insulinLongStatus_);
  insulinLong_->setAction([this](kit::Control&) { insulinLongChecked(); });
  addSubview(insulinLong_);
  // Comes last because it dereferences the switch, the line, the caption, both boxes and the
  // hidden label, which must exist by then.
  showSwitchState();
}

void InsulinSettingView::showSwitchState() {
  GlobalVariableClass& gv = screen::state();
  const bool on = toggleStatus_ == 1;
  EditorControls::showSwitch(*onOffButton_, toggleStatus_);
  const double alpha = on ? 1.0 : 0.5;
  // The switch and its instruction are left out, so they keep full strength while logging is off
  // and the user can still turn it on.
  for (kit::View* v : {static_cast<kit::View*>(line_.get()), static_cast<kit::View*>(textInsulintypetitle_.get()),
                       static_cast<kit::View*>(insulinRapid_.get()), static_cast<kit::View*>(insulinLong_.get())}) {
    v->setAlpha(alpha);
  }
  insulinRapid_->setEnabled(on);
  insulinLong_->setEnabled(on);
  textInsulintypetitle_->setTextColor(on ? toKitColor(gv.informativeTextColor()) : kit::Color::platformGrey());
  textInstructionBtnStatus_->setStringValue(screen::text(on ? 1296 : 1295));
}

void InsulinSettingView::onoffButtonClick() {
  toggleStatus_ = toggleStatus_ == 1 ? 0 : 1;
  showSwitchState();
  markChanged();
}

// The rapid-acting box cannot be cleared: a click leaves it ticked and changes nothing.
void InsulinSettingView::insulinRapidChecked() {
  // Sets the tick again, whatever the click did to the box's own state.
  insulinRapid_->setState(1);
  takeChoice(insulinRapidStatus_, 1);
}

void InsulinSettingView::insulinLongChecked() {
  insulinLongStatus_ = insulinLongStatus_ == 1 ? 0 : 1;
  // The box is set from the field, so the picture and the value to be saved cannot drift apart.
  insulinLong_->setState(insulinLongStatus_);
  markChanged();
}

void InsulinSettingView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

int InsulinSettingView::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nStatusOfLogInsulinButton$inslog = toggleStatus_;
  ui.nLogLongActingInsulin$inslog = insulinLongStatus_;
  {
    // The block ends the stage's life before writeLogbook runs. Both values must be in the staged
    // device before request is called; the rapid-acting choice is fixed and is not staged.
    MeterWriteStage stage({kMeterCmmdSetInsulinLog});
    stDeviceObject& priv = stage.device();
    priv.nStatusOfLogInsulinButton$inslog = ui.nStatusOfLogInsulinButton$inslog;
    priv.nLogLongActingInsulin$inslog = ui.nLogLongActingInsulin$inslog;
    stage.request();
  }
  return gv.writeLogbook();
}
