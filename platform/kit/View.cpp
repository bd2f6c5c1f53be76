/*
 * Keeps a tree of views and carries geometry, drawing and events through it. A parent owns its
 * subviews through shared pointers, while each subview points back with a plain pointer, and the
 * window is found by climbing to the root. Points are converted one level at a time, taking into
 * account each view's frame, bounds origin and whether its y axis is flipped relative to its
 * superview. Changes mark an area of the window invalid; drawTree() later paints each view and
 * then its subviews, reusing kept pixels where a view allows it.
 */
#include "View.h"

#include <algorithm>
#include <cmath>

#include "DrawingCache.h"
#include "TextOverflow.h"
#include "Window.h"

namespace kit {

View::View(const Rect& frame) : frame_(frame) {}

View::~View() {
  // Subviews held elsewhere outlive this view, and their back pointer would otherwise dangle.
  for (auto& subview : subviews_) subview->superview_ = nullptr;
}

// ---- tree

void View::addSubview(std::shared_ptr<View> view) {
  if (!view || view.get() == this) return;
  auto keep = view;  // it may be moving from another superview
  view->removeFromSuperview();
  view->superview_ = this;
  subviews_.push_back(std::move(keep));
  // Runs once the view is linked into the tree, because window() is found by climbing the
  // superviews.
  view->notifyMovedToWindow();
  view->setNeedsDisplay();
  if (Window* w = window()) w->viewArrived(*view);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  setNeedsDisplay();  // the place it leaves must be drawn again
  // The parent may hold the last reference, and erasing it below would destroy this object in the
  // middle of the method. The view must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  // Must come before superview_ is cleared, since window() could no longer reach the window
  // afterwards.
  if (Window* w = window()) w->viewLeaving(*this);
  superview_ = nullptr;
  std::erase_if(parent->subviews_, [this](const auto& v) { return v.get() == this; });
  notifyMovedToWindow();
}

void View::removeAllSubviews() {
  while (!subviews_.empty()) subviews_.back()->removeFromSuperview();
}

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return v->hostWindow_;
}

bool View::isDescendantOf(const View* ancestor) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == ancestor) return true;
  }
  return false;
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& subview : subviews_) {
    if (View* found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::notifyMovedToWindow() {
  viewDidMoveToWindow();
  for (auto& subview : subviews_) subview->notifyMovedToWindow();
}

// ---- geometry

void View::setFrame(const Rect& frame) {
  if (frame == frame_) return;
  // A move alone leaves the view's own drawing as it was: only the places it leaves and takes
  // need drawing.
  const bool resized = frame.width != frame_.width || frame.height != frame_.height;
  // Marks the old place while frame_ still describes it; the new place is marked after the
  // assignment.
  invalidateInWindow();
  frame_ = frame;
  if (resized) {
    setNeedsDisplay();
  } else {
    // Calling setNeedsDisplay() here would also discard the kept drawing, which a move leaves
    // usable.
    needsDisplay_ = true;
    invalidateInWindow();
  }
}

void View::setBoundsOrigin(Point origin) {
  boundsOrigin_ = origin;
  setNeedsDisplay();
}

void View::setFlipped(bool flipped) {
  flipped_ = flipped;
  setNeedsDisplay();
}

// The window counts as an unflipped superview of the content view.
static bool superviewFlipped(const View& view) { return view.superview() && view.superview()->isFlipped(); }

// With frame {10, 20, 100, 50}, a zero bounds origin and the point (15, 30), x is 5. If view and
// superview are flipped alike, y is 30 - 20 = 10; if they differ, it is measured from the opposite
// edge, 20 + 50 - 30 = 40. convertToSuperview() is the exact inverse and must change along with
// this.
Point View::convertFromSuperview(Point p) const {
  double x = p.x - frame_.x + boundsOrigin_.x;
  double y = (isFlipped() == superviewFlipped(*this)) ? p.y - frame_.y : frame_.y + frame_.height - p.y;
  return {x, y + boundsOrigin_.y};
}

Point View::convertToSuperview(Point p) const {
  double x = p.x - boundsOrigin_.x + frame_.x;
  double ly = p.y - boundsOrigin_.y;
  double y = (isFlipped() == superviewFlipped(*this)) ? frame_.y + ly : frame_.y + frame_.height - ly;
  return {x, y};
}

Point View::convertFromWindow(Point p) const {
  // Goes down from the root: the superview brings the point into its own coordinates first.
  if (superview_) p = superview_->convertFromWindow(p);
  return convertFromSuperview(p);
}

Point View::convertToWindow(Point p) const {
  p = convertToSuperview(p);
  return superview_ ? superview_->convertToWindow(p) : p;
}

Rect View::convertRectToWindow(const Rect& r) const {
  // A flipped axis swaps which corner is smaller, so the rectangle is rebuilt from the minimum and
  // the absolute difference.
  Point a = convertToWindow({r.x, r.y}), b = convertToWindow({r.maxX(), r.maxY()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect View::visibleRect() const {
  // Cuts the bounds by those of each ancestor in turn. Hidden state and alpha play no part.
  Rect visible = bounds();
  for (const View* v = this; v->superview_; v = v->superview_) {
    // The superview's bounds, brought into this view's coordinates through the window.
    const View* s = v->superview_;
    Rect inWindow = s->convertRectToWindow(s->bounds());
    Point a = convertFromWindow({inWindow.x, inWindow.y}), b = convertFromWindow({inWindow.maxX(), inWindow.maxY()});
    visible = visible.intersection({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)});
  }
  return visible;
}

// ---- appearance

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  setNeedsDisplay();  // the area it covers (or will cover) is drawn again
  hidden_ = hidden;
  Window* w = window();
  // Keyboard focus must not stay in a hidden subtree, whether on this view or on a descendant.
  if (hidden && w && w->firstResponder() && w->firstResponder()->isDescendantOf(this)) w->makeFirstResponder(nullptr);
  if (!hidden && w) w->viewArrived(*this);
}

bool View::isHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->hidden_) return true;
  }
  return false;
}

void View::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  setNeedsDisplay();
}

void View::setNeedsDisplay(bool needed) {
  needsDisplay_ = needed;
  if (!needed) return;
  // Only this view's own kept pixels are dropped; the subviews keep theirs.
  if (drawingCache_) drawingCache_->invalidate();
  invalidateInWindow();
}

void View::invalidateInWindow() {
  if (Window* w = window()) w->invalidate(convertRectToWindow(bounds()));
}

void View::draw(Graphics& g, const Rect&) {
  if (drawHandler_) drawHandler_(*this, g);
}

bool View::meetsClip(cairo_t* cr) const {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // The frame is in the superview's coordinates, so this has to be asked before drawTree() moves
  // the context into the view. Merely touching an edge does not count as meeting.
  return frame_.x < x2 && frame_.maxX() > x1 && frame_.y < y2 && frame_.maxY() > y1;
}

bool View::paintKeptDrawing(cairo_t* cr) {
  if (!drawingIsCacheable()) {
    // Frees the pixels of a view that has stopped being cacheable, so none can turn up stale
    // later.
    drawingCache_.reset();
    return false;
  }
  if (!drawingCache_) drawingCache_ = std::make_unique<DrawingCache>();
  const Rect b = bounds();
  return drawingCache_->paint(cr, b, [this, b](cairo_t* c) {
    cairo_rectangle(c, b.x, b.y, b.width, b.height);
    cairo_clip(c);
    TextOverflow::Drawing drawing(this);
    Graphics g(c, isFlipped());
    draw(g, b);
  });
}

void View::drawTree(cairo_t* cr, bool parentFlipped) {
  // Cleared before drawing, so a request made from within draw() is not lost. It is cleared for
  // skipped views too.
  needsDisplay_ = false;
  // Outside the part being drawn (the dirty region) nothing of the view would show.
  if (hidden_ || frame_.isEmpty() || alpha_ <= 0 || !meetsClip(cr)) return;
  cairo_save(cr);
  cairo_translate(cr, frame_.x, frame_.y);
  if (isFlipped() != parentFlipped) {
    cairo_translate(cr, 0, frame_.height);
    // Together with the translation this mirrors the y axis: the view's y of 0 lands on the
    // frame's far edge.
    cairo_scale(cr, 1, -1);
  }
  cairo_translate(cr, -boundsOrigin_.x, -boundsOrigin_.y);
  // Kept pixels are clipped to the bounds already: they go before the clip, which would otherwise
  // cut their edge pixels a second time. A translucent view draws in place inside its group.
  const bool kept = alpha_ >= 1 && paintKeptDrawing(cr);
  if (!kept || !subviews_.empty()) {
    cairo_rectangle(cr, boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height);
    cairo_clip(cr);
  }
  // The view and its subviews are collected in a group and faded once as a whole, so overlapping
  // parts do not show through each other.
  if (alpha_ < 1) cairo_push_group(cr);
  if (!kept) {
    TextOverflow::Drawing drawing(this);
    Graphics g(cr, isFlipped());
    cairo_save(cr);
    draw(g, bounds());
    cairo_restore(cr);
  }
  // Works on a copy of the list, so a draw() that adds or removes subviews neither breaks the loop
  // nor destroys a view while it is being drawn.
  for (auto& subview : std::vector<std::shared_ptr<View>>(subviews_)) subview->drawTree(cr, isFlipped());
  if (drawsFocusRing() && isFirstResponder()) drawFocusRing(cr);
  if (alpha_ < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha_);
  }
  cairo_restore(cr);
}

// The desktop's focus colour, two points wide just inside the bounds.
void View::drawFocusRing(cairo_t* cr) const {
  // The stroke is centred on its path: inset by 1.5 and 2 wide, it covers 0.5 to 2.5 points inside
  // the rectangle.
  const Rect b = focusRingRect().insetBy(1.5, 1.5);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0.21, 0.52, 0.89, 0.9);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_stroke(cr);
  cairo_restore(cr);
}

std::shared_ptr<Image> View::snapshot() {
  // Rounded up so that a fractional edge is kept: 10.2 becomes 11. An empty frame still gets one
  // pixel.
  int width = std::max(1, static_cast<int>(std::ceil(frame_.width)));
  int height = std::max(1, static_cast<int>(std::ceil(frame_.height)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // An unflipped stand-in superview whose origin is the view's frame origin.
  cairo_translate(cr, 0, frame_.height);
  cairo_scale(cr, 1, -1);
  cairo_translate(cr, -frame_.x, -frame_.y);
  bool wasHidden = hidden_;
  // drawTree() skips hidden views, so the flag is lifted for the drawing and then put back; hidden
  // subviews stay out of the picture.
  hidden_ = false;
  drawTree(cr, false);
  hidden_ = wasHidden;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return std::make_shared<Image>(surface);
}

// ---- events

View* View::hitTest(Point p) {
  if (hidden_) return nullptr;
  Point local = convertFromSuperview(p);
  if (!bounds().contains(local)) return nullptr;
  // Later subviews are drawn on top, so they are asked first. Parts of a subview beyond this
  // view's bounds are never reached.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest(local)) return hit;
  }
  return this;
}

void View::mouseDown(const Event&) {}
void View::mouseUp(const Event&) {}
void View::mouseDragged(const Event&) {}
void View::mouseEntered(const Event&) {}
void View::mouseExited(const Event&) {}

// Unhandled events climb to the superview, which is held while its handler runs.
void View::scrollWheel(const Event& e) {
  if (superview_) superview_->shared_from_this()->scrollWheel(e);
}

void View::keyDown(const Event& e) {
  if (superview_) {
    superview_->shared_from_this()->keyDown(e);
  } else if (hostWindow_) {
    // At the root the window gets the key; a scroll that nobody handles simply ends there.
    hostWindow_->unhandledKey(e);
  }
}

bool View::isFirstResponder() const {
  Window* w = window();
  return w && w->firstResponder() == this;
}

bool View::canBecomeKeyView() const { return acceptsKeyboardFocus() && !isHiddenOrHasHiddenAncestor(); }

// A weak reference lets views name each other in a ring without keeping one another alive.
void View::setNextKeyView(View* view) { nextKeyView_ = view ? view->weak_from_this() : std::weak_ptr<View>(); }

// ---- tracking and cursors

void View::addTrackingArea(const Rect& rect, int tag) { trackingAreas_.push_back({rect, tag}); }

void View::removeTrackingArea(int tag) {
  std::erase_if(trackingAreas_, [tag](const TrackingArea& a) { return a.tag == tag; });
}

std::optional<Cursor> View::cursorAt(Point p) const {
  // Where cursor rectangles overlap, the one added last wins; outside them all the view's own
  // cursor applies, if it has one.
  for (auto it = cursorRects_.rbegin(); it != cursorRects_.rend(); ++it) {
    if (it->rect.contains(p)) return it->cursor;
  }
  return cursor_;
}

}  // namespace kit
