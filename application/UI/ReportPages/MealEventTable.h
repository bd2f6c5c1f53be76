#pragma once
// The table of one meal window on a meal-event averages page: a three-row heading (before-meal
// reading, carbohydrates with the calculator, meal and correction insulin, after-meal reading),
// one row per day of the page, the row of averages on the report's last page, and an orange
// line between the before-meal part and the after-meal column.
#include <cairo.h>

#include <string>
#include <vector>

#include "CustomTable.h"
#include "MealEventColumn.h"
#include "PageText.h"
#include "ReportColor.h"
#include "ReportPageTexts.h"

class MealEventTable {
 public:
  void render(cairo_t* cr, const MealEventColumn& column);

  // The fill of a cell showing `value` against the range [min, max]: white inside (both limits
  // in), grey below and pale green above (greys in black and white); `outOfRange` is set for a
  // value outside and left alone otherwise.
  static ReportColor SetMealEventCellColor(double value, double min, double max, bool blackAndWhite,
                                           bool& outOfRange);
  // The same fill for a figure already placed against its range.
  static ReportColor cellColour(reportpage::TargetSide side, bool blackAndWhite, bool& outOfRange);
  // The after-meal heading cut into at most four pieces: a blank ends a piece (and goes) unless
  // a hyphen follows it; a hyphen ends a piece (and stays with it) unless a blank follows it.
  static std::vector<std::string> splitHeading(const std::string& heading);
  // Where the table's last row ended (set after the averages row).
  BaseTable::Point endPoint() const { return m_nsLegendCordinates; }

 private:
  // The table's columns: the day's and one per figure (the carbohydrates' with the calculator).
  static int columnsOf(bool calculator);
  void drawHeader(cairo_t* cr, PageText::Table& table, const MealEventColumn& column, double x0, double y0);
  void drawHeadingRest(cairo_t* cr, const MealEventColumn& column, const std::vector<std::string>& pieces) const;
  // Draws the day rows (the table's rows from 1) and answers how many it drew.
  int drawDayRows(cairo_t* cr, PageText::Table& table, const MealEventColumn& column);
  // Draws the averages row, the table's row `tableRow`.
  void drawAveragesRow(cairo_t* cr, PageText::Table& table, const MealEventColumn& column, int tableRow);
  void drawSeparator(cairo_t* cr, const MealEventColumn& column, double top, int rows) const;

  CustomTable TableObj;
  BaseTable::Point m_nsLegendCordinates;
};
