#pragma once
// A push button drawn by a CustomButtonCell: white centred title, blue or grey face, hover rings.
#include <memory>

#include "Button.h"
#include "CustomButtonCell.h"

class CustomButton : public kit::Button {
 public:
  explicit CustomButton(const kit::Rect& frame = {});

  CustomButtonCell& getButtonCell() const { return *buttonCell_; }
  // Draws the button with `cell` (an arrow face) in place of the plain one.
  void setButtonCell(std::shared_ptr<CustomButtonCell> cell);
  // The title in white, centred, in the default title font: a font set before is dropped.
  void setTitle(const std::string& title);
  // Keeps the title text and shows it in `font`.
  void setFont(const kit::Font& font);
  // YES: the grey colour set; NO: the blue one.
  void setBrownButton(bool brown);
  // Grows to the right where the title (a translation longer than the English) needs more room.
  void widenToTitle();

  void setFrame(const kit::Rect& frame) override;
  void mouseEntered(const kit::Event& e) override;
  void mouseExited(const kit::Event& e) override;

 private:
  void trackWholeButton();

  std::shared_ptr<CustomButtonCell> buttonCell_;
};
