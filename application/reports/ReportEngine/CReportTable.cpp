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

namespace {
// Spare storage kept per thread: a few tables' worth, none larger than a year of logbook days.
constexpr size_t kSpareTables = 4;
constexpr size_t kSmallestSpare = 1024;
constexpr size_t kLargestSpare = 64 * 1024;
}  // namespace

CReportTable::CReportTable(size_t rows, size_t width) { reset(rows, width); }

CReportTable::~CReportTable() { keepSpareRows(std::move(rows_)); }

namespace {
thread_local bool tSparesEnded = false;
}  // namespace

std::vector<std::vector<CReportTable::Row>>* CReportTable::spareRows() {
  // Per thread: a table may be made and destroyed on any thread.
  struct Spares {
    std::vector<std::vector<Row>> tables;
    ~Spares() { tSparesEnded = true; }
  };
  if (tSparesEnded) {
    return nullptr;
  }
  static thread_local Spares spares;
  return &spares.tables;
}

std::vector<CReportTable::Row> CReportTable::takeSpareRows(size_t capacity) {
  std::vector<std::vector<Row>>* pool = spareRows();
  if (pool == nullptr) {
    return {};
  }
  std::vector<std::vector<Row>>& spares = *pool;
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->capacity() >= capacity && (best == spares.end() || it->capacity() < best->capacity())) {
      best = it;
    }
  }
  if (best == spares.end()) {
    return {};
  }
  std::vector<Row> taken = std::move(*best);
  spares.erase(best);
  return taken;
}

void CReportTable::keepSpareRows(std::vector<Row>&& rows) {
  if (rows.capacity() < kSmallestSpare || rows.capacity() > kLargestSpare) {
    return;
  }
  std::vector<std::vector<Row>>* spares = spareRows();
  if (spares == nullptr || spares->size() >= kSpareTables) {
    return;
  }
  rows.clear();
  spares->push_back(std::move(rows));
}

void CReportTable::reserve(size_t rows) {
  if (rows <= rows_.capacity()) {
    return;
  }
  std::vector<Row> storage = takeSpareRows(rows);
  storage.reserve(rows);
  storage.insert(storage.end(), std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
  rows_.swap(storage);
  keepSpareRows(std::move(storage));
}

void CReportTable::reset(size_t rows, size_t width) {
  width_ = width;
  rows_.clear();
  reserve(rows);
  rows_.assign(rows, Row(width));
}

void CReportTable::set(size_t row, size_t col, double value) {
  if (row >= rows_.size()) {
    // Rows are added one or a few at a time: grow the storage by doubling.
    if (row >= rows_.capacity()) {
      reserve(std::max(row + 1, 2 * rows_.capacity()));
    }
    while (rows_.size() <= row) {
      rows_.emplace_back(width_);
    }
  }
  rows_[row].set(col, value);
}

double CReportTable::at(size_t row, size_t col) const { return row < rows_.size() ? rows_[row].get(col) : 0.0; }
