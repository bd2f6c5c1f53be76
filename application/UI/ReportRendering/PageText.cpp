#include "PageText.h"

#include <algorithm>
#include <cmath>

namespace {

thread_local PageText* recording = nullptr;  // the page text collecting on this thread now

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

PageText::Box united(const PageText::Box& a, const PageText::Box& b) {
  if (a.width <= 0 && a.height <= 0) return b;
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

double middle(const PageText::Box& b) { return b.x + b.width / 2; }

// Texts drawn one after the other on one baseline are one line; a piece that starts where the
// last ended continues its word.
constexpr double kSameBaseline = 1.5;
constexpr double kWordGap = 0.5;
// Texts of one table row: baselines closer than this share of the smaller text's height.
constexpr double kSameRow = 0.4;
// A text a quarter of the way short of the next column's middle still counts as that column's.
constexpr double kLeeway = 0.25;

}  // namespace

PageText::Recording::Recording(PageText& into, cairo_t* cr) {
  if (recording != nullptr) return;
  recording = &into;
  active_ = true;
  into.blocks_.clear();
  into.lineOpen_ = false;
  into.inGrid_ = false;
  into.gridPieces_.clear();
  cairo_get_matrix(cr, &into.toPage_);
  if (cairo_matrix_invert(&into.toPage_) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&into.toPage_);
}

PageText::Recording::~Recording() {
  if (!active_) return;
  if (recording->inGrid_) recording->addGrid(std::move(recording->gridPieces_));
  recording = nullptr;
}

PageText::Grid::Grid(std::string caption) {
  if (recording == nullptr || recording->inGrid_) return;
  active_ = true;
  recording->inGrid_ = true;
  recording->gridPieces_.clear();
  recording->gridCaption_ = std::move(caption);
}

PageText::Grid::~Grid() {
  if (!active_ || recording == nullptr || !recording->inGrid_) return;
  recording->inGrid_ = false;
  recording->addGrid(std::move(recording->gridPieces_));
}

void PageText::headerDone() {
  if (recording == nullptr || !recording->inGrid_) return;
  for (Piece& piece : recording->gridPieces_) piece.header = true;
}

PageText::Span::Span(cairo_t* cr, double left, double right) {
  if (recording == nullptr || !recording->inGrid_ || recording->inSpan_) return;
  active_ = true;
  // Only the ends' x count: both are taken on the same line.
  double a = left, b = right, ay = 0, by = 0;
  toPage(cr, a, ay);
  toPage(cr, b, by);
  recording->inSpan_ = true;
  recording->spanLeft_ = std::min(a, b);
  recording->spanRight_ = std::max(a, b);
}

PageText::Span::~Span() {
  if (active_ && recording != nullptr) recording->inSpan_ = false;
}

void PageText::toPage(cairo_t* cr, double& x, double& y) {
  cairo_user_to_device(cr, &x, &y);
  cairo_matrix_transform_point(&recording->toPage_, &x, &y);
}

PageText::Box PageText::pageBox(cairo_t* cr, std::string_view text, double* baseline) {
  double x = 0, y = 0;
  cairo_get_current_point(cr, &x, &y);
  const std::string shown(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, shown.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // The corners of the text's line in user space, then in the recording's.
  const double corners[4][2] = {{x, y - font.ascent},
                                {x + extents.x_advance, y - font.ascent},
                                {x, y + font.descent},
                                {x + extents.x_advance, y + font.descent}};
  double minX = 1e12, minY = 1e12, maxX = -1e12, maxY = -1e12;
  for (const auto& corner : corners) {
    double px = corner[0], py = corner[1];
    toPage(cr, px, py);
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  double bx = x, by = y;
  toPage(cr, bx, by);
  *baseline = by;
  return {minX, minY, maxX - minX, maxY - minY};
}

void PageText::shown(cairo_t* cr, std::string_view text) {
  if (recording == nullptr || !cairo_has_current_point(cr)) return;
  Piece piece;
  piece.text = trimmed(text);
  if (piece.text.empty()) return;
  piece.box = pageBox(cr, text, &piece.baseline);
  if (recording->inSpan_) {
    piece.spans = true;
    piece.spanLeft = recording->spanLeft_;
    piece.spanRight = recording->spanRight_;
  }
  if (recording->inGrid_) {
    recording->gridPieces_.push_back(std::move(piece));
  } else {
    recording->addLine(piece);
  }
}

void PageText::addLine(const Piece& piece) {
  const Box& box = piece.box;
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

void PageText::addGrid(std::vector<Piece> pieces) {
  lineOpen_ = false;
  if (pieces.empty()) return;
  // Rows: the texts of one baseline, top first, each from the left; the header's rows first.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.header != b.header ? a.header : a.baseline < b.baseline;
  });
  std::vector<std::vector<Piece>> rows;
  int headerRows = 0;
  for (Piece& piece : pieces) {
    if (!rows.empty()) {
      const Piece& first = rows.back().front();
      if (first.header == piece.header &&
          piece.baseline - first.baseline < kSameRow * std::min(piece.box.height, first.box.height)) {
        rows.back().push_back(std::move(piece));
        continue;
      }
    }
    headerRows += piece.header ? 1 : 0;
    rows.push_back({std::move(piece)});
  }
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const Piece& a, const Piece& b) { return a.box.x < b.box.x; });
  }
  // Columns: those of the fullest row (the first of the fullest), then columns of their own for
  // texts beside its span.
  const auto& fullest = *std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  std::vector<double> anchors;
  for (const Piece& piece : fullest) anchors.push_back(middle(piece.box));
  const double spanLeft = fullest.front().box.x;
  const double spanRight = fullest.back().box.x + fullest.back().box.width;
  // Texts beside the span, by overlapping stretches of the page: [left edge, right edge] each.
  std::vector<std::pair<double, double>> before, after;
  auto place = [](std::vector<std::pair<double, double>>& columns, const Box& box) {
    for (auto& column : columns) {
      if (box.x <= column.second && box.x + box.width >= column.first) {
        column = {std::min(column.first, box.x), std::max(column.second, box.x + box.width)};
        return;
      }
    }
    columns.push_back({box.x, box.x + box.width});
  };
  for (const auto& row : rows) {
    for (const Piece& piece : row) {
      if (middle(piece.box) < spanLeft) place(before, piece.box);
      if (middle(piece.box) > spanRight) place(after, piece.box);
    }
  }
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  auto columnOf = [&](const Box& box, bool header) -> size_t {
    const double m = middle(box);
    auto within = [&](const std::vector<std::pair<double, double>>& columns) {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (box.x <= columns[i].second && box.x + box.width >= columns[i].first) return i;
      }
      return columns.size() - 1;
    };
    if (m < spanLeft) return within(before);
    if (m > spanRight) return before.size() + anchors.size() + within(after);
    size_t column = 0;
    if (header) {
      // A heading heads the column nearest to it (it may stand beside right-aligned figures).
      for (size_t i = 1; i < anchors.size(); ++i) {
        if (std::fabs(anchors[i] - m) < std::fabs(anchors[column] - m)) column = i;
      }
      return before.size() + column;
    }
    // The column whose text stands at or before this one: a text centred under its heading,
    // or one drawn after the mark of its hour, goes under that heading.
    for (size_t i = 1; i < anchors.size(); ++i) {
      if (m + kLeeway * (anchors[i] - anchors[i - 1]) >= anchors[i]) column = i;
    }
    return before.size() + column;
  };
  // The middle of each column, left to right.
  std::vector<double> middles;
  for (const auto& column : before) middles.push_back((column.first + column.second) / 2);
  middles.insert(middles.end(), anchors.begin(), anchors.end());
  for (const auto& column : after) middles.push_back((column.first + column.second) / 2);
  // The columns a text goes in: those under a heading's span, else the one it stands in.
  auto columnsOf = [&](const Piece& piece) {
    std::vector<size_t> columns;
    if (piece.header && piece.spans) {
      for (size_t i = 0; i < middles.size(); ++i) {
        if (middles[i] >= piece.spanLeft && middles[i] <= piece.spanRight) columns.push_back(i);
      }
    }
    if (columns.empty()) columns.push_back(columnOf(piece.box, piece.header));
    return columns;
  };
  Block table;
  for (const auto& row : rows) {
    std::vector<Cell> cells(middles.size());
    for (const Piece& piece : row) {
      for (size_t column : columnsOf(piece)) {
        Cell& cell = cells[column];
        cell.text += (cell.text.empty() ? "" : " ") + piece.text;
        cell.box = united(cell.box, piece.box);
      }
      table.box = united(table.box, piece.box);
    }
    table.rows.push_back(std::move(cells));
  }
  table.headerRows = headerRows;
  foldHeader(table);
  table.caption = gridCaption_;
  blocks_.push_back(std::move(table));
}

// A heading drawn on several lines ("After" over "meal" over "(mg/dL)") heads its column as one
// text, so that each column has one header with its whole text.
void PageText::foldHeader(Block& table) {
  if (table.headerRows < 2) return;
  std::vector<Cell> header(table.rows.front().size());
  for (int r = 0; r < table.headerRows; ++r) {
    for (size_t c = 0; c < header.size(); ++c) {
      const Cell& part = table.rows[static_cast<size_t>(r)][c];
      if (part.text.empty()) continue;
      header[c].text += (header[c].text.empty() ? "" : " ") + part.text;
      header[c].box = united(header[c].box, part.box);
    }
  }
  table.rows.erase(table.rows.begin() + 1, table.rows.begin() + table.headerRows);
  table.rows.front() = std::move(header);
  table.headerRows = 1;
}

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
