#pragma once
// The selectable picture tile: a picture in a light frame that turns blue while the pointer is
// over it, a blue frame and a tick mark while selected, and optionally a blue settings band with
// an edit control at its bottom while selected. A click toggles its own selection and tells the
// delegate; the tile decides nothing about groups. It also carries values for its owner (an
// identifier, two glucose ranges, a date range, an information text).
//
// The pointing hand belongs to the tile while it is enabled (no cursor stack to unbalance), and
// the edit control's area is taken where the control is drawn, inside the band.
#include <functional>
#include <memory>
#include <string>

#include "CustomLabel.h"
#include "Date.h"
#include "Image.h"
#include "View.h"

class MyReportImageView;

class MyReportImageViewDelegate {
 public:
  virtual ~MyReportImageViewDelegate() = default;
  // The pointer entered or left the tile, or a click toggled it.
  virtual void mouseEnterToView(MyReportImageView&) {}
  // A click toggled the selection.
  virtual void mouseClickedInReport(MyReportImageView&) {}
};

class MyReportImageView : public kit::View {
 public:
  explicit MyReportImageView(const kit::Rect& frame);

  void setDelegateToMyView(MyReportImageViewDelegate* delegate) { anObject_ = delegate; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifierForMyView(const std::string& identifier) { identifier_ = identifier; }
  // Both read the tile's picture from a file (no picture when it cannot be read).
  void setImageForSelected(const std::string& path);
  void setImageForUnSelected(const std::string& path);
  std::shared_ptr<kit::Image> imageUnselected() const { return imageUnselected_; }
  void setImageUnselected(std::shared_ptr<kit::Image> image) { imageUnselected_ = std::move(image); }

  // Enabled tiles react to the pointer; disabled ones keep their selection.
  void setEnabled(bool enabled);
  void invokeSetEnabled() { setEnabled(true); }
  bool bSetDisabled() const { return bSetDisabled_; }
  bool reportSelected() const { return reportSelected_; }
  std::string accessibilityValue() const override { return reportSelected_ ? "selected" : ""; }
  // A tile is a button that stays on while selected; pressing it is a click on it. It is a stop
  // of the Tab loop while enabled, and Space or Return presses it.
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ToggleButton; }
  bool accessibilityPress() override;
  bool acceptsKeyboardFocus() const override { return !bSetDisabled_; }
  bool drawsFocusRing() const override { return true; }
  void keyDown(const kit::Event& e) override;
  void setReportSelected(bool selected);
  bool mouseEnteredTile() const { return mouseEntered_; }
  bool bDrawTextOnly() const { return bDrawTextOnly_; }
  void setBDrawTextOnly(bool on);

  bool bSettingLabelEndabled() const { return bSettingLabelEndabled_; }
  void setBSettingLabelEndabled(bool on);
  // The edit control's action (shown in the band of a selected tile).
  void setEditButtonAction(std::function<void()> action);
  void setSettingsLabelString(const std::string& text);
  const std::string& editButtonString() const { return editButtonString_; }
  void setEditButtonString(const std::string& text) { editButtonString_ = text; }
  const std::string& infoTextString() const { return infoTextString_; }
  void setInfoTextString(const std::string& text) { infoTextString_ = text; }
  CustomLabel& settingsLabel() const { return *settingsLabel_; }
  CustomLabel& editButton() const { return *editButton_; }
  CustomLabel& infoText() const { return *infoText_; }

  // Values kept for the owner.
  float postMealMinValue = 0, postMealMaxValue = 0, afterMealGlucoseMinValue = 0, afterMealGlucoseMaxValue = 0;
  Date startDate, endDate;

  // Where the picture goes: the creation frame less 6 points on each side.
  const kit::Rect& myFrameRect() const { return myFrameRect_; }
  // Sets the hover look from where the pointer is now (edges count as inside).
  void checkMousePointInsideIcon(const kit::Point& windowPoint);
  // A click made in code: the same as a click outside the edit control.
  void reportSelectAction();

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  void mouseEntered(const kit::Event& e) override;
  void mouseExited(const kit::Event& e) override;
  void mouseDown(const kit::Event& e) override;
  // The information text is part of the tile: a click on it chooses the tile.
  kit::View* hitTest(kit::Point p) override;

 private:
  void toggle();
  void callDelegate();
  void showBand(bool show);
  // The edit control's frame in the tile's coordinates.
  kit::Rect editControlRect() const;

  bool bDrawTextOnly_ = false;
  bool bSetDisabled_ = false;
  bool reportSelected_ = false;
  bool mouseEntered_ = false;
  bool bSettingLabelEndabled_ = false;
  kit::Rect myFrameRect_;
  std::shared_ptr<kit::Image> imageUnselected_;
  std::shared_ptr<kit::Image> selectMarkImage_;
  std::string identifier_;
  std::shared_ptr<CustomLabel> settingsLabel_;
  std::shared_ptr<CustomLabel> editButton_;
  std::shared_ptr<CustomLabel> infoText_;
  MyReportImageViewDelegate* anObject_ = nullptr;
  std::string editButtonString_;
  std::string infoTextString_ = " ";
};
