/*
 * Builds and runs the editor for a custom glucose range and a hypo threshold, with the meter's own
 * range as the alternative. createGlucoseTargetView has to come first: it reads the unit and the
 * weekly-pattern flag, builds one of two layouts, fills the fields and settles which range shows.
 * Typed text then passes through checkGlucoseValues, and showResult spreads the outcome to the
 * strip, the shared screen state and the settings' error flag. A check that fails as editing ends
 * locks the focus in that field until a later check passes. Settings hold mg/dL, while the fields
 * hold text in the meter's unit.
 */
#include "GlucoseTargetView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "GlucoseRangeTitles.h"
#include "Graphics.h"
#include "Joined.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "NotificationCenter.h"
#include "ReportStatusBarButtons.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

// Gives a reference into the shared settings, so whatever is set through it changes them at once,
// without a separate save here.
CGlucoseTargetsVO& targets() {
  CReportSettingVO& settings = CReportSettingVO::Instance();
  return *settings.getGlucoseTargets();
}

// Limits in mg/dL.
constexpr int kRangeLow = 70, kRangeHigh = 180, kThresholdLow = 1, kThresholdHigh = 69, kThresholdFloor = 20;
// The floor of 20 mg/dL is about 1.11 mmol/L; this is that value to the one decimal the field
// shows.
constexpr float kThresholdFloorMmol = 1.1f;
constexpr int kLowTargetName = 1380, kHighTargetName = 1379, kHypoThresholdName = 1125;

// The unit shown beside the custom range's figures.
std::string unitCaption(bool mmol) { return mmol ? vantrel::joined(" ", screen::text(1537)) : screen::text(1180); }

}  // namespace

// A text field that refuses to give up the focus while the editor has it locked. The lock itself
// is set in lockAllBut and cleared in unlockFields.
class GlucoseTargetView::TargetField : public CustomTextField {
 public:
  TargetField(const kit::Rect& frame, const GlucoseTargetView& editor) : CustomTextField(frame), editor_(editor) {}
  bool resignFirstResponder() override {
    // The base class goes first and the lock is read afterwards, so a lock set by the
    // end-of-editing handler during this call already counts.
    if (!CustomTextField::resignFirstResponder()) return false;
    return editor_.lockedField_ != this;
  }

 private:
  // Read on each attempt to leave the field, so the field must not outlive its editor.
  const GlucoseTargetView& editor_;
};

GlucoseTargetView::GlucoseTargetView(const kit::Rect& frame) : kit::View(frame) {}

// Builds the controls, then fills them, then decides what is visible; the later steps dereference
// controls and read texts made by the earlier ones. The unit, separator and weekly-pattern flag
// are read once here, so a panel already built does not follow later changes to them.
void GlucoseTargetView::createGlucoseTargetView(const kit::Rect& frame, bool largeSize) {
  bLargeSizeMode_ = largeSize;
  // Read before anything is built, because the small panel's setMeterSelectedState(false) below
  // turns a stored type of 1 into 0.
  const unsigned storedType = targets().getTargetRangeType();
  stDeviceObject& device = stDeviceObject::sharedDevObj();
  mmol_ = device.nGluUnits_$gunits == 0;
  separator_ = static_cast<char>(GlobalVariableClass::decimalSeparatorChar());
  bShowWeeklyTrends_ = device.nStatus_$wktrend != 0;
  // A meter without a weekly-pattern range gets the usual one in the application's copy.
  if (device.nTargetRangeLow_$wktrend == 0 && device.nTargetRangeHigh_$wktrend == 0) {
    // Written into the shared device object, so other readers of that object see 70 to 140 too. A
    // range with just one end at zero is left alone.
    device.nTargetRangeLow_$wktrend = 70;
    device.nTargetRangeHigh_$wktrend = 140;
  }
  if (largeSize) {
    buildControls({0, 0, frame.width, frame.height});
    nameFields();
    fill();
    largeModeComponentsSettings();
    bEditMode_ = true;
    return;
  }
  buildSmallControls({0, 0, frame.width, frame.height});
  nameFields();
  fill();
  smallModeComponentsSettings();
  // Edit mode, for good: the custom range editable unless the meter's range is chosen.
  bEditMode_ = true;
  // Starts from the custom range whatever was stored; if the meter's range was chosen and can be
  // offered, the last step below puts it back.
  setMeterSelectedState(false);
  setCustomTargetRangeStatus(!myMatrix_ || myMatrix_->selectedColumn() == 0);
  if (bShowWeeklyTrends_ && storedType != 0) {
    // The matrix exists exactly when the weekly pattern is on, so the flag tested above also
    // guards this pointer. The action is called by hand to restore type 1 and to rebuild the
    // read-only text from the filled fields.
    myMatrix_->selectCellAtIndex(1);
    meterTargetRangeRadioButtonAction();
  }
}

// The fields' names for screen readers: the dash between the range's ends is no name.
void GlucoseTargetView::nameFields() {
  fields_[0]->setAccessibilityLabel(screen::text(kLowTargetName));
  fields_[1]->setAccessibilityLabel(screen::text(kHighTargetName));
  fields_[2]->setAccessibilityLabel(screen::text(kHypoThresholdName));
}

// The small panel: heading, the range choice, the custom range (or its read-only text) and the
// meter's range on the left; a separator; the hypo threshold on the right; the message strip
// along the bottom.
void GlucoseTargetView::buildSmallControls(const kit::Rect& bounds) {
  GlobalVariableClass& gv = screen::state();
  const kit::Font values = toKitFont(gv.textFontWithSize23()), small = toKitFont(gv.instructionTextFont());
  const kit::Color ink = toKitColor(gv.informativeTextColor());
  const double w = bounds.width, h = bounds.height;
  box_ = std::make_shared<CustomBox>(bounds);
  box_->setBordered(true);
  box_->setLineColor(kit::Color::grey(0.8));
  box_->setStartColor(kit::Color::grey(0.949));
  box_->setFirstMidColor(kit::Color::white());
  box_->setFirstMidDistance(0.82f);
  box_->setSecondMidColor(kit::Color::grey(0.875));
  box_->setSecondMidDistance(0.82f);
  box_->setStopColor(kit::Color::grey(0.933));
  box_->setMultiColor(true);
  addSubview(box_);
  const auto label = [this](const kit::Rect& r, const std::string& s, const kit::Font& font) { return addLabel(r, s, font); };
  header_ = label({10, h - 26, 240, 18}, screen::text(mmol_ ? 1696 : 1114), toKitFont(gv.textFontBoldWithSize14()));
  header_->setTextColor(toKitColor(gv.colorRGB_95_140_0()));
  const double choiceY = h - 54, rowY = h - 92;
  if (bShowWeeklyTrends_) {
    const std::string customTitle = GlucoseRangeTitles::customRange(screen::text(1069));
    const std::string meterTitle = GlucoseRangeTitles::meterRange(screen::text(1176));
    // Titles on two lines get taller cells, with the same top edge.
    const bool twoLines = (customTitle + meterTitle).find('\n') != std::string::npos;
    const kit::Size cell = twoLines ? kit::Size{132, 32} : kit::Size{120, 20};
    // Frames are placed by their bottom edge with y growing upward. The top is at choiceY + 20 in
    // both cases: a cell 20 high starts at choiceY, one 32 high at choiceY - 12.
    myMatrix_ = std::make_shared<kit::RadioMatrix>(kit::Point{10, choiceY + 20 - cell.height}, 1, 2, cell);
    myMatrix_->setCellTitle(0, customTitle);
    myMatrix_->setCellTitle(1, meterTitle);
    myMatrix_->cellAtIndex(0)->setTag(0);
    myMatrix_->cellAtIndex(1)->setTag(1);
    myMatrix_->setCellFont(small);
    myMatrix_->setCellTitleColor(ink);
    // Type 0 selects the custom column; any other stored type selects the meter's.
    myMatrix_->selectCellAtIndex(targets().getTargetRangeType() == 0 ? 0 : 1);
    myMatrix_->setCellAction(0, [this](kit::Control&) { customTargetRangeRadioButtonAction(); });
    myMatrix_->setCellAction(1, [this](kit::Control&) { meterTargetRangeRadioButtonAction(); });
    box_->addSubview(myMatrix_);
    // Placed as the panel's layout has always had it: beyond the small panel's edges, so it
    // takes no room from the choice.
    const double secondRowHeight = gv.secondRowRadioButtonLabelGlucoseTargetHeight();
    secondRowLabel_ = label({515, 230 - secondRowHeight, 200, secondRowHeight}, screen::text(1680), small);
  } else {
    // myMatrix_ stays null on this path, which is why later code tests it before asking for its
    // column or frame.
    matrixStandIn_ = label({31, choiceY, 200, 20}, screen::text(1283), small);
  }
  // Index 0 is the minimum, 1 the maximum and 2 the threshold. The tags 1 to 3 match the Field
  // values, so a Field minus one is an index into fields_ and accepted_.
  for (int i = 0; i < 3; ++i) {
    const kit::Rect r = i == 0 ? kit::Rect{20, rowY, 50, 27} : i == 1 ? kit::Rect{84, rowY, 50, 27} : kit::Rect{280, rowY, 50, 27};
    fields_[i] = std::make_shared<TargetField>(r, *this);
    fields_[i]->setTag(i + 1);
    fields_[i]->setAlignment(kit::TextAlignment::Right);
    fields_[i]->setFont(values);
    fields_[i]->setDelegate(this);
    box_->addSubview(fields_[i]);
  }
  mark_ = label({72, rowY + 4, 10, 20}, "-", toKitFont(gv.textFontBoldWithSize18()));
  mark_->setTextColor(kit::Color::black());
  customRangeGlucoseValuesLabel_ = label({20, rowY, 100, 25}, "", values);
  const std::string unit = unitCaption(mmol_);
  customUnit_ = label({144, rowY + 5, 50, 18}, unit, toKitFont(gv.textFontWithSize14()));
  meterTargetMinLabel_ = label({190, rowY, 80, 25}, "", values);
  // This panel writes both ends of the meter's range into the minimum label. The maximum label is
  // still created, with no size and hidden, because its accessor dereferences the pointer.
  meterTargetMaxLabel_ = label({190, rowY, 0, 0}, "", values);
  meterTargetMaxLabel_->setHidden(true);
  separatorBox_ = std::make_shared<CustomBox>(kit::Rect{264, 50, 1, 80});
  separatorBox_->setBordered(true);
  separatorBox_->setLineColor(kit::Color::grey(0.67));
  separatorBox_->initializeUnicolor(kit::Color::grey(0.67));
  box_->addSubview(separatorBox_);
  thresholdLabel_ = label({272, choiceY, w - 280, 20}, vantrel::joined(" ", screen::text(1124)), small);
  // A threshold text longer than the English takes a second line, as the range titles do.
  deepenToText(*thresholdLabel_);
  thresholdUnit_ = label({335, rowY + 5, w - 340, 18}, unit, toKitFont(gv.textFontWithSize14()));
  widenToText(*thresholdUnit_);
  // Kept for the large panel's members; the small panel shows no such texts.
  useWeeklyMessagesTargetRange_ = std::make_shared<MyCheckBox>(kit::Rect{0, 0, 0, 0}, "");
  useWeeklyMessagesTargetRange_->setState(targets().getTargetRangeType() == 1 ? 1 : 0);
  objAlertView_ = std::make_shared<AlertView>(kit::Rect{10, 5, w - 20, 36});
  objAlertView_->setHidden(true);
  box_->addSubview(objAlertView_);
  unlockFields();
}

// Adds the label to box_, so the builders must create the box before their first label.
std::shared_ptr<CustomLabel> GlucoseTargetView::addLabel(const kit::Rect& frame, const std::string& s, const kit::Font& font) {
  auto l = std::make_shared<CustomLabel>(frame, s);
  l->setFont(font);
  l->setTextColor(toKitColor(screen::state().informativeTextColor()));
  box_->addSubview(l);
  return l;
}

std::string GlucoseTargetView::rangeText(double low, double high) const { return displayText(low) + "-" + displayText(high); }

// Sets the texts before the visibility step, which measures them to place the unit and the meter's
// range. It leaves the panel read-only; createGlucoseTargetView switches editing on afterwards.
void GlucoseTargetView::smallModeComponentsSettings() {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  customRangeGlucoseValuesLabel_->setStringValue(rangeText(targets().getCustomRangeMin(), targets().getCustomRangeMax()));
  meterTargetMinLabel_->setStringValue(rangeText(device.nTargetRangeLow_$wktrend, device.nTargetRangeHigh_$wktrend));
  meterTargetMinLabel_->setHidden(!bShowWeeklyTrends_);
  svMeterMin_ = device.nTargetRangeLow_$wktrend;
  svMeterMax_ = device.nTargetRangeHigh_$wktrend;
  bEditMode_ = false;
  setCustomTargetRangeStatus(false);
}

// Shows the chosen range and stores the choice at once, but only swaps types 0 and 1. Any other
// stored type is kept: a 2 stays 2 whichever button is chosen. The large panel leaves here without
// storing anything.
void GlucoseTargetView::setMeterSelectedState(bool meter) {
  if (bLargeSizeMode_) return;
  setCustomTargetRangeStatus(!meter);
  bCustomSelected_ = !meter;
  CGlucoseTargetsVO& t = targets();
  if (meter && t.getTargetRangeType() == 0) t.setTargetRangeType(1);
  if (!meter && t.getTargetRangeType() == 1) t.setTargetRangeType(0);
}

// Swaps the two entry fields and their dash for the read-only text, or back, and moves what stands
// to the right of them. The order matters: the unit is placed from the widened text's right edge,
// and the meter's range from the unit's.
void GlucoseTargetView::setCustomTargetRangeStatus(bool editable) {
  customRangeGlucoseValuesLabel_->setHidden(editable);
  for (View* v : {static_cast<View*>(fields_[0].get()), static_cast<View*>(fields_[1].get()), static_cast<View*>(mark_.get())})
    v->setHidden(!editable);
  if (!bLargeSizeMode_) {
    widenToText(*customRangeGlucoseValuesLabel_);
    widenToText(*customUnit_);
  }
  kit::Rect unit = customUnit_->frame();
  // With the small panel's fields showing, the maximum ends at 84 + 50 = 134, so the unit starts
  // at 144. With the read-only text at its first width, it ends at 20 + 100 = 120 and the unit
  // starts at 130.
  unit.x = (editable ? fields_[1]->frame().maxX() : customRangeGlucoseValuesLabel_->frame().maxX()) + 10;
  customUnit_->setFrame(unit);
  if (!bLargeSizeMode_) placeMeterRange();
}

void GlucoseTargetView::deepenToText(CustomLabel& label) {
  const double needed = std::ceil(label.textSize().height);
  kit::Rect frame = label.frame();
  if (needed <= frame.height) return;
  // y grows upward, so added height has to come off the bottom edge. A label at y 100, 20 high,
  // that needs 34 moves to y 86, and its top stays at 120.
  frame.y = frame.maxY() - needed;
  frame.height = needed;
  label.setFrame(frame);
}

// Labels are as wide as their texts in the font they are drawn in (mmol/L texts are wider
// than the frames the mg/dL texts need).
void GlucoseTargetView::widenToText(CustomLabel& label) {
  kit::TextStyle style;
  style.font = label.font();
  const double needed =
      kit::Graphics::measureText(kit::AttributedString(label.stringValue()), style, 0).width + 2 * kit::Label::kTextInset;
  kit::Rect frame = label.frame();
  // Widens but does not narrow: a label that once held a long text keeps that width when a shorter
  // one follows.
  frame.width = std::max(frame.width, std::ceil(needed));
  label.setFrame(frame);
}

// The meter's range stands on the custom range's row when it fits between the custom unit and
// the separator; otherwise a row lower, under the meter range's choice.
void GlucoseTargetView::placeMeterRange() {
  constexpr double kGap = 6, kBesideX = 190;
  // Has to come before the fit test below, which reads the label's right edge.
  widenToText(*meterTargetMinLabel_);
  kit::Rect meter = meterTargetMinLabel_->frame();
  const double rowY = fields_[0]->frame().y;
  meter.x = std::max(kBesideX, customUnit_->frame().maxX() + kGap);
  meter.y = rowY;
  if (meter.maxX() > separatorBox_->frame().x - kGap) {
    // Half the matrix's width is where the second of its two columns begins, so the range lines up
    // with the meter's button. The drop below the fields' row is the label's height plus the gap,
    // 25 + 6 = 31 for the frame it is built with.
    meter.x = myMatrix_ ? myMatrix_->frame().x + myMatrix_->frame().width / 2 : kBesideX;
    meter.y = rowY - meter.height - kGap;
  }
  meterTargetMinLabel_->setFrame(meter);
}

void GlucoseTargetView::customTargetRangeRadioButtonAction() { setMeterSelectedState(false); }

// The custom range stays as typed; it shows read-only while the meter's range is chosen.
void GlucoseTargetView::meterTargetRangeRadioButtonAction() {
  setMeterSelectedState(true);
  // The fields already hold the meter's unit, so the text is made from them directly; rangeText
  // would convert them as if they were mg/dL.
  customRangeGlucoseValuesLabel_->setStringValue(
      mmol_ ? GlobalVariableClass::convert(floatValue(kMinimum), 1) + "-" + GlobalVariableClass::convert(floatValue(kMaximum), 1)
            : std::to_string(static_cast<int>(floatValue(kMinimum))) + "-" + std::to_string(static_cast<int>(floatValue(kMaximum))));
  // setMeterSelectedState has already done this once, but with the previous text. The second call
  // measures the new text and moves the unit and the meter's range to suit.
  setCustomTargetRangeStatus(false);
}

// Takes mg/dL and drops any fraction before converting or printing, so 70.9 shows as 70 in mg/dL.
std::string GlucoseTargetView::displayText(double mgdl) const {
  if (!mmol_) return std::to_string(static_cast<int>(mgdl));
  return GlobalVariableClass::convert(screen::state().convertMgdl_Mmol(static_cast<int>(mgdl)), 1);
}

// Brings a limit given in mg/dL into the unit the fields are typed in, so that the checks compare
// like with like.
float GlucoseTargetView::limit(int mgdl) const {
  return mmol_ ? screen::state().convertMgdl_Mmol(mgdl) : static_cast<float>(mgdl);
}

float GlucoseTargetView::floatValue(Field which) const {
  return GlucoseEntryRule::value(field(which).stringValue(), separator_);
}

void GlucoseTargetView::buildControls(const kit::Rect& bounds) {
  GlobalVariableClass& gv = screen::state();
  const kit::Font bold14 = toKitFont(gv.textFontBoldWithSize14()), size14 = toKitFont(gv.textFontWithSize14());
  const kit::Font values = toKitFont(gv.textFontWithSize23()), markFont = toKitFont(gv.textFontBoldWithSize18());
  box_ = std::make_shared<CustomBox>(bounds);
  box_->setBordered(true);
  box_->setLineColor(kit::Color::grey(0.8));
  box_->initializeUnicolor(kit::Color::grey(0.97));
  box_->setLineColor(kit::Color::grey(0.8));
  addSubview(box_);
  const auto label = [this](const kit::Rect& r, const std::string& s, const kit::Font& font) { return addLabel(r, s, font); };
  const double top = bounds.height, x = gv.twentyPixelMeasure();
  rangeLabel_ = label({x, top - 50, 170, 40}, screen::text(1112), bold14);
  const double fieldY = top - 88;
  for (int i = 0; i < 3; ++i) {
    // The threshold field stands directly under the minimum, 110 lower; the maximum is 70 to the
    // right of the minimum.
    const double fx = i == 0 ? x + 170 : i == 1 ? x + 240 : x + 170;
    const double fy = i == 2 ? fieldY - 110 : fieldY;
    fields_[i] = std::make_shared<TargetField>(kit::Rect{fx, fy, 50, 34}, *this);
    fields_[i]->setTag(i + 1);
    fields_[i]->setAlignment(kit::TextAlignment::Right);
    fields_[i]->setFont(values);
    fields_[i]->setDelegate(this);
    box_->addSubview(fields_[i]);
  }
  mark_ = label({x + 222, fieldY + 7, 20, 20}, "-", markFont);
  mark_->setTextColor(kit::Color::black());
  const std::string unit = unitCaption(mmol_);
  customUnit_ = label({x + 300, fieldY + 8, 70, 18}, unit, size14);
  // The meter's labels, dash and unit lie over the custom fields' places. setTargetRangeEnabled
  // hides one set or the other, so a control added to either set must be added there too.
  meterTargetMinLabel_ = label({x + 168, fieldY - 3, 50, 34}, "", values);
  meterTargetMaxLabel_ = label({x + 238, fieldY - 3, 50, 34}, "", values);
  for (CustomLabel* l : {meterTargetMinLabel_.get(), meterTargetMaxLabel_.get()}) l->setAlignment(kit::TextAlignment::Right);
  meterMark_ = label({x + 222, fieldY + 7, 20, 20}, "-", markFont);
  meterUnit_ = label({x + 300, fieldY + 8, 70, 18}, unit, size14);
  useWeeklyMessagesTargetRange_ =
      std::make_shared<MyCheckBox>(kit::Rect{x, fieldY - 28 - 25, 480, 25}, screen::text(2050));
  useWeeklyMessagesTargetRange_->setState(targets().getTargetRangeType() == 1 ? 1 : 0);
  useWeeklyMessagesTargetRange_->setAction([this](kit::Control&) { targetRangeCheckboxAction(); });
  box_->addSubview(useWeeklyMessagesTargetRange_);
  availability_ = label({x + 20, useWeeklyMessagesTargetRange_->frame().y - 26, 480, 25}, screen::text(2051),
                        toKitFont(gv.instructionTextFont()));
  thresholdLabel_ = label({x, fields_[2]->frame().y - 3, 170, 40}, screen::text(1125), bold14);
  thresholdUnit_ = label({x + 230, fields_[2]->frame().y + 8, 70, 18}, unit, size14);
  note_ = label({x, fields_[2]->frame().y - 40, bounds.width - 2 * x, 34}, screen::text(1602),
                toKitFont(gv.instructionTextFont()));
  // Begins 10 past the unit's right edge at x + 370 and ends 10 short of the panel's right edge.
  objAlertView_ = std::make_shared<AlertView>(kit::Rect{x + 380, fieldY, bounds.width - x - 390, 34});
  objAlertView_->setHidden(true);
  box_->addSubview(objAlertView_);
  // Tab goes minimum, maximum, threshold and round again.
  unlockFields();
}

void GlucoseTargetView::fill() {
  CGlucoseTargetsVO& t = targets();
  // The floor is applied to the settings themselves, not just to the text, so opening the panel
  // with a stored threshold of 15 leaves 20 stored.
  if (t.getHypoThreshold() < kThresholdFloor) t.setHypoThreshold(kThresholdFloor);
  const double values[3] = {t.getCustomRangeMin(), t.getCustomRangeMax(), t.getHypoThreshold()};
  for (int i = 0; i < 3; ++i) {
    fields_[i]->setStringValue(displayText(values[i]));
    // Gives controlTextDidChange a text to fall back on if the very first keystroke is rejected.
    accepted_[i] = fields_[i]->stringValue();
  }
}

// Picks the range the meter's labels show and remembers it in svMeterMin_ and svMeterMax_: the
// device's range if the weekly pattern is on and the stored type is not 0, otherwise the stored
// custom range.
void GlucoseTargetView::largeModeComponentsSettings() {
  CGlucoseTargetsVO& t = targets();
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  double low, high;
  if (bShowWeeklyTrends_ && t.getTargetRangeType() != 0) {
    low = device.nTargetRangeLow_$wktrend;
    high = device.nTargetRangeHigh_$wktrend;
  } else {
    low = static_cast<int>(t.getCustomRangeMin());
    high = static_cast<int>(t.getCustomRangeMax());
    // An end outside 70 to 180 goes to its own default, not to the nearest limit: a low of 200
    // becomes 70 and a high of 60 becomes 180.
    if (low < kRangeLow || low > kRangeHigh) low = kRangeLow;
    if (high < kRangeLow || high > kRangeHigh) high = kRangeHigh;
  }
  meterTargetMinLabel_->setStringValue(displayText(low));
  meterTargetMaxLabel_->setStringValue(displayText(high));
  svMeterMin_ = low;
  svMeterMax_ = high;
  for (CustomLabel* l : {meterMark_.get(), meterTargetMinLabel_.get(), meterTargetMaxLabel_.get(), meterUnit_.get()})
    l->setHidden(!bShowWeeklyTrends_);
  // Comes last because it may copy svMeterMin_ and svMeterMax_, set just above, into the fields.
  setTargetRangeEnabled();
}

void GlucoseTargetView::setTargetRangeEnabled() {
  const bool meter = useWeeklyMessagesTargetRange_->state() != 0;
  // Set when the check box has just been cleared: the fields then take over the range the labels
  // were given. The flag is dropped after one use so that a later call does not overwrite what the
  // user has typed since.
  if (bBackToCustom_) {
    for (int i = 0; i < 2; ++i) {
      fields_[i]->setStringValue(displayText(i == 0 ? svMeterMin_ : svMeterMax_));
      accepted_[i] = fields_[i]->stringValue();
    }
    bBackToCustom_ = false;
  }
  for (View* v : {static_cast<View*>(fields_[0].get()), static_cast<View*>(fields_[1].get()), static_cast<View*>(mark_.get()),
                  static_cast<View*>(customUnit_.get())})
    v->setHidden(meter);
  for (CustomLabel* l : {meterTargetMinLabel_.get(), meterTargetMaxLabel_.get(), meterMark_.get(), meterUnit_.get()})
    l->setHidden(!meter || !bShowWeeklyTrends_);
}

// Finds the first broken rule in a fixed order: the ends' order, their limits, then the threshold.
// In mg/dL, 150 to 100 gives 1507, 60 to 140 gives 1508, and 70 to 140 with a threshold of 75
// gives 1509. Equal ends pass. It reads the custom fields even while the meter's range is shown
// over them, and each call also updates the strip, the flags and the lock through showResult.
bool GlucoseTargetView::checkGlucoseValues() {
  const float min = floatValue(kMinimum), max = floatValue(kMaximum), threshold = floatValue(kThreshold);
  messageId_ = 0;
  std::string message;
  if (max < min) {
    messageId_ = 1507;
  } else if (min < limit(kRangeLow) || min > limit(kRangeHigh) || max < limit(kRangeLow) || max > limit(kRangeHigh)) {
    messageId_ = mmol_ ? 1555 : 1508;
    // The mmol/L text takes its limits as the person writes decimals; the mg/dL one holds them.
    if (mmol_) message = localizedFormat(screen::text(messageId_), {displayText(kRangeLow), displayText(kRangeHigh)});
  } else if (threshold > limit(kThresholdHigh) || threshold < limit(kThresholdLow)) {
    messageId_ = mmol_ ? 1676 : 1509;
    // The text is data: its placeholders are filled, never used as a format. The mmol/L text
    // takes both limits, the mg/dL one the upper.
    message = mmol_ ? localizedFormat(screen::text(messageId_), {displayText(kThresholdLow), displayText(kThresholdHigh)})
                    : localizedFormat(screen::text(messageId_), {std::to_string(kThresholdHigh)});
  }
  if (messageId_ != 0 && message.empty()) message = screen::text(messageId_);
  if (messageId_ != 0) objAlertView_->alertMessageLable().setStringValue(message);
  showResult(messageId_ == 0);
  return messageId_ == 0;
}

// A passing result also releases a locked field. A failing one does not lock by itself, since this
// runs while the user is still typing; locking is left to the end of editing.
void GlucoseTargetView::showResult(bool valid) {
  screen::state().setBViewCanChange(valid);
  bDataIsValid_ = valid;
  objAlertView_->setHidden(valid);
  targets().setError(valid ? 0 : 1);
  if (valid) unlockFields();
  // The create-reports screen's report buttons follow the check; the large panel's hosts keep theirs.
  if (!bLargeSizeMode_) ReportStatusBarButtons::changeButtons();
}

bool GlucoseTargetView::isValidate() { return checkGlucoseValues(); }

void GlucoseTargetView::unlockFields() {
  // Clearing this lets TargetField give up the focus again. The loop then undoes the rest of
  // lockAllBut: the other fields become editable and Tab leaves the field once more.
  lockedField_ = nullptr;
  for (int i = 0; i < 3; ++i) {
    fields_[i]->setEditable(true);
    fields_[i]->setSelectable(true);
    fields_[i]->setNextKeyView(fields_[(i + 1) % 3].get());
  }
}

// Holds the user in one field in three ways: the others cannot be edited, Tab leads back to the
// same field, and lockedField_ makes it refuse to resign. The next passing check undoes this
// through showResult.
void GlucoseTargetView::lockAllBut(CustomTextField& keep) {
  for (auto& f : fields_) {
    const bool mine = f.get() == &keep;
    f->setEditable(mine);
    f->setSelectable(mine);
  }
  keep.setNextKeyView(&keep);
  lockedField_ = &keep;
}

// Tells fields apart by address; anything that is neither the minimum nor the maximum counts as
// the threshold.
GlucoseTargetView::Field GlucoseTargetView::fieldOf(const kit::TextField& f) const {
  return &f == fields_[0].get() ? kMinimum : &f == fields_[1].get() ? kMaximum : kThreshold;
}

void GlucoseTargetView::posted() {
  // Set before the notification goes out, so that it is already in place for whoever receives it.
  targets().setDefaultRangeType(bLargeSizeMode_ ? 0 : 1);
  NotificationCenter::defaultCenter().postNotificationName(kSubViewValueChangeNotification, this);
}

void GlucoseTargetView::controlTextDidBeginEditing(kit::TextField& f) {
  // Entering a range field refreshes the strip at once; entering the threshold field leaves it as
  // it was.
  if (fieldOf(f) != kThreshold) checkGlucoseValues();
}

void GlucoseTargetView::controlTextDidChange(kit::TextField& f) {
  const int i = fieldOf(f) - 1;
  const std::string typed = f.stringValue();
  if (!typed.empty() && !GlucoseEntryRule::accepts(typed, mmol_, separator_)) {
    // The rejected text is replaced by the last accepted one. No check follows, because that text
    // was already checked or filled in.
    f.setStringValue(accepted_[i]);
    return;
  }
  // An empty field is let through but not remembered. If 120 is selected and deleted and the next
  // text is rejected, 120 comes back.
  if (!typed.empty()) accepted_[i] = typed;
  if (checkGlucoseValues()) posted();
}

void GlucoseTargetView::controlTextDidEndEditing(kit::TextField& f) {
  // The cast relies on this editor being the delegate of its own TargetField objects alone. The
  // field just left is the one locked, even if the wrong value stands in another.
  if (!checkGlucoseValues()) lockAllBut(static_cast<CustomTextField&>(f));
  // A threshold under the floor is raised, not reported.
  if (floatValue(kThreshold) < (mmol_ ? kThresholdFloorMmol : kThresholdFloor)) {
    // Goes straight into the settings in mg/dL, while the field gets the same floor in its own
    // unit.
    targets().setHypoThreshold(kThresholdFloor);
    fields_[2]->setStringValue(mmol_ ? GlobalVariableClass::convert(kThresholdFloorMmol, 1) : std::to_string(kThresholdFloor));
    accepted_[2] = fields_[2]->stringValue();
    // Checks again because the raise may have mended the fault. With 70 to 140 and a threshold of
    // 0, the first check fails and locks the field; after the raise to 20 this one passes, hides
    // the strip and unlocks it.
    checkGlucoseValues();
  }
}

void GlucoseTargetView::targetRangeCheckboxAction() {
  if (!checkGlucoseValues()) {
    // A tick is taken back while the check fails, so the field that needs correcting is not hidden
    // behind the meter's range.
    useWeeklyMessagesTargetRange_->setState(0);
    return;
  }
  const bool meter = useWeeklyMessagesTargetRange_->state() != 0;
  // Has to be set before the next call, which reaches setTargetRangeEnabled, where the flag is
  // used up.
  bBackToCustom_ = !meter;
  largeModeComponentsSettings();
  // Clearing the box may have put new values in the fields, so they are checked again before
  // anyone is told. A meter range of 60 to 140 copied in this way fails on its minimum and nothing
  // is posted.
  if (checkGlucoseValues()) posted();
}
