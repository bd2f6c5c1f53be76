/*
 * Hands the block's geometry and flags to a Notes object, which works on the start position
 * through pointers.
 */
#include "MSNotesView.h"

#include "Notes.h"

void MSNotesView::render(cairo_t* cr) {
  if (!m_bPdf) m_dbStartX -= 10;
  Notes notes;
  notes.setx(&m_dbStartX);
  notes.sety(&m_dbStartY);
  notes.setReportType(6115);
  notes.setViewRect(m_dbStartX, m_dbStartY, m_dbWidth, m_dbHeight);
  notes.sPDF(m_bPdf);
  notes.setbw(m_bBWFlag);
  notes.render(cr);
}
