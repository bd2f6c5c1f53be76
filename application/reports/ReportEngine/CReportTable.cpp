#include "CReportTable.h"

#include <algorithm>

CReportTable::Row::Row(size_t width) { widen(width); }

void CReportTable::Row::widen(size_t size) {
  if (size <= size_) {
    return;
  }
  if (size > kInline) {
    if (size_ <= kInline) {
      heap_.assign(inline_, inline_ + size_);
    }
    heap_.resize(size, 0.0);
  }
  size_ = size;
}

void CReportTable::Row::set(size_t col, double value) {
  widen(col + 1);
  (size_ <= kInline ? inline_ : heap_.data())[col] = value;
}

CReportTable::CReportTable(size_t rows, size_t width) { reset(rows, width); }

void CReportTable::reset(size_t rows, size_t width) {
  width_ = width;
  rows_.assign(rows, Row(width));
}

void CReportTable::set(size_t row, size_t col, double value) {
  if (row >= rows_.size()) {
    // Rows are added one or a few at a time: grow the storage by doubling.
    if (row >= rows_.capacity()) {
      rows_.reserve(std::max(row + 1, 2 * rows_.capacity()));
    }
    rows_.resize(row + 1, Row(width_));
  }
  rows_[row].set(col, value);
}

double CReportTable::at(size_t row, size_t col) const { return row < rows_.size() ? rows_[row].get(col) : 0.0; }
