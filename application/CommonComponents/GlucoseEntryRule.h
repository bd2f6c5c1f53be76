#pragma once
// What a glucose entry field accepts while the user types, in the meter's unit: mg/dL at most
// three digits; mmol/L at most four characters of digits and one decimal separator of the
// user's locale, at most two digits before it and one after. A keystroke that breaks the rule
// puts back the field's last accepted text.
#include <string_view>

class GlucoseEntryRule {
 public:
  static bool accepts(std::string_view text, bool mmol, char decimalSeparator);
  // The value a field's text holds in display units: its leading number, with the locale's
  // decimal separator (0 when there is none).
  static float value(std::string_view text, char decimalSeparator);
  // The whole number at the start of the text (0 when none): what a field's integer value reads.
  static int leadingWholeNumber(std::string_view text);
};
