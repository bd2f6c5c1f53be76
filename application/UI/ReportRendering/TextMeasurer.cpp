/*
 * Measures texts with cairo's extents and breaks them into lines by those widths. wrap() tries
 * each candidate line through the sized advance(), which sets the size between save and restore
 * and calls the plain one. The context's font face must be chosen before.
 */
#include "TextMeasurer.h"

#include <string>

#include "Utf8Text.h"

double TextMeasurer::advance(cairo_t* cr, std::string_view text) {
  if (!cr || text.empty()) return 0;
  const std::string drawable = utf8text::drawable(text);
  cairo_text_extents_t extents{};
  cairo_text_extents(cr, drawable.c_str(), &extents);
  return extents.x_advance;
}

double TextMeasurer::advance(cairo_t* cr, std::string_view text, double size) {
  if (!cr) return 0;
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  const double width = advance(cr, text);
  cairo_restore(cr);
  return width;
}

std::vector<std::string> TextMeasurer::wrap(cairo_t* cr, std::string_view text, double width, double size) {
  const auto fits = [&](const std::string& line) { return advance(cr, line, size) <= width; };
  std::vector<std::string> lines;
  std::string line;
  size_t from = 0;
  while (from < text.size()) {
    const size_t blank = text.find(' ', from);
    const size_t to = blank == std::string_view::npos ? text.size() : blank;
    std::string word(text.substr(from, to - from));
    from = to + 1;
    // Two blanks in a row give an empty word here, so "a  b" wraps as "a b".
    if (word.empty()) continue;
    if (!line.empty() && fits(line + " " + word)) {
      line += " " + word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // The word on lines of its own, as many characters as fit on each.
    while (!fits(word) && utf8text::length(word) > 1) {
      // Starting at one character takes something off the word even at width 0, so the loop ends.
      size_t n = 1;
      while (n + 1 < utf8text::length(word) && fits(utf8text::substr(word, 0, n + 1))) ++n;
      lines.push_back(utf8text::substr(word, 0, n));
      word = utf8text::substr(word, n);
    }
    // The rest of a broken word opens a line that later words may still join.
    line = std::move(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}
