/*
 * Both lines hang from one running y that is moved before each text and left below the block, so
 * the origin must be set again before another render.
 */
#include "TitleViewModalDay.h"

#include "ReportColor.h"
#include "ReportDrawing.h"

void TitleViewModalDay::fnSetTitleNDate(std::string title, std::string periodLine) {
  m_strStTitle = std::move(title);
  m_strStDate = std::move(periodLine);
}

void TitleViewModalDay::render(cairo_t* cr) {
  const double titleSize = m_bPDF ? 21 : 30;
  const double periodSize = m_bPDF ? 12 : 14;
  // In PDF a start at 100 puts the lines at 121 and 141.
  m_dbYValue += titleSize;
  (m_bBWFlag ? ReportColor::black() : ReportColor{39.0 / 255, 135.0 / 255, 196.0 / 255}).apply(cr);
  reportdraw::showText(cr, m_dbXValue, m_dbYValue, titleSize, m_strStTitle);
  m_dbYValue += 8 + periodSize;
  (m_bBWFlag ? ReportColor::black() : ReportColor::grey(54.0 / 255)).apply(cr);
  reportdraw::showText(cr, m_dbXValue, m_dbYValue, periodSize, m_strStDate);
  m_dbYValue += 12;
}
