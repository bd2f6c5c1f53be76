#pragma once
// The logbook page of meters of the current families: an hour scale, one table per day with data
// (a caption with the date, the day's glucose readings, carbohydrates and insulin doses hour by
// hour, labels on the left, labels and day totals on the right, and the day's notes placed at
// their times), and the legend.
#include <cairo.h>

#include <string>

#include "BaseTable.h"
#include "LogBookFrame.h"
#include "PageText.h"

class CLogBookTrnsFrmrRpt;
struct stNotesData;

class LogBookDayTables {
 public:
  // At most this many values of one hour are shown; the day's counts still take every reading.
  static constexpr int kValuesShown = 5;

  // Draws the hour scale, the tables of days `firstDay` .. `firstDay + count - 1` (indices among
  // the period's days with data) and the legend from the frame's position.
  void render(cairo_t* cr, const LogBookFrame& frame, const CLogBookTrnsFrmrRpt* figures, int firstDay, int count);

  // "12:05a" style time of a note (minutes after midnight), as it is written before the text.
  static std::string noteTime(int minuteOfDay);

 private:
  struct Day;
  void drawHourScale(cairo_t* cr);
  // One day's table from the caption row at `yc`; false when the day's date row is not a date.
  bool drawDay(cairo_t* cr, int day, double& yc, int& noteLines);
  // The notes' row under the figures, the table's row `row`.
  void drawNotes(cairo_t* cr, PageText::Table& table, int row, const stNotesData* notes, double yn, double xv, int lines);
  void drawLegend(cairo_t* cr);

  BaseTable BaseTableObj;
  LogBookFrame f;
  const CLogBookTrnsFrmrRpt* m_ptrTrnsfrmrData = nullptr;
  bool shaded = false;  // the alternating shade of the dose blocks, carried from day to day
  double dby = 0;
};
