/*
 * Holds four target fields as texts and turns them into numbers only to check them. Each field has
 * a shown text and a last accepted text, to which a refused keystroke falls back. Accepted
 * keystrokes, the start and end of editing and Done all run validateEntries, which sets the
 * message and the tab flag and can withdraw the permission to close. The callers then decide on
 * the strip and the locked field, so a change to validateEntries affects them all.
 */
#include "MealEventTargetsModel.h"

#include <cmath>

#include "AppConfig.h"
#include "AppConfiguration.h"
#include "CReportSettingVO.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "LocalizedFormat.h"
#include "ReportType.h"

namespace {

// Limits in mg/dL and in mmol/L, both ends included.
constexpr float kBeforeMealLow = 70, kBeforeMealHigh = 130;
// The entries are floats compared with these doubles. As floats, 3.9 lies slightly above the
// double and 7.2 slightly below it, so both ends still pass.
constexpr double kBeforeMealLowMmol = 3.9, kBeforeMealHighMmol = 7.2;
constexpr float kAfterMealLow = 100, kAfterMealHigh = 180;
constexpr float kAfterMealLowMmol = 5.5f, kAfterMealHighMmol = 10.0f;

// A configuration default held within the range the popup accepts, so that the values it starts
// with can always be confirmed as they stand.
double configDefault(const AppConfiguration& config, const char* key, float low, float high) {
  const double value = config.getIntValueOfKey(key);
  // With the limits 70 and 130, a configured 60 becomes 70 and 150 becomes 130.
  return value < low ? low : value > high ? high : value;
}

}  // namespace

MealEventTargetsModel::MealEventTargetsModel(bool mmol, char decimalSeparator)
    : mmol_(mmol), separator_(decimalSeparator) {}

double MealEventTargetsModel::defaultTarget(const AppConfiguration& config, Field field) {
  switch (field) {
    case BeforeMealMin: return configDefault(config, "beforeMealTargetMin", kBeforeMealLow, kBeforeMealHigh);
    case BeforeMealMax: return configDefault(config, "beforeMealTargetMax", kBeforeMealLow, kBeforeMealHigh);
    case AfterMealMin: return configDefault(config, "afterMealTargetMin", kAfterMealLow, kAfterMealHigh);
    case AfterMealMax: return configDefault(config, "afterMealTargetMax", kAfterMealLow, kAfterMealHigh);
  }
  return 0;
}

std::string MealEventTargetsModel::displayText(double mgdl) const {
  if (!mmol_) return DecimalText::shown(mgdl, 0);
  const auto& state = GlobalVariableClass::sharedGlobalVariableClass();
  // The cast drops any fraction of the mg/dL value before the conversion, so 99.9 is converted as
  // 99.
  return GlobalVariableClass::convert(state.convertMgdl_Mmol(static_cast<int>(mgdl)), 1);
}

void MealEventTargetsModel::createControlsForGlucoseTarget(const CReportSettingVO& settings,
                                                          const AppConfiguration& config) {
  const auto& set = settings.getReportSet();
  // A settings object without a report set counts like a set without this report: both leave meal
  // null and lead to the configuration defaults.
  const auto meal = set ? set->getReportSet(static_cast<unsigned>(ReportType::MealEventAverages), true) : nullptr;
  if (meal) {
    texts_ = {displayText(meal->beforeMealMin), displayText(meal->beforeMealMax), displayText(meal->afterMealMin),
              displayText(meal->afterMealMax)};
  } else {
    texts_ = {displayText(defaultTarget(config, BeforeMealMin)), displayText(defaultTarget(config, BeforeMealMax)),
              displayText(defaultTarget(config, AfterMealMin)), displayText(defaultTarget(config, AfterMealMax))};
  }
  accepted_ = texts_;
}

void MealEventTargetsModel::setValue(Field field, float displayValue) {
  if (mmol_) {
    texts_[field] = GlobalVariableClass::convert(displayValue, 1);
  } else {
    // Cut, not rounded: 99.9 becomes "99".
    texts_[field] = std::to_string(static_cast<int>(displayValue));
  }
  accepted_[field] = texts_[field];
}

float MealEventTargetsModel::floatValue(Field field) const { return GlucoseEntryRule::value(texts_[field], separator_); }

const std::string& MealEventTargetsModel::controlTextDidChange(Field field, const std::string& proposed) {
  std::string& text = texts_[field];
  // An entry with a leading whole number of 0 empties the field. accepted_ keeps its text, so a
  // later refused keystroke brings that back rather than the empty field. No check runs here, so
  // the lock and the permission to close stay as they were.
  if (GlucoseEntryRule::leadingWholeNumber(proposed) == 0) {
    text.clear();
    return text;
  }
  if (!GlucoseEntryRule::accepts(proposed, mmol_, separator_)) {
    text = accepted_[field];
    return text;
  }
  text = accepted_[field] = proposed;
  if (validateEntries()) {
    lockedField_.reset();
    // validateEntries can only withdraw this permission; a keystroke that makes all four values
    // valid gives it back here.
    bCanWindowClose_ = true;
  } else {
    // With every value in range and only a minimum above its maximum, the lock is released, since
    // the cure may lie in the other field. A range error leaves an existing lock in place.
    if (bTabEnabled_) lockedField_.reset();
    bCanWindowClose_ = false;
  }
  return text;
}

// All checks run and a later failure replaces an earlier message. In mg/dL, 120 to 80 before meals
// and 90 to 180 after first sets kMinAboveMax, then kAfterMealRangeMgdl, as 90 is below 100. Only
// range errors turn bTabEnabled_ off. When all pass, messageId_ keeps its old value, so it means
// something only after a failure.
bool MealEventTargetsModel::validateEntries() {
  bTabEnabled_ = true;
  const float beforeMin = floatValue(BeforeMealMin), beforeMax = floatValue(BeforeMealMax);
  const float afterMin = floatValue(AfterMealMin), afterMax = floatValue(AfterMealMax);
  bool valid = true;
  const auto fail = [&](int message) {
    messageId_ = message;
    valid = false;
  };
  const bool beforeInRange =
      mmol_ ? (beforeMin >= kBeforeMealLowMmol && beforeMin <= kBeforeMealHighMmol && beforeMax >= kBeforeMealLowMmol &&
               beforeMax <= kBeforeMealHighMmol)
            : (beforeMin >= kBeforeMealLow && beforeMin <= kBeforeMealHigh && beforeMax >= kBeforeMealLow &&
               beforeMax <= kBeforeMealHigh);
  if (!beforeInRange) {
    fail(mmol_ ? kBeforeMealRangeMmol : kBeforeMealRangeMgdl);
    bTabEnabled_ = false;
  }
  if (beforeMin > beforeMax) fail(kMinAboveMax);
  const float low = mmol_ ? kAfterMealLowMmol : kAfterMealLow, high = mmol_ ? kAfterMealHighMmol : kAfterMealHigh;
  if (afterMin < low || afterMin > high || afterMax < low || afterMax > high) {
    fail(mmol_ ? kAfterMealRangeMmol : kAfterMealRangeMgdl);
    bTabEnabled_ = false;
  }
  if (afterMin > afterMax) fail(kMinAboveMax);
  if (!valid) bCanWindowClose_ = false;
  return valid;
}

void MealEventTargetsModel::controlTextDidBeginEditing(Field) {
  stripShown_ = false;
  if (!validateEntries()) stripShown_ = true;
}

// The lock goes to the field where editing ended, even if the range error is in another one.
void MealEventTargetsModel::controlTextDidEndEditing(Field field) {
  if (validateEntries()) {
    lockedField_.reset();
    stripShown_ = false;
    return;
  }
  stripShown_ = true;
  if (bTabEnabled_) {
    lockedField_.reset();
  } else {
    lockedField_ = field;
  }
}

bool MealEventTargetsModel::editButtonForGlucoseTargetAction() {
  // Called for its effect on bCanWindowClose_, which is the answer given to Done.
  validateEntries();
  stripShown_ = !bCanWindowClose_;
  return bCanWindowClose_;
}

std::string MealEventTargetsModel::messageText(const AppConfig& strings) const {
  const std::string text = strings.getValueOfKey(messageId_);
  // The before-meal limits are written in the text; the person reads them with her decimal character.
  if (messageId_ != kAfterMealRangeMmol) return DecimalText::shownInText(text);
  // The limits come from the constants that validateEntries checks, so a change there reaches the
  // message too.
  return localizedFormat(text, {GlobalVariableClass::convert(kAfterMealLowMmol, 1),
                                GlobalVariableClass::convert(kAfterMealHighMmol, 1)});
}
