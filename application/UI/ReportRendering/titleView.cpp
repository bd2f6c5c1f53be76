/*
 * Draws the two title lines below the position that the caller's pointers name and writes the new
 * y back through one, so whatever is drawn next can start underneath. setx() and sety() must come
 * before render(), which otherwise draws nothing.
 */
#include "titleView.h"

#include "ReportDrawing.h"

void titleView::setViewRect(double x, double y, double width, double height) {
  contentViewRect[0] = x;
  contentViewRect[1] = y;
  contentViewRect[2] = width;
  contentViewRect[3] = height;
}

void titleView::setTitleData(const Snapshot_Info& data) { titleData = Snapshot_Info(data.szText1, data.szText2); }

void titleView::getYCordinateValue(double* y) const {
  if (y && dbYcordinate) *y = *dbYcordinate;
}

void titleView::render(cairo_t* cr) {
  if (!dbXcordinate || !dbYcordinate) return;
  const double x = *dbXcordinate, y = *dbYcordinate;
  cairo_set_font_size(cr, dbSizeOne);
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 39.0 / 255, 135.0 / 255, 196.0 / 255);
  }
  cairo_move_to(cr, x, y + dbSizeOne);
  reportdraw::showTextHere(cr, titleData.szText1);
  cairo_stroke(cr);

  cairo_set_font_size(cr, dbSizeTwo);
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 54.0 / 255, 54.0 / 255, 54.0 / 255);
  }
  // With sizes 20 and 12 the baselines lie at y + 20 and y + 40, and y moves on by 60, or 65 on
  // screen.
  cairo_move_to(cr, x, y + dbSizeOne + 8 + dbSizeTwo);
  reportdraw::showTextHere(cr, titleData.szText2);
  cairo_stroke(cr);

  *dbYcordinate = y + dbSizeOne + 8 + dbSizeTwo + 20 + (m_bPdf ? 0 : 5);
}
