/*
 * Reads and writes dates by placing month, day and year at three index positions that the
 * constructors settle once. The parser splits the text into views, turns each part into a number
 * and gives up at the first part or range that does not fit. The writer fills an array at the same
 * positions, so both directions share one order. No state changes after construction.
 */
#include "ShortDateFormat.h"

#include <array>
#include <vector>

#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"

namespace {

// Empty parts are kept, so "3//2013" gives "3", "" and "2013", and a text without the separator
// gives one part. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// The number of a part of one to `maxDigits` digits, or -1.
int digitsValue(std::string_view part, size_t maxDigits) {
  // The length limit also keeps the sum below from overflowing an int. Signs and spaces fail the
  // digit test, so -1 cannot be confused with a typed value.
  if (part.empty() || part.size() > maxDigits) return -1;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// True when the three positions are 0, 1 and 2 in some order.
bool isPermutation(int a, int b, int c) {
  return a >= 0 && b >= 0 && c >= 0 && a <= 2 && b <= 2 && c <= 2 && a != b && b != c && a != c;
}

}  // namespace

// The pads come from the pattern: "M/d/yyyy" writes 3/1/2013, while "MM/dd/yyyy" writes
// 03/01/2013.
ShortDateFormat::ShortDateFormat(const GlobalVariableClass& state)
    : ShortDateFormat(state.dateSeparator(), state.monthIndex(), state.daysIndex(), state.yearIndex(),
                      state.dateFormatPattern().find("MM") != std::string::npos,
                      state.dateFormatPattern().find("dd") != std::string::npos) {}

ShortDateFormat::ShortDateFormat(std::string separator, int monthIndex, int daysIndex, int yearIndex, bool padMonth,
                                 bool padDay)
    : separator_(std::move(separator)), padMonth_(padMonth), padDay_(padDay) {
  // A format whose order could not be read is taken as month, day, year.
  if (isPermutation(monthIndex, daysIndex, yearIndex)) {
    monthIndex_ = monthIndex;
    daysIndex_ = daysIndex;
    yearIndex_ = yearIndex;
  }
}

std::optional<CMRXDate> ShortDateFormat::parse(std::string_view text) const {
  std::vector<std::string_view> parts;
  // With any other separator `parts` stays empty, which leads into the "/" split below. With "."
  // as separator, "3/1/2013" gives one part here and three there.
  if (separator_ == "/" || separator_ == "." || separator_ == "-") parts = splitAt(text, separator_[0]);
  if (parts.size() != 3) parts = splitAt(text, '/');
  if (parts.size() != 3) return std::nullopt;
  const int month = digitsValue(parts[static_cast<size_t>(monthIndex_)], 2);
  const int day = digitsValue(parts[static_cast<size_t>(daysIndex_)], 2);
  const int year = digitsValue(parts[static_cast<size_t>(yearIndex_)], 4);
  // A two-digit year such as "13" reads as 13 and is refused, not moved into a century. The month
  // must be known to be 1-12 before it goes to daysInMonth.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 2000) return std::nullopt;
  if (month == 2 && day >= 30) return std::nullopt;
  // The strict reading: a day the month does not have (29 February 2013, 31 April) is no date.
  if (day > CMRXDate::daysInMonth(month, year)) return std::nullopt;
  return CMRXDate(month, day, year);
}

// The separator is "/" even when the user's is "." or "-"; parse still reads the result through
// its second split.
std::string ShortDateFormat::format(const CMRXDate& date) const {
  std::array<std::string, 3> parts;
  parts[static_cast<size_t>(monthIndex_)] = paddedNumber(date.m_imonth, padMonth_ ? 2 : 1);
  parts[static_cast<size_t>(daysIndex_)] = paddedNumber(date.m_iday, padDay_ ? 2 : 1);
  parts[static_cast<size_t>(yearIndex_)] = paddedNumber(date.m_iyear, 4);
  return parts[0] + "/" + parts[1] + "/" + parts[2];
}
