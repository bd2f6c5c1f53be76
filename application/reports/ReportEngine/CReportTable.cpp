/*
 * Keeps rows of the common width in one block and moves a row to a second block once a write
 * passes that width. The inline set() handles plain cells and sends the rest to setOutside(),
 * which adds missing rows first and then has widen() find or make the room. Growth goes through
 * SpareStorage before each resize, and clear() gives the vectors of cells and row indexes back to
 * it.
 */
#include "CReportTable.h"

#include <algorithm>
#include <utility>

#include "SpareStorage.h"

using reportengine::SpareStorage;

CReportTable::CReportTable(size_t rows, size_t width) { reset(rows, width); }

CReportTable::~CReportTable() { clear(); }

CReportTable::CReportTable(CReportTable&& other) noexcept { *this = std::move(other); }

CReportTable& CReportTable::operator=(CReportTable&& other) noexcept {
  if (this != &other) {
    clear();
    width_ = other.width_;
    rowCount_ = std::exchange(other.rowCount_, 0);
    cells_ = std::move(other.cells_);
    wideOf_ = std::move(other.wideOf_);
    wide_ = std::move(other.wide_);
    extra_ = std::move(other.extra_);
    // A moved-from vector is only promised to be valid, not empty, so these calls make sure that
    // other matches its row count of 0.
    other.cells_.clear();
    other.wideOf_.clear();
    other.wide_.clear();
    other.extra_.clear();
  }
  return *this;
}

// Leaves no rows, handing the storage on to the next tables of this thread.
void CReportTable::clear() {
  rowCount_ = 0;
  SpareStorage<double>::keep(std::move(cells_));
  SpareStorage<double>::keep(std::move(extra_));
  SpareStorage<uint32_t>::keep(std::move(wideOf_));
  cells_.clear();
  extra_.clear();
  wideOf_.clear();
  wide_.clear();
}

void CReportTable::reset(size_t rows, size_t width) {
  rowCount_ = 0;
  cells_.clear();
  extra_.clear();
  wideOf_.clear();
  wide_.clear();
  width_ = width;
  reserve(rows);
  addRows(rows);
}

void CReportTable::reserve(size_t rows) { SpareStorage<double>::grow(cells_, rows * width_); }

void CReportTable::addRows(size_t count) {
  const size_t rows = rowCount_ + count;
  SpareStorage<double>::grow(cells_, rows * width_);
  cells_.resize(rows * width_);  // value-initialised: zeroed in one memset
  // The index stays empty while no row has widened; once it exists it needs one entry per row, and
  // the new ones start as 0, meaning not widened.
  if (!wideOf_.empty()) {
    SpareStorage<uint32_t>::grow(wideOf_, rows);
    wideOf_.resize(rows);
  }
  rowCount_ = rows;
}

CReportTable::Wide& CReportTable::widen(size_t row, size_t size) {
  if (wideOf_.empty()) {
    SpareStorage<uint32_t>::grow(wideOf_, rowCount_);
    wideOf_.resize(rowCount_);
  }
  if (wideOf_[row] == 0) {
    // The row's cells move from the first block to the end of the second.
    const size_t offset = extra_.size();
    // A write to column 25 of a table 20 wide asks for 26 cells and gets max(26, 40) = 40, so the
    // next columns fit without growth.
    const size_t capacity = std::max(size, 2 * width_);
    SpareStorage<double>::grow(extra_, offset + capacity);
    extra_.resize(offset + capacity);
    std::copy_n(cells_.begin() + static_cast<ptrdiff_t>(row * width_), width_,
                extra_.begin() + static_cast<ptrdiff_t>(offset));
    wide_.push_back(Wide{offset, static_cast<uint32_t>(width_), static_cast<uint32_t>(capacity)});
    wideOf_[row] = static_cast<uint32_t>(wide_.size());
  }
  Wide& w = wide_[wideOf_[row] - 1];
  if (w.offset + w.capacity == extra_.size()) {
    // The last row of the second block grows in place.
    if (size > w.capacity) {
      SpareStorage<double>::grow(extra_, w.offset + size);
      extra_.resize(w.offset + size);
      w.capacity = static_cast<uint32_t>(size);
    }
  } else if (size > w.capacity) {
    // Doubling keeps repeated moves of a row rare. The old cells stay behind unused in extra_, and
    // the new ones past w.size are already zero.
    const size_t capacity = std::max(size, 2 * static_cast<size_t>(w.capacity));
    const size_t offset = extra_.size();
    SpareStorage<double>::grow(extra_, offset + capacity);
    extra_.resize(offset + capacity);
    std::copy_n(extra_.begin() + static_cast<ptrdiff_t>(w.offset), w.size,
                extra_.begin() + static_cast<ptrdiff_t>(offset));
    w.offset = offset;
    w.capacity = static_cast<uint32_t>(capacity);
  }
  w.size = std::max(w.size, static_cast<uint32_t>(size));
  return w;
}

void CReportTable::setOutside(size_t row, size_t col, double value) {
  if (row >= rowCount_) {
    // Rows come first because widen() indexes wideOf_ by row.
    addRows(row + 1 - rowCount_);
  }
  if (col < width_ && !isWide(row)) {
    cells_[row * width_ + col] = value;
    return;
  }
  const Wide& w = widen(row, std::max<size_t>(col + 1, rowWidth(row)));
  extra_[w.offset + col] = value;
}
