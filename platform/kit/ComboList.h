#pragma once
// The list a drop-down box shows in its popup window: rows from the top, y downwards. A click or
// Return picks the highlighted row; the arrows move the highlight; Escape closes the list.
#include <string>
#include <vector>

#include "View.h"

namespace kit {

class ComboBox;

class ComboList : public View {
 public:
  ComboList(const Rect& frame, ComboBox& box) : View(frame), box_(box) {}
  bool isFlipped() const override { return true; }
  bool acceptsFirstResponder() const override { return true; }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::List; }
  // The box whose list this is: a screen reader calls the list what the box chooses.
  ComboBox& box() const { return box_; }

  // One row the list shows now: where (in the list's coordinates), its item's index and text.
  struct ShownRow {
    Rect frame;
    int item = 0;
    std::string text;
    bool highlighted = false;
  };
  std::vector<ShownRow> shownRows() const;
  // The shown rows as list items, the highlighted one selected; pressing one chooses it.
  std::vector<AccessibilityElement> accessibilityElements() const override;
  bool accessibilityPressElement(size_t index) override;

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void mouseDragged(const Event& e) override;
  void mouseUp(const Event& e) override;
  void scrollWheel(const Event& e) override;
  void keyDown(const Event& e) override;

 private:
  int rowAt(Point p) const;
  void highlight(int row);
  ComboBox& box_;
};

}  // namespace kit
