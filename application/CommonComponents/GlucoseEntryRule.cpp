/*
 * Checks a field's text one character at a time and reads numbers out of it, keeping no state
 * between calls.
 */
#include "GlucoseEntryRule.h"

#include "DecimalText.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool GlucoseEntryRule::accepts(std::string_view text, bool mmol, char decimalSeparator) {
  if (text.size() > (mmol ? 4u : 3u)) return false;
  int before = 0, after = 0;
  bool separatorSeen = false;
  for (char c : text) {
    // A second separator fails this test and is refused below as a non-digit: "5.5" passes, "5..5"
    // does not.
    if (mmol && c == decimalSeparator && !separatorSeen) {
      separatorSeen = true;
    } else if (!isDigit(c)) {
      return false;
    } else if (separatorSeen) {
      if (++after > 1) return false;
    } else if (mmol && ++before > 2) {
      return false;
    }
  }
  return true;
}

float GlucoseEntryRule::value(std::string_view text, char decimalSeparator) {
  return static_cast<float>(DecimalText::leadingValue(text, decimalSeparator));
}

int GlucoseEntryRule::leadingWholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  // The bound is tested before each step, so the result is at most 999999999 and fits int.
  for (; i < text.size() && isDigit(text[i]) && value < 100000000; ++i) value = value * 10 + (text[i] - '0');
  return value;
}
