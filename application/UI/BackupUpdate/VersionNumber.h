#pragma once
// Compares version texts as numbers: "1.10" is later than "1.9", "02.1" equals "2.1". A version
// is split at every character that is not a letter or digit; runs of digits compare by value and
// other runs as text, part by part from the left; a missing part counts as 0 (so "2.1" equals
// "2.1.0"). Blanks at both ends do not count.
#include <string_view>

class VersionNumber {
 public:
  // Negative when a is earlier than b, 0 when equal, positive when later.
  static int compare(std::string_view a, std::string_view b);
};
