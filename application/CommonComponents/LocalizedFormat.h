#pragma once
// Fills the placeholders of a text from the string table. Such texts are data, not code: they
// never reach printf. Each placeholder takes the next argument (already written as text); "%%"
// is a percent sign. Recognised placeholders: %@ %s %d %i %u %ld %f, with optional flags, width
// and precision ("%02d", "%.1f"), and positional forms ("%1$@", "%2$d"). A text that holds an
// unknown placeholder or asks for more arguments than given is returned as it stands.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

std::string localizedFormat(std::string_view text, const std::vector<std::string>& arguments);

inline std::string localizedFormat(std::string_view text, std::initializer_list<std::string> arguments) {
  return localizedFormat(text, std::vector<std::string>(arguments));
}

// The number as decimal text with at least `width` digits ("%02d" of printf).
std::string paddedNumber(long value, int width);
