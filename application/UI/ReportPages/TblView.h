#pragma once
// The statistics block of the modal day page, under its graph: a grid whose twelve two-hour
// columns line up with the graph's hours, with the glucose figures of each two-hour bucket, the
// carbohydrate and insulin averages of the periods of the day, the meter's calculator settings,
// a column of row labels and a column of figures of the whole period.
//
// Older meter families show the glucose rows only; with the calculator's information hidden the
// correction insulin and the calculator settings are left out; the carbohydrate rows show only
// when the calculator counts carbohydrates.
#include <cairo.h>

#include <string>

#include "BaseTable.h"

class CModalDayTrnsFrmrRpt;

class TblView {
 public:
  void setXCordinateValue(double x) { m_dbXValue = x; }
  void setYCordinateValue(double y) { m_dbYValue = y; }
  void setdbWidthValue(double width) { dbWidth = width; }
  void setHeightValue(double height) { dbHeight = height; }
  void getYCordinateValue(double* y) const { *y = m_dbYValue; }
  void getdbWidthValue(double* width) const { *width = dbWidth; }
  void getHeightValue(double* height) const { *height = dbHeight; }
  void setGlucoseTargetMin(float target) { GlucoseTargetMin = target; }
  void setGlucoseTargetMax(float target) { GlucoseTargetMax = target; }
  void setModalDayTableObject(const CModalDayTrnsFrmrRpt* figures) { m_ptrMdlDayTableObj = figures; }
  void setModalReportFlag(bool on) { bIsModalReport = on; }
  bool getModalReportFlag() const { return bIsModalReport; }
  void setBlackAndWhiteFlag(bool on) { m_bMDBWflg = on; }
  void setbPDFFlag(bool on) { m_bPDF = on; }

  // Columns of the block for the view's position and width.
  struct Geometry {
    double firstHour;      // left edge of the first hour column (the grid starts 1 point left of it)
    double hour;           // width of an hour column
    double band;           // width of a band row across the hour columns
    double row;            // row height
    double labelLeft, labelWidth;
    double wholeLeft, wholeWidth;  // the whole-period column (two cells of wholeWidth)
  };
  Geometry geometry() const;

  // Draws the block from the running y; moves the y 10 rows below the start of the whole-period
  // insulin rows (older meter families leave it where it was).
  void render(cairo_t* cr);

 private:
  struct Context;
  void drawHourGrid(cairo_t* cr, const Context& k);
  void drawLabels(cairo_t* cr, const Context& k);
  void drawWholePeriod(cairo_t* cr, const Context& k);
  void setFlags(bool alignment, bool centred);

  BaseTable objTbl12C, objTbl15C, objTbl16C;
  bool bIsModalReport = false;
  float GlucoseTargetMax = 0, GlucoseTargetMin = 0;
  double m_dbXValue = 0, m_dbYValue = 0, dbWidth = 0, dbHeight = 0;
  bool m_bPDF = false, m_bMDBWflg = false;
  const CModalDayTrnsFrmrRpt* m_ptrMdlDayTableObj = nullptr;
};
