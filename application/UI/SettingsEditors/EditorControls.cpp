/*
 * Makes and restyles the controls that the settings editors have in common, keeping picture,
 * title, state and spoken name in step. The functions that create a control return it without a
 * parent or an action, which the caller supplies. The show functions take an existing control and
 * set its look for a new state, so they are called again whenever that state changes. Status bar
 * access goes through currentStatusBar, which can return null.
 */
#include "EditorControls.h"

#include <algorithm>
#include <cctype>

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "TextCase.h"
#include "UIRenderer.h"

namespace EditorControls {

namespace {
constexpr int kRowName = 9544, kMoveUpName = 9545, kMoveDownName = 9546, kDeleteName = 9547;
}  // namespace

// In a flipped view y grows downward from the top edge, so rows can be stacked from the first to
// the last.
std::shared_ptr<kit::View> flippedView(const kit::Rect& frame) {
  auto v = std::make_shared<kit::View>(frame);
  v->setFlipped(true);
  return v;
}

std::shared_ptr<CustomBox> rowBox(const kit::Rect& frame) {
  auto box = std::make_shared<CustomBox>(frame);
  box->setFlipped(true);
  box->initializeUnicolor(kit::Color::white());
  box->setLineColor(kit::Color::grey(0.72));
  box->setBordered(true);
  return box;
}

std::shared_ptr<CustomButton> brownButton(const kit::Rect& frame, const std::string& title) {
  auto b = std::make_shared<CustomButton>(frame);
  b->setBrownButton(true);
  b->setTitle(title);
  return b;
}

std::shared_ptr<CustomButton> pictureButton(const kit::Rect& frame, const std::string& picture) {
  auto b = std::make_shared<CustomButton>(frame);
  b->setBordered(false);
  b->setImage(loadBundleImage(picture));
  b->setImagePosition(kit::ImagePosition::ImageOnly);
  return b;
}

void nameRow(kit::View& row, int index) {
  row.setAccessibilityRole(kit::AccessibilityRole::Group);
  // The index counts from zero and the spoken number from one: index 0 is announced as row 1.
  row.setAccessibilityLabel(localizedFormat(screen::text(kRowName), {std::to_string(index + 1)}));
}

std::shared_ptr<CustomButton> upButton(const kit::Rect& frame) {
  // Starts with the active picture; showArrows changes it when the arrow is turned off.
  auto b = pictureButton(frame, "Btn_Stepper_Up_Active.png");
  b->setAccessibilityLabel(screen::text(kMoveUpName));
  return b;
}

std::shared_ptr<CustomButton> downButton(const kit::Rect& frame) {
  auto b = pictureButton(frame, "Btn_Stepper_Down_Active.png");
  b->setAccessibilityLabel(screen::text(kMoveDownName));
  return b;
}

// The button comes without picture or title, so showSwitch has to be called before it shows a
// state.
std::shared_ptr<CustomButton> switchButton(const kit::Rect& frame, const std::string& name) {
  auto b = std::make_shared<CustomButton>(frame);
  b->setBrownButton(true);
  b->setButtonType(kit::ButtonType::Toggle);
  // Its title says only "On" or "Off": screen readers hear the state as a state, not as its name.
  b->setAccessibilityLabel(name);
  return b;
}

void showSwitch(CustomButton& button, int status) {
  // Only 1 counts as on; every other value gets the Off picture and word.
  const bool on = status == 1;
  button.setImage(loadBundleImage(on ? "Btn_Toggle_On.png" : "Btn_Toggle_Off.png"));
  button.setImagePosition(kit::ImagePosition::ImageOverlaps);
  // Picture and title share the same space, so the tab pushes the word aside: it follows the word
  // for on and precedes it for off.
  button.setTitle(on ? vantrel::joined(screen::text(1203), "\t") : vantrel::joined("\t", screen::text(1201)));
  button.setState(status);
}

std::shared_ptr<kit::Button> deleteButton(const kit::Rect& frame) {
  auto b = std::make_shared<kit::Button>(frame);
  b->setBordered(false);
  // A new button starts unmarked, as the cross.
  showDeleteOrUndo(*b, false);
  return b;
}

void showDeleteOrUndo(kit::Button& button, bool marked) {
  // The cross shows no word: screen readers are told what it does; Undo says it itself.
  button.setAccessibilityLabel(marked ? "" : screen::text(kDeleteName));
  if (!marked) {
    // One button goes back and forth between the two looks, so each branch also clears what the
    // other left: the Undo title here, the cross picture further down.
    button.setTitle("");
    button.setImage(loadBundleImage("Cross_Icon.png"));
    button.setImagePosition(kit::ImagePosition::ImageOnly);
    return;
  }
  button.setImage(nullptr);
  kit::TextAttributes look;
  // Language 8 takes the 12-point text font for Undo; the other languages take the instruction
  // font.
  look.font = toKitFont(screen::state().iApplicationLanguage() == 8 ? screen::state().textFontWithSize12()
                                                                    : screen::state().instructionTextFont());
  look.color = kit::Color::rgb(0.0001, 0.53, 0.796);
  kit::AttributedString undo;
  undo.append(screen::text(1313), look);
  button.setAttributedTitle(undo);
}

// Each flag sets both whether the arrow can be pressed and which picture it has, so the two cannot
// disagree.
void showArrows(CustomButton& up, bool upEnabled, CustomButton& down, bool downEnabled) {
  up.setEnabled(upEnabled);
  down.setEnabled(downEnabled);
  up.setImage(loadBundleImage(upEnabled ? "Btn_Stepper_Up_Active.png" : "Btn_Stepper_Up_Disabled.png"));
  down.setImage(loadBundleImage(downEnabled ? "Btn_Stepper_Down_Active.png" : "Btn_Stepper_Down_Disabled.png"));
}

MyStatusBar* currentStatusBar() {
  for (const auto& view : UIRenderer::sharedUIRenderer().currentViewsInWindowArray()) {
    // The first view that is a MyStatusBar wins. The pointer is borrowed from the renderer's
    // views, so look it up afresh instead of keeping it across a change of screen.
    if (auto* bar = dynamic_cast<MyStatusBar*>(view.get())) return bar;
  }
  return nullptr;
}

void setStatusBarButtonsEnabled(bool enabled) {
  // On a screen without a status bar this does nothing.
  if (MyStatusBar* bar = currentStatusBar()) {
    bar->saveToMeter_button().setEnabled(enabled);
    bar->cancelChanges_button().setEnabled(enabled);
  }
}

std::string orderCaptionText() {
  // In capitals by the rules of the table's language.
  return textcase::upper(screen::text(1231), screen::text(1000));
}

// Zero and negative measures count as not given: 0 with a fallback of 40 yields 40, while 52.5 is
// kept.
double measureOr(float measured, double fallback) { return measured > 0 ? measured : fallback; }

}  // namespace EditorControls
