/*
 * Collects the texts drawn on a cairo page into blocks that can be read out in order: plain lines
 * and tables with their boxes. A Recording makes one PageText the current one of its thread, and
 * shown() then sends each text either to cells of the current Place or to a running line. Place,
 * GridCell and Unread are scope guards that put the previous state back when they end, so they
 * must end in the reverse order of their creation. When the Recording ends, table cells without a
 * box get one from their row and column.
 */
#include "PageText.h"

#include <algorithm>
#include <cmath>

namespace {

thread_local PageText* recording = nullptr;             // the page text collecting on this thread now
thread_local PageText::Place* place = nullptr;          // where texts go now, if anywhere
thread_local const PageText::Place::Spots* cellSpots = nullptr;  // the cells of the grid cell being drawn
// While this is set, shown() drops texts altogether.
thread_local bool unread = false;

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// An empty box is left out, so that a cell without a place does not stretch the result towards its
// own corner.
PageText::Box united(const PageText::Box& a, const PageText::Box& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

void append(PageText::Cell& cell, const std::string& text, const PageText::Box& box) {
  if (!text.empty()) cell.text += (cell.text.empty() ? "" : " ") + text;
  cell.box = united(cell.box, box);
}

// Texts drawn one after the other on one baseline are one line; a piece that starts where the
// last ended continues its word.
constexpr double kSameBaseline = 1.5;
constexpr double kWordGap = 0.5;

}  // namespace

// A Recording begun inside another one on the same thread stays inactive: the outer one goes on
// collecting, and ending the inner one changes nothing.
PageText::Recording::Recording(PageText& into, cairo_t* cr) {
  if (recording != nullptr) return;
  recording = &into;
  active_ = true;
  into.blocks_.clear();
  into.lineOpen_ = false;
  cairo_get_matrix(cr, &into.toPage_);
  // The inverse of the starting matrix leads from device points back to the space the page began
  // in. A matrix without an inverse is replaced by the identity, and boxes are then in device
  // units.
  if (cairo_matrix_invert(&into.toPage_) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&into.toPage_);
}

PageText::Recording::~Recording() {
  if (!active_) return;
  // Done only now, because boxes can be added to a table until the recording ends.
  for (Block& block : recording->blocks_) {
    if (block.isTable()) placeEmptyCells(block);
  }
  recording = nullptr;
}

// Outside a recording the table has no page, so cell() answers null and setting texts does
// nothing.
PageText::Table::Table(std::string caption, int columns) : columns_(std::max(columns, 0)) {
  if (recording == nullptr || columns_ == 0) return;
  page_ = recording;
  // An index and not a pointer, since blocks_ may move its elements as it grows.
  block_ = page_->blocks_.size();
  Block table;
  table.caption = std::move(caption);
  // The heading row exists from the start, so placeEmptyCells() can take the column count from the
  // first row.
  table.rows.emplace_back(static_cast<size_t>(columns_));
  page_->blocks_.push_back(std::move(table));
  page_->lineOpen_ = false;
}

// Rows are added up to the one asked for. The pointer is for immediate use, because a later call
// that adds rows may move the cells. A table kept beyond its recording gets null.
PageText::Cell* PageText::Table::cell(int row, int column) {
  if (page_ == nullptr || page_ != recording || block_ >= page_->blocks_.size()) return nullptr;
  if (row < 0 || column < 0 || column >= columns_) return nullptr;
  auto& rows = page_->blocks_[block_].rows;
  while (rows.size() <= static_cast<size_t>(row)) rows.emplace_back(static_cast<size_t>(columns_));
  return &rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void PageText::Table::setHeading(int column, std::string_view text) { setText(0, column, text); }

void PageText::Table::setText(int row, int column, std::string_view text) {
  if (Cell* target = cell(row, column)) target->text = trimmed(text);
}

// Grid positions are offsets from the given cell: a place at (2, 1) sends grid cell (1, 0) to
// table cell (3, 1).
PageText::Place::Place(Table& table, int row, int column)
    : Place(table, [row, column](int r, int c) { return Spots{{row + r, column + c}}; }) {}

PageText::Place::Place(Table& table, Spots spots)
    : Place(table, [spots = std::move(spots)](int, int) { return spots; }) {}

// Keeps the address of the table, which therefore has to outlive the place.
PageText::Place::Place(Table& table, Map map) : table_(&table), map_(std::move(map)), outer_(place) { place = this; }

PageText::Place::Map PageText::Place::firstRowOnly(int row, int column) {
  return [row, column](int r, int) { return r == 0 ? Spots{{row, column}} : Spots{}; };
}

PageText::Place::~Place() { place = outer_; }

PageText::GridCell::GridCell(cairo_t* cr, int row, int column, double x, double y, double width, double height) {
  if (recording == nullptr || place == nullptr) return;
  const Box box = pageRect(cr, x, y, width, height);
  enter(row, column, &box);
}

PageText::GridCell::GridCell(int row, int column) {
  if (recording == nullptr || place == nullptr) return;
  enter(row, column, nullptr);
}

// cellSpots points into this object while it is active. An empty list of spots is valid too: texts
// drawn in the cell are then not recorded.
void PageText::GridCell::enter(int row, int column, const Box* box) {
  active_ = true;
  spots_ = place->map_(row, column);
  if (box != nullptr) {
    for (const auto& [r, c] : spots_) {
      if (Cell* cell = place->table_->cell(r, c)) cell->box = united(cell->box, *box);
    }
  }
  outer_ = cellSpots;
  cellSpots = &spots_;
}

PageText::GridCell::~GridCell() {
  if (active_) cellSpots = outer_;
}

// Remembers the earlier state, so the end of an inner Unread does not turn reading on within an
// outer one.
PageText::Unread::Unread() : outer_(unread) { unread = true; }

PageText::Unread::~Unread() { unread = outer_; }

void PageText::toPage(cairo_t* cr, double& x, double& y) {
  cairo_user_to_device(cr, &x, &y);
  cairo_matrix_transform_point(&recording->toPage_, &x, &y);
}

// Takes the extremes of four corners, since under a rotation any of them can be the outermost: a
// 40 x 10 rectangle turned by a quarter becomes 10 x 40.
PageText::Box PageText::pageRect(cairo_t* cr, double x, double y, double width, double height) {
  const double corners[4][2] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
  double minX = 1e12, minY = 1e12, maxX = -1e12, maxY = -1e12;
  for (const auto& corner : corners) {
    double px = corner[0], py = corner[1];
    toPage(cr, px, py);
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

PageText::Box PageText::pageBox(cairo_t* cr, std::string_view text, double* baseline) {
  double x = 0, y = 0;
  cairo_get_current_point(cr, &x, &y);
  // Cairo needs a terminated string, which a string_view does not promise.
  const std::string shown(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, shown.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  double bx = x, by = y;
  toPage(cr, bx, by);
  *baseline = by;
  // The text's line, from its ascent to its descent, in the recording's space.
  return pageRect(cr, x, y - font.ascent, extents.x_advance, font.ascent + font.descent);
}

// Reads the current point as the start of the text, so it has to be called before
// cairo_show_text() moves that point past the text.
void PageText::shown(cairo_t* cr, std::string_view text) {
  if (recording == nullptr || unread || !cairo_has_current_point(cr)) return;
  Piece piece;
  piece.text = trimmed(text);
  if (piece.text.empty()) return;
  piece.box = pageBox(cr, text, &piece.baseline);
  // If no grid cell is open, the place is asked for the spots of its cell (0, 0).
  if (place != nullptr) {
    // Inside a place a text goes into its cells, or nowhere when the place has none for it.
    const Place::Spots spots = cellSpots != nullptr ? *cellSpots : place->map_(0, 0);
    for (const auto& [r, c] : spots) {
      if (Cell* cell = place->table_->cell(r, c)) append(*cell, piece.text, piece.box);
    }
    return;
  }
  recording->addLine(piece);
}

void PageText::addLine(const Piece& piece) {
  const Box& box = piece.box;
  // After a piece ending at 100 on the same baseline, one starting at 100.3 is joined directly,
  // one at 104 with a blank between, and one at 98 begins a new line.
  if (lineOpen_ && !blocks_.empty() && !blocks_.back().isTable() && std::fabs(piece.baseline - lastBaseline_) < kSameBaseline &&
      box.x >= lastEnd_ - 1) {
    Block& line = blocks_.back();
    line.line += (box.x - lastEnd_ > kWordGap ? " " : "") + piece.text;
    line.box = united(line.box, box);
  } else {
    Block block;
    block.line = piece.text;
    block.box = box;
    blocks_.push_back(std::move(block));
  }
  lineOpen_ = true;
  lastBaseline_ = piece.baseline;
  lastEnd_ = box.x + box.width;
}

// The first pass gathers the spans of columns and rows from recorded boxes only; the second gives
// an empty cell the x range of its column and the y range of its row. A column from x 100, 40
// wide, and a row from y 50, 12 high, give (100, 50, 40, 12). If either span is empty, the cell
// stays without a box.
void PageText::placeEmptyCells(Block& table) {
  const size_t columns = table.rows.front().size();
  std::vector<Box> columnSpan(columns), rowSpan(table.rows.size());
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      const Box& box = table.rows[r][c].box;
      if (box.empty()) continue;
      columnSpan[c] = united(columnSpan[c], box);
      rowSpan[r] = united(rowSpan[r], box);
    }
  }
  table.box = {};
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      Box& box = table.rows[r][c].box;
      if (box.empty() && !columnSpan[c].empty() && !rowSpan[r].empty()) {
        box = {columnSpan[c].x, rowSpan[r].y, columnSpan[c].width, rowSpan[r].height};
      }
      table.box = united(table.box, box);
    }
  }
}

// Writes a line block or a table row per output line, with cells parted by " | ", so an empty cell
// still keeps its column; captions are not written.
std::string PageText::plainText() const {
  std::string out;
  for (const Block& block : blocks_) {
    if (!block.isTable()) {
      out += block.line + "\n";
      continue;
    }
    for (const auto& row : block.rows) {
      for (size_t c = 0; c < row.size(); ++c) out += (c ? " | " : "") + row[c].text;
      out += "\n";
    }
  }
  return out;
}
