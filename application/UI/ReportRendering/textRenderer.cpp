/*
 * Draws one table row: a text gets its font size and current point first, the value and the unit
 * are then shifted if they count as numbers, and showing comes last. The order matters because
 * TextMeasurer measures in the context's current font and the shift replaces the point just set.
 * Of the rectangle from setViewRect(), only the width is used, for the rule.
 */
#include "textRenderer.h"

#include <cmath>

#include "PageText.h"
#include "ReportDrawing.h"
#include "TextMeasurer.h"

void textRenderer::setViewRect(double x, double y, double width, double height) {
  contentViewRect[0] = x;
  contentViewRect[1] = y;
  contentViewRect[2] = width;
  contentViewRect[3] = height;
}

bool textRenderer::isAlignedText(const std::string& text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '_')) return true;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == ',')) return false;
  }
  // An empty text gets here too and counts as a number.
  return true;
}

void textRenderer::fnalignCenter(cairo_t* cr, const std::string& text, double x, double y) {
  const double field = TextMeasurer::advance(cr, "000.0");
  const double own = TextMeasurer::advance(cr, text);
  // With a field of 30 and a text of 12, the text starts at x + 13 and ends at x + 25. A text as
  // wide as the field or wider stays at the point the caller set.
  if (field - own > 0) cairo_move_to(cr, x + field - own - 5, y);
}

bool textRenderer::fnRenderText(cairo_t* cr, double x, double y, double labelSize, double unitSize, double valueShift,
                                double unitShift, const Snapshot_Info& texts, bool noRule, bool highlight) const {
  if (highlight) {
    cairo_set_source_rgb(cr, 0.141, 0.353, 0.541);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_set_font_size(cr, labelSize);
  // Its three texts are the cells 0, 1 and 2 of a row, where a page places the row in a table.
  cairo_move_to(cr, x, y);
  {
    PageText::GridCell cell(0, 0);
    reportdraw::showTextHere(cr, texts.szText1);
  }

  cairo_move_to(cr, x + valueShift, y);
  if (isAlignedText(texts.szText2)) fnalignCenter(cr, texts.szText2, x + valueShift, y);
  {
    PageText::GridCell cell(0, 1);
    reportdraw::showTextHere(cr, texts.szText2);
  }

  cairo_set_font_size(cr, unitSize);
  cairo_move_to(cr, x + unitShift, y);
  if (isAlignedText(texts.szText3)) {
    // A number in the unit column takes the label size, set before measuring so that the shift
    // fits it.
    cairo_set_font_size(cr, labelSize);
    fnalignCenter(cr, texts.szText3, x + unitShift, y);
  }
  {
    PageText::GridCell cell(0, 2);
    reportdraw::showTextHere(cr, texts.szText3);
  }

  if (!noRule) {
    cairo_set_source_rgb(cr, 178.0 / 255, 178.0 / 255, 178.0 / 255);
    cairo_set_line_width(cr, 0.2);
    cairo_move_to(cr, x, y + 5);
    cairo_line_to(cr, std::trunc(x) + 0.3 * contentViewRect[2], std::trunc(y) + 5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  return true;
}
