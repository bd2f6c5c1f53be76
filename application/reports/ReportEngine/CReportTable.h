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

  // Writes one cell, adding rows and widening the row as needed.
  void set(size_t row, size_t col, double value);
  // A cell; 0 for any cell that was never written, also outside the table.
  double at(size_t row, size_t col) const;

  size_t rowCount() const { return rows_.size(); }
  size_t rowWidth(size_t row) const { return row < rows_.size() ? rows_[row].size() : 0; }
  // Direct access to a row's rowWidth(row) cells for readers that walk it; the row must exist.
  const double* operator[](size_t row) const { return rows_[row].data(); }

 private:
  // A row keeps its first few cells in place, so that the many short rows of a long period cost
  // no allocation of their own.
  class Row {
   public:
    explicit Row(size_t width = 0);
    size_t size() const { return size_; }
    const double* data() const { return size_ <= kInline ? inline_ : heap_.data(); }
    double get(size_t col) const { return col < size_ ? data()[col] : 0.0; }
    void set(size_t col, double value);

   private:
    static constexpr size_t kInline = 3;
    void widen(size_t size);
    size_t size_ = 0;
    double inline_[kInline] = {};
    std::vector<double> heap_;
  };

  // The row storage of tables that were destroyed, kept for the next tables of this thread: the
  // large tables of a report are made again for every report, and fresh memory for them is slow.
  // This thread's spares; null once the thread's own storage has ended (tables that outlive it).
  static std::vector<std::vector<Row>>* spareRows();
  static std::vector<Row> takeSpareRows(size_t capacity);
  static void keepSpareRows(std::vector<Row>&& rows);

  size_t width_ = 0;
  std::vector<Row> rows_;
};
