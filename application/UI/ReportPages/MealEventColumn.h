#pragma once
// One meal window's column of a meal-event averages page: what its graph and its table read.
#include "CReportTable.h"

struct MealEventColumn {
  const CReportTable* rows = nullptr;  // the window's meal attribute rows
  int window = 0;                      // 0 breakfast, 1 lunch, 2 dinner
  int days = 0;                        // days of the whole period
  double left = 0;                     // left edge of the column's graph
  double top = 0;                      // top of the graph
  bool pdf = false;
  bool blackAndWhite = false;
  // Glucose targets in the meter's unit.
  double beforeLow = 0, beforeHigh = 0;
  double afterLow = 0, afterHigh = 0;
  // The page (from 1), the report's page count, the first day (from 0) and the days on the page.
  int page = 1;
  int pageCount = 1;
  int firstDay = 0;
  int daysOnPage = 0;

  // Graph height, graph width and the distance from one column to the next.
  static constexpr double kHeight = 125;
  static constexpr double kWidth = 170;
  static constexpr double kDistance = 247;

  bool lastPage() const { return page == pageCount; }
};
