/*
 * Turns the transformer's flat list of value texts into labelled sections, measures them, spreads
 * them over pages and draws one page's share. The calls build on each other: buildSections, then
 * measure, then sectionPages on the heights, then render with a page's first and last section.
 * Width, output and start position have to be set before measuring, because the value column and
 * the wrap limit depend on them. Measuring and drawing both go through unitOf, wrapValue and
 * rowHeight, so a change to how a value is laid out must reach both sides or the bands no longer
 * fit their text.
 */
#include "MSTableView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "CMeterSettingsTrnsFrmrRpt.h"
#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

constexpr double kRowHeight = 30;
constexpr double kStrip = 3;
constexpr double kInset = 20;
constexpr double kBetweenSections = 5;
constexpr double kLinePitch = 23;       // from one line of a long value to the next
constexpr double kLastLineBelow = 7;    // below the last line of a long value's band
constexpr double kValueSize = 14, kUnitSize = 12, kLabelSize = 15;
constexpr size_t kTextBytes = 255;
// Labels of the four times of day that settings given per time of day are listed under.
constexpr int kTimesOfDay[] = {1186, 1183, 1100, 1193};

std::string label(int id) { return reportpage::text(id); }

// Labels of one section: ids, blanks for rows without a label of their own.
struct Labels {
  std::vector<std::string> texts;
  Labels& add(int id) {
    texts.push_back(label(id));
    return *this;
  }
  // A count of 0 adds nothing, which buildSections uses for rows that are there only under some
  // settings.
  Labels& blank(int count = 1) {
    for (int k = 0; k < count; ++k) texts.push_back(" ");
    return *this;
  }
  // A setting's row, followed, when it is given per time of day, by the four times' rows.
  Labels& perTimeOfDay(int id, bool byTime) {
    add(id);
    if (byTime) {
      for (int time : kTimesOfDay) add(time);
    }
    return *this;
  }
};

// Labels meet their values by position alone, so the order here has to be the transformer's order.
// In mode 2 with carb input mode 1, a carb ratio per time of day and single values for the rest,
// this gives 13 labels: 1646, 1642, 1095, 1560 with its four times, 1635, 1634, 1059, 1577 and
// 1632. A mode other than 1 or 2 leaves only the first label.
Labels calculatorLabels(const CMeterSettingsTrnsFrmrRpt& s) {
  Labels l;
  l.add(1646);
  if (s.m_nInsCalMode == 1) {
    for (int id : {1642, 1559, 1566, 1561, 1634, 1059, 1577}) l.add(id);
  } else if (s.m_nInsCalMode == 2) {
    l.add(1642);
    if (s.m_nCarbInputMode == 1) {
      l.add(1095).perTimeOfDay(1560, s.m_nCarbRatioMode == 2);
    } else if (s.m_nCarbInputMode == 2) {
      l.add(1095).add(1639).perTimeOfDay(1638, s.m_nServingInsulinMode == 2);
    }
    l.add(1635).perTimeOfDay(1634, s.m_nTargetMode == 2).perTimeOfDay(1059, s.m_nBGDropMode == 2);
    l.add(1577).add(1632);
  }
  return l;
}

Labels generalLabels() {
  Labels l;
  l.add(1376).add(1051).add(1148);
  // The sound rows are listed only for the meter's on and off values.
  const stDeviceObject& device = reportengine::uiDeviceData();
  // A skipped label leaves no blank behind: when only the second status is 0 or 1, label 1041
  // takes the fourth row.
  if (device.nReminderSoundStatus_$rmndrsnd == 0 || device.nReminderSoundStatus_$rmndrsnd == 1) l.add(1229);
  if (device.nStatusBtnSound == 0 || device.nStatusBtnSound == 1) l.add(1041);
  return l;
}

}  // namespace

// Pairs two lists by position: the plans pushed below with the row counts in m_nSectionRows, and
// the labels of a plan with the next values in m_arrRowText. A section added, dropped or moved
// here must therefore change in the transformer in the same way.
std::vector<MSTableView::Section> MSTableView::buildSections(const CMeterSettingsTrnsFrmrRpt& s) {
  // The report targets always have their three rows, so the section they take tells whether
  // the calculator's section is there before them.
  const bool calculator = s.m_nSectionRows[8] > 0;
  struct Plan {
    int heading;
    Labels labels;
  };
  std::vector<Plan> plans;
  plans.push_back({1219, Labels().add(1375).add(1210)});
  // Without the calculator the later plans move up by one index, as the transformer's row counts
  // do.
  if (calculator) plans.push_back({1645, calculatorLabels(s)});
  Labels logging;
  logging.add(1631);
  if (s.m_nInsulinLogStatus == 1) logging.add(1683).blank(s.m_nLongActingLog == 1 ? 1 : 0);
  plans.push_back({1682, logging});
  Labels notes;
  notes.add(1629);
  // Only the first note row carries the label: three notes give label 1685 and two blanks. The max
  // keeps a count of 0 from turning into a negative number of blanks.
  if (s.m_nNotesStatus == 1) notes.add(1685).blank(std::max(s.m_nNotesCount - 1, 0));
  plans.push_back({1684, notes});
  // Patient, calculator, logging and notes come before the reminders, which makes them index 4, or
  // 3 without the calculator.
  const int reminderSection = calculator ? 4 : 3;
  plans.push_back({1230, Labels().add(1686).blank(std::max(s.m_nSectionRows[reminderSection] - 1, 0))});
  Labels weekly;
  weekly.add(1626);
  if (s.m_nWeeklyPatternStatus == 1) weekly.add(1625);
  plans.push_back({1687, weekly});
  plans.push_back({1688, Labels().add(1630)});
  plans.push_back({1628, generalLabels()});
  plans.push_back({1627, Labels().add(1357).add(1544).add(1545)});

  std::vector<Section> sections;
  // Runs on through all sections and is not reset for a new one, since the values form one list.
  size_t value = 0;
  for (size_t k = 0; k < plans.size() && k < CMeterSettingsTrnsFrmrRpt::kSections; ++k) {
    Section section;
    section.heading = utf8text::cut(label(plans[k].heading), kTextBytes);
    // The transformer's count decides how many rows there are. A row past the labels gets a blank
    // label, a row past the values an empty value, and labels beyond the count are not shown.
    for (int r = 0; r < s.m_nSectionRows[k]; ++r, ++value) {
      const std::vector<std::string>& labels = plans[k].labels.texts;
      Row row;
      row.label = utf8text::cut(r < static_cast<int>(labels.size()) ? labels[r] : std::string(" "), kTextBytes);
      row.value = utf8text::cut(value < s.m_arrRowText.size() ? s.m_arrRowText[value] : std::string(), kTextBytes);
      section.rows.push_back(std::move(row));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

// Fills pages from the top with a running position. Heights 600, 500 and 100 give pages 0, 1, 1:
// the first ends at 82 + 600 + 5 = 687, the second would reach 1187 and starts page 1, ending at
// 582, and the third follows it there.
std::vector<int> MSTableView::sectionPages(const std::vector<double>& heights) {
  std::vector<int> pages;
  int page = 0;
  double position = kFirstSection;
  for (double height : heights) {
    // Positions are cut to whole numbers, so this comparison of doubles is exact.
    const bool firstOnPage = position == kFirstSection;
    position = std::trunc(position + height + kBetweenSections);
    // A section that would reach the page's end starts the next page, unless it is the first
    // of its page already (a page never stays empty).
    if (position - kBetweenSections >= kPageHeight && !firstOnPage) {
      ++page;
      position = std::trunc(height + kFirstSection);
    }
    pages.push_back(page);
  }
  return pages;
}

// Fills lines greedily, word by word, with x as the pen position on the current line. Runs of
// blanks collapse to one, and an empty value gives one empty line, so callers get at least one
// line back.
std::vector<std::string> MSTableView::wrapValue(cairo_t* cr, const std::string& value, double valueX, double limit) {
  const auto advance = [&](const std::string& text) { return TextMeasurer::advance(cr, text, kValueSize); };
  std::vector<std::string> lines(1);
  double x = valueX;
  std::vector<std::string> words;
  // After the last word, from becomes size + 1, which ends the loop.
  for (size_t from = 0; from <= value.size();) {
    const size_t blank = value.find(' ', from);
    const size_t to = blank == std::string::npos ? value.size() : blank;
    if (to > from) words.push_back(value.substr(from, to - from));
    from = to + 1;
  }
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    const bool emptyLine = lines.back().empty();
    if (x + advance(word) + 5 > limit) {
      if (!emptyLine) {
        lines.emplace_back();
        x = valueX;
        // The continue still runs ++w, so this step back keeps the same word current.
        --w;  // the word again, on the new line
        continue;
      }
      const size_t characters = utf8text::length(word);
      // A single character is placed even where it does not fit; without that exit the halving
      // would never end.
      if (characters > 1) {
        // Too long for a whole line: its first half here, the rest on the next line.
        lines.back() = utf8text::substr(word, 0, characters / 2);
        // Nine characters split into four here and five as the next word, which is measured again.
        // The insert can move the strings, so `word` must not be used after it.
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, utf8text::substr(word, characters / 2));
        lines.emplace_back();
        x = valueX;
        continue;
      }
    }
    lines.back() += lines.back().empty() ? word : " " + word;
    x += advance(word + " ");
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The share of the width differs by output: a width of 880 gives 600 in PDF and 480 on screen.
double MSTableView::tableWidth() const { return (m_bPDFFlag ? 75 : 60) * m_dbWidth / 110; }

// The real language 11 is tested first and overrides whatever layout language is set.
double MSTableView::valueX() const {
  const int layout = reportpage::layoutLanguage();
  if (reportpage::realLanguage() == 11) return m_bPDFFlag ? 430 : 390;
  if (m_bPDFFlag) {
    if (layout == 2 || layout == 3 || layout == 4) return 365;
    if (layout == 1 || layout == 7) return 360;
    return 310;
  }
  if (layout == 9 || layout == 6) return 280;
  if (layout == 2) return 330;
  return 310;
}

// wrapValue compares this with x positions. In the general case the table's width serves as that
// position, so the start x does not shift it.
double MSTableView::wrapLimit() const {
  if (reportpage::realLanguage() == 11) return 640;
  if (reportpage::layoutLanguage() == 1) return 540;
  return std::trunc(tableWidth());
}

namespace {

// The unit text a value ends with, and where it starts (npos when it has none).
struct UnitSplit {
  std::string unit;
  size_t at = std::string::npos;
};
// Tries text 1180 before 1537 and takes the first match anywhere in the value, not just at its
// end. An empty unit text is passed over, because find would match it at position 0.
UnitSplit unitOf(const std::string& value) {
  for (int id : {1180, 1537}) {
    const std::string unit = reportpage::text(id);
    const size_t at = unit.empty() ? std::string::npos : value.find(unit);
    if (at != std::string::npos) return {unit, at};
  }
  return {};
}

}  // namespace

// A value with a unit stays on one line however long it is, as drawValue draws it.
double MSTableView::rowHeight(cairo_t* cr, const Row& row) const {
  if (unitOf(row.value).at != std::string::npos) return kRowHeight;
  const size_t lines = wrapValue(cr, row.value, valueX(), wrapLimit()).size();
  // Three lines take 30 + 23 * 2 + 7 = 83. The last baseline then lies at 20 + 46 = 66, 17 above
  // the band's end.
  return lines > 1 ? kRowHeight + kLinePitch * (lines - 1) + kLastLineBelow : kRowHeight;
}

// Has to add up to what drawSection fills, without the gap below. Two rows of one line each make 3
// + 30 + 60 = 93.
double MSTableView::sectionHeight(cairo_t* cr, const Section& section) const {
  if (section.rows.empty()) return 0;
  double height = kStrip + kRowHeight;
  for (const Row& row : section.rows) height += rowHeight(cr, row);
  return height;
}

// An empty section still gets an entry, a height of 0, so that the indices match those of the
// sections and of the page list.
std::vector<double> MSTableView::measure(cairo_t* cr, const std::vector<Section>& sections) const {
  std::vector<double> heights;
  for (const Section& section : sections) heights.push_back(sectionHeight(cr, section));
  return heights;
}

void MSTableView::drawValue(cairo_t* cr, const Row& row, double baseline) const {
  const double x = valueX();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, kValueSize);
  const UnitSplit split = unitOf(row.value);
  if (split.at == std::string::npos) {
    const std::vector<std::string> lines = wrapValue(cr, row.value, x, wrapLimit());
    for (size_t k = 0; k < lines.size(); ++k) reportdraw::showText(cr, x, baseline + kLinePitch * k, lines[k]);
    return;
  }
  // With a unit "abc", the value "12 abc de" splits into "12 ", "abc" and " de".
  const std::string before = row.value.substr(0, split.at);
  const std::string after = row.value.substr(split.at + split.unit.size());
  reportdraw::showText(cr, x, baseline, before);
  double end = x + TextMeasurer::advance(cr, before) + 5;
  // The unit in a soft blue, or the grey of the same lightness in black and white.
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0.44, 0.44, 0.44);
  } else {
    cairo_set_source_rgb(cr, 0.388, 0.412, 0.518);
  }
  reportdraw::showText(cr, end, baseline, kUnitSize, split.unit);
  if (after.empty()) return;
  // Whatever follows the unit is part of the setting too.
  end += TextMeasurer::advance(cr, split.unit);
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, end, baseline, kValueSize, after);
}

double MSTableView::drawSection(cairo_t* cr, const Section& section, double y) const {
  // The gap is kept even for an empty section, just as sectionPages adds it to a height of 0.
  if (section.rows.empty()) return y + kBetweenSections;
  const double x = m_dbStartX, W = tableWidth();
  const bool bw = m_bBWFlag;
  reportdraw::fillRect(cr, x, y, W, kStrip, bw ? ReportColor{0.345, 0.345, 0.353} : ReportColor{0.208, 0.49, 0.702});
  y += kStrip;
  reportdraw::fillRect(cr, x, y, W, kRowHeight, bw ? ReportColor{0.604, 0.608, 0.616} : ReportColor{0.549, 0.765, 0.906});
  y += kRowHeight;
  cairo_set_source_rgb(cr, 1, 1, 1);
  // y is already at the bar's bottom here, so the heading's baseline lies 10 above it.
  reportdraw::showText(cr, x + kInset, y - 10, reportpage::layoutLanguage() == 1 ? 19 : 20, section.heading);
  for (size_t r = 0; r < section.rows.size(); ++r) {
    const Row& row = section.rows[r];
    const double height = rowHeight(cr, row);
    reportdraw::fillRect(cr, x, y, W, height, ReportColor::grey(bw ? 0.898 : 0.902));
    cairo_set_source_rgb(cr, 0.224, 0.204, 0.224);
    // Placed by kRowHeight and not by the band's own height, which keeps the label level with the
    // first line of a long value.
    reportdraw::showText(cr, x + kInset, y + kRowHeight - 10, kLabelSize, row.label);
    drawValue(cr, row, y + kRowHeight - 10);
    y += height;
    // Lines go between rows only, not below the last. The next band is filled from y on, so just
    // the upper half of the 2 wide stroke stays visible.
    if (r + 1 < section.rows.size()) {
      cairo_set_line_width(cr, 2);
      cairo_set_source_rgb(cr, 0.755, 0.755, 0.755);
      cairo_move_to(cr, x + kInset, y);
      cairo_line_to(cr, x + W - kInset, y);
      cairo_stroke(cr);
    }
  }
  return y + kBetweenSections;
}

// An invalid range draws nothing and leaves the start x and the bottom y as they were. After a
// valid one the start x has moved, so it must be set again before the table is drawn once more.
void MSTableView::render(cairo_t* cr, const std::vector<Section>& sections, int first, int last) {
  if (first < 0 || first > last || last >= static_cast<int>(sections.size())) return;
  double y = m_dbStartY + 15;
  for (int s = first; s <= last; ++s) y = drawSection(cr, sections[s], y);
  m_dbBottomY = y;
  m_dbStartX += tableWidth();
}
