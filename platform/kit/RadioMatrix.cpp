/*
 * Lays out a grid of radio buttons and routes their clicks. The buttons' own states are the record
 * of the selection: selectedIndex reads it back from them, and the row and column are worked out
 * from that index. A click reaches cellClicked through the action set on the button, which moves
 * the selection before any handler runs. cells_ and cellActions_ run in parallel, so one index
 * serves both.
 */
#include "RadioMatrix.h"

namespace kit {

// Spacing lies between cells only: 3 rows of height 20 with spacing 5 need 3 * 20 + 2 * 5 = 70. At
// least one column is kept because selectedRow and selectedColumn divide by columns_.
RadioMatrix::RadioMatrix(const Point& origin, int rows, int columns, const Size& cell, const Size& spacing)
    : Control(Rect(origin.x, origin.y, columns * cell.width + (columns - 1) * spacing.width,
                   rows * cell.height + (rows - 1) * spacing.height)),
      rows_(std::max(rows, 0)), columns_(std::max(columns, 1)) {
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      Rect frame(c * (cell.width + spacing.width), r * (cell.height + spacing.height), cell.width, cell.height);
      auto button = std::make_shared<Button>(frame, "", ButtonType::Radio);
      int index = static_cast<int>(cells_.size());
      button->setTag(index);
      button->setAction([this, index](Control&) { cellClicked(index); });
      addSubview(button);
      cells_.push_back(button);
      cellActions_.emplace_back();
    }
  }
}

Button* RadioMatrix::cellAtIndex(int index) const {
  return (index < 0 || index >= numberOfCells()) ? nullptr : cells_[static_cast<size_t>(index)].get();
}

Button* RadioMatrix::cellWithTag(int tag) const {
  for (auto& cell : cells_) {
    if (cell->tag() == tag) return cell.get();
  }
  return nullptr;
}

int RadioMatrix::selectedIndex() const {
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i]->state()) return static_cast<int>(i);
  }
  return -1;
}

// With 3 columns, index 7 is row 7 / 3 = 2 and column 7 % 3 = 1.
int RadioMatrix::selectedRow() const { return selectedIndex() < 0 ? -1 : selectedIndex() / columns_; }
int RadioMatrix::selectedColumn() const { return selectedIndex() < 0 ? -1 : selectedIndex() % columns_; }

void RadioMatrix::selectCellAtIndex(int index) {
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setState(static_cast<int>(i) == index);
}

// With duplicate tags the lowest index wins; an unknown tag leaves the selection as it was.
bool RadioMatrix::selectCellWithTag(int tag) {
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i]->tag() == tag) {
      selectCellAtIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void RadioMatrix::setCellTitle(int index, const std::string& title) {
  if (Button* cell = cellAtIndex(index)) cell->setTitle(title);
}

// An empty action gives the cell back to the matrix's own action.
void RadioMatrix::setCellAction(int index, Action action) {
  if (index >= 0 && index < numberOfCells()) cellActions_[static_cast<size_t>(index)] = std::move(action);
}

void RadioMatrix::setCellFont(const Font& font) {
  setFont(font);
  for (auto& cell : cells_) cell->setFont(font);
}

void RadioMatrix::setCellTitleColor(const Color& color) {
  for (auto& cell : cells_) cell->setTitleColor(color);
}

void RadioMatrix::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  for (auto& cell : cells_) cell->setEnabled(enabled);
}

void RadioMatrix::cellClicked(int index) {
  selectCellAtIndex(index);
  // The handler may drop the last outside reference to the matrix.
  auto keep = shared_from_this();
  if (cellActions_[static_cast<size_t>(index)]) {
    cellActions_[static_cast<size_t>(index)](*cells_[static_cast<size_t>(index)]);
  } else {
    sendAction();
  }
}

}  // namespace kit
