#pragma once
// The application's text field: editable and bezeled, black text, a grey hint while empty. It
// can mark the app-wide unsaved-changes flag at each change it takes (bCheckForDirty), take the
// look of a label (makeAslabel), keep to digits (setTextFieldNumberOnly), or serve as a link:
// with a click action, a click runs it and no editing starts. The pointing-hand cursor is shown over it.
//
// The field keeps the kit's delegate slot for itself; owners give theirs with setDelegate, which
// hears every notification after the field's own handling.
#include <functional>
#include <string>

#include "TextField.h"

class CustomTextField : public kit::TextField, private kit::TextFieldDelegate {
 public:
  explicit CustomTextField(const kit::Rect& frame = {});

  void setDelegate(kit::TextFieldDelegate* delegate) { owner_ = delegate; }
  kit::TextFieldDelegate* delegate() const { return owner_; }

  // YES: a label (no background, bezel, editing or selection); NO: an editable field. Both enable it.
  void makeAslabel(bool label);
  bool bCheckForDirty() const { return bCheckForDirty_; }
  void setBCheckForDirty(bool check) { bCheckForDirty_ = check; }
  // Digits only: a change to anything else puts back the last all-digit text.
  void setTextFieldNumberOnly(bool numbers) { numbered_ = numbers; }
  bool numberOnlyValidation() const;
  const std::string& validEntryString() const { return validEntryString_; }
  // A click runs `action` (when enabled) instead of starting an edit.
  void setClickAction(std::function<void()> action) { clickAction_ = std::move(action); }

  void mouseDown(const kit::Event& e) override;
  // A link takes no keyboard: a click only runs its action.
  bool acceptsFirstResponder() const override { return !clickAction_ && kit::TextField::acceptsFirstResponder(); }
  std::optional<kit::Cursor> cursorAt(kit::Point) const override { return kit::Cursor::PointingHand; }

 private:
  bool textShouldBeginEditing(kit::TextField& field) override;
  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;
  void markDirty() const;

  bool numbered_ = false;
  bool bCheckForDirty_ = false;
  std::string validEntryString_;
  std::function<void()> clickAction_;
  kit::TextFieldDelegate* owner_ = nullptr;
};
