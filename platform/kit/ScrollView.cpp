/*
 * Scrolls a document by moving the clip view's bounds origin and keeps the knob in step with it.
 * The wheel, the keys, clicks in the track and knob drags all become a distance from the
 * document's top, which Scroller turns into clip coordinates for either orientation. scrollToPoint
 * then clamps the origin, redraws the scroller and tells the change handler. tile() decides
 * whether the scroller shows, sizes both child views and applies the scroll position again, so it
 * has to run after a change of size, border or document.
 */
#include "ScrollView.h"

#include <algorithm>

#include "Application.h"

namespace kit {
namespace {
// The clip view takes the document's orientation, so origin 0 shows the document's start.
class ClipView : public View {
 public:
  explicit ClipView(ScrollView& owner) : owner_(owner) {}
  bool isFlipped() const override { return owner_.documentView() && owner_.documentView()->isFlipped(); }

 private:
  ScrollView& owner_;
};
}  // namespace

// The vertical scroller: a track with a knob sized to the visible share; a click in the track
// pages, dragging the knob scrolls.
class Scroller : public View {
 public:
  Scroller(ScrollView& owner) : owner_(owner) {}
  bool isFlipped() const override { return true; }

  // Knob position and size in the scroller's (flipped) coordinates; top = start of the view.
  Rect knob() const {
    View* doc = owner_.documentView();
    Rect b = bounds();
    // With nothing to scroll the knob fills the track; this also keeps the division below away
    // from zero.
    if (!doc || doc->frame().height <= 0) return b;
    double share = std::min(1.0, owner_.contentView().bounds().height / doc->frame().height);
    // A 100 point view of a 400 point document has share 0.25, so a 100 point track gets a 25
    // point knob. A 1000 point document would give 10, raised to 20 to leave something to grab.
    double h = std::max(20.0, b.height * share);
    double fraction = owner_.maxOffset() > 0 ? topOffset() / owner_.maxOffset() : 0;
    return {b.x + 2, b.y + fraction * (b.height - h), b.width - 4, h};
  }
  // How far the visible part is from the document's top.
  double topOffset() const {
    // Needs a document. In an unflipped one the top is at the largest y: with maxOffset() 300, y =
    // 300 is offset 0.
    View* doc = owner_.documentView();
    double y = owner_.contentView().bounds().y;
    return doc->isFlipped() ? y : owner_.maxOffset() - y;
  }
  void setTopOffset(double offset) {
    View* doc = owner_.documentView();
    // Callers may pass offsets beyond either end. The x origin goes back to 0 with each scroll
    // made this way.
    offset = std::clamp(offset, 0.0, owner_.maxOffset());
    owner_.scrollToPoint({0, doc->isFlipped() ? offset : owner_.maxOffset() - offset});
  }

  void draw(Graphics& g, const Rect&) override {
    g.fillRect(bounds(), Color::grey(0.95));
    if (!owner_.documentView()) return;
    g.addRoundedRect(knob(), 5, 5);
    g.setColor(Color::grey(dragging_ ? 0.45 : 0.6));
    cairo_fill(g.cr());
  }
  void mouseDown(const Event& e) override {
    if (!owner_.documentView()) return;
    Point p = convertFromWindow(e.location);
    Rect k = knob();
    if (p.y >= k.y && p.y < k.maxY()) {
      dragging_ = true;
      // Remembers where in the knob the press fell, so that the knob doesn't jump under the mouse
      // when the drag starts.
      grab_ = p.y - k.y;
      Application::shared().pushMode(EventTrackingRunLoopMode);
      setNeedsDisplay();
      return;
    }
    // A page leaves one line of overlap: a 100 point view with lines of 10 moves by 90.
    double page = owner_.contentView().bounds().height - owner_.lineScroll();
    setTopOffset(topOffset() + (p.y < k.y ? -page : page));
  }
  void mouseDragged(const Event& e) override {
    if (!dragging_) return;
    Point p = convertFromWindow(e.location);
    Rect k = knob();
    // The inverse of knob(): with a 100 point track and a 25 point knob, travel is 75, so a knob
    // top at 37.5 is half of maxOffset(). A knob that fills the track has no travel and nothing to
    // divide by.
    double travel = bounds().height - k.height;
    if (travel > 0) setTopOffset((p.y - grab_) / travel * owner_.maxOffset());
  }
  void mouseUp(const Event&) override {
    // Only a press on the knob pushed a mode, so a release after a click in the track must not pop
    // one.
    if (!dragging_) return;
    dragging_ = false;
    Application::shared().popMode();
    setNeedsDisplay();
  }

 private:
  ScrollView& owner_;
  bool dragging_ = false;
  double grab_ = 0;
};

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  clip_ = std::make_shared<ClipView>(*this);
  scroller_ = std::make_shared<Scroller>(*this);
  addSubview(clip_);
  addSubview(scroller_);
  tile();
}

void ScrollView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (clip_) tile();
}

double ScrollView::maxOffset() const {
  if (!document_) return 0;
  return std::max(0.0, document_->frame().height - clip_->bounds().height);
}

bool ScrollView::isVerticalScrollerShown() const { return !scroller_->isHidden(); }

void ScrollView::tile() {
  Rect b = bounds();
  double inset = bordered_ ? 1 : 0;
  // The scroller takes width, not height, so showing it doesn't alter this test.
  bool needs = document_ && document_->frame().height > b.height - 2 * inset;
  bool shown = visibility_ == ScrollerVisibility::Always || (visibility_ == ScrollerVisibility::Automatic && needs);
  double scrollerWidth = shown ? kScrollerWidth : 0;
  clip_->setFrame({inset, inset, b.width - 2 * inset - scrollerWidth, b.height - 2 * inset});
  scroller_->setFrame({b.width - inset - kScrollerWidth, inset, kScrollerWidth, b.height - 2 * inset});
  scroller_->setHidden(!shown);
  // Clamps the old position to the new sizes: in a 100 point view, origin 250 becomes 100 when the
  // document shrinks to 200.
  scrollToPoint(clip_->bounds().origin());
}

void ScrollView::setDocumentView(std::shared_ptr<View> document) {
  if (document_) document_->removeFromSuperview();
  document_ = std::move(document);
  if (document_) {
    document_->setFrameOrigin({0, 0});
    clip_->addSubview(document_);
  }
  // Before scrollToTop, which needs the new clip height to find the top of an unflipped document.
  tile();
  scrollToTop();
}

Rect ScrollView::documentVisibleRect() const { return clip_->bounds(); }

void ScrollView::scrollToPoint(Point origin) {
  double maxX = document_ ? std::max(0.0, document_->frame().width - clip_->bounds().width) : 0;
  Point clamped{std::clamp(origin.x, 0.0, maxX), std::clamp(origin.y, 0.0, maxOffset())};
  // Compared after clamping, so pushing on at either end doesn't call the handler. The handler
  // runs last and reads the new visible part.
  bool moved = clamped != clip_->bounds().origin();
  clip_->setBoundsOrigin(clamped);
  scroller_->setNeedsDisplay();
  if (moved && onScroll_) onScroll_(*this);
}

void ScrollView::scrollToTop() {
  scrollToPoint({0, (document_ && document_->isFlipped()) ? 0 : maxOffset()});
}

void ScrollView::scrollToBottom() {
  scrollToPoint({0, (document_ && document_->isFlipped()) ? maxOffset() : 0});
}

void ScrollView::setVerticalScrollerVisibility(ScrollerVisibility visibility) {
  visibility_ = visibility;
  tile();
}

void ScrollView::setBackgroundColor(const Color& color) { background_ = color; setNeedsDisplay(); }
void ScrollView::setDrawsBackground(bool draws) { drawsBackground_ = draws; setNeedsDisplay(); }
void ScrollView::setBordered(bool bordered) { bordered_ = bordered; tile(); }

void ScrollView::draw(Graphics& g, const Rect&) {
  if (drawsBackground_) g.fillRect(bounds(), background_);
  if (bordered_) g.strokeRect(bounds().insetBy(0.5, 0.5), Color::grey(0.6));
}

void ScrollView::keyDown(const Event& e) {
  auto& scroller = static_cast<Scroller&>(*scroller_);
  // In a view shorter than two lines a page is still a whole line: height 15 with lines of 10
  // gives 10, not 5.
  const double page = std::max(lineScroll_, clip_->bounds().height - lineScroll_);
  const double top = scroller.topOffset();
  switch (e.key) {
    case Key::Up: return scroller.setTopOffset(top - lineScroll_);
    case Key::Down: return scroller.setTopOffset(top + lineScroll_);
    case Key::PageUp: return scroller.setTopOffset(top - page);
    case Key::PageDown: return scroller.setTopOffset(top + page);
    case Key::Home: return scroller.setTopOffset(0);
    case Key::End: return scroller.setTopOffset(maxOffset());
    default: View::keyDown(e);
  }
}

void ScrollView::scrollWheel(const Event& e) {
  if (!document_ || e.deltaY == 0) return;
  // Positive deltaY moves toward the document's top.
  auto& scroller = static_cast<Scroller&>(*scroller_);
  scroller.setTopOffset(scroller.topOffset() - e.deltaY * lineScroll_);
}

}  // namespace kit
