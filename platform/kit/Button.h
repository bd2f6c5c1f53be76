#pragma once
// Push, toggle, check-box and radio buttons. The action runs when the mouse is released inside
// (continuous buttons: at once when pressed, again after the periodic delay and then at each
// interval while held, the mouse being tracked in the event-tracking mode). Toggle buttons and
// check boxes flip their state on a click; radio buttons turn on.
#include <memory>

#include "ButtonCell.h"
#include "Control.h"
#include "Image.h"

namespace kit {

class Timer;

enum class ButtonType { MomentaryPush, Toggle, Switch, Radio };
enum class ImagePosition { NoImage, ImageOnly, ImageLeft, ImageOverlaps };

class Button : public Control {
 public:
  explicit Button(const Rect& frame = {}, const std::string& title = "", ButtonType type = ButtonType::MomentaryPush);
  ~Button() override;

  ButtonType buttonType() const { return type_; }
  void setButtonType(ButtonType type);
  std::string title() const { return title_.text(); }
  void setTitle(const std::string& title);
  const AttributedString& attributedTitle() const { return title_; }
  void setAttributedTitle(const AttributedString& title);
  // The colour of the whole title (kept in the attributed title).
  Color titleColor() const;
  void setTitleColor(const Color& color);
  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  ImagePosition imagePosition() const { return imagePosition_; }
  void setImagePosition(ImagePosition position);
  bool isBordered() const { return bordered_; }
  void setBordered(bool bordered);
  // 0 off, 1 on.
  int state() const { return state_; }
  void setState(int state);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }
  // First repeat after `delay` seconds, then every `interval` seconds (0.5 and 0.025 by default).
  void setPeriodicDelay(double delay, double interval);
  ButtonCell& cell() const { return *cell_; }
  void setCell(std::shared_ptr<ButtonCell> cell);

  // The width that shows the whole title on one line beside the cell's margins and picture
  // (labels of a language longer than the English need it).
  double fittingWidth() const;

  // A click made in code: flips the state as a click would and runs the action.
  void performClick();
  // The key of its window that clicks it when no view takes that key: Return makes it the
  // window's default button, Escape its cancel button (while it shows and is enabled).
  Key keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(Key key) { keyEquivalent_ = key; }

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void mouseDragged(const Event& e) override;
  void mouseUp(const Event& e) override;
  // Space and Return click the button that has the keyboard.
  void keyDown(const Event& e) override;
  AccessibilityRole accessibilityRole() const override;
  bool accessibilityPress() override;
  // A button that stays on once clicked, while it is on, as assistive tools and the control map
  // tell it: "selected" for a tab, "checked" for the others (a check box, a toggle); "" while it
  // is off, and for a push button.
  std::string onState() const;

 protected:
  bool drawingIsCacheable() const override;

 private:
  void advanceState();
  void stopRepeating();

  ButtonType type_;
  AttributedString title_;
  std::shared_ptr<Image> image_;
  ImagePosition imagePosition_ = ImagePosition::ImageLeft;
  bool bordered_ = true;
  int state_ = 0;
  Key keyEquivalent_ = Key::None;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool continuous_ = false;
  double periodicDelay_ = 0.5;
  double periodicInterval_ = 0.025;
  std::shared_ptr<Timer> repeatTimer_;
  std::shared_ptr<ButtonCell> cell_;
};

}  // namespace kit
