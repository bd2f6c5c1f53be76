/*
 * Orders two version texts by cutting each into digit runs and letter runs, then walking both
 * lists in step until one pair differs. The pieces are views into the callers' texts, so no text
 * is copied and they hold only while those texts live.
 */
#include "VersionNumber.h"

#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The runs of digits and the runs of letters, in order; separators dropped.
std::vector<std::string_view> parts(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    if (!isAlnum(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    // The first character fixes the kind of the run, so "10b2" splits into "10", "b" and "2"
    // without a separator.
    bool digits = isDigit(text[i]);
    while (i < text.size() && isAlnum(text[i]) && isDigit(text[i]) == digits) ++i;
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The last digit stays, so "000" becomes "0" and not an empty view.
std::string_view withoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

int comparePart(std::string_view a, std::string_view b) {
  bool numberA = !a.empty() && isDigit(a.front());
  bool numberB = !b.empty() && isDigit(b.front());
  if (numberA && numberB) {
    // Digit runs of any length compare by value: first by their significant length.
    a = withoutLeadingZeros(a), b = withoutLeadingZeros(b);
    // With the zeros gone the longer run is the larger number: "10" beats "9" with no conversion
    // that could overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  } else if (numberA != numberB) {
    return numberA ? 1 : -1;  // "1.0.1" is later than "1.0.beta"
  }
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int VersionNumber::compare(std::string_view a, std::string_view b) {
  std::vector<std::string_view> left = parts(a), right = parts(b);
  size_t count = left.size() > right.size() ? left.size() : right.size();
  for (size_t i = 0; i < count; ++i) {
    // The "0" also puts "1.0.beta" before "1.0", because a letter run ranks below a number.
    std::string_view x = i < left.size() ? left[i] : std::string_view("0");
    std::string_view y = i < right.size() ? right[i] : std::string_view("0");
    if (int order = comparePart(x, y); order != 0) return order;
  }
  return 0;
}
