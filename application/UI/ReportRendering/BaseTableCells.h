#pragma once
// Every per-cell setting of one BaseTable drawing, filled by a page and handed to the grid at
// once. A grid keeps each setting until it is set again; a page that fills a complete set for
// every sub-table it draws never shows a cell colour or border left over from the one before.
// The grid's table-wide flags (alignment, centring, shading, modal rules) stay the page's to set.
#include <cairo.h>

#include <memory>
#include <string>

#include "BaseTable.h"
#include "ReportColor.h"

class BaseTableCells {
 public:
  template <typename T>
  using Cells = BaseTable::Cells<T>;

  // `rows` x `columns` cells (each brought into 0-25), no borders, no fills, black texts.
  BaseTableCells(int rows, int columns);
  ~BaseTableCells();
  BaseTableCells(const BaseTableCells&) = delete;
  BaseTableCells& operator=(const BaseTableCells&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The same value for every cell in use.
  void setWidth(double width);
  void setHeight(double height);
  void setBorder(int state);
  void setFontSize(double size);
  void setTextColour(const ReportColor& colour);  // turns the cells' own text colours on
  void setFill(const ReportColor& colour);        // turns the cells' fills on

  // One cell; cells outside the grid are ignored.
  void setText(int row, int column, std::string text);
  void setWidth(int row, int column, double width);
  void setHeight(int row, int column, double height);
  void setBorder(int row, int column, int state, int style = 0);
  void setFontSize(int row, int column, double size);
  void setTextColour(int row, int column, const ReportColor& colour);
  void setFill(int row, int column, const ReportColor& colour);

  // Sets the grid's rows, columns, variable cell sizes and every per-cell array.
  void applyTo(BaseTable& table) const;
  // Draws these cells through `table` with their top-left corner at (x, y); the y below them.
  double drawAt(cairo_t* cr, BaseTable& table, double x, double y) const;

 private:
  bool inGrid(int row, int column) const;
  template <typename T>
  void fill(Cells<T>& cells, const T& value);

  int rows_, columns_;
  // The arrays are large (25 x 25 each), so they live on the heap.
  struct Arrays;
  std::unique_ptr<Arrays> a_;
};
