#pragma once
// A rectangle of a window that draws itself and takes events. Views form a tree; a view keeps
// its subviews alive (shared ownership) and is drawn after its superview, clipped to its bounds.
// A view's frame is in its superview's coordinates; its own coordinates start at the bottom-left
// corner with y upwards, or at the top-left corner with y downwards when the view is flipped.
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "Event.h"
#include "Graphics.h"

namespace kit {

class DrawingCache;
class Menu;
class Window;

// What a view is to assistive technology (screen readers); None keeps it out of the
// accessible tree (its exposed subviews then hang from its nearest exposed ancestor).
enum class AccessibilityRole {
  None, PushButton, ToggleButton, CheckBox, RadioButton, Link, Text, Label, Image, ComboBox, List,
  ListItem, TableCell, PageTabList, PageTab, ProgressBar, Slider, Calendar, Alert, Group, Document,
  Table, ColumnHeader, ScrollPane
};

// A part of a view that assistive technology sees as a child of its own, though no view draws it
// alone (a list's row, a calendar's day, a line or a table of a document and the table's cells).
// Parts may hang from another part: a table's cells name the table's index as their parent and
// their row and column (header cells have the ColumnHeader role).
struct AccessibilityElement {
  AccessibilityRole role = AccessibilityRole::ListItem;
  std::string name;
  Rect frame;  // in the view's own coordinates
  bool selected = false;
  bool enabled = true;
  bool pressable = false;  // a click on it does something
  bool focused = false;    // the part the keyboard is on while the view has it
  int parent = -1;         // the index of the part it belongs to; -1: the view itself
  int row = -1, column = -1;  // a cell's place in its table
};

// A value within a range (a progress bar's fraction, a slider's place). An indeterminate one (a
// bar that sweeps while work of unknown length goes on) has no value worth telling: assistive
// tools get a fixed value and text and the indeterminate state instead of a moving figure.
struct AccessibilityRange {
  double value = 0, minimum = 0, maximum = 1;
  bool indeterminate = false;
};

class View : public std::enable_shared_from_this<View> {
 public:
  using DrawHandler = std::function<void(View& view, Graphics& g)>;

  explicit View(const Rect& frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // ---- tree
  void addSubview(std::shared_ptr<View> view);
  void removeFromSuperview();
  void removeAllSubviews();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  Window* window() const;
  bool isDescendantOf(const View* ancestor) const;
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view or the first descendant (depth first) with `tag`.
  View* viewWithTag(int tag);
  // The state a control shows beyond its text ("selected", "on"), for tools that read the
  // screen from outside (the control map); empty for none.
  virtual std::string accessibilityValue() const { return {}; }
  // ---- assistive technology
  virtual AccessibilityRole accessibilityRole() const { return accessibilityRole_; }
  void setAccessibilityRole(AccessibilityRole role) { accessibilityRole_ = role; }
  // A view that only decorates (a plate drawn under a text) is no object of assistive tools,
  // whatever its role; nor are its subviews.
  bool isAccessibilityHidden() const { return accessibilityHidden_; }
  void setAccessibilityHidden(bool hidden) { accessibilityHidden_ = hidden; }
  // The name a screen reader says: the one set, else the view's own text (ControlMap::textOf).
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(const std::string& label) { accessibilityLabel_ = label; }
  // What a screen reader says after the name when asked for more (the paragraph that explains a
  // field); empty for none.
  const std::string& accessibilityDescription() const { return accessibilityDescription_; }
  void setAccessibilityDescription(const std::string& description) { accessibilityDescription_ = description; }
  // The default action a screen reader invokes (a click); false when the view has none.
  virtual bool accessibilityPress() { return false; }
  // The parts it shows as children of their own, in reading order; kept current by the view's
  // own state (the tools ask again after each draw).
  virtual std::vector<AccessibilityElement> accessibilityElements() const { return {}; }
  // The same parts when the view keeps them in a list of its own (a report page's hundreds of
  // lines and cells), which tools then read in place; null for a view that makes them when asked.
  virtual const std::vector<AccessibilityElement>* heldAccessibilityElements() const { return nullptr; }
  // A click on element `index`; false when it has none.
  virtual bool accessibilityPressElement(size_t /*index*/) { return false; }
  // The value it shows within a range; none for views without one.
  virtual std::optional<AccessibilityRange> accessibilityRange() const { return std::nullopt; }

  // ---- geometry
  Rect frame() const { return frame_; }
  virtual void setFrame(const Rect& frame);
  void setFrameOrigin(Point origin) { setFrame({origin.x, origin.y, frame_.width, frame_.height}); }
  void setFrameSize(Size size) { setFrame({frame_.x, frame_.y, size.width, size.height}); }
  // The view's own rectangle: its size, at the bounds origin (moved by scroll views).
  Rect bounds() const { return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height}; }
  void setBoundsOrigin(Point origin);
  virtual bool isFlipped() const { return flipped_; }
  void setFlipped(bool flipped);
  // Stored for the callers that set them; windows here do not resize.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }

  Point convertFromSuperview(Point p) const;
  Point convertToSuperview(Point p) const;
  Point convertFromWindow(Point p) const;
  Point convertToWindow(Point p) const;
  // A rectangle of this view in window coordinates (its bounding box).
  Rect convertRectToWindow(const Rect& r) const;
  // The visible part of the view's bounds (clipped by its ancestors).
  Rect visibleRect() const;

  // ---- appearance
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  bool isHiddenOrHasHiddenAncestor() const;
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  void setNeedsDisplay(bool needed = true);
  bool needsDisplay() const { return needsDisplay_; }
  // Draws the view's own content in its coordinates; subviews are drawn afterwards.
  virtual void draw(Graphics& g, const Rect& dirty);
  // The view and its subviews drawn alone into a new image of the view's size (a crop snapshot).
  std::shared_ptr<Image> snapshot();
  // Draws through a handler instead of a subclass (called by the default draw).
  void setDrawHandler(DrawHandler handler) { drawHandler_ = std::move(handler); setNeedsDisplay(); }

  // ---- events
  // The deepest visible view under `p` (superview coordinates), or null.
  virtual View* hitTest(Point p);
  virtual void mouseDown(const Event& e);
  virtual void mouseUp(const Event& e);
  virtual void mouseDragged(const Event& e);
  virtual void mouseEntered(const Event& e);
  virtual void mouseExited(const Event& e);
  virtual void scrollWheel(const Event& e);
  // The menu a right click at `e` opens (text fields: cut, copy, paste, select all), or null.
  virtual std::shared_ptr<Menu> menuForEvent(const Event&) { return nullptr; }
  // Unhandled keys go to the superview, then to the window.
  virtual void keyDown(const Event& e);
  // Whether a click gives the view the keyboard.
  virtual bool acceptsFirstResponder() const { return false; }
  // Whether the keyboard may reach the view (Tab); controls a click leaves the keyboard alone
  // for (buttons) still take it from the keyboard.
  virtual bool acceptsKeyboardFocus() const { return acceptsFirstResponder(); }
  // Whether the kit draws a focus ring around the view while it has the keyboard (views that
  // show their focus themselves say no).
  virtual bool drawsFocusRing() const { return false; }
  // Where the ring goes, in the view's coordinates: its bounds, or the part of its own that has
  // the keyboard (a list's row).
  virtual Rect focusRingRect() const { return bounds(); }
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
  bool isFirstResponder() const;
  // Whether Tab may stop here.
  virtual bool canBecomeKeyView() const;
  View* nextKeyView() const { return nextKeyView_.lock().get(); }
  void setNextKeyView(View* view);

  // ---- text from the desktop's input method (dead keys, compose, IBus)
  // Whether the view takes typed text (the input method then sees its keys).
  virtual bool acceptsTextInput() const { return false; }
  // Text the input method committed, typed as keys would type it; false when refused.
  virtual bool insertText(const std::string&) { return false; }
  // The input method's unfinished text ("" ends it), shown at the caret; `cursor` is a byte
  // offset into it.
  virtual void setMarkedText(const std::string&, size_t /*cursor*/) {}
  // Where the input method's window goes: the caret, in the view's coordinates.
  virtual Rect textInputCaretRect() const { return bounds(); }

  // ---- tracking areas (enter and exit events) and cursors, in view coordinates
  void addTrackingArea(const Rect& rect, int tag = 0);
  void removeTrackingArea(int tag);
  struct TrackingArea {
    Rect rect;
    int tag;
  };
  const std::vector<TrackingArea>& trackingAreas() const { return trackingAreas_; }
  // The cursor over the whole view (none: the superview's).
  void setCursor(std::optional<Cursor> cursor) { cursor_ = cursor; }
  void addCursorRect(const Rect& rect, Cursor cursor) { cursorRects_.push_back({rect, cursor}); }
  void clearCursorRects() { cursorRects_.clear(); }
  // The cursor this view wants at `p` (view coordinates), if any.
  virtual std::optional<Cursor> cursorAt(Point p) const;

  // For the window: the window this tree hangs in (set on the content view).
  void setWindowForTree(Window* window) { hostWindow_ = window; }
  // For the window: draws this view and its subviews; `cr` is in the superview's coordinates.
  void drawTree(cairo_t* cr, bool superviewFlipped);

 protected:
  // Called after the view joined or left a window.
  virtual void viewDidMoveToWindow() {}
  // True when what draw() shows depends only on the view's own state, every change of which calls
  // setNeedsDisplay(): its pixels are then kept between draws (subviews are drawn as usual).
  // Subclasses that draw from anything else keep the default.
  virtual bool drawingIsCacheable() const { return false; }

 private:
  void notifyMovedToWindow();
  void collectNeedsDisplay();
  // The view's place in its window needs drawing (its own drawing is unchanged).
  void invalidateInWindow();
  // Whether the view can be seen through the clip of `cr` (superview coordinates).
  bool meetsClip(cairo_t* cr) const;
  // Paints the kept pixels of the view's own drawing (view coordinates); false when there are none
  // to be had, so that the view draws in place.
  bool paintKeptDrawing(cairo_t* cr);
  void drawFocusRing(cairo_t* cr) const;

  Rect frame_;
  Point boundsOrigin_;
  View* superview_ = nullptr;
  Window* hostWindow_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  bool flipped_ = false;
  bool hidden_ = false;
  double alpha_ = 1;
  bool needsDisplay_ = true;
  int tag_ = 0;
  unsigned autoresizingMask_ = 0;
  bool autoresizesSubviews_ = true;
  DrawHandler drawHandler_;
  std::weak_ptr<View> nextKeyView_;
  std::vector<TrackingArea> trackingAreas_;
  std::optional<Cursor> cursor_;
  struct CursorRect {
    Rect rect;
    Cursor cursor;
  };
  std::vector<CursorRect> cursorRects_;
  std::unique_ptr<DrawingCache> drawingCache_;
  AccessibilityRole accessibilityRole_ = AccessibilityRole::None;
  bool accessibilityHidden_ = false;
  std::string accessibilityLabel_;
  std::string accessibilityDescription_;
};

}  // namespace kit
