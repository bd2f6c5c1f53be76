/*
 * Copies a text once from left to right and puts arguments in place of its placeholders. Flags,
 * width, precision and conversion letter are parsed just to find where a placeholder ends; they do
 * not change the argument, so callers round and pad beforehand, for instance with paddedNumber().
 */
#include "LocalizedFormat.h"

#include <cctype>
#include <optional>

namespace {

struct Placeholder {
  size_t length = 0;                 // characters from the '%' to the conversion, inclusive
  std::optional<size_t> position;    // 1-based, for "%n$"
};

// Parses the placeholder starting at text[at] == '%'; nothing when it is not one we fill.
std::optional<Placeholder> parsePlaceholder(std::string_view text, size_t at) {
  size_t i = at + 1;
  Placeholder placeholder;
  // Positional argument "n$".
  size_t digits = i;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Digits without a '$' after them are a width, as in "%12d"; i has not moved, so they are read
  // again below.
  if (digits > i && digits < text.size() && text[digits] == '$') {
    placeholder.position = std::stoul(std::string(text.substr(i, digits - i)));
    // Positions count from 1; a 0 would wrap when the caller subtracts 1.
    if (*placeholder.position == 0) return std::nullopt;
    i = digits + 1;
  }
  while (i < text.size() && (text[i] == '-' || text[i] == '+' || text[i] == ' ' || text[i] == '0' || text[i] == '#')) ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  while (i < text.size() && (text[i] == 'l' || text[i] == 'h')) ++i;
  if (i >= text.size()) return std::nullopt;
  switch (text[i]) {
    case '@': case 's': case 'd': case 'i': case 'u': case 'f':
      placeholder.length = i - at + 1;
      return placeholder;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string localizedFormat(std::string_view text, const std::vector<std::string>& arguments) {
  std::string result;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      result += '%';
      ++i;
      continue;
    }
    const std::optional<Placeholder> placeholder = parsePlaceholder(text, i);
    if (!placeholder) return std::string(text);
    // A positional placeholder does not move the running index: "%2$@ %@" takes the second
    // argument, then the first.
    const size_t index = placeholder->position ? *placeholder->position - 1 : next++;
    if (index >= arguments.size()) return std::string(text);
    result += arguments[index];
    // The loop adds the last step itself: "%1$@" has length 4, so i moves by 3 here.
    i += placeholder->length - 1;
  }
  return result;
}

std::string paddedNumber(long value, int width) {
  // Negating in unsigned arithmetic also works for the smallest long, whose positive value a long
  // cannot hold.
  const unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  std::string digits = std::to_string(magnitude);
  // The width counts digits without the sign: -5 with width 2 gives "-05".
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}
