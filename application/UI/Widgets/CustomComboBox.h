#pragma once
// The application's drop-down list, drawn by its CustomComboBoxCell. A pick that changes the
// selected item marks the unsaved-changes flag unless the cell's bMakeDirty is off; opening and
// closing the list, or picking the item already shown, changes nothing.
#include "ComboBox.h"
#include "CustomComboBoxCell.h"

class CustomComboBox : public kit::ComboBox {
 public:
  explicit CustomComboBox(const kit::Rect& frame = {});

  CustomComboBoxCell& comboBoxCell() { return comboBoxCell_; }
  void choose(int index) override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  CustomComboBoxCell comboBoxCell_;
};
