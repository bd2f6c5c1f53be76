#pragma once
// The graph of one meal window on the first meal-event averages page: one hour before to three
// hours after the meal across, 0 to 350 mg/dL (or mmol/L) up; the before-meal and after-meal
// target bands, the glucose and hour scales, the meal line and the lines one and two hours
// after it, a dot for every day's last reading before the meal and for each after-meal hour's
// mean, and the two averages as rings joined by a line. Every day of the period is plotted.
#include <cairo.h>

#include "BarComponent.h"
#include "LineGraphComponent.h"
#include "MealEventColumn.h"

class MealEventGraph {
 public:
  void render(cairo_t* cr, const MealEventColumn& column);

  // One straight line from (x1, y1) to (x2, y2) in the current colour, dashed 3 on 3 off when
  // asked; the dash is off again afterwards.
  static void fnDrawLines(cairo_t* cr, double x1, double y1, double x2, double y2, bool dashed, double width);
  // Where a point of the graph lies: X in hours from one hour before the meal, V a glucose value.
  static double pointX(double left, double X);
  static double pointY(double top, double value, double yMax);

 private:
  void fillBands(bool blackAndWhite);
  void drawBand(cairo_t* cr, double left, double top, double width, double low, double high, double gap);
  void drawGlucoseScale(cairo_t* cr, const MealEventColumn& column) const;
  void drawHourScale(cairo_t* cr, const MealEventColumn& column) const;
  void drawHourLines(cairo_t* cr, const MealEventColumn& column) const;
  void drawReadings(cairo_t* cr, const MealEventColumn& column) const;
  void drawAverages(cairo_t* cr, const MealEventColumn& column) const;

  LineGraphComponent lineGrpObj;
  BarParams arrayParameters[3];
  double m_dbGraphYMax = 350;
};
