#pragma once
// The cell grid of the report pages: at most 25 x 25 cells, each with its own border sides and
// style, fill, text, text colour and font size, drawn onto the page's cairo context. A page fills
// the grid from 25 x 25 arrays, sets its flags, calls Render() and reads back where the table
// ended (getCordinates()). Every setting stays until it is set again.
//
// Texts are measured in the font they are drawn in (the context's face at the cell's size), and
// the context's dash is off again after Render(); rows and columns beyond 25 are not drawn.
#include <cairo.h>

#include <array>
#include <string>

#include "ReportColor.h"

class BaseTable {
 public:
  static constexpr int kMaxCells = 25;
  template <typename T>
  using Cells = std::array<std::array<T, kMaxCells>, kMaxCells>;

  struct Point {
    double x = 0, y = 0;
  };

  BaseTable();
  virtual ~BaseTable() = default;

  // Rows and columns in use, each 0 to 25 (other values are brought into that range).
  void setRows(int rows);
  void setColumns(int columns);
  void setCellWidth(double width) { dbBaseTbleCellWid = width; }
  void setCellHeight(double height) { dbBaseTbleCellHt = height; }
  void setCellWidthVariable(bool on) { bBaseTbleVarWid = on; }
  void setCellHeightVariable(bool on) { bBaseTbleVarHgt = on; }
  void setCellWidthArray(const Cells<double>& widths) { dbBaseTblCellWidthArr = widths; }
  void setCellHeightArray(const Cells<double>& heights) { dbBaseTblCellHeightArr = heights; }
  // Top-left corner; after Render() getCordinates() gives the bottom-left of the grid drawn.
  void setCordinates(Point corner) { nsCordinates = corner; }
  void getCordinates(Point* corner) const { *corner = nsCordinates; }
  // Border sides per cell: 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 left and top, 6 top and
  // right, 7 right and bottom, 8 bottom and left, 9 top and bottom, 10 left and right, 11 all.
  void setBorderState(const Cells<int>& states) { nBaseTblBorState = states; }
  // 0 solid; 1-4 only the left, top, right or bottom side (when the state has it), dashed.
  void setBorderStyle(const Cells<int>& styles) { nBaseTblBorStyle = styles; }
  // Cell texts (copied); an empty text draws nothing.
  void setCellData(const Cells<std::string>& texts) { szString = texts; }
  void setCellColor(const Cells<ReportColor>& colours) { colorBaseTable = colours; }
  void setBaseTbleFontColor(const Cells<ReportColor>& colours) { colorBaseTableFont = colours; }
  // A cell whose flag is set is filled with its colour, unless that colour is black.
  void setBaseTbleFillColor(const Cells<bool>& flags) { bBaseTbleFillColor = flags; }
  // A cell whose flag is set draws its text in its text colour, otherwise in black.
  void setFillBaseTbleFontColor(const Cells<bool>& flags) { bBaseTbleFontColorFill = flags; }
  // Copies only the rows x columns in use: set them first.
  void setFontSize(const Cells<double>& sizes);
  void setFontAlignment(bool on) { bBaseTbleFontAlgnmt = on; }
  void setAlternateColor(bool on) { bBaseTbleAlterColor = on; }
  void setModalReportFlag(bool on) { bIsModalReport = on; }
  void setIsCenter(bool on) { isCenter = on; }
  void setIsLeft(bool on) { isLeft = on; }
  void setIsLeftMb(bool on) { isLeftMb = on; }
  void setIsKeepFirstCol(bool on) { isKeepFirstCol = on; }
  void setIsFirstRightRestCenter(bool on) { isFirstRightRestCenter = on; }
  void setBisHeaderDailyStat(bool on) { bisHeaderDailyStat = on; }
  void setWidth(int inset) { width = inset; }
  void setFontSpcaefor0(int digitWidth) { fontSpcaefor0 = digitWidth; }
  void setFontSpcaeforDot(int dotWidth) { fontSpcaeforDot = dotWidth; }
  void setRepType(unsigned char type) { byReport = type; }
  // Shading of a row with the alternate colour on: 1 always, 0 never, other values by the row's
  // parity. Rows outside 0-24 are ignored; every row is back to 255 after Render().
  void setRowColorManual(int row, int value);

  // Draws the grid row by row and moves the corner to its bottom-left.
  int Render(cairo_t* cr);

 protected:
  // Adds to the path the sides of a cell that its border state names (only the side `onlySide`
  // when it is not 0: 1 left, 2 top, 4 right, 8 bottom).
  static void addCellSides(cairo_t* cr, double x, double y, int w, int h, int state, int onlySide = 0);
  // A cell's width or height: from the per-cell array when `variable`, else the uniform size.
  static double cellSize(bool variable, const Cells<double>& sizes, double uniform, int row, int column) {
    return variable ? sizes[row][column] : uniform;
  }
  // One cell's border (context, corner, whole-point size, border state and style).
  static void fnDrawCell(cairo_t* cr, double x, double y, int w, int h, int state, int style);
  // Where a text of width `tw` starts when right-aligned (with the inset) or centred in a cell
  // whose left edge is `x`.
  double rightX(double x, double w, double tw) const;
  static double centredX(double x, double w, double tw);

  int nBaseTbleRows = 0;
  int nBaseTbleColumns = 0;
  Cells<int> nBaseTblBorState{};
  Cells<int> nBaseTblBorStyle{};
  bool bBaseTbleVarWid = false;
  bool bBaseTbleVarHgt = false;
  Cells<bool> bBaseTbleFillColor{};
  bool bBaseTbleAlterColor = false;
  bool bBaseTbleFontAlgnmt = false;
  unsigned char byReport = 0;
  double dbBaseTbleCellWid = 0;
  double dbBaseTbleCellHt = 0;
  Cells<double> dbBaseTblCellWidthArr{};
  Cells<double> dbBaseTblCellHeightArr{};
  Cells<double> dbBaseTbleFontSize{};
  Cells<bool> bBaseTbleFontColorFill{};
  Cells<ReportColor> colorBaseTable{};
  Cells<ReportColor> colorBaseTableFont{};
  Point nsCordinates;
  bool bIsModalReport = false;
  std::array<int, kMaxCells> nBaseTbleAltColorManual{};
  Cells<std::string> szString;
  bool isLeft = false;
  bool isKeepFirstCol = false;
  bool isLeftMb = false;
  int fontSpcaefor0 = 0;
  int fontSpcaeforDot = 0;
  int width = 0;
  bool isFirstRightRestCenter = false;
  bool isCenter = false;
  bool bisHeaderDailyStat = false;

 private:
  struct ComparedTexts;
  // A cell's text at its place by the alignment flags; `start` is the cell's start point.
  void placeText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                 double baseline) const;
  // The standard rules (first column, daily-statistics header), then the placement.
  void drawStandardText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                        double baseline, const ComparedTexts& texts);
  // The modal-day rules (small grey unit labels, labels drawn whole, black numbers), then the
  // placement.
  void drawModalText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                     double baseline, const ComparedTexts& texts);
};
