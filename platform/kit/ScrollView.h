#pragma once
// Shows part of a larger document view through a clip view, with a vertical scroller. The
// visible part is given by the clip view's bounds origin in the document's coordinates; a
// flipped document starts at its top (origin 0), an unflipped one at its bottom.
#include <functional>
#include <memory>

#include "View.h"

namespace kit {

class ScrollView : public View {
 public:
  enum class ScrollerVisibility { Always, Never, Automatic };

  explicit ScrollView(const Rect& frame = {});

  void setDocumentView(std::shared_ptr<View> document);
  View* documentView() const { return document_.get(); }
  // The clip view (its bounds are the visible part of the document).
  View& contentView() const { return *clip_; }
  // The part of the document on show, in its coordinates.
  Rect documentVisibleRect() const;
  // Scrolls so that `origin` (document coordinates) is the clip view's bounds origin; clamped.
  void scrollToPoint(Point origin);
  // Shows the top (or bottom) of the document.
  void scrollToTop();
  void scrollToBottom();
  void setVerticalScrollerVisibility(ScrollerVisibility visibility);
  bool isVerticalScrollerShown() const;
  // Points moved per line (scroll wheel notch, scroller arrow).
  void setLineScroll(double points) { lineScroll_ = points; }
  double lineScroll() const { return lineScroll_; }
  void setBackgroundColor(const Color& color);
  void setDrawsBackground(bool draws);
  void setBordered(bool bordered);
  // Called after every change of the visible part.
  void setBoundsChangeHandler(std::function<void(ScrollView&)> handler) { onScroll_ = std::move(handler); }
  // Lays the clip view and the scroller out again (after the document changed size).
  void tile();

  void draw(Graphics& g, const Rect& dirty) override;
  void scrollWheel(const Event& e) override;
  void setFrame(const Rect& frame) override;
  // A document taller than the view is scrolled from the keyboard too: the scroll view is then a
  // stop of the Tab loop, the up and down arrows move it a line, Page Up and Page Down a view's
  // height less a line, Home and End to the top and the bottom.
  bool acceptsKeyboardFocus() const override { return maxOffset() > 0; }
  bool drawsFocusRing() const override { return true; }
  void keyDown(const Event& e) override;
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::ScrollPane; }

  static constexpr double kScrollerWidth = 15;

 private:
  friend class Scroller;
  double maxOffset() const;

  std::shared_ptr<View> clip_;
  std::shared_ptr<View> scroller_;
  std::shared_ptr<View> document_;
  ScrollerVisibility visibility_ = ScrollerVisibility::Automatic;
  double lineScroll_ = 10;
  Color background_ = Color::white();
  bool drawsBackground_ = true;
  bool bordered_ = false;
  std::function<void(ScrollView&)> onScroll_;
};

}  // namespace kit
