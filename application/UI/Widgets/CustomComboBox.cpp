#include "CustomComboBox.h"

CustomComboBox::CustomComboBox(const kit::Rect& frame) : kit::ComboBox(frame) { setFlipped(true); }

void CustomComboBox::popUp() {
  comboBoxCell_.scrollItemAtIndexToTop(indexOfSelectedItem());
  kit::ComboBox::popUp();
}

void CustomComboBox::draw(kit::Graphics& g, const kit::Rect&) {
  comboBoxCell_.drawWithFrame(g, bounds(), selectedTitle(), isEnabled());
}
