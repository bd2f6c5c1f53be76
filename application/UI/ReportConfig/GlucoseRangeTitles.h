#pragma once
// The titles of the small glucose-target panel's two range choices. A long title goes on two
// lines, split at a blank so that no word is cut (the cells truncate what does not fit), or a
// long compound word after its hyphen; a short one stays on one line.
#include <string>

namespace GlucoseRangeTitles {

// The custom-range title: two lines from 16 characters on, else the text after one blank.
std::string customRange(const std::string& text);
// The meter-range title: two lines from 14 characters on, else the text as it is.
std::string meterRange(const std::string& text);

}  // namespace GlucoseRangeTitles
