#pragma once
// The application's drop-down list, drawn by its CustomComboBoxCell. Opening the list marks the
// unsaved-changes flag unless the cell's bMakeDirty is off (the report viewer's list).
#include "ComboBox.h"
#include "CustomComboBoxCell.h"

class CustomComboBox : public kit::ComboBox {
 public:
  explicit CustomComboBox(const kit::Rect& frame = {});

  CustomComboBoxCell& comboBoxCell() { return comboBoxCell_; }
  void popUp() override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  CustomComboBoxCell comboBoxCell_;
};
