/*
 * Edits the weekly pattern's on/off switch and target range, and keeps the user from leaving or
 * saving with a bad range while the pattern is on. The fields report typing and the end of editing
 * to this class, which asks rules_ for a verdict and turns it into alert text, focus and the
 * shared flag that allows a change of view. Switching the pattern off dims the range and lifts
 * those checks. On saving, the switch and a valid range go to the UI copy and from there to a
 * MeterWriteStage, which is requested before the write call.
 */
#include "WeeklyPatterns.h"

#include <mutex>

#include "AppConfig.h"
#include "DeviceDataMutex.h"
#include "EditorControls.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MeterNavigationID.h"
#include "MeterWriteStage.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "stDeviceObject.h"

namespace {

constexpr int kTitleText = 1325;
constexpr int kInstructionText = 1332;
constexpr int kMessageText = 1540;
constexpr int kNoteText = 1603;
constexpr int kRangeText = 1357;
// What the switch turns on and off: the meter's weekly pattern messages (not the screen's own name).
constexpr int kSwitchName = 9780;
// Screen readers call the range's fields by the range and their place: "...: lower limit".
constexpr int kNameForm = 9540, kLowerLimitName = 9541, kUpperLimitName = 9542;
constexpr int kMgdlText = 1180;
constexpr int kMmolText = 1537;

// The UI copy as the meter link last read it, with the default range of a new meter.
const stDeviceObject& freshUiCopy() {
  // Called while rules_ is being initialised, so the UI copy is already fresh when the constructor
  // body and setupView() read it. The default range is put into the UI copy alone; the device data
  // gets it when the user saves.
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    ui.copyFrom(*screen::state().readMeterData());
  }
  WeeklyPatternRules::defaultTargets(ui);
  return ui;
}

}  // namespace

WeeklyPatterns::WeeklyPatterns(const kit::Rect& frame)
    : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag, .successDelaySeconds = 1.0}), rules_(freshUiCopy()) {
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  bUnitsMG_ = ui.nGluUnits_$gunits != 0;
  toggleStatus_ = ui.nStatus_$wktrend != 0 ? 1 : 0;
  const int language = screen::state().iApplicationLanguage();
  // The text column starts to the right of the button, so this width shifts all the texts and
  // fields: with a margin of 20 the column begins at 140 or at 134.
  toggleBtnWidth_ = (language >= 1 && language <= 8 && language != 6) ? 100 : 94;
  setupView();
}

std::shared_ptr<CustomLabel> WeeklyPatterns::label(const kit::Rect& frame, const std::string& value, const AppFont& font) {
  auto l = std::make_shared<CustomLabel>(frame, value);
  l->setFont(toKitFont(font));
  l->setTextColor(toKitColor(screen::state().informativeTextColor()));
  l->setDrawsBackground(false);
  addSubview(l);
  return l;
}

std::shared_ptr<CustomTextField> WeeklyPatterns::rangeField(const kit::Rect& frame, int mgdl) {
  GlobalVariableClass& gv = screen::state();
  auto field = std::make_shared<CustomTextField>(frame);
  field->setFont(toKitFont(gv.textFontWithSize23()));
  field->setTextColor(toKitColor(gv.informativeTextColor()));
  field->setAlignment(kit::TextAlignment::Right);
  field->setBezeled(true);
  field->setBCheckForDirty(true);
  field->setStringValue(rules_.displayText(mgdl));
  // Set after the text is filled in, so the initial value cannot reach controlTextDidChange() as
  // an edit while the range fields are still being created.
  field->setDelegate(this);
  addSubview(field);
  return field;
}

// Each piece is placed from the frame of the one above it, with y growing upwards, so the order of
// creation is also the order on screen. Moving or resizing one piece shifts everything below it.
void WeeklyPatterns::setupView() {
  GlobalVariableClass& gv = screen::state();
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  const double t = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure(), w = bounds().width;
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  textTitle_ = label(header, screen::text(kTitleText), gv.headerFont());
  textTitle_->setTextColor(toKitColor(gv.headerTextColor()));

  const double top = header.y - t;
  onOffButton_ = EditorControls::switchButton({t, top - 31, toggleBtnWidth_, 31}, screen::text(kSwitchName));
  onOffButton_->setAction([this](kit::Control&) { onoffButtonClick(); });
  addSubview(onOffButton_);

  const double textX = t + toggleBtnWidth_ + t;
  const double instructionHeight = gv.textInstructionWeeklyMessagesHeight();
  textInstruction_ = label({textX, top - instructionHeight, 596, instructionHeight}, screen::text(kInstructionText),
                           gv.instructionTextFont());
  const double messageHeight = gv.messageLabelWeeklyMessagesHeight();
  textMessage_ = label({textX, textInstruction_->frame().y - t - messageHeight, 596, messageHeight},
                       screen::text(kMessageText), gv.instructionTextFont());
  textNote_ =
      label({textX, textMessage_->frame().y - t - 36, 596, 36}, screen::text(kNoteText), gv.instructionTextFont());

  line_ = std::make_shared<kit::View>(kit::Rect{t, textNote_->frame().y - t - 1, w * 0.97, 1});
  line_->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.8)); });
  addSubview(line_);
  labelforTargetRange_ =
      label({textX, line_->frame().y - t - 18, 400, 18}, screen::text(kRangeText), gv.textFontBoldWithSize14());

  const double fieldY = labelforTargetRange_->frame().y - t - 30;
  targetRangeBegin_ = rangeField({textX, fieldY, 60, 30}, ui.nTargetRangeLow_$wktrend);
  labelforhighphan_ = label({textX + 60 + 12, fieldY + 5, 20, 20}, "-", gv.textFontBoldWithSize14());
  targetRangeEnd_ = rangeField({labelforhighphan_->frame().maxX() + 5, fieldY, 60, 30}, ui.nTargetRangeHigh_$wktrend);
  targetRangeBegin_->setAccessibilityLabel(localizedFormat(screen::text(kNameForm), {screen::text(kRangeText), screen::text(kLowerLimitName)}));
  targetRangeEnd_->setAccessibilityLabel(localizedFormat(screen::text(kNameForm), {screen::text(kRangeText), screen::text(kUpperLimitName)}));
  // The two fields point at each other, so Tab goes back and forth between low and high.
  targetRangeBegin_->setNextKeyView(targetRangeEnd_.get());
  targetRangeEnd_->setNextKeyView(targetRangeBegin_.get());
  labelmgdl_ = label({targetRangeEnd_->frame().maxX() + ten, fieldY + 3, 50, 20},
                     screen::text(bUnitsMG_ ? kMgdlText : kMmolText), gv.instructionTextFont());
  objAlertView_ = std::make_shared<AlertView>(kit::Rect{textX, fieldY - t - 30, 600, 30});
  objAlertView_->setHidden(true);
  addSubview(objAlertView_);

  // These are the texts a refused keystroke falls back to, so they must hold the starting values
  // before the user can type.
  validWeeklyMin_ = targetRangeBegin_->stringValue();
  validWeeklyMax_ = targetRangeEnd_->stringValue();
  // Comes last because it dereferences the button, the labels, both fields and the alert.
  assignLimitUIState();
}

void WeeklyPatterns::assignLimitUIState() {
  GlobalVariableClass& gv = screen::state();
  const bool on = toggleStatus_ == 1;
  const kit::Color textColor = on ? toKitColor(gv.informativeTextColor()) : kit::Color::platformGrey();
  labelforTargetRange_->setTextColor(textColor);
  labelmgdl_->setTextColor(textColor);
  EditorControls::showSwitch(*onOffButton_, toggleStatus_);
  for (kit::View* v : {line_.get(), static_cast<kit::View*>(labelforTargetRange_.get()),
                       static_cast<kit::View*>(targetRangeBegin_.get()), static_cast<kit::View*>(targetRangeEnd_.get()),
                       static_cast<kit::View*>(labelforhighphan_.get()), static_cast<kit::View*>(labelmgdl_.get())})
    v->setAlpha(on ? 1.0 : 0.5);
  targetRangeBegin_->setEnabled(on);
  targetRangeEnd_->setEnabled(on);
  // With the pattern off the range does not matter: the alert goes away and the user may leave,
  // even if the fields still hold a bad range.
  if (!on) {
    objAlertView_->setHidden(true);
    gv.setBViewCanChange(true);
    return;
  }
  // The check runs before the alert is shown because it also writes the alert's message. Switching
  // the pattern on again therefore brings back the alert for a range that was left invalid.
  const bool valid = validation();
  // The focus is moved just when the editor is in a window.
  if (kit::Window* w = window()) w->makeFirstResponder(targetRangeBegin_.get());
  objAlertView_->setHidden(valid);
  gv.setBViewCanChange(valid);
}

void WeeklyPatterns::onoffButtonClick() {
  markChanged();
  toggleStatus_ = toggleStatus_ == 1 ? 0 : 1;
  assignLimitUIState();
}

// On failure this fills in the alert's text and bTabEnabled_ but does not show the alert; callers
// decide that. A valid range leaves bTabEnabled_ as it was, so it may be read only after a failed
// check.
bool WeeklyPatterns::validation() {
  const WeeklyPatternRules::Check check = rules_.validation(targetRangeBegin_->stringValue(), targetRangeEnd_->stringValue());
  if (check.valid) return true;
  objAlertView_->alertMessageLable().setStringValue(localizedFormat(screen::text(check.messageId), check.arguments));
  bTabEnabled_ = check.tabEnabled;
  return false;
}

// The change is marked before the text is judged, so a refused or emptied entry also counts as an
// edit. An empty field keeps the last accepted text and leaves the view-change flag alone until
// something is typed.
void WeeklyPatterns::controlTextDidChange(kit::TextField& field) {
  GlobalVariableClass& gv = screen::state();
  gv.dirty = true;
  std::string& lastAccepted = &field == targetRangeBegin_.get() ? validWeeklyMin_ : validWeeklyMax_;
  switch (rules_.typing(field.stringValue())) {
    case WeeklyPatternRules::Typing::kEmpty: return;
    case WeeklyPatternRules::Typing::kRefused: field.setStringValue(lastAccepted); return;
    case WeeklyPatternRules::Typing::kAccepted: lastAccepted = field.stringValue(); break;
  }
  // The order counts: validation() must run first to set bTabEnabled_. In mg/dL, a low of 60
  // blocks leaving, while 150 with a high of 100 does not, as both values are within the limits.
  // On the way to 120 the first "1" blocks too, until the number is complete.
  const bool canLeave = validation() || toggleStatus_ == 0 || bTabEnabled_;
  gv.setBViewCanChange(canLeave);
}

// A value outside the limits brings the user back to the field it was typed in.
void WeeklyPatterns::controlTextDidEndEditing(kit::TextField& field) {
  // Moving the focus below can end editing again and call this method while it is still running;
  // the flag stops that second round.
  if (refocusing_) return;
  if (validation()) {
    objAlertView_->setHidden(true);
    if (ScreenShell* shell = ScreenShell::shared()) shell->setExportDataMenuEnableState(true);
    return;
  }
  objAlertView_->setHidden(false);
  // When low is merely above high, the alert shows but the focus may move on, because the user may
  // want to correct the other field.
  if (bTabEnabled_) return;
  kit::Window* w = window();
  if (w == nullptr) return;
  refocusing_ = true;
  if (&field == targetRangeEnd_.get()) {
    w->makeFirstResponder(targetRangeEnd_.get());
    if (ScreenShell* shell = ScreenShell::shared()) shell->setExportDataMenuEnableState(false);
  } else {
    w->makeFirstResponder(targetRangeBegin_.get());
    targetRangeBegin_->selectAll();
  }
  refocusing_ = false;
}

// Shows or hides the alert as a side effect, and on failure sets this editor's tag as the current
// action. A pattern that is off passes without looking at the fields. The answer is always a
// value, never an empty optional.
std::optional<bool> WeeklyPatterns::validateEntries() {
  const bool ok = toggleStatus_ == 0 || validation();
  objAlertView_->setHidden(ok);
  if (!ok) MeterNavigationID::sharedManager().setActionTagID(kOwnTag);
  return ok;
}

bool WeeklyPatterns::navigationRefused() {
  // Called for its side effects, the alert and the action tag; the result is not needed here.
  validateEntries();
  return true;
}

// With the pattern on, a range that fails its check is never saved.
bool WeeklyPatterns::readyToSave() {
  // The switch is tested first, so with the pattern off validation() does not run and the alert's
  // text stays untouched.
  if (toggleStatus_ == 0 || validation()) return true;
  objAlertView_->setHidden(false);
  return false;
}

void WeeklyPatterns::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

int WeeklyPatterns::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // The button's own state decides what is saved, and toggleStatus_ is brought in line with it.
  toggleStatus_ = onOffButton_->state() != 0 ? 1 : 0;
  ui.nStatus_$wktrend = toggleStatus_;
  // With the pattern off an invalid range is not held against the user: the stored targets stay.
  if (validation()) {
    ui.nTargetRangeLow_$wktrend = rules_.storedValue(targetRangeBegin_->stringValue());
    ui.nTargetRangeHigh_$wktrend = rules_.storedValue(targetRangeEnd_->stringValue());
  }
  {
    // The staged data takes its values from the UI copy, so it gets the old targets when the range
    // was not valid. The block ends the stage's life before writeWktrend() is called.
    MeterWriteStage stage({kMeterCmmdSetWeeklyTrend});
    stDeviceObject& priv = stage.device();
    priv.nStatus_$wktrend = ui.nStatus_$wktrend;
    priv.nTargetRangeLow_$wktrend = ui.nTargetRangeLow_$wktrend;
    priv.nTargetRangeHigh_$wktrend = ui.nTargetRangeHigh_$wktrend;
    stage.request();
  }
  return gv.writeWktrend();
}
