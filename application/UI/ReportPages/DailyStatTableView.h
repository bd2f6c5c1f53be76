#pragma once
// The tables of the daily statistics report. For most meters a table is a grid of up to ten of
// the day's time points: a header row of point times, then rows for glucose, carbohydrate (when
// the meter's calculator counts carbohydrates), insulin with meal, correction, basal and user
// change, and notes; a table of 8 points or fewer ends with the day's totals. Table 1 sits under
// the graph section with a two-hour time scale and the day periods above it; table t (2 or more)
// holds points 10 (t - 1) + 1 to 10 t. For a legacy meter the same call draws instead each day
// block's glucose (and ketone) reading list to the right of its graphs and the time scale under
// them.
#include <cairo.h>

#include <string>
#include <vector>

#include "BaseTable.h"
#include "DailyStatDay.h"
#include "MRXDate.h"

class DailyStatTableView {
 public:
  void setDateInterval(int startDay, int startMonth, int startYear, int endDay, int endMonth, int endYear);
  void setTableNo(int table) { m_nTableNo = table; }
  void setPDFFlag(bool on) { m_bDSTPDFflag = on; }
  void setBlackAndWhiteFlag(bool on) { m_bDSTBWFlag = on; }
  void setIsLegacy(bool on) { m_bIsLegacy = on; }
  void setSupportsKetones(bool on) { m_bSupportsKetones = on; }
  // The page's running x and y; they must outlive render().
  void setXCordinateValue(double* x) { m_dbXValue = x; }
  void setYCordinateValue(double* y) { m_dbYValue = y; }
  void getYCordinateValue(double* y) const;
  void setdbWidthValue(double width) { dbWidth = width; }
  void setHeightValue(double height) { dbHeight = height; }
  void getdbWidthValue(double* width) const { *width = dbWidth; }
  void getHeightValue(double* height) const { *height = dbHeight; }
  // True after render() when another table of the day follows on the same page.
  bool m_bNextTable() const { return nextTable_; }

  void render(cairo_t* cr);

  // The points table `table` of a day of `points` points shows: the first (from 0) and how many,
  // and whether a further table follows (the totals need a table of 8 points or fewer).
  struct TableRange {
    int first = 0, count = 0;
    bool next = false;
  };
  static TableRange rangeOf(int table, int points);
  // "8:05am": hour on the 12-hour clock, minutes and the day-half text.
  static std::string formatTime(double minutes);

  // One day's glucose (kind 0) or ketone (kind 1) readings from the device data, ordered by time
  // (readings of one minute in the reverse of their slot order); glucose in the meter's unit,
  // ketones in mmol/L (a test without a value as 0). The average covers them all.
  struct Readings {
    std::vector<double> values;
    std::vector<double> minutes;
    double average = 0;
  };
  static Readings getData(int kind, const CMRXDate& day);

 private:
  struct Row {
    std::string label;
    int kind;  // a DailyStatDay kind, or -1 for the insulin heading and -2 for the notes
    int decimals;
  };
  std::vector<Row> rows() const;
  std::string cellText(const Row& row, const DailyStatDay& day, int point) const;
  std::string totalText(const Row& row, const DailyStatDay& day) const;

  void renderBlock(cairo_t* cr, int block, const CMRXDate& date);
  void renderTimeTable(cairo_t* cr, BaseTable::Point origin, double periodX, double cellWidth);
  void drawGrids(cairo_t* cr, const CMRXDate& date, const DailyStatDay& day, const TableRange& range, double cw, double gx,
                 double gy);
  // Each cell's note lines, centred in its cell of a row whose top-left is `rowTop`.
  static void drawNoteLines(cairo_t* cr, const std::vector<std::vector<std::string>>& lines, BaseTable::Point rowTop,
                            double cw, double rowHeight, double size);
  void drawLegacyLists(cairo_t* cr);
  // One list of a day block; the glucose list also has a separator above its count line.
  void drawLegacyList(cairo_t* cr, const Readings& readings, double yShift, double timeX, double valueEnd,
                      int decimals, bool glucose);

  int m_nStDay = 0, m_nStMonth = 0, m_nStyear = 0;
  int m_nEndDay = 0, m_nEndMonth = 0, m_nEndyear = 0;
  int m_nTableNo = 1;
  bool nextTable_ = false;
  bool m_bDSTBWFlag = false;
  bool m_bDSTPDFflag = false;
  bool m_bIsLegacy = false;
  bool m_bSupportsKetones = false;
  double* m_dbXValue = nullptr;
  double* m_dbYValue = nullptr;
  double dbWidth = 0, dbHeight = 0;
};
