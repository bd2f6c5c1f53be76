/*
 * Stands between the kit and the field's owner: as its own kit delegate it gets the editing
 * notifications, applies the digit filter and the unsaved-changes flag, and passes them on. The
 * filter relies on validEntryString_, which is set when editing begins and after each accepted
 * change.
 */
#include "CustomTextField.h"

#include <algorithm>

#include "GlobalVariableClass.h"

CustomTextField::CustomTextField(const kit::Rect& frame) : kit::TextField(frame) {
  setTextColor(kit::Color::black());
  setEditable(true);
  setSelectable(true);
  setBezeled(true);
  setDrawsBackground(true);
  kit::TextField::setDelegate(this);
}

void CustomTextField::makeAslabel(bool label) {
  setEnabled(true);
  setDrawsBackground(!label);
  setEditable(!label);
  setBezeled(!label);
  setSelectable(!label);
}

bool CustomTextField::numberOnlyValidation() const {
  const std::string& text = stringValue();
  // Empty text passes, so a number field can be cleared.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CustomTextField::mouseDown(const kit::Event& e) {
  if (clickAction_ && isEnabled()) {
    // Running a copy keeps the callable alive even if the action replaces clickAction_.
    auto action = clickAction_;
    action();
    return;
  }
  kit::TextField::mouseDown(e);
}

void CustomTextField::markDirty() const {
  if (bCheckForDirty_) GlobalVariableClass::sharedGlobalVariableClass().dirty = true;
}

// Editing begins with the first keystroke, before the field's formatter has judged it: a refused
// one changes nothing, so only a change the field takes marks the editor changed.
bool CustomTextField::textShouldBeginEditing(kit::TextField& field) {
  return owner_ == nullptr || owner_->textShouldBeginEditing(field);
}

void CustomTextField::controlTextDidBeginEditing(kit::TextField& field) {
  // The starting text becomes the fallback: from "12", typing "x" gives "12x", which is refused
  // and turns back into "12". A start with other characters leaves an empty fallback.
  if (numbered_) validEntryString_ = numberOnlyValidation() ? stringValue() : std::string();
  if (owner_ != nullptr) owner_->controlTextDidBeginEditing(field);
}

void CustomTextField::controlTextDidChange(kit::TextField& field) {
  if (!numbered_ || numberOnlyValidation()) {
    markDirty();
    if (numbered_) validEntryString_ = stringValue();
  } else {
    setStringValue(validEntryString_);  // a refused character: nothing changed
  }
  if (owner_ != nullptr) owner_->controlTextDidChange(field);
}

void CustomTextField::controlTextDidEndEditing(kit::TextField& field) {
  if (owner_ != nullptr) owner_->controlTextDidEndEditing(field);
}
