/*
 * Presents the views of a window to screen readers as a tree of ATK objects, although GTK sees a
 * single drawing widget. The widget's own accessible object stands for the content view, and
 * objects for views and for their elements (rows, cells, days) are made when asked for and kept in
 * CanvasData. An object holds its view weakly and works out its answers at the moment of the
 * question. Nothing is built until a tool asks for children or objectFor is called; after that,
 * refresh compares the tree with what was last told, announces the differences and releases the
 * objects that dropped out. A window that goes away has to call detach first, because the canvas
 * keeps a plain pointer to it.
 */
#include "AccessibleView.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "Button.h"
#include "ControlMap.h"
#include "TextField.h"
#include "Window.h"

namespace kit {
namespace {

struct CanvasData;

// What an accessible object of a view keeps: the view (weakly), its canvas, and what assistive
// tools were last told (children, name, states) so that changes can be announced.
// An element's object (a list row, a calendar day) keeps its view and the element's index.
struct ViewData {
  std::weak_ptr<View> view;
  // The index in the view's element list; -1 means the object stands for the view itself.
  int element = -1;
  CanvasData* canvas = nullptr;  // null once the window is gone
  // Serves two ends: it is the storage behind the pointer viewGetName returns, and the value
  // refreshTree compares with, so a name a tool has just read counts as told.
  std::string name;
  // The children as last announced. These are borrowed pointers without a reference, which is why
  // a dropped object has to stay alive until announceChildren has named it as removed.
  std::vector<AtkObject*> shown;
  // StateBit flags as last announced. A new object starts at 0, so the first refresh announces
  // whichever of them are set.
  unsigned states = 0;
  double value = 0;
  std::string description;  // a table's column description, as last asked
  std::string ownDescription;  // the view's description, as last asked
};

// The accessible objects of one window's views, each held once (one reference per entry).
struct CanvasData {
  Window* window = nullptr;
  GtkWidget* widget = nullptr;
  // Keyed by address, which a later view can reuse once the first is freed; objectOf therefore
  // checks the weak pointer before it trusts an entry.
  std::map<View*, AtkObject*> objects;
  std::map<std::pair<View*, int>, AtkObject*> elements;
  std::vector<AtkObject*> shown;  // the canvas' own children, as last told
  // Objects let go of while lists still name them: released once the changes are told.
  std::vector<AtkObject*> retired;
  ~CanvasData();
  void retire(AtkObject* object);
};

}  // namespace
}  // namespace kit

// ---- the GObject types (C linkage style names, as GObject wants them)

struct KitViewAccessible {
  // Has to stay the first member: GObject and the casts here treat a pointer to this struct as a
  // pointer to its parent type. The same holds for the structs below.
  AtkObject parent;
  kit::ViewData* data;
};
struct KitViewAccessibleClass {
  AtkObjectClass parent_class;
};

// A view with a value in a range (a progress bar, a slider): the same, with AtkValue.
struct KitRangeAccessible {
  KitViewAccessible parent;
};
struct KitRangeAccessibleClass {
  KitViewAccessibleClass parent_class;
};

// A table element (AtkTable) and a cell of one (AtkTableCell).
struct KitTableAccessible {
  KitViewAccessible parent;
};
struct KitTableAccessibleClass {
  KitViewAccessibleClass parent_class;
};
struct KitCellAccessible {
  KitViewAccessible parent;
};
struct KitCellAccessibleClass {
  KitViewAccessibleClass parent_class;
};

struct KitCanvasAccessible {
  GtkWidgetAccessible parent;
};
struct KitCanvasAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

struct KitCanvas {
  // Adds no data to the drawing area. The type exists so that its class can name
  // KitCanvasAccessible as its accessible type.
  GtkDrawingArea parent;
};
struct KitCanvasClass {
  GtkDrawingAreaClass parent_class;
};

namespace kit {
namespace {

// Declared ahead because the get_type functions behind them come from the G_DEFINE_TYPE macros
// near the end, which in turn need the functions defined in between.
GType viewAccessibleType();
GType rangeAccessibleType();
GType tableAccessibleType();
GType cellAccessibleType();

// Null until ensureCanvasData has run for the widget, and null again after detach.
CanvasData* canvasDataOf(GtkWidget* widget) {
  return widget ? static_cast<CanvasData*>(g_object_get_data(G_OBJECT(widget), "kit-accessible-canvas")) : nullptr;
}

// The cast is unchecked: the object must be a KitViewAccessible or one of its subtypes, not the
// canvas' own accessible object. Callers that may hold either one test for it first.
ViewData* viewDataOf(gpointer object) { return reinterpret_cast<KitViewAccessible*>(object)->data; }

// The gate for nearly every question. It gives null when the object was retired or its view was
// destroyed, and otherwise a shared pointer that keeps the view alive until the answer is
// finished.
std::shared_ptr<View> viewOf(gpointer object) {
  ViewData* data = viewDataOf(object);
  return data && data->canvas ? data->view.lock() : nullptr;
}

// The parts of a view: read in place when the view keeps them, else made once for the question.
// A tool that joins asks for every object's name, role, states, children and place in turn: a
// report page of a thousand parts, copied for each of those questions, kept the program from
// answering anything else for more than a minute on a loaded machine.
class Elements {
 public:
  explicit Elements(const View& view) : held_(view.heldAccessibilityElements()) {
    if (!held_) made_ = view.accessibilityElements();
  }
  Elements(const Elements&) = delete;
  Elements& operator=(const Elements&) = delete;
  const std::vector<AccessibilityElement>& list() const { return held_ ? *held_ : made_; }
  size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const AccessibilityElement& operator[](size_t i) const { return list()[i]; }

 private:
  // Points into the view's own list, so an Elements object is meant for one question on the stack
  // and must not outlive a change of that list.
  const std::vector<AccessibilityElement>* held_;
  std::vector<AccessibilityElement> made_;
};

// The element an object stands for, while its view still shows it.
std::optional<AccessibilityElement> elementOf(gpointer object, View& view) {
  const int index = viewDataOf(object)->element;
  if (index < 0) return std::nullopt;
  const Elements elements(view);
  // The list may have become shorter since the object was made: index 7 of a list that now has 5
  // elements stands for nothing, and callers treat that as gone.
  if (static_cast<size_t>(index) >= elements.size()) return std::nullopt;
  // Returned as a copy, because the list may belong to the local Elements object and end with it.
  return elements[static_cast<size_t>(index)];
}

bool isElement(gpointer object) { return viewDataOf(object)->element >= 0; }

// The exposed views below `view`: its subviews with a role, and those of subviews without one.
void collectExposed(View& view, std::vector<View*>& out) {
  for (const auto& sub : view.subviews()) {
    // A hidden view drops its whole subtree. An exposed view is not searched further either, since
    // what lies below it belongs to its own children.
    if (sub->isHidden() || sub->isAccessibilityHidden()) continue;
    if (sub->accessibilityRole() != AccessibilityRole::None) {
      out.push_back(sub.get());
    } else {
      collectExposed(*sub, out);
    }
  }
}

AtkObject* canvasObject(CanvasData& canvas) { return gtk_widget_get_accessible(canvas.widget); }

// The accessible parent of `view`: its nearest exposed ancestor's object, or the canvas'.
AtkObject* parentObject(CanvasData& canvas, View& view);

// Returns a borrowed pointer; the map holds the one reference. A caller that hands the object to
// ATK as a new reference must add its own.
AtkObject* objectOf(CanvasData& canvas, View& view) {
  auto it = canvas.objects.find(&view);
  if (it != canvas.objects.end()) {
    auto held = viewDataOf(it->second)->view.lock();
    if (held.get() == &view) return it->second;
    // Another view at the address of one that is gone.
    canvas.retire(it->second);
    canvas.objects.erase(it);
  }
  // The type is settled once, at creation. AtkValue is an interface of the type, so a view with a
  // range needs the range type from the start.
  const GType type = view.accessibilityRange() ? rangeAccessibleType() : viewAccessibleType();
  auto* object = static_cast<AtkObject*>(g_object_new(type, nullptr));
  auto* data = new ViewData;
  // The view has to be owned by a shared_ptr; otherwise weak_from_this gives an empty pointer and
  // the object answers as if its view were gone.
  data->view = view.weak_from_this();
  data->canvas = &canvas;
  reinterpret_cast<KitViewAccessible*>(object)->data = data;
  // May create the objects of the ancestors through objectOf. The recursion ends because each step
  // climbs to a superview, and at the latest at the canvas.
  atk_object_set_parent(object, parentObject(canvas, view));
  canvas.objects[&view] = object;
  return object;
}

AtkObject* parentObject(CanvasData& canvas, View& view) {
  for (View* v = view.superview(); v; v = v->superview()) {
    // The content view gets no object of its own, since the canvas' object stands for it; stopping
    // here keeps this climb in step with collectExposed, which starts below it.
    if (v == &canvas.window->contentView()) break;
    if (v->accessibilityRole() != AccessibilityRole::None) return objectOf(canvas, *v);
  }
  return canvasObject(canvas);
}

// The elements of `view` that hang from element `parent` (-1: from the view itself), by index.
std::vector<int> elementChildren(const std::vector<AccessibilityElement>& elements, int parent) {
  std::vector<int> out;
  for (size_t i = 0; i < elements.size(); ++i) {
    // With the parents {-1, 0, 0, -1}, asking for -1 gives {0, 3} and asking for 0 gives {1, 2}.
    // List order is child order, and the index functions below rely on that.
    if (elements[i].parent == parent) out.push_back(static_cast<int>(i));
  }
  return out;
}

// The object type an element needs: tables and their cells answer for their structure.
GType elementType(const AccessibilityElement& element) {
  if (element.role == AccessibilityRole::Table) return tableAccessibleType();
  // An element with a row and column but no parent element stays a plain object, because
  // AtkTableCell has to name a table as its parent.
  if (element.parent >= 0 && element.row >= 0 && element.column >= 0) return cellAccessibleType();
  return viewAccessibleType();
}

// The object of `view`'s element `index`, made on first use (made anew when what the index
// stands for changed its kind or its parent).
AtkObject* elementObjectOf(CanvasData& canvas, View& view, int index, const std::vector<AccessibilityElement>& elements) {
  // The index is not checked here; callers pass one that lies within the list.
  const AccessibilityElement& element = elements[static_cast<size_t>(index)];
  const GType type = elementType(element);
  // A parent index outside the list, or one that names the element itself, falls back to the
  // view's object, which also keeps such an element from recursing into itself.
  const bool nested = element.parent >= 0 && element.parent < static_cast<int>(elements.size()) && element.parent != index;
  AtkObject* parent = nested ? elementObjectOf(canvas, view, element.parent, elements) : objectOf(canvas, view);
  const auto key = std::make_pair(&view, index);
  auto it = canvas.elements.find(key);
  if (it != canvas.elements.end()) {
    // The parent is compared by pointer, so when a table's object is made anew its cells are made
    // anew too, and none is left pointing at the retired table.
    const bool same = viewDataOf(it->second)->view.lock().get() == &view && G_OBJECT_TYPE(it->second) == type &&
                      atk_object_get_parent(it->second) == parent;
    if (same) return it->second;
    canvas.retire(it->second);
    canvas.elements.erase(it);
  }
  auto* object = static_cast<AtkObject*>(g_object_new(type, nullptr));
  auto* data = new ViewData;
  data->view = view.weak_from_this();
  data->element = index;
  data->canvas = &canvas;
  reinterpret_cast<KitViewAccessible*>(object)->data = data;
  atk_object_set_parent(object, parent);
  canvas.elements[key] = object;
  return object;
}

std::vector<AtkObject*> elementObjects(CanvasData& canvas, View& view, const std::vector<AccessibilityElement>& elements,
                                       int parent) {
  std::vector<AtkObject*> out;
  for (int index : elementChildren(elements, parent)) out.push_back(elementObjectOf(canvas, view, index, elements));
  return out;
}

// A view's children: its elements when it has some (they speak for what its subviews draw),
// else its exposed subviews.
std::vector<AtkObject*> childObjects(CanvasData& canvas, View& view) {
  // The content view is left out of the element check: its children are its exposed subviews in
  // any case.
  if (&view != &canvas.window->contentView()) {
    const Elements elements(view);
    if (!elements.empty()) return elementObjects(canvas, view, elements.list(), -1);
  }
  std::vector<AtkObject*> out;
  std::vector<View*> views;
  collectExposed(view, views);
  for (View* v : views) out.push_back(objectOf(canvas, *v));
  return out;
}

// The children of an object: a view's (above), or the parts that hang from an element.
std::vector<AtkObject*> childrenOf(gpointer object) {
  auto view = viewOf(object);
  if (!view) return {};
  CanvasData& canvas = *viewDataOf(object)->canvas;
  if (!isElement(object)) return childObjects(canvas, *view);
  const Elements elements(*view);
  const int index = viewDataOf(object)->element;
  if (index >= static_cast<int>(elements.size())) return {};
  return elementObjects(canvas, *view, elements.list(), index);
}

void CanvasData::retire(AtkObject* object) {
  // Cut off before the notice goes out, so that a listener that asks back at once already finds
  // viewOf empty and the state defunct. It also keeps an object a tool still holds from reaching a
  // deleted CanvasData.
  viewDataOf(object)->canvas = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  // The reference passes from the map to this list. The caller erases the map entry itself, as it
  // may be in the middle of iterating.
  retired.push_back(object);
}

CanvasData::~CanvasData() {
  // Retiring leaves the maps untouched, so walking them here is sound. Releasing comes last and
  // also covers objects retired earlier and not yet let go.
  for (auto& [view, object] : objects) retire(object);
  for (auto& [key, object] : elements) retire(object);
  for (AtkObject* object : retired) g_object_unref(object);
}

AtkRole atkRole(AccessibilityRole role) {
  switch (role) {
    case AccessibilityRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibilityRole::ToggleButton: return ATK_ROLE_TOGGLE_BUTTON;
    case AccessibilityRole::CheckBox: return ATK_ROLE_CHECK_BOX;
    case AccessibilityRole::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case AccessibilityRole::Link: return ATK_ROLE_LINK;
    case AccessibilityRole::Text: return ATK_ROLE_TEXT;
    case AccessibilityRole::Label: return ATK_ROLE_LABEL;
    case AccessibilityRole::Image: return ATK_ROLE_IMAGE;
    case AccessibilityRole::ComboBox: return ATK_ROLE_COMBO_BOX;
    case AccessibilityRole::List: return ATK_ROLE_LIST;
    case AccessibilityRole::ListItem: return ATK_ROLE_LIST_ITEM;
    case AccessibilityRole::TableCell: return ATK_ROLE_TABLE_CELL;
    case AccessibilityRole::PageTabList: return ATK_ROLE_PAGE_TAB_LIST;
    case AccessibilityRole::PageTab: return ATK_ROLE_PAGE_TAB;
    case AccessibilityRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
    case AccessibilityRole::Slider: return ATK_ROLE_SLIDER;
    case AccessibilityRole::Calendar: return ATK_ROLE_CALENDAR;
    case AccessibilityRole::Alert: return ATK_ROLE_ALERT;
    case AccessibilityRole::Group: return ATK_ROLE_GROUPING;
    case AccessibilityRole::Document: return ATK_ROLE_DOCUMENT_FRAME;
    case AccessibilityRole::Table: return ATK_ROLE_TABLE;
    case AccessibilityRole::ColumnHeader: return ATK_ROLE_COLUMN_HEADER;
    case AccessibilityRole::ScrollPane: return ATK_ROLE_SCROLL_PANE;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a role is added. Until it is listed, such a role reads as a panel.
    case AccessibilityRole::None: break;
  }
  return ATK_ROLE_PANEL;
}

// The states assistive tools are told about when they change.
enum StateBit : unsigned { Enabled = 1, Checked = 2, Selected = 4, Focused = 8, Showing = 16, Indeterminate = 32 };

// The range assistive tools are told of: an indeterminate one holds still at its minimum, so that
// a sweeping bar is not read out as a figure that jumps about.
std::optional<AccessibilityRange> toldRange(const View& view) {
  auto range = view.accessibilityRange();
  // A bar from 0 to 100 that sweeps past 40 and 70 is told as 0 both times, so refreshTree sees no
  // change of value. The indeterminate flag stays set, and rangeText still reads the fixed text.
  if (range && range->indeterminate) range->value = range->minimum;
  return range;
}

unsigned stateBits(View& view) {
  unsigned bits = 0;
  auto* control = dynamic_cast<Control*>(&view);
  // A view that is not a Control cannot be disabled and counts as enabled.
  if (!control || control->isEnabled()) bits |= Enabled;
  auto* button = dynamic_cast<Button*>(&view);
  const std::string on = button ? button->onState() : std::string();
  if (on == "checked") bits |= Checked;
  if (on == "selected" || view.accessibilityValue() == "selected") bits |= Selected;
  // A toggle button that reports itself selected is told as checked as well, so that it reads as
  // pressed in; for other roles the two states stay apart.
  if ((bits & Selected) && view.accessibilityRole() == AccessibilityRole::ToggleButton) bits |= Checked;
  if (view.isFirstResponder()) bits |= Focused;
  if (auto range = view.accessibilityRange(); range && range->indeterminate) bits |= Indeterminate;
  Window* window = view.window();
  if (window && window->isVisible() && !view.isHiddenOrHasHiddenAncestor()) bits |= Showing;
  return bits;
}

// An element is bounded by its view: it shows only while the view shows, is enabled only if both
// are, and has the focus only while the view is first responder.
unsigned elementStateBits(View& view, const AccessibilityElement& element) {
  unsigned bits = stateBits(view) & Showing;
  if (element.enabled && (stateBits(view) & Enabled)) bits |= Enabled;
  if (element.selected) bits |= Selected;
  if (element.focused && view.isFirstResponder()) bits |= Focused;
  return bits;
}

// What an object (a view's or an element's) is called now and which states it has.
std::string currentName(gpointer object, View& view) {
  if (!isElement(object)) return AccessibleName::of(view);
  auto element = elementOf(object, view);
  return element ? element->name : std::string();
}

unsigned currentStates(gpointer object, View& view) {
  if (!isElement(object)) return stateBits(view);
  auto element = elementOf(object, view);
  return element ? elementStateBits(view, *element) : 0;
}

// ---- AtkObject

const gchar* viewGetName(AtkObject* object) {
  auto view = viewOf(object);
  ViewData* data = viewDataOf(object);
  // Stored in the object because ATK gets a bare pointer that has to stay valid after the call.
  // Once the view is gone, the last known name is still returned.
  if (view) data->name = currentName(object, *view);
  return data->name.c_str();
}

// A view's description (an element has none).
const gchar* viewGetDescription(AtkObject* object) {
  auto view = viewOf(object);
  ViewData* data = viewDataOf(object);
  data->ownDescription = view && !isElement(object) ? view->accessibilityDescription() : std::string();
  return data->ownDescription.c_str();
}

AtkRole viewGetRole(AtkObject* object) {
  auto view = viewOf(object);
  if (!view) return ATK_ROLE_INVALID;
  if (!isElement(object)) return atkRole(view->accessibilityRole());
  auto element = elementOf(object, *view);
  return element ? atkRole(element->role) : ATK_ROLE_INVALID;
}

gint viewGetNChildren(AtkObject* object) { return static_cast<gint>(childrenOf(object).size()); }

// Gives the caller a reference of its own, as ATK expects of ref_child; an index outside the
// children gives null.
AtkObject* viewRefChild(AtkObject* object, gint index) {
  auto children = childrenOf(object);
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
  return static_cast<AtkObject*>(g_object_ref(children[static_cast<size_t>(index)]));
}

// An element's place among the parts that hang from its parent, counted in the list itself: the
// parent's objects are not looked up for each of a table's hundreds of cells.
gint elementIndexInParent(AtkObject* object, View& view) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent) return -1;
  // A top-level element has the view's own object as parent, and -1 then matches the elements
  // without a parent element.
  const bool nested = G_TYPE_CHECK_INSTANCE_TYPE(parent, viewAccessibleType()) && isElement(parent);
  const int from = nested ? viewDataOf(parent)->element : -1;
  const int index = viewDataOf(object)->element;
  const Elements elements(view);
  // Counts siblings only: with the parents {-1, 0, 0, 0}, element 3 passes elements 1 and 2 and
  // gets place 2.
  int place = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].parent != from) continue;
    if (static_cast<int>(i) == index) return place;
    ++place;
  }
  return -1;
}

gint viewGetIndexInParent(AtkObject* object) {
  auto view = viewOf(object);
  if (!view) return -1;
  if (isElement(object)) return elementIndexInParent(object, *view);
  CanvasData& canvas = *viewDataOf(object)->canvas;
  // Worked out from the view tree as it is now, not from the parent stored at creation.
  AtkObject* parent = parentObject(canvas, *view);
  if (!parent) return -1;
  std::vector<AtkObject*> siblings;
  // The canvas' object is not a KitViewAccessible and must not reach childrenOf, which would read
  // ViewData from it; its children are therefore taken from the content view.
  if (parent == canvasObject(canvas)) {
    siblings = childObjects(canvas, canvas.window->contentView());
  } else {
    siblings = childrenOf(parent);
  }
  auto it = std::find(siblings.begin(), siblings.end(), object);
  // A view that is hidden at the moment is not among the siblings and gives -1.
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

// The states a view and each of its parts share.
void addEnabledAndShowing(AtkStateSet* set, unsigned bits) {
  if (bits & Enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (bits & Showing) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
}

AtkStateSet* viewRefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  auto view = viewOf(object);
  if (!view) {
    // A retired object can still be held by a tool; defunct is then its single state.
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const unsigned bits = currentStates(object, *view);
  if (isElement(object)) {
    if (auto element = elementOf(object, *view)) {
      atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
      if (element->selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
      if (element->pressable && view->acceptsKeyboardFocus()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
      if (bits & Focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    } else {
      atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    }
    // For an element that has dropped out of the list the bits are 0, so nothing is added to the
    // defunct state.
    addEnabledAndShowing(set, bits);
    return set;
  }
  addEnabledAndShowing(set, bits);
  if (view->acceptsKeyboardFocus()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (bits & Focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (bits & Checked) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  if (bits & Selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  if (bits & Indeterminate) atk_state_set_add_state(set, ATK_STATE_INDETERMINATE);
  if (auto* field = dynamic_cast<TextField*>(view.get()); field && field->isEditable()) {
    atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
  }
  return set;
}

// ---- AtkComponent: the place on the screen (or in the top-level window)

void viewGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  *x = *y = *width = *height = 0;
  auto view = viewOf(component);
  if (!view) return;
  GtkWidget* canvas = viewDataOf(component)->canvas->widget;
  GdkWindow* gdkWindow = gtk_widget_get_window(canvas);
  // Without a GDK window the canvas has no place on the screen yet, and the zeros set above stand
  // as the answer.
  if (!gdkWindow) return;
  int ox = 0, oy = 0;
  gdk_window_get_origin(gdkWindow, &ox, &oy);
  // A widget without a GDK window of its own draws in its parent's, so the origin read above is
  // the parent's and the widget's offset in it has to be added.
  if (!gtk_widget_get_has_window(canvas)) {
    GtkAllocation a;
    gtk_widget_get_allocation(canvas, &a);
    ox += a.x, oy += a.y;
  }
  // Window coordinates count from the top-level window: a canvas at (300, 200) on the screen in a
  // top-level at (280, 150) starts at (20, 50).
  if (type == ATK_XY_WINDOW) {
    int tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(canvas)), &tx, &ty);
    ox -= tx, oy -= ty;
  }
  Rect r = view->convertRectToWindow(view->bounds());
  if (isElement(component)) {
    auto element = elementOf(component, *view);
    if (!element) return;
    r = view->convertRectToWindow(element->frame);
  }
  // View coordinates grow upwards and screen coordinates downwards, so the top edge is the content
  // height less maxY. With a height of 600, a view at y 500 and 40 high has its top at 600 - 540 =
  // 60, or 30 at a scale of 0.5.
  const double contentHeight = view->window() ? view->window()->contentRect().height : 0;
  // The content may be drawn scaled down (a small screen).
  const auto* scale = static_cast<const double*>(g_object_get_data(G_OBJECT(canvas), "kit-scale"));
  const double s = scale ? *scale : 1;
  // Rounded as the control map rounds, so that both tell the same pixels.
  *x = ox + static_cast<gint>(std::lround(r.x * s));
  *y = oy + static_cast<gint>(std::lround((contentHeight - r.maxY()) * s));
  *width = static_cast<gint>(std::lround(r.width * s));
  *height = static_cast<gint>(std::lround(r.height * s));
}

// An element cannot take the focus by itself, because first responder is a matter of whole views;
// the call then reports failure.
gboolean viewGrabFocus(AtkComponent* component) {
  auto view = viewOf(component);
  return view && !isElement(component) && view->window() && view->window()->makeFirstResponder(view.get());
}

void componentInit(AtkComponentIface* iface) {
  iface->get_extents = viewGetExtents;
  iface->grab_focus = viewGrabFocus;
}

// ---- AtkAction: the default action, run after the tool's call returns (it may open a modal
// window, whose loop must not run inside the call)

const char* actionName(View& view) {
  switch (view.accessibilityRole()) {
    case AccessibilityRole::Text: return "activate";
    case AccessibilityRole::ComboBox: return "press";
    case AccessibilityRole::Label:
    case AccessibilityRole::Image:
    case AccessibilityRole::List:
    case AccessibilityRole::ProgressBar:
    case AccessibilityRole::Slider:
    case AccessibilityRole::Calendar:
    case AccessibilityRole::Alert:
    case AccessibilityRole::Group:
    case AccessibilityRole::Document:
    case AccessibilityRole::Table:
    case AccessibilityRole::ColumnHeader:
    case AccessibilityRole::ScrollPane:
    case AccessibilityRole::None: return nullptr;
    // Roles that are not listed above get a click, including one added to the enum later, so a
    // role that does nothing when pressed has to be listed.
    default: return "click";
  }
}

// The action of an object: its view's, or "click" for an element a click does something on.
const char* objectActionName(gpointer object) {
  auto view = viewOf(object);
  if (!view) return nullptr;
  if (!isElement(object)) return actionName(*view);
  auto element = elementOf(object, *view);
  return element && element->pressable ? "click" : nullptr;
}

gint viewGetNActions(AtkAction* action) { return objectActionName(action) ? 1 : 0; }

const gchar* viewGetActionName(AtkAction* action, gint index) { return index == 0 ? objectActionName(action) : nullptr; }

// Held weakly, so that a queued press does not keep a view alive; if the view is gone when the
// press comes due, nothing happens.
struct PendingPress {
  std::weak_ptr<View> view;
  int element;
};

gboolean viewDoAction(AtkAction* action, gint index) {
  if (index != 0 || !objectActionName(action)) return FALSE;
  auto* pending = new PendingPress{viewOf(action), viewDataOf(action)->element};
  // Queued at default priority instead of the lower idle one, so that the press does not wait
  // behind redrawing. The destroy callback frees the request once the source is removed.
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
    auto* press = static_cast<PendingPress*>(data);
    if (auto target = press->view.lock()) {
      if (press->element < 0) {
        target->accessibilityPress();
      } else {
        target->accessibilityPressElement(static_cast<size_t>(press->element));
      }
    }
    return G_SOURCE_REMOVE;
  }, pending, [](gpointer data) { delete static_cast<PendingPress*>(data); });
  // Means that the press was queued, not that it has already taken effect.
  return TRUE;
}

void actionInit(AtkActionIface* iface) {
  iface->get_n_actions = viewGetNActions;
  iface->get_name = viewGetActionName;
  iface->do_action = viewDoAction;
}

// ---- AtkText: the text a view shows (a field's contents), in characters

std::string textOf(gpointer object) {
  auto view = viewOf(object);
  if (!view) return {};
  // An element has no contents apart from its name, so the name is its text.
  return isElement(object) ? currentName(object, *view) : ControlMap::textOf(*view);
}

gchar* viewGetText(AtkText* text, gint start, gint end) {
  const std::string s = textOf(text);
  const glong count = g_utf8_strlen(s.c_str(), -1);
  // A negative end means up to the end of the text. The end is limited first because std::clamp
  // needs a lower bound no greater than the upper. In "Größe" (5 characters, 7 bytes) the range 1
  // to 3 gives "rö".
  if (end < 0 || end > count) end = static_cast<gint>(count);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(s.c_str(), start, end);
}

gint viewGetCharacterCount(AtkText* text) { return static_cast<gint>(g_utf8_strlen(textOf(text).c_str(), -1)); }

gint viewGetCaretOffset(AtkText* text) {
  auto view = viewOf(text);
  // With the view gone the cast works on a null pointer and gives null, so the answer is -1, as
  // for views that are not text fields.
  auto* field = isElement(text) ? nullptr : dynamic_cast<TextField*>(view.get());
  if (!field) return -1;
  const std::string& s = field->stringValue();
  // The field's caret counts bytes while ATK counts characters: in "Größe", byte 4 lies after the
  // "ö" and becomes offset 3. The minimum keeps the pointer within the string.
  return static_cast<gint>(g_utf8_pointer_to_offset(s.c_str(), s.c_str() + std::min(field->caret(), s.size())));
}

void textInit(AtkTextIface* iface) {
  iface->get_text = viewGetText;
  iface->get_character_count = viewGetCharacterCount;
  iface->get_caret_offset = viewGetCaretOffset;
}

// ---- AtkValue: a progress bar's or slider's value within its range

AccessibilityRange rangeOf(gpointer object) {
  auto view = viewOf(object);
  auto range = view ? toldRange(*view) : std::nullopt;
  // A view that is gone or no longer has a range answers with a default AccessibilityRange,
  // because the value functions have no way to report failure.
  return range ? *range : AccessibilityRange{};
}

void setDouble(GValue* value, double number) {
  // g_value_init requires a zero-filled GValue; one that already holds a type is refused by GLib.
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, number);
}

void valueGetCurrent(AtkValue* object, GValue* value) { setDouble(value, rangeOf(object).value); }
void valueGetMinimum(AtkValue* object, GValue* value) { setDouble(value, rangeOf(object).minimum); }
void valueGetMaximum(AtkValue* object, GValue* value) { setDouble(value, rangeOf(object).maximum); }

void valueGetValueAndText(AtkValue* object, gdouble* value, gchar** text) {
  const AccessibilityRange range = rangeOf(object);
  if (value) *value = range.value;
  // The caller frees this copy. Either output pointer may be null when the caller wants just the
  // other.
  if (text) *text = g_strdup(AccessibleName::rangeText(range).c_str());
}

AtkRange* valueGetRange(AtkValue* object) {
  const AccessibilityRange range = rangeOf(object);
  return atk_range_new(range.minimum, range.maximum, nullptr);
}

void valueInit(AtkValueIface* iface) {
  iface->get_current_value = valueGetCurrent;
  iface->get_minimum_value = valueGetMinimum;
  iface->get_maximum_value = valueGetMaximum;
  iface->get_value_and_text = valueGetValueAndText;
  iface->get_range = valueGetRange;
}

// ---- AtkTable and AtkTableCell: a table element's cells by row and column, and their headers

struct CellPlace {
  // Borrowed from the canvas' map; functions that pass it on as an owned reference add one.
  AtkObject* object;
  int row, column;
  bool header;
};

// The cells of a table object: the elements that hang from it, with their places.
std::vector<CellPlace> cellsOf(gpointer table) {
  auto view = viewOf(table);
  if (!view || !isElement(table)) return {};
  const Elements elements(*view);
  const int index = viewDataOf(table)->element;
  if (index >= static_cast<int>(elements.size())) return {};
  std::vector<CellPlace> out;
  // Follows the same order as childrenOf, so a cell's position in this result equals its child
  // index in the table. The index functions below depend on that.
  for (int i : elementChildren(elements.list(), index)) {
    const AccessibilityElement& cell = elements[static_cast<size_t>(i)];
    out.push_back({elementObjectOf(*viewDataOf(table)->canvas, *view, i, elements.list()), cell.row, cell.column,
                   cell.role == AccessibilityRole::ColumnHeader});
  }
  return out;
}

gint tableGetNRows(AtkTable* table) {
  int rows = 0;
  // The highest row plus one: cells in rows 0, 0, 1 and 1 give 2. A table without cells, or with
  // rows of -1 alone, gives 0. Header cells count like the others.
  for (const CellPlace& cell : cellsOf(table)) rows = std::max(rows, cell.row + 1);
  return rows;
}

gint tableGetNColumns(AtkTable* table) {
  int columns = 0;
  for (const CellPlace& cell : cellsOf(table)) columns = std::max(columns, cell.column + 1);
  return columns;
}

gint tableGetIndexAt(AtkTable* table, gint row, gint column) {
  const auto cells = cellsOf(table);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].row == row && cells[i].column == column) return static_cast<gint>(i);
  }
  return -1;
}

// The returned object carries a new reference for the caller, unlike the one from
// tableGetColumnHeader, which ATK expects to be borrowed.
AtkObject* tableRefAt(AtkTable* table, gint row, gint column) {
  for (const CellPlace& cell : cellsOf(table)) {
    if (cell.row == row && cell.column == column) return static_cast<AtkObject*>(g_object_ref(cell.object));
  }
  return nullptr;
}

gint tableGetRowAtIndex(AtkTable* table, gint index) {
  const auto cells = cellsOf(table);
  return index >= 0 && static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)].row : -1;
}

gint tableGetColumnAtIndex(AtkTable* table, gint index) {
  const auto cells = cellsOf(table);
  return index >= 0 && static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)].column : -1;
}

// The column's header: its first header cell.
AtkObject* tableGetColumnHeader(AtkTable* table, gint column) {
  for (const CellPlace& cell : cellsOf(table)) {
    if (cell.header && cell.column == column) return cell.object;
  }
  return nullptr;
}

const gchar* tableGetColumnDescription(AtkTable* table, gint column) {
  AtkObject* header = tableGetColumnHeader(table, column);
  // Kept in the table's data so that the returned pointer outlives the call; the next question
  // about a column of this table overwrites it.
  viewDataOf(table)->description = header ? atk_object_get_name(header) : "";
  return viewDataOf(table)->description.c_str();
}

// Elements carry a row and a column but no span, so a cell is told as covering one of each.
gint tableGetExtent(AtkTable*, gint, gint) { return 1; }

void tableInit(AtkTableIface* iface) {
  iface->ref_at = tableRefAt;
  iface->get_index_at = tableGetIndexAt;
  iface->get_row_at_index = tableGetRowAtIndex;
  iface->get_column_at_index = tableGetColumnAtIndex;
  iface->get_n_rows = tableGetNRows;
  iface->get_n_columns = tableGetNColumns;
  iface->get_row_extent_at = tableGetExtent;
  iface->get_column_extent_at = tableGetExtent;
  iface->get_column_header = tableGetColumnHeader;
  iface->get_column_description = tableGetColumnDescription;
}

std::optional<AccessibilityElement> cellOf(AtkTableCell* cell) {
  auto view = viewOf(cell);
  return view ? elementOf(cell, *view) : std::nullopt;
}

gboolean cellGetPosition(AtkTableCell* cell, gint* row, gint* column) {
  auto element = cellOf(cell);
  // When the cell is gone, the row and column of the caller are left untouched.
  if (!element) return FALSE;
  *row = element->row;
  *column = element->column;
  return TRUE;
}

gint cellGetSpan(AtkTableCell*) { return 1; }

// The header cells of the cell's column (none for a header itself).
GPtrArray* cellGetColumnHeaderCells(AtkTableCell* cell) {
  // The array releases its entries when it is freed, hence the extra reference for each header
  // added. Without headers the result is an empty array, not null.
  GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
  auto element = cellOf(cell);
  AtkObject* table = atk_object_get_parent(ATK_OBJECT(cell));
  if (!element || !table || element->role == AccessibilityRole::ColumnHeader) return headers;
  for (const CellPlace& other : cellsOf(table)) {
    if (other.header && other.column == element->column) g_ptr_array_add(headers, g_object_ref(other.object));
  }
  return headers;
}

GPtrArray* cellGetRowHeaderCells(AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); }

AtkObject* cellGetTable(AtkTableCell* cell) {
  AtkObject* table = atk_object_get_parent(ATK_OBJECT(cell));
  return table ? static_cast<AtkObject*>(g_object_ref(table)) : nullptr;
}

void cellInit(AtkTableCellIface* iface) {
  iface->get_position = cellGetPosition;
  iface->get_column_span = cellGetSpan;
  iface->get_row_span = cellGetSpan;
  iface->get_column_header_cells = cellGetColumnHeaderCells;
  iface->get_row_header_cells = cellGetRowHeaderCells;
  iface->get_table = cellGetTable;
}

// ---- the canvas: its children are the content view's exposed views

// Made when a tool first asks for the canvas' children; from then on refresh() keeps it current.
CanvasData& ensureCanvasData(GtkWidget* widget) {
  // Callers check "kit-window" first, since the window stored below is used without a test.
  if (CanvasData* data = canvasDataOf(widget)) return *data;
  auto* data = new CanvasData;
  data->widget = widget;
  data->window = static_cast<Window*>(g_object_get_data(G_OBJECT(widget), "kit-window"));
  // The data belongs to the widget: it is deleted when the widget is finalized or when detach
  // clears the key, and either way its destructor retires the objects.
  g_object_set_data_full(G_OBJECT(widget), "kit-accessible-canvas", data, [](gpointer p) { delete static_cast<CanvasData*>(p); });
  return *data;
}

gint canvasGetNChildren(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  // Without "kit-window" the canvas is detached and has no children to tell; returning here also
  // avoids making canvas data without a window.
  if (!widget || !g_object_get_data(G_OBJECT(widget), "kit-window")) return 0;
  CanvasData& canvas = ensureCanvasData(widget);
  return static_cast<gint>(childObjects(canvas, canvas.window->contentView()).size());
}

AtkObject* canvasRefChild(AtkObject* object, gint index) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (!widget || index < 0 || !g_object_get_data(G_OBJECT(widget), "kit-window")) return nullptr;
  CanvasData& canvas = ensureCanvasData(widget);
  auto children = childObjects(canvas, canvas.window->contentView());
  if (static_cast<size_t>(index) >= children.size()) return nullptr;
  return static_cast<AtkObject*>(g_object_ref(children[static_cast<size_t>(index)]));
}

const gchar* canvasGetName(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  auto* window = widget ? static_cast<Window*>(g_object_get_data(G_OBJECT(widget), "kit-window")) : nullptr;
  return window ? window->title().c_str() : nullptr;
}

AtkRole canvasGetRole(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  auto* window = widget ? static_cast<Window*>(g_object_get_data(G_OBJECT(widget), "kit-window")) : nullptr;
  // The content view has no object that could tell its role, so an alert's role is passed on
  // through the canvas.
  return window && window->contentView().accessibilityRole() == AccessibilityRole::Alert ? ATK_ROLE_ALERT : ATK_ROLE_PANEL;
}

// Announces the difference between what `parent` showed and `now`, then keeps `now`.
void announceChildren(AtkObject* parent, std::vector<AtkObject*>& shown, const std::vector<AtkObject*>& now) {
  // Removals run from the last index down, so that each index still fits the list as the tool
  // knows it. From {A, B, C} to {A, D}, C goes at 2, then B at 1, and D is then added at 1.
  for (size_t i = shown.size(); i-- > 0;) {
    if (std::find(now.begin(), now.end(), shown[i]) == now.end()) {
      g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), shown[i]);
    }
  }
  for (size_t i = 0; i < now.size(); ++i) {
    if (std::find(shown.begin(), shown.end(), now[i]) == shown.end()) {
      g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), now[i]);
    }
  }
  shown = now;
}

// Walks the tree from the top down: a parent's children are announced before the changes of any
// child, so a tool knows an object before it hears about it. Visited collects what is still in the
// tree, for refresh to retire the rest.
void refreshTree(CanvasData& canvas, AtkObject* parent, std::vector<AtkObject*> children, std::vector<AtkObject*>& shown,
                 std::vector<AtkObject*>& visited) {
  announceChildren(parent, shown, children);
  for (AtkObject* child : children) {
    visited.push_back(child);
    ViewData* data = viewDataOf(child);
    auto childView = data->view.lock();
    // The object stays in visited, but without a view there is nothing to compare and nothing
    // below it.
    if (!childView) continue;
    const std::string name = currentName(child, *childView);
    if (name != data->name) {
      data->name = name;
      g_object_notify(G_OBJECT(child), "accessible-name");
    }
    const unsigned bits = currentStates(child, *childView);
    const std::pair<StateBit, AtkStateType> told[] = {{Enabled, ATK_STATE_ENABLED}, {Checked, ATK_STATE_CHECKED},
                                                      {Selected, ATK_STATE_SELECTED}, {Focused, ATK_STATE_FOCUSED},
                                                      {Showing, ATK_STATE_SHOWING},
                                                      {Indeterminate, ATK_STATE_INDETERMINATE}};
    for (const auto& [bit, state] : told) {
      // The exclusive or picks the bits that differ: from 17 (enabled, showing) to 25 the
      // difference is 8, so just the focus is announced, as gained.
      if ((bits ^ data->states) & bit) atk_object_notify_state_change(child, state, (bits & bit) != 0);
    }
    data->states = bits;
    // A range belongs to the whole view; without the test its elements would announce the same
    // value again.
    if (auto range = isElement(child) ? std::nullopt : toldRange(*childView); range && range->value != data->value) {
      data->value = range->value;
      g_object_notify(G_OBJECT(child), "accessible-value");
    }
    refreshTree(canvas, child, childrenOf(child), data->shown, visited);
  }
}

}  // namespace
}  // namespace kit

// ---- type definitions

G_DEFINE_TYPE_WITH_CODE(KitViewAccessible, kit_view_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, kit::componentInit)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, kit::actionInit)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, kit::textInit))

static void kit_view_accessible_finalize(GObject* object) {
  // Runs when the last reference goes, which may be a tool's, long after the canvas let go. The
  // view is held weakly in the data, so it is not touched here.
  delete reinterpret_cast<KitViewAccessible*>(object)->data;
  G_OBJECT_CLASS(kit_view_accessible_parent_class)->finalize(object);
}

static void kit_view_accessible_class_init(KitViewAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = kit_view_accessible_finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = kit::viewGetName;
  atk->get_description = kit::viewGetDescription;
  atk->get_role = kit::viewGetRole;
  atk->get_n_children = kit::viewGetNChildren;
  atk->ref_child = kit::viewRefChild;
  atk->get_index_in_parent = kit::viewGetIndexInParent;
  atk->ref_state_set = kit::viewRefStateSet;
}

// GObject calls this inside g_object_new, before objectOf or elementObjectOf attach the data;
// viewOf allows for the null in between.
static void kit_view_accessible_init(KitViewAccessible* self) { self->data = nullptr; }

G_DEFINE_TYPE_WITH_CODE(KitRangeAccessible, kit_range_accessible, kit_view_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, kit::valueInit))

static void kit_range_accessible_class_init(KitRangeAccessibleClass*) {}

// Nothing to set up: names, roles, children and states are inherited from KitViewAccessible, and
// the subtype merely adds an interface. A tool thus finds AtkValue, AtkTable or AtkTableCell just
// on objects whose type was chosen for it.
static void kit_range_accessible_init(KitRangeAccessible*) {}

G_DEFINE_TYPE_WITH_CODE(KitTableAccessible, kit_table_accessible, kit_view_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, kit::tableInit))

static void kit_table_accessible_class_init(KitTableAccessibleClass*) {}

static void kit_table_accessible_init(KitTableAccessible*) {}

G_DEFINE_TYPE_WITH_CODE(KitCellAccessible, kit_cell_accessible, kit_view_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE_CELL, kit::cellInit))

static void kit_cell_accessible_class_init(KitCellAccessibleClass*) {}

static void kit_cell_accessible_init(KitCellAccessible*) {}

G_DEFINE_TYPE(KitCanvasAccessible, kit_canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static void kit_canvas_accessible_class_init(KitCanvasAccessibleClass* klass) {
  // The parent class would look for child widgets, but the canvas has views instead, so the child
  // functions are replaced along with name and role.
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = kit::canvasGetNChildren;
  atk->ref_child = kit::canvasRefChild;
  atk->get_name = kit::canvasGetName;
  atk->get_role = kit::canvasGetRole;
}

static void kit_canvas_accessible_init(KitCanvasAccessible*) {}

G_DEFINE_TYPE(KitCanvas, kit_canvas, GTK_TYPE_DRAWING_AREA)

static void kit_canvas_class_init(KitCanvasClass* klass) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), kit_canvas_accessible_get_type());
}

static void kit_canvas_init(KitCanvas*) {}

namespace kit {
namespace {
GType viewAccessibleType() { return kit_view_accessible_get_type(); }
GType rangeAccessibleType() { return kit_range_accessible_get_type(); }
GType tableAccessibleType() { return kit_table_accessible_get_type(); }
GType cellAccessibleType() { return kit_cell_accessible_get_type(); }
}  // namespace

GtkWidget* AccessibleView::newCanvas(Window& window) {
  GtkWidget* canvas = GTK_WIDGET(g_object_new(kit_canvas_get_type(), nullptr));
  // A plain pointer without a destroy callback: the canvas does not own the window and is not told
  // when it dies, so detach has to be called before that.
  g_object_set_data(G_OBJECT(canvas), "kit-window", &window);
  return canvas;
}

void AccessibleView::refresh(GtkWidget* canvas) {
  CanvasData* data = canvasDataOf(canvas);
  // Until canvas data exists nobody has been told anything, so there is nothing to keep current
  // and the call costs next to nothing.
  if (!data || !data->window) return;
  std::vector<AtkObject*> visited;
  // Has to come before the retiring below: it announces the removals while the dropped objects are
  // still alive, and it fills the visited list.
  refreshTree(*data, canvasObject(*data), childObjects(*data, data->window->contentView()), data->shown, visited);
  // Objects of views that went (or hide) are told they are gone and let go.
  auto retireUnvisited = [&](auto& objects) {
    for (auto it = objects.begin(); it != objects.end();) {
      if (std::find(visited.begin(), visited.end(), it->second) != visited.end()) {
        ++it;
        continue;
      }
      data->retire(it->second);
      it = objects.erase(it);
    }
  };
  retireUnvisited(data->objects);
  retireUnvisited(data->elements);
  // By now the lists of the visited objects have been replaced by the current ones, so the map's
  // former references can be given up. An object a tool still holds lives on as defunct.
  for (AtkObject* object : data->retired) g_object_unref(object);
  data->retired.clear();
}

void AccessibleView::detach(GtkWidget* canvas) {
  // Setting the key to null runs its destroy callback, which deletes the canvas data and retires
  // its objects.
  g_object_set_data(G_OBJECT(canvas), "kit-accessible-canvas", nullptr);
  // From here on the canvas reports no children and no name, and the checks for this key keep new
  // canvas data from being made.
  g_object_set_data(G_OBJECT(canvas), "kit-window", nullptr);
}

// Returns a borrowed object, or null for a canvas that is detached. It creates the canvas data if
// need be, so calling it also makes later refresh calls start announcing.
AtkObject* AccessibleView::objectFor(GtkWidget* canvas, View& view) {
  if (!canvas || !g_object_get_data(G_OBJECT(canvas), "kit-window")) return nullptr;
  return objectOf(ensureCanvasData(canvas), view);
}

}  // namespace kit
