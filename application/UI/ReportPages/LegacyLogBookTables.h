#pragma once
// The logbook page of older meter families: one table per week (a caption with the week's
// number and dates, the hour averages of each day with readings, a row of ketone averages under
// a day with ketone readings, each day's count and average, a notes row), and the legend.
#include <cairo.h>

#include <vector>

#include "BaseTable.h"
#include "LogBookFrame.h"
#include "LogBookWeeks.h"

class LegacyLogBookTables {
 public:
  // Draws the weeks of one page and the legend from the frame's position.
  void render(cairo_t* cr, const LogBookFrame& frame, const std::vector<const LogBookWeek*>& weeks);

 private:
  // One week's table from the running y, which it moves below the table.
  void drawWeek(cairo_t* cr, const LogBookWeek& week);
  void drawLegend(cairo_t* cr);

  BaseTable BaseTableObj;
  LogBookFrame f;
  double dby = 0;
};
