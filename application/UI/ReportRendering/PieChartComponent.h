#pragma once
// A pie chart: slices in the order of their records, the first one centred just right of
// straight up, each filled with a radial gradient, outlined, optionally rimmed, and labelled
// outside the circle on a kinked leader line. The caller owns the records and hands them over
// before every draw.
#include <cairo.h>

#include <string>

// One slice.
struct PieParams {
  struct Label {
    std::string chText;  // drawn
    std::string string;  // not drawn
  };
  bool bIsGradient = false;  // the fill gradient has the second stop too
  Label szLabel;
  double dbPercentage = 0;                  // the slice's share, 0 to 100
  double dbArrStop1[5] = {0, 0, 0, 0, 1};  // offset, red, green, blue, alpha
  double dbArrStop2[5] = {1, 0, 0, 0, 1};
};

class PieChartComponent {
 public:
  // Which quarter of the circle a label's middle angle falls in, and the kink of its leader.
  enum class Quarter { LowerRight, LowerLeft, UpperLeft, UpperRight };
  struct LabelAngle {
    double middle;
    Quarter quarter;
  };

  int fnSetPieDimensions(double centreX, double centreY, double radius);
  // Outline colour, and the shadow rings (which leave out the rims).
  int fnSetPieLineClr(double r, double g, double b, bool shadow);
  int fnSetPieParams(PieParams* slices, int count);
  // The x the labels right of the pie must end before (what the page draws beside the chart);
  // none by default.
  void setLabelsRightLimit(double x) { labelsRightLimit_ = x; }
  // Draws the chart; a rim flag of 1 adds grey rims when there is no shadow.
  int fnDrawPieChart(cairo_t* cr, int rimFlag);

  // The middle angle and quarter of a slice from `start` to `end` (radians, clockwise).
  static LabelAngle labelAngle(double start, double end);

 private:
  void fnPlotPiePercentage(cairo_t* cr, double start, double end, const std::string& text) const;

  double m_dbPieXcentre = 0, m_dbPieYcentre = 0;
  double m_dbPieRadius = 0;
  double m_dbArrPieLineClr[3] = {0, 0, 0};
  bool m_bPieBrdrNShade = false;
  int m_nPieCount = 0;
  PieParams* m_ptrPieParams = nullptr;
  double labelsRightLimit_ = 1e9;
};
