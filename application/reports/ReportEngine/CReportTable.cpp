#include "CReportTable.h"

CReportTable::CReportTable(size_t rows, size_t width) { reset(rows, width); }

void CReportTable::reset(size_t rows, size_t width) {
  width_ = width;
  rows_.assign(rows, std::vector<double>(width, 0.0));
}

std::vector<double>& CReportTable::rowFor(size_t row, size_t col) {
  if (row >= rows_.size()) {
    rows_.resize(row + 1, std::vector<double>(width_, 0.0));
  }
  std::vector<double>& r = rows_[row];
  if (col >= r.size()) {
    r.resize(col + 1, 0.0);
  }
  return r;
}

void CReportTable::set(size_t row, size_t col, double value) { rowFor(row, col)[col] = value; }

void CReportTable::add(size_t row, size_t col, double value) { rowFor(row, col)[col] += value; }

double CReportTable::at(size_t row, size_t col) const {
  if (row >= rows_.size() || col >= rows_[row].size()) {
    return 0.0;
  }
  return rows_[row][col];
}
