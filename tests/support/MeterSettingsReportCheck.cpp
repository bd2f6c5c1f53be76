#include "MeterSettingsReportCheck.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "MeterSettingsReportModel.h"

namespace vantrel_test {

namespace {

// A word placed in the report's portrait layout: x along the line, y down the table.
struct Placed {
  std::string text;
  int page;
  double x, y;
};

// The words of `text` as the PDF's words come: a no-break space parts them too.
std::vector<std::string> tokens(const std::string& text) {
  std::istringstream in(asPdfText(text));
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

int occurrences(const std::vector<std::string>& stream, const std::vector<std::string>& sequence) {
  if (sequence.empty() || sequence.size() > stream.size()) return 0;
  int count = 0;
  for (size_t i = 0; i + sequence.size() <= stream.size(); ++i) {
    count += std::equal(sequence.begin(), sequence.end(), stream.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return count;
}

}  // namespace

std::vector<std::string> meterSettingsTableWords(const PdfInspector& pdf) {
  // The portrait content is scaled by 0.6, moved by (30, 980) and turned back a quarter: a point
  // (x, y) of it lies at (0.6 (y + 30), 0.6 (980 - x)) of the landscape page, which a print
  // sheet shows turned again, at (597 - landscape y, landscape x).
  std::vector<Placed> words;
  for (const PdfWord& w : pdf.words()) {
    const bool print = pdf.pageSize(w.page).width < pdf.pageSize(w.page).height;
    const double cx = (w.xMin + w.xMax) / 2, cy = (w.yMin + w.yMax) / 2;
    const double lx = print ? cy : cx, ly = print ? 597 - cx : cy;
    const Placed placed{w.text, w.page, 980 - ly / 0.6, lx / 0.6 - 30};
    // The table: right of the page header and the title block, left of the notes block.
    if (placed.y > 175 && placed.x < 620) words.push_back(placed);
  }
  // Lines are at least 23 points apart; the texts of one line differ by their font sizes only.
  std::stable_sort(words.begin(), words.end(), [](const Placed& a, const Placed& b) {
    return a.page != b.page ? a.page < b.page : a.y < b.y;
  });
  std::vector<std::string> out;
  for (size_t from = 0; from < words.size();) {
    size_t to = from + 1;
    while (to < words.size() && words[to].page == words[from].page && words[to].y - words[to - 1].y < 8) ++to;
    std::sort(words.begin() + static_cast<std::ptrdiff_t>(from), words.begin() + static_cast<std::ptrdiff_t>(to),
              [](const Placed& a, const Placed& b) { return a.x < b.x; });
    for (size_t i = from; i < to; ++i) out.push_back(words[i].text);
    from = to;
  }
  return out;
}

::testing::AssertionResult listsEverySettingOnce(const PdfInspector& pdf, const MeterSettingsReportModel& model) {
  // What the sections hold, in the order a person reads them.
  std::vector<std::string> expected;
  for (const auto& section : model.sections()) {
    if (section.rows.empty()) continue;
    for (const std::string& t : tokens(section.heading)) expected.push_back(t);
    for (const auto& row : section.rows) {
      for (const std::string& t : tokens(row.label)) expected.push_back(t);
      for (const std::string& t : tokens(row.value)) expected.push_back(t);
    }
  }
  const std::vector<std::string> found = meterSettingsTableWords(pdf);
  std::ostringstream problems;
  for (const auto& section : model.sections()) {
    for (const auto& row : section.rows) {
      const std::vector<std::string> value = tokens(row.value);
      if (value.empty()) continue;
      const int want = occurrences(expected, value), got = occurrences(found, value);
      if (got != want) problems << "\"" << row.value << "\" (" << row.label << "): " << got << " times, not " << want << "\n";
    }
  }
  if (found != expected) {
    problems << "the table reads:\n";
    for (const std::string& t : found) problems << t << ' ';
  }
  if (problems.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problems.str();
}

}  // namespace vantrel_test
