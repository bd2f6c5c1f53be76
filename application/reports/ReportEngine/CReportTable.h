#pragma once
// A table of double rows that grows as it is written. The transformers hand their figures to the
// report pages in such tables; a page reads a cell by row and column. Rows start with a fixed
// minimum width and widen when a longer row is written (a crowded hour, a day with many readings),
// so no period length or record count can write past the end of a row or of the table.
#include <cstddef>
#include <vector>

class CReportTable {
 public:
  CReportTable() = default;
  // `rows` rows of at least `width` zeros each.
  CReportTable(size_t rows, size_t width);

  // Empties the table and makes `rows` zeroed rows of `width` again.
  void reset(size_t rows, size_t width);

  // Writes one cell, adding rows and widening the row as needed.
  void set(size_t row, size_t col, double value);
  // Adds to one cell (0 when it was never written).
  void add(size_t row, size_t col, double value);
  // A cell; 0 for any cell that was never written, also outside the table.
  double at(size_t row, size_t col) const;

  size_t rowCount() const { return rows_.size(); }
  size_t rowWidth(size_t row) const { return row < rows_.size() ? rows_[row].size() : 0; }
  // Direct access to a row for readers that walk it; the row must exist.
  const double* operator[](size_t row) const { return rows_[row].data(); }

 private:
  std::vector<double>& rowFor(size_t row, size_t col);

  size_t width_ = 0;
  std::vector<std::vector<double>> rows_;
};
