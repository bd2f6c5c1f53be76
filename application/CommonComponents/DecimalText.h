#pragma once
// Numbers as text whatever the process's numeric locale. The toolkit sets that locale from the
// environment when it starts, and a C library conversion then reads "5.5" as 5 and writes "5,5"
// where the locale has a decimal comma. Here the decimal character is always the caller's: the
// user's for what a person types and reads, a point for files, meter commands and the protocol.
#include <string>
#include <string_view>

class DecimalText {
 public:
  // The number at the start of `text`, after any blanks: digits, then `decimalChar` and its
  // digits. 0 when the text starts with neither.
  static double leadingValue(std::string_view text, char decimalChar);
  // `value` with `decimals` decimals (0 to 20, rounded as printf's "%.*f"), written with `decimalChar`.
  static std::string fixed(double value, int decimals, char decimalChar);
  // The same with the user's decimal character: a number a person reads.
  static std::string shown(double value, int decimals);
  // A text of the string table that holds numbers with decimals of its own ("Reading above 19.4
  // mmol/L"): every point or comma between two digits written with `decimalChar`.
  static std::string inText(std::string_view text, char decimalChar);
  // The same with the user's decimal character.
  static std::string shownInText(std::string_view text);
};
