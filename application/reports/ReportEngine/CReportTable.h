#pragma once
// A table of double rows that grows as it is written. The transformers hand their figures to the
// report pages in such tables; a page reads a cell by row and column. Rows start with a fixed
// minimum width and widen when a longer row is written (a crowded hour, a day with many readings),
// so no period length or record count can write past the end of a row or of the table.
#include <cstddef>
#include <cstdint>
#include <vector>

class CReportTable {
 public:
  CReportTable() = default;
  // `rows` rows of at least `width` zeros each.
  CReportTable(size_t rows, size_t width);
  ~CReportTable();
  CReportTable(const CReportTable&) = default;
  CReportTable(CReportTable&&) noexcept = default;
  CReportTable& operator=(const CReportTable&) = default;
  CReportTable& operator=(CReportTable&&) noexcept = default;

  // Empties the table and makes `rows` zeroed rows of `width` again.
  void reset(size_t rows, size_t width);
  // Makes room for `rows` rows at once, so that a table written row by row is not moved as it
  // grows; the rows themselves are added as they are written.
  void reserve(size_t rows);

  // Adds zeroed rows until the table has `rows` rows, so that a block of rows written next costs
  // one growth instead of one per row.
  void ensureRows(size_t rows) {
    if (rows > rows_.size()) {
      addRows(rows - rows_.size());
    }
  }

  // Writes one cell, adding rows and widening the row as needed.
  void set(size_t row, size_t col, double value) {
    if (row < rows_.size() && col < rows_[row].size) {
      cells_[rows_[row].offset + col] = value;
    } else {
      setOutside(row, col, value);
    }
  }
  // A cell; 0 for any cell that was never written, also outside the table.
  double at(size_t row, size_t col) const {
    return row < rows_.size() && col < rows_[row].size ? cells_[rows_[row].offset + col] : 0.0;
  }

  size_t rowCount() const { return rows_.size(); }
  size_t rowWidth(size_t row) const { return row < rows_.size() ? rows_[row].size : 0; }
  // Direct access to a row's rowWidth(row) cells for readers that walk it; the row must exist.
  const double* operator[](size_t row) const { return cells_.data() + rows_[row].offset; }

 private:
  // The cells of all rows lie in one block, each row's cells together: a report of many days
  // writes tens of thousands of short rows, which then cost no allocation of their own. A row
  // that must widen while it is not the last in the block moves to the end.
  struct Row {
    size_t offset;
    uint32_t size;
    uint32_t capacity;
  };
  void addRows(size_t count);
  // set() of a cell outside the rows and widths the table has.
  void setOutside(size_t row, size_t col, double value);
  void widen(Row& row, size_t size);
  // Makes `cells_` hold at least `size` cells, taking spare storage where it must grow.
  void growCells(size_t size);

  size_t width_ = 0;
  std::vector<Row> rows_;
  std::vector<double> cells_;
};
