#pragma once
// Controls the list editors (notes, reminders) build their rows from, in one look: flipped row
// views and framed row boxes, brown buttons, picture buttons, the on/off switch, the delete
// button that turns into Undo, and the status bar's Save and Cancel held while a row is open.
#include <memory>
#include <string>

#include "Button.h"
#include "CustomBox.h"
#include "CustomButton.h"

class MyStatusBar;

namespace EditorControls {

// Adds `view` to `parent` and answers it.
template <class T>
std::shared_ptr<T> place(kit::View& parent, std::shared_ptr<T> view) {
  parent.addSubview(view);
  return view;
}
std::shared_ptr<kit::View> flippedView(const kit::Rect& frame);
// The position of the row (a struct with a `view`) that holds `control`, -1 when none.
template <class Rows>
int rowIndexOf(const kit::View* control, const Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (control != nullptr && control->isDescendantOf(rows[i].view.get())) return static_cast<int>(i);
  }
  return -1;
}
// A white box with a grey frame; its subviews are placed from its top-left corner.
std::shared_ptr<CustomBox> rowBox(const kit::Rect& frame);
std::shared_ptr<CustomButton> brownButton(const kit::Rect& frame, const std::string& title);
std::shared_ptr<CustomButton> pictureButton(const kit::Rect& frame, const std::string& picture);
// A list's row as screen readers see it: a group called by its place ("Row 2"), so that its
// controls, alike in every row, are told apart ("Row 2: Edit").
void nameRow(kit::View& row, int index);
// The arrows that move a row up and down, named for screen readers.
std::shared_ptr<CustomButton> upButton(const kit::Rect& frame);
std::shared_ptr<CustomButton> downButton(const kit::Rect& frame);
// An on/off switch called `name` by screen readers, after what it switches ("Insulin logging"):
// a toggle button whose state (checked or not) tells whether it is on, as a desktop's own switches.
std::shared_ptr<CustomButton> switchButton(const kit::Rect& frame, const std::string& name);
// The switch's picture, title and state for `status` (1 on, 0 off).
void showSwitch(CustomButton& button, int status);
// The cross of a live row, or Undo in blue for a row marked for deletion.
std::shared_ptr<kit::Button> deleteButton(const kit::Rect& frame);
void showDeleteOrUndo(kit::Button& button, bool marked);
// The stepper arrows show grey while they cannot move the row.
void showArrows(CustomButton& up, bool upEnabled, CustomButton& down, bool downEnabled);
// The status bar on screen, null when none.
MyStatusBar* currentStatusBar();
// Save to meter and Cancel changes of the status bar on screen.
void setStatusBarButtonsEnabled(bool enabled);
// The caption over the move arrows, in upper case.
std::string orderCaptionText();
// A measure of the layout, or `fallback` where the layout gives none.
double measureOr(float measured, double fallback);

}  // namespace EditorControls
