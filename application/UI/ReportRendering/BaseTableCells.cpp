/*
 * Collects the contents and look of one table cell by cell and hands them to a BaseTable for
 * drawing. Setters without a row and column write the whole grid in use, the others a single cell,
 * so defaults go first and exceptions after them. applyTo copies everything into the table, and
 * drawAt also places and renders it. Drawing leaves the collected cells unchanged, so they can be
 * drawn again.
 */
#include "BaseTableCells.h"

#include <algorithm>

// Full 25 x 25 arrays of BaseTable's own types, so applyTo can pass them on without conversion,
// however small the grid is.
struct BaseTableCells::Arrays {
  Cells<std::string> text;
  Cells<double> width{}, height{}, fontSize{};
  Cells<int> border{}, style{};
  Cells<bool> fill{}, textColoured{};
  Cells<ReportColor> fillColour{}, textColour{};
};

// Sizes are brought into 0 to 25, so an index that passes inGrid also fits the arrays.
BaseTableCells::BaseTableCells(int rows, int columns)
    : rows_(std::clamp(rows, 0, BaseTable::kMaxCells)),
      columns_(std::clamp(columns, 0, BaseTable::kMaxCells)),
      a_(std::make_unique<Arrays>()) {}

// Defined here because unique_ptr needs the complete Arrays type to delete it.
BaseTableCells::~BaseTableCells() = default;

bool BaseTableCells::inGrid(int row, int column) const {
  return row >= 0 && row < rows_ && column >= 0 && column < columns_;
}

template <typename T>
void BaseTableCells::fill(Cells<T>& cells, const T& value) {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) cells[r][c] = value;
}

void BaseTableCells::setWidth(double width) { fill(a_->width, width); }
void BaseTableCells::setHeight(double height) { fill(a_->height, height); }
void BaseTableCells::setBorder(int state) { fill(a_->border, state); }
void BaseTableCells::setFontSize(double size) { fill(a_->fontSize, size); }

// The flag has to go with the colour: Render draws unflagged texts in black.
void BaseTableCells::setTextColour(const ReportColor& colour) {
  fill(a_->textColour, colour);
  fill(a_->textColoured, true);
}

void BaseTableCells::setFill(const ReportColor& colour) {
  fill(a_->fillColour, colour);
  fill(a_->fill, true);
}

void BaseTableCells::setText(int row, int column, std::string text) {
  if (inGrid(row, column)) a_->text[row][column] = std::move(text);
}

void BaseTableCells::setWidth(int row, int column, double width) {
  if (inGrid(row, column)) a_->width[row][column] = width;
}

void BaseTableCells::setHeight(int row, int column, double height) {
  if (inGrid(row, column)) a_->height[row][column] = height;
}

// Sets the style too, whereas the whole-grid setBorder leaves the styles as they are.
void BaseTableCells::setBorder(int row, int column, int state, int style) {
  if (!inGrid(row, column)) return;
  a_->border[row][column] = state;
  a_->style[row][column] = style;
}

void BaseTableCells::setFontSize(int row, int column, double size) {
  if (inGrid(row, column)) a_->fontSize[row][column] = size;
}

void BaseTableCells::setTextColour(int row, int column, const ReportColor& colour) {
  if (!inGrid(row, column)) return;
  a_->textColour[row][column] = colour;
  a_->textColoured[row][column] = true;
}

// Render paints no black fills, so black here leaves the cell unfilled, even after a whole-grid
// setFill.
void BaseTableCells::setFill(int row, int column, const ReportColor& colour) {
  if (!inGrid(row, column)) return;
  a_->fillColour[row][column] = colour;
  a_->fill[row][column] = true;
}

// Rows and columns must be set before the font sizes, since setFontSize copies only the cells in
// use. Alignment, alternate shading and the modal flag are not touched and stay as the caller set
// them on the table.
void BaseTableCells::applyTo(BaseTable& table) const {
  table.setRows(rows_);
  table.setColumns(columns_);
  table.setCellWidthVariable(true);
  table.setCellHeightVariable(true);
  table.setCellWidthArray(a_->width);
  table.setCellHeightArray(a_->height);
  table.setBorderState(a_->border);
  table.setBorderStyle(a_->style);
  table.setCellData(a_->text);
  table.setFontSize(a_->fontSize);
  table.setCellColor(a_->fillColour);
  table.setBaseTbleFillColor(a_->fill);
  table.setBaseTbleFontColor(a_->textColour);
  table.setFillBaseTbleFontColor(a_->textColoured);
}

// Returns the y of the grid's lower edge, where a following table can start: three rows of 20
// drawn at y = 100 give 160.
double BaseTableCells::drawAt(cairo_t* cr, BaseTable& table, double x, double y) const {
  applyTo(table);
  table.setCordinates({x, y});
  table.Render(cr);
  BaseTable::Point corner;
  table.getCordinates(&corner);
  return corner.y;
}
