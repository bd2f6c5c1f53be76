#include "CReportTable.h"

#include <algorithm>

#include "SpareStorage.h"

CReportTable::CReportTable(size_t rows, size_t width) { reset(rows, width); }

CReportTable::~CReportTable() {
  reportengine::SpareStorage<Row>::keep(std::move(rows_));
  reportengine::SpareStorage<double>::keep(std::move(cells_));
}

void CReportTable::reset(size_t rows, size_t width) {
  width_ = width;
  rows_.clear();
  cells_.clear();
  reserve(rows);
  addRows(rows);
}

void CReportTable::reserve(size_t rows) {
  reportengine::SpareStorage<Row>::grow(rows_, rows);
  growCells(rows * std::max<size_t>(width_, 1));
}

void CReportTable::growCells(size_t size) { reportengine::SpareStorage<double>::grow(cells_, size); }

void CReportTable::addRows(size_t count) {
  const size_t first = rows_.size(), start = cells_.size();
  reportengine::SpareStorage<Row>::grow(rows_, first + count);
  growCells(start + count * width_);
  rows_.resize(first + count);
  const auto width = static_cast<uint32_t>(width_);
  Row* row = rows_.data() + first;
  for (size_t k = 0; k < count; ++k) {
    row[k] = Row{start + k * width_, width, width};
  }
  cells_.resize(start + count * width_);
}

void CReportTable::widen(Row& row, size_t size) {
  if (row.offset + row.capacity == cells_.size()) {
    // The last row in the block grows in place.
    growCells(row.offset + size);
    cells_.resize(row.offset + size, 0.0);
    row.capacity = static_cast<uint32_t>(size);
  } else if (size > row.capacity) {
    const size_t capacity = std::max(size, 2 * static_cast<size_t>(row.capacity));
    const size_t offset = cells_.size();
    growCells(offset + capacity);
    cells_.resize(offset + capacity, 0.0);
    std::copy_n(cells_.begin() + static_cast<ptrdiff_t>(row.offset), row.size,
                cells_.begin() + static_cast<ptrdiff_t>(offset));
    row.offset = offset;
    row.capacity = static_cast<uint32_t>(capacity);
  }
  row.size = static_cast<uint32_t>(size);
}

void CReportTable::setOutside(size_t row, size_t col, double value) {
  if (row >= rows_.size()) {
    addRows(row + 1 - rows_.size());
  }
  Row& r = rows_[row];
  if (col >= r.size) {
    widen(r, col + 1);
  }
  cells_[r.offset + col] = value;
}
