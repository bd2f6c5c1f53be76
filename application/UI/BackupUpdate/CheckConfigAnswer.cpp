/*
 * Turns the service's text into a CheckConfigAnswer. parse() splits it at ";" into fields, then
 * splits the description again at "DIV" to find the parts that mention the application or the
 * firmware. sectionLabel() wraps such a part in the first and last parts so that it can be shown
 * as a document of its own. The splitting works on views into the caller's text, and the results
 * are copied into strings, so the answer does not depend on that text afterwards.
 */
#include "CheckConfigAnswer.h"

#include <climits>
#include <vector>

namespace {

constexpr size_t kFieldCount = 7;
constexpr std::string_view kSectionSeparator = "DIV";

// Empty parts are kept, so "a;;b" gives three parts and an empty text gives one empty part. The
// result therefore has at least one element, and front() and back() in sectionLabel() need no
// check.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    out.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  out.push_back(text.substr(start));
  return out;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::optional<std::string> sectionLabel(const std::vector<std::string_view>& parts, std::optional<size_t> index) {
  if (!index || !contains(parts[*index], "<p>")) return std::nullopt;
  std::string label(parts.front());
  label += kSectionSeparator;
  label += parts[*index];
  label += kSectionSeparator;
  label += parts.back();
  return label;
}

}  // namespace

int CheckConfigAnswer::leadingInteger(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  // Takes a single sign; "-" without digits leaves the value at 0.
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Pinning the value here stops a long run of digits from overflowing the long long. Negated,
    // the pinned value is exactly INT_MIN, so "-99999999999" gives INT_MIN and "99999999999" gives
    // INT_MAX.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // stays past the range
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::optional<CheckConfigAnswer> CheckConfigAnswer::parse(std::string_view text) {
  std::vector<std::string_view> fields = split(text, ";");
  if (fields.size() < kFieldCount) return std::nullopt;
  CheckConfigAnswer answer;
  answer.avlVersion = fields[0];
  answer.avlVersionDescription = fields[1];
  answer.reqdSoftVersion = fields[2];
  answer.reqdRestart = leadingInteger(fields[3]);
  answer.importance = leadingInteger(fields[4]);
  answer.fileSize = leadingInteger(fields[5]);
  answer.reqdFarmware = fields[6];

  // The last part naming each section wins.
  std::vector<std::string_view> parts = split(fields[1], kSectionSeparator);
  std::optional<size_t> application, firmware;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (contains(parts[i], "application")) application = i;
    if (contains(parts[i], "firmware")) firmware = i;
  }
  answer.describesUpdate = application.has_value() || firmware.has_value();
  answer.swUpdateLabel = sectionLabel(parts, application);
  answer.mtUpdateLabel = sectionLabel(parts, firmware);
  return answer;
}
