/*
 * Draws one side panel text at its place and angle, labels in grey and values in black. The kind
 * of text is found by comparing its start with the configured strings, which also decides the font
 * size and where label and value part. The position is set once, so the pieces must be drawn in
 * reading order, each following the last.
 */
#include "SideView.h"

#include <cctype>

#include "AppConfig.h"
#include "ReportDrawing.h"
#include "Utf8Text.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
  // An empty prefix matches nothing; otherwise a blank configured string would claim every text.
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string firstWord(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  // With no further blank the count is far larger than the text, and substr stops at its end.
  return text.substr(begin, text.find(' ', begin) - begin);
}

// Digits only: "12" is a number, while "12," or "3/7" is not and would be drawn in grey.
bool isNumber(const std::string& word) {
  if (word.empty()) return false;
  for (unsigned char c : word)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

void SideView::drawTextWithDarkness(cairo_t* cr, bool label, const std::string& text) const {
  if (!label) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 178.0 / 255, 178.0 / 255, 178.0 / 255);
  } else {
    cairo_set_source_rgb(cr, 129.0 / 255, 130.0 / 255, 133.0 / 255);
  }
  reportdraw::showTextHere(cr, text);
}

// The page caption: the two numbers in black, every other word in the label grey, whatever
// number of words the translation has.
void SideView::drawPageNumbers(cairo_t* cr, const std::string& text) const {
  // "Page 2 of 7" gives grey "Page", black "2", grey "of" and black "7". Blanks in a row make
  // empty words, which are skipped, but each blank is still drawn, so the spacing holds.
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find(' ', at);
    const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    if (!word.empty()) drawTextWithDarkness(cr, !isNumber(word), word);
    if (blank == std::string::npos) break;
    drawTextWithDarkness(cr, false, " ");
    at = blank + 1;
  }
}

void SideView::render(cairo_t* cr) const {
  const AppConfig& strings = AppConfig::sharedConfigFile();
  const std::string& text = SideViewhdrString;
  const auto begin = [&](double size) {
    // The move comes before the rotation, so the coordinates are those of the unturned page.
    cairo_move_to(cr, dbSideViewXcord, dbSideViewYcord);
    cairo_rotate(cr, dbSideViewAngle);
    cairo_set_font_size(cr, size);
  };
  // The numbers vary, so a page caption is known by the first word of its template. It is tested
  // first and wins over the labels below.
  if (startsWith(text, firstWord(strings.getValueOfKey(1844)))) {
    begin(dbSideViewWidth);
    drawPageNumbers(cr, text);
  } else if (const std::string family = strings.getValueOfKey(1846), printed = strings.getValueOfKey(1843);
             startsWith(text, family) || startsWith(text, printed)) {
    const std::string& label = startsWith(text, family) ? family : printed;
    begin(dbSideViewWidth);
    drawTextWithDarkness(cr, true, utf8text::upper(label));
    // Cut by the length of the label as configured, not of its upper-case form, whose byte length
    // can differ.
    drawTextWithDarkness(cr, false, text.substr(label.size()));
  } else {
    // Serial number and other texts are set 2 units smaller than captions and labels.
    begin(dbSideViewWidth - 2);
    const std::string serial = strings.getValueOfKey(1262);
    if (startsWith(text, serial)) {
      drawTextWithDarkness(cr, true, serial);
      drawTextWithDarkness(cr, false, text.substr(serial.size()));
    } else {
      drawTextWithDarkness(cr, false, text);
    }
  }
  cairo_stroke(cr);
}
