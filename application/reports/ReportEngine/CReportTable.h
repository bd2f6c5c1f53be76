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
  CReportTable(CReportTable&& other) noexcept;
  CReportTable& operator=(const CReportTable&) = default;
  CReportTable& operator=(CReportTable&& other) noexcept;

  // Empties the table and makes `rows` zeroed rows of `width` again.
  void reset(size_t rows, size_t width);
  // Makes room for `rows` rows at once, so that a table written row by row is not moved as it
  // grows; the rows themselves are added as they are written.
  void reserve(size_t rows);

  // Adds zeroed rows until the table has `rows` rows, so that a block of rows written next costs
  // one growth instead of one per row.
  void ensureRows(size_t rows) {
    if (rows > rowCount_) {
      addRows(rows - rowCount_);
    }
  }

  // Writes one cell, adding rows and widening the row as needed.
  void set(size_t row, size_t col, double value) {
    if (row < rowCount_ && col < width_ && !isWide(row)) {
      cells_[row * width_ + col] = value;
    } else {
      setOutside(row, col, value);
    }
  }
  // A cell; 0 for any cell that was never written, also outside the table.
  double at(size_t row, size_t col) const {
    if (row >= rowCount_) {
      return 0.0;
    }
    if (isWide(row)) {
      const Wide& w = wide_[wideOf_[row] - 1];
      return col < w.size ? extra_[w.offset + col] : 0.0;
    }
    return col < width_ ? cells_[row * width_ + col] : 0.0;
  }

  size_t rowCount() const { return rowCount_; }
  size_t rowWidth(size_t row) const {
    return row >= rowCount_ ? 0 : isWide(row) ? wide_[wideOf_[row] - 1].size : width_;
  }
  // Direct access to a row's rowWidth(row) cells for readers that walk it; the row must exist.
  const double* operator[](size_t row) const {
    return isWide(row) ? extra_.data() + wide_[wideOf_[row] - 1].offset : cells_.data() + row * width_;
  }

 private:
  // Every row has `width_` cells in one block, row after row, so that a report of many days (tens
  // of thousands of short rows) costs one block of cells and nothing per row. The few rows written
  // past that width move to a second block, each row's cells together; a widened row that is not
  // the last there moves to its end.
  struct Wide {
    size_t offset;
    uint32_t size;
    uint32_t capacity;
  };
  bool isWide(size_t row) const { return !wideOf_.empty() && wideOf_[row] != 0; }
  void addRows(size_t count);
  // set() of a cell outside the rows and widths the table has.
  void setOutside(size_t row, size_t col, double value);
  // The widened row `row` with room for `size` cells.
  Wide& widen(size_t row, size_t size);
  void clear();

  size_t width_ = 0;
  size_t rowCount_ = 0;
  std::vector<double> cells_;
  // For each row, 0 or 1 + its entry in wide_; empty while no row has widened.
  std::vector<uint32_t> wideOf_;
  std::vector<Wide> wide_;
  std::vector<double> extra_;
};
