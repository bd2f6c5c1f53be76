/*
 * Converts between doubles and text with std::from_chars and std::to_chars, which ignore the
 * locale and know only the point, and puts the caller's decimal character in around them. The
 * shown variants pass the user's separator to the plain ones.
 */
#include "DecimalText.h"

#include <algorithm>
#include <charconv>

#include "GlobalVariableClass.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

double DecimalText::leadingValue(std::string_view text, char decimalChar) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // "0" first, so that a text starting with the decimal character reads too (",5" is 0.5).
  std::string number = "0";
  for (; i < text.size() && isDigit(text[i]); ++i) number += text[i];
  // A separator with no digit behind it ends the number, so "5." and "5.x" both read as 5.
  if (i + 1 < text.size() && text[i] == decimalChar && isDigit(text[i + 1])) {
    number += '.';
    for (++i; i < text.size() && isDigit(text[i]); ++i) number += text[i];
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  (void)end;
  // Digits too many for a double to hold also give 0.
  return error == std::errc() ? value : 0;
}

std::string DecimalText::fixed(double value, int decimals, char decimalChar) {
  // The longest double in fixed notation has 309 digits before the point.
  char buffer[400];
  // With 20 decimals at most, a sign and the point, that makes 331 characters.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 20));
  if (error != std::errc()) return "";
  std::string text(buffer, end);
  std::replace(text.begin(), text.end(), '.', decimalChar);
  return text;
}

std::string DecimalText::inText(std::string_view text, char decimalChar) {
  std::string written(text);
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    if ((written[i] == '.' || written[i] == ',') && isDigit(written[i - 1]) && isDigit(written[i + 1])) written[i] = decimalChar;
  }
  return written;
}

std::string DecimalText::shownInText(std::string_view text) {
  return inText(text, static_cast<char>(GlobalVariableClass::decimalSeparatorChar()));
}

std::string DecimalText::shown(double value, int decimals) {
  return fixed(value, decimals, static_cast<char>(GlobalVariableClass::decimalSeparatorChar()));
}
