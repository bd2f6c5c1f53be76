#pragma once
// A cell grid with a header block: up to 25 x 25 header cells on a dark grey ground with white
// lines and white texts, drawn by Renderer() above the table body. Drawing the header sets the
// body's corner just under it (14 points down, 64 points left of the header's corner), so the
// body drawn next with Render() follows it. Header texts are centred by their character count
// (the meal-event heading layout, the one every page uses).
#include "BaseTable.h"

class CustomTable : public BaseTable {
 public:
  void setCustomHdrRows(int rows);
  void setCustomHdrColumns(int columns);
  void setCustomHdrCellWidth(double width) { dbCstmhdrCellWid = width; }
  void setCustomHdrCellHeight(double height) { dbCstmhdrCellHt = height; }
  void setCustomHdrCellWidthVariable(bool on) { bCstmhdrTableVarWid = on; }
  void setCustomHdrCellHeightVariable(bool on) { bCstmhdrTableVarHgt = on; }
  void setCustomHdrFillColor(bool on) { bCstmhdrColor = on; }
  void setCustomHdrMealEventReportFlag(bool on) { bIsMealEvent = on; }
  void setCustomHdrMealEventReportPDFFlag(bool on) { bIsMealEventPDF = on; }
  void setCustomHdrRepType(unsigned char type) { byCstmhdrReport = type; }
  void setCustomHdrCordinates(Point corner) { nsCstmhdrCordinates = corner; }
  void setCustomHdrWidthArray(const Cells<double>& widths) { dbCstmhdrWidthArray = widths; }
  void setCustomHdrHeightArray(const Cells<double>& heights) { dbCstmhdrHeightArray = heights; }
  void setCustomHdrBorderState(const Cells<int>& states) { nCstmhdrBorState = states; }
  void setCustomHdrCellData(const Cells<std::string>& texts) { szHeaderString = texts; }

  // Draws the header block and places the body under it.
  int Renderer(cairo_t* cr);
  // The header font size of the layout language.
  static double headerFontSize();

 private:
  void fnDrawHeader(cairo_t* cr);
  static void fnHdrDrawCell(cairo_t* cr, double x, double y, int w, int h, int state);
  // One header text in its cell.
  void drawHeaderText(cairo_t* cr, int row, int column, const std::string& text, double x, double y, double w,
                      double h) const;

  int nCstmhdrRows = 0;
  int nCstmhdrColumns = 0;
  Cells<int> nCstmhdrBorState{};
  bool bCstmhdrColor = false;
  bool bCstmhdrTableVarWid = false;
  bool bCstmhdrTableVarHgt = false;
  unsigned char byCstmhdrReport = 0;
  double dbCstmhdrCellWid = 0;
  double dbCstmhdrCellHt = 0;
  Cells<double> dbCstmhdrWidthArray{};
  Cells<double> dbCstmhdrHeightArray{};
  Point nsCstmhdrCordinates;
  Cells<std::string> szHeaderString;
  bool bIsMealEvent = false;
  bool bIsMealEventPDF = false;
};
