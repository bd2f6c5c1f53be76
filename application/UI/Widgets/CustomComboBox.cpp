#include "CustomComboBox.h"

CustomComboBox::CustomComboBox(const kit::Rect& frame) : kit::ComboBox(frame) { setFlipped(true); }

// Marked before the action runs, so that the owner's action finds the change counted.
void CustomComboBox::choose(int index) {
  comboBoxCell_.itemChosen(indexOfSelectedItem(), index);
  kit::ComboBox::choose(index);
}

void CustomComboBox::draw(kit::Graphics& g, const kit::Rect&) {
  comboBoxCell_.drawWithFrame(g, bounds(), selectedTitle(), isEnabled());
}
