/*
 * Judges and converts the two target values in the unit the meter shows, without touching any
 * control. The screen passes each keystroke to typing(), the pair of texts to validation(), and,
 * once they are valid, each text to storedValue() for the mg/dL to keep. Both number checks and
 * storage read the text through number(), so they agree on the decimal character.
 */
#include "WeeklyPatternRules.h"

#include <cmath>

#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "stDeviceObject.h"

WeeklyPatternRules::WeeklyPatternRules(bool unitsMg, char decimalChar) : unitsMg_(unitsMg), decimalChar_(decimalChar) {}

WeeklyPatternRules::WeeklyPatternRules(const stDeviceObject& device)
    : WeeklyPatternRules(device.nGluUnits_$gunits != 0, static_cast<char>(GlobalVariableClass::decimalSeparatorChar())) {}

WeeklyPatternRules::Typing WeeklyPatternRules::typing(std::string_view text) const {
  if (text.empty()) return Typing::kEmpty;
  return GlucoseEntryRule::accepts(text, !unitsMg_, decimalChar_) ? Typing::kAccepted : Typing::kRefused;
}

double WeeklyPatternRules::number(std::string_view text) const { return DecimalText::leadingValue(text, decimalChar_); }

WeeklyPatternRules::Check WeeklyPatternRules::validation(std::string_view lowText, std::string_view highText) const {
  const double low = number(lowText), high = number(highText);
  Check check;
  const double lowest = unitsMg_ ? kLowestMgdl : kLowestMmol;
  const double highest = unitsMg_ ? kHighestMgdl : kHighestMmol;
  // Limits come first, so 190 and 100 mg/dL are reported as outside them, while 150 and 100 get
  // the low-above-high message and leave Tab enabled. An empty field reads as 0 and counts as
  // outside.
  if (low < lowest || high < lowest || high > highest || low > highest) {
    check.valid = false;
    check.tabEnabled = false;
    check.messageId = unitsMg_ ? kOutsideMgdlMessage : kOutsideMmolMessage;
    check.arguments = unitsMg_ ? std::vector<std::string>{std::to_string(kLowestMgdl), std::to_string(kHighestMgdl)}
                               : std::vector<std::string>{GlobalVariableClass::convert(kLowestMmol, 1),
                                                          GlobalVariableClass::convert(kHighestMmol, 1)};
  } else if (low > high) {
    check.valid = false;
    check.messageId = kLowAboveHighMessage;
  }
  return check;
}

std::string WeeklyPatternRules::displayText(int mgdl) const {
  if (unitsMg_) return std::to_string(mgdl);
  return GlobalVariableClass::convert(GlobalVariableClass::sharedGlobalVariableClass().convertMgdl_Mmol(mgdl), 1);
}

int WeeklyPatternRules::storedValue(std::string_view text) const {
  const double value = number(text);
  // In mmol/L the value is rounded to the nearest mg/dL: 3.9 gives 70.2 and stores 70, 7.8 gives
  // 140.4 and stores 140.
  const double mgdl = unitsMg_ ? std::trunc(value) : std::floor(18.0 * static_cast<float>(value) + 0.5);
  return std::isfinite(mgdl) && std::fabs(mgdl) < 1e9 ? static_cast<int>(mgdl) : 0;
}

void WeeklyPatternRules::defaultTargets(stDeviceObject& device) {
  // One nonzero target is enough to keep both as stored.
  if (device.nTargetRangeLow_$wktrend != 0 || device.nTargetRangeHigh_$wktrend != 0) return;
  device.nTargetRangeLow_$wktrend = kDefaultLowMgdl;
  device.nTargetRangeHigh_$wktrend = kDefaultHighMgdl;
}
