#pragma once
// Rows x columns of radio buttons of which at most one is on. Cells are numbered row by row
// from the top-left (index = row x columns + column). Clicking a cell selects it and runs the
// cell's own action if it has one, else the matrix's action.
#include <vector>

#include "Button.h"

namespace kit {

class RadioMatrix : public Control {
 public:
  RadioMatrix(const Point& origin, int rows, int columns, const Size& cellSize, const Size& spacing = {0, 0});

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int numberOfCells() const { return static_cast<int>(cells_.size()); }
  Button* cellAtIndex(int index) const;
  Button* cellAt(int row, int column) const { return cellAtIndex(row * columns_ + column); }
  Button* cellWithTag(int tag) const;
  // -1 when no cell is on.
  int selectedIndex() const;
  int selectedRow() const;
  int selectedColumn() const;
  Button* selectedCell() const { return cellAtIndex(selectedIndex()); }
  // Selects a cell in code (no action runs); an index out of range deselects all.
  void selectCellAtIndex(int index);
  void selectCellAt(int row, int column) { selectCellAtIndex(row * columns_ + column); }
  bool selectCellWithTag(int tag);
  void deselectAllCells() { selectCellAtIndex(-1); }

  void setCellTitle(int index, const std::string& title);
  void setCellAction(int index, Action action);
  // The look every cell takes (the prototype cell's font and title colour).
  void setCellFont(const Font& font);
  void setCellTitleColor(const Color& color);
  void setEnabled(bool enabled) override;

  bool isFlipped() const override { return true; }
  // Its cells take the keyboard one by one.
  bool acceptsKeyboardFocus() const override { return false; }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Group; }

 private:
  void cellClicked(int index);

  int rows_, columns_;
  std::vector<std::shared_ptr<Button>> cells_;
  std::vector<Action> cellActions_;
};

}  // namespace kit
