/*
 * Draws the title and the period line, with y as a running baseline, and writes the end back to
 * the start y, so a second render would continue further down.
 */
#include "MSTitleNDateView.h"

#include "ReportDrawing.h"
#include "Utf8Text.h"

namespace {

constexpr size_t kTextBytes = 255;

}  // namespace

void MSTitleNDateView::render(cairo_t* cr) {
  double y = m_dbStartY + 20;
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 0.153, 0.529, 0.769);
  }
  if (!m_bPDFFlag) y += 5;
  reportdraw::showText(cr, m_dbStartX, y, m_bPDFFlag ? 20 : 30, utf8text::cut(m_strStTitle, kTextBytes));
  const double size = m_bPDFFlag ? 12 : 16;
  // The gap of 8 plus the line's size: 20 in PDF.
  y += 8 + size;
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 0.212, 0.212, 0.212);
  }
  reportdraw::showText(cr, m_dbStartX, y, size, utf8text::cut(m_strStDate, kTextBytes));
  m_dbStartY = y + (m_bPDFFlag ? 52 : 20);
}
