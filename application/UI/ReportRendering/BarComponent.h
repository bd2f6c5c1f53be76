#pragma once
// A stacked percentage bar: a column divided into segments whose heights follow their shares,
// top segment first, with an optional frame and soft shadow, optional separator lines and
// optional two-line labels with leader lines to the right of the column. The caller owns the
// segment records, their texts and patterns, and hands them over before every draw.
#include <cairo.h>

#include <string>

// One segment of a bar (or one zone of a line graph's target band).
struct BarParams {
  struct Label {
    std::string string;  // not drawn
    std::string chText;  // drawn
  };
  bool bIsGradient = false;  // fill with ptrPattern instead of dbArrClr
  bool bShowLabel = false;   // draw the two label lines beside the segment
  Label szLabel[2];          // [0] the first (large) line, [1] the second (small) line
  double dbPercentage = 0;   // share of the column height, 0 to 100
  double dbArrClr[3] = {0, 0, 0};
  double dbArrGradientClr[3] = {0, 0, 0};
  cairo_pattern_t* ptrPattern = nullptr;  // owned by the caller
};

class BarComponent {
 public:
  BarComponent();
  virtual ~BarComponent() = default;

  void fnSetGrphDmnsns(double left, double top, double width, double height);
  // Frame flag, shadow side code (1000 left + 100 top + 10 right + 1 bottom), record count,
  // distance of the frame from the column, gap between segments, the records (top first).
  void fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap, BarParams* records);
  void fnSetShade(bool on) { m_bShade = on; }
  // False draws separator lines between the segments.
  void fnCheckForLineGraphTrgtRangeClr(bool noSeparators) { m_bIsLineGrphTrgtRng = noSeparators; }
  void fnSetBrdrClr(double r, double g, double b);
  void fnSetLineClr(double r, double g, double b);
  void fnSetTrgtRngeBdrClr(double r, double g, double b);

  // floor(v), or ceil(v) when the fraction is above 0.5 (a half goes down).
  static double fnRoundOff(double value);
  // Soft shadow strips of `depth` around a rectangle, on the sides the code names.
  static void fnShadeRect(cairo_t* cr, double x, double y, double w, double h, double depth, int sides);

  // Draws the bar. The records are used once: hand them over again before the next draw.
  int fnDrawBarGrph(cairo_t* cr);

 protected:
  void drawLabel(cairo_t* cr, const BarParams& record, double top, double& labelY) const;

  bool m_bShade = true;
  bool m_bIsLineGrphTrgtRng = true;
  bool m_bBrdrNShade = false;
  int m_nSideWithNoShade = 0;
  int m_nBarCount = 0;
  double m_dbBrdrWidth = 0;
  double m_dbLineWidth = 0;
  double m_dbArrBrdrClr[3] = {1, 1, 1};
  double m_dbArrLineClr[3] = {1, 1, 1};
  double m_dbGluTgtRngeBdrClr[3] = {1, 1, 1};
  double m_dbLeft = 400, m_dbTop = 20, m_dbWidth = 30, m_dbHeight = 70;
  BarParams* m_ptrBarParams = nullptr;
};
