#include "GtkBackend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "AccessibleView.h"
#include "Application.h"
#include "ComboBox.h"
#include "ControlMap.h"
#include "DesktopFiles.h"
#include "Menu.h"
#include "Window.h"

namespace kit {
namespace {

unsigned modifiersOf(guint state) {
  unsigned m = 0;
  if (state & GDK_SHIFT_MASK) m |= ModifierShift;
  if (state & GDK_CONTROL_MASK) m |= ModifierControl;
  if (state & GDK_MOD1_MASK) m |= ModifierAlt;
  return m;
}

Key keyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return Key::Return;
    case GDK_KEY_Tab: return Key::Tab;
    case GDK_KEY_ISO_Left_Tab: return Key::Backtab;
    case GDK_KEY_Escape: return Key::Escape;
    case GDK_KEY_BackSpace: return Key::Backspace;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return Key::Delete;
    case GDK_KEY_Left: return Key::Left;
    case GDK_KEY_Right: return Key::Right;
    case GDK_KEY_Up: return Key::Up;
    case GDK_KEY_Down: return Key::Down;
    case GDK_KEY_Home: return Key::Home;
    case GDK_KEY_End: return Key::End;
    case GDK_KEY_Page_Up: return Key::PageUp;
    case GDK_KEY_Page_Down: return Key::PageDown;
    default: return Key::None;
  }
}

// A title as a GTK mnemonic label: "_" before the letter at `offset` (npos: none), underscores
// of the title doubled.
std::string withMnemonic(const std::string& title, size_t offset) {
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    if (i == offset) out += '_';
    out += title[i];
    if (title[i] == '_') out += '_';  // a plain underscore
  }
  return out;
}

const char* cursorName(Cursor cursor) {
  switch (cursor) {
    case Cursor::PointingHand: return "pointer";
    case Cursor::OpenHand: return "grab";
    case Cursor::ClosedHand: return "grabbing";
    case Cursor::IBeam: return "text";
    default: return "default";
  }
}

// Room kept for the menu bar before it is first laid out.
constexpr int kMenuBarReserve = 30;

GdkMonitor* mainMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

// The part of the main screen windows may use (without panels), top-left origin.
GdkRectangle workArea() {
  GdkRectangle area = {0, 0, 1024, 768};
  if (GdkMonitor* monitor = mainMonitor()) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

double screenHeight() {
  GdkMonitor* monitor = mainMonitor();
  if (!monitor) return 768;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return geometry.y + geometry.height;
}

class GtkPeer;
// The peers that exist, for the control map.
std::vector<GtkPeer*>& livePeers() {
  static std::vector<GtkPeer*> peers;
  return peers;
}
void scheduleControlMap(GtkWidget* drawn);
void writeControlMap();

class GtkPeer : public WindowPeer {
 public:
  explicit GtkPeer(Window& window) : window_(window), alive_(std::make_shared<bool>(true)) {
    gtkWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(gtkWindow_), FALSE);
    gtk_window_set_decorated(GTK_WINDOW(gtkWindow_), (window.style() & Window::Titled) != 0);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(gtkWindow_), box_);
    area_ = AccessibleView::newCanvas(window);
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    gtk_box_pack_end(GTK_BOX(box_), area_, FALSE, FALSE, 0);
    g_object_set_data(G_OBJECT(area_), "kit-peer", this);
    g_object_set_data(G_OBJECT(area_), "kit-scale", &scale_);
    g_signal_connect(area_, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(onButton), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(onButton), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(area_, "leave-notify-event", G_CALLBACK(onCrossing), this);
    g_signal_connect(area_, "enter-notify-event", G_CALLBACK(onCrossing), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(onScroll), this);
    g_signal_connect(gtkWindow_, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(gtkWindow_, "key-release-event", G_CALLBACK(onKeyRelease), this);
    g_signal_connect(gtkWindow_, "focus-out-event", G_CALLBACK(onFocusOut), this);
    // Typed text goes through the desktop's input method: dead keys, compose, IBus.
    im_ = gtk_im_multicontext_new();
    g_signal_connect(im_, "commit", G_CALLBACK(onCommit), this);
    g_signal_connect(im_, "preedit-changed", G_CALLBACK(onPreeditChanged), this);
    g_signal_connect(area_, "realize", G_CALLBACK(onRealize), this);
    g_signal_connect(gtkWindow_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(gtkWindow_, "focus-in-event", G_CALLBACK(onFocus), this);
    g_signal_connect(gtkWindow_, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(gtkWindow_, "configure-event", G_CALLBACK(onConfigure), this);
    g_signal_connect_after(area_, "size-allocate", G_CALLBACK(onContentPlaced), this);
    frameChanged();
    titleChanged();
    livePeers().push_back(this);
  }

  ~GtkPeer() override {
    std::erase(livePeers(), this);
    writeControlMap();  // at once: a tool must not click by a window that has gone
    *alive_ = false;
    AccessibleView::detach(area_);
    gtk_im_context_set_client_window(im_, nullptr);
    g_object_unref(im_);
    gtk_widget_destroy(gtkWindow_);
  }

  void show() override {
    if (!window_.isOpaque()) {
      // See-through parts need a compositor; without one they would show black, so the window
      // is drawn on an opaque frame instead.
      GdkScreen* screen = gtk_widget_get_screen(gtkWindow_);
      GdkVisual* visual = gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
      opaqueFrame_ = visual == nullptr;
      if (visual) gtk_widget_set_visual(gtkWindow_, visual);
      gtk_widget_set_app_paintable(gtkWindow_, TRUE);
    }
    if (window_.closesOnOutsideClick()) gtk_window_set_type_hint(GTK_WINDOW(gtkWindow_), GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
    Window* parent = window_.parentWindow();
    if (parent) {
      if (GtkWidget* top = GtkBackend::toplevel(*parent)) gtk_window_set_transient_for(GTK_WINDOW(gtkWindow_), GTK_WINDOW(top));
    }
    menuChanged();
    gtk_widget_show_all(gtkWindow_);
    frameChanged();
    // At once: a window that goes again before it is drawn still reaches the map's history.
    writeControlMap();
  }

  void hide() override {
    gtk_widget_hide(gtkWindow_);
    writeControlMap();  // at once, as show() does
  }

  // The window's and its menu items' lines of the control map, when it shows. GDK places
  // windows in its own units; the map is in the screen's pixels, `device` of them a unit
  // (GDK_SCALE).
  void describe(std::string& out) {
    GdkWindow* content = gtk_widget_get_window(area_);
    if (!gtk_widget_get_mapped(area_) || !content) return;
    const int device = gdk_window_get_scale_factor(content);
    int x = 0, y = 0;
    gdk_window_get_origin(content, &x, &y);
    GtkAllocation area;
    gtk_widget_get_allocation(area_, &area);
    if (!gtk_widget_get_has_window(area_)) x += area.x, y += area.y;
    ControlMap::describeWindow(window_, x * device, y * device, out, scale_ * device);
    for (const auto& [widget, item] : menuItems_) {
      if (!gtk_widget_get_mapped(widget)) continue;
      GtkWidget* top = gtk_widget_get_toplevel(widget);
      int ix = 0, iy = 0, ox = 0, oy = 0;
      if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &ix, &iy) || !gtk_widget_get_window(top)) continue;
      gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
      GtkAllocation a;
      gtk_widget_get_allocation(widget, &a);
      ControlMap::describeMenuItem(item->title(), (ox + ix) * device, (oy + iy) * device, a.width * device, a.height * device,
                                   gtk_widget_get_sensitive(widget),
                                   GTK_IS_CHECK_MENU_ITEM(widget) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)),
                                   out);
    }
  }

  void frameChanged() override {
    Rect r = window_.contentRect();
    int menuHeight = menubar_ ? gtk_widget_get_allocated_height(menubar_) : 0;
    GdkRectangle work = workArea();
    // A screen smaller than the window (a laptop's, with a panel) shows the content scaled down
    // to fit, so that every control stays on it.
    const double reserve = window_.showsMenuBar() ? std::max(menuHeight, kMenuBarReserve) : 0;
    scale_ = std::min({1.0, work.width / r.width, (work.height - reserve) / r.height});
    const int width = static_cast<int>(std::floor(r.width * scale_)), height = static_cast<int>(std::floor(r.height * scale_));
    gtk_widget_set_size_request(area_, width, height);
    int x = static_cast<int>(r.x), y = static_cast<int>(screenHeight() - r.maxY()) - menuHeight;
    if (scale_ < 1) {
      x = std::clamp(x, work.x, work.x + work.width - width);
      y = std::clamp(y, work.y, std::max(work.y, work.y + work.height - height - menuHeight));
    }
    gtk_window_move(GTK_WINDOW(gtkWindow_), x, y);
  }

  void firstResponderChanged() override {
    scheduleAccessibleRefresh();
    gtk_im_context_reset(im_);
    if (window_.textInputClient() && gtk_window_has_toplevel_focus(GTK_WINDOW(gtkWindow_))) {
      gtk_im_context_focus_in(im_);
      placeInputMethod();
    } else {
      gtk_im_context_focus_out(im_);
    }
  }

  void titleChanged() override { gtk_window_set_title(GTK_WINDOW(gtkWindow_), window_.title().c_str()); }

  void invalidate(const Rect& r) override {
    double h = window_.contentRect().height, s = scale_;
    int x0 = static_cast<int>(std::floor(r.x * s)), y0 = static_cast<int>(std::floor((h - r.maxY()) * s));
    int x1 = static_cast<int>(std::ceil(r.maxX() * s)), y1 = static_cast<int>(std::ceil((h - r.y) * s));
    gtk_widget_queue_draw_area(area_, x0, y0, x1 - x0, y1 - y0);
  }

  void setCursor(Cursor cursor) override {
    GdkWindow* w = gtk_widget_get_window(area_);
    if (!w) return;
    GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(w), cursorName(cursor));
    gdk_window_set_cursor(w, c);
    if (c) g_object_unref(c);
  }

  // Transient for the window it interrupts, so that the desktop keeps it in front of that one.
  void setModalFor(Window* parent) override {
    Window* owner = parent ? parent : window_.parentWindow();
    GtkWidget* top = owner ? GtkBackend::toplevel(*owner) : nullptr;
    gtk_window_set_transient_for(GTK_WINDOW(gtkWindow_), top ? GTK_WINDOW(top) : nullptr);
  }

  void makeKey() override {
    if (!window_.isVisible()) return;
    gtk_window_present(GTK_WINDOW(gtkWindow_));
    // A menu of the menu bar still open (the keyboard in it while a progress window came and
    // went) stays above the window raised under it.
    if (!menubar_) return;
    GList* titles = gtk_container_get_children(GTK_CONTAINER(menubar_));
    for (GList* l = titles; l; l = l->next) {
      GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
      if (menu && gtk_widget_get_mapped(menu)) gdk_window_raise(gtk_widget_get_window(gtk_widget_get_toplevel(menu)));
    }
    g_list_free(titles);
  }

  void setMiniaturized(bool miniaturized) override {
    if (miniaturized) {
      gtk_window_iconify(GTK_WINDOW(gtkWindow_));
    } else {
      gtk_window_deiconify(GTK_WINDOW(gtkWindow_));
    }
  }

  void menuChanged() override {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // Later: the change may come from a menu item's own activation.
    std::weak_ptr<bool> alive = alive_;
    Application::performOnMainThread([this, alive] {
      auto token = alive.lock();
      if (!token || !*token) return;
      rebuildQueued_ = false;
      if (!updateMenuBar()) rebuildMenuBar();
    });
  }

  // Opens the menu bar's menu of `item` as its mnemonic does in GTK (keyboard mode, first entry
  // selected).
  bool openMenu(MenuItem& item) override {
    if (!menubar_) return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menubar_));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next) {
      if (g_object_get_data(G_OBJECT(l->data), "kit-menu-item") == &item) found = GTK_WIDGET(l->data);
    }
    g_list_free(children);
    return found && gtk_widget_get_sensitive(found) && gtk_widget_mnemonic_activate(found, FALSE);
  }

  // Assistive tools hear of the screen's changes once the drawing of the moment is over.
  void scheduleAccessibleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    g_idle_add_full(G_PRIORITY_LOW, [](gpointer data) -> gboolean {
      auto* weak = static_cast<std::pair<GtkPeer*, std::weak_ptr<bool>>*>(data);
      auto token = weak->second.lock();
      if (token && *token) {
        weak->first->refreshQueued_ = false;
        AccessibleView::refresh(weak->first->area_);
      }
      return G_SOURCE_REMOVE;
    }, new std::pair<GtkPeer*, std::weak_ptr<bool>>(this, alive), [](gpointer data) {
      delete static_cast<std::pair<GtkPeer*, std::weak_ptr<bool>>*>(data);
    });
  }

  // A right click's menu (a text field's cut, copy, paste, select all), at the pointer.
  gboolean popUpContextMenu(GdkEventButton* event) {
    if (!Application::shared().acceptsEventsFor(window_)) return TRUE;
    gtk_widget_grab_focus(area_);
    contextMenu_ = window_.menuForClick(toWindow(event->x, event->y));
    if (!contextMenu_) return TRUE;
    GtkWidget* popup = gtk_menu_new();
    const std::vector<size_t> mnemonics = contextMenu_->mnemonicOffsets();
    for (size_t i = 0; i < contextMenu_->items().size(); ++i) {
      const auto& item = contextMenu_->items()[i];
      if (item->isHidden()) continue;
      GtkWidget* w = item->isSeparator() ? gtk_separator_menu_item_new()
                                         : gtk_menu_item_new_with_mnemonic(withMnemonic(item->title(), mnemonics[i]).c_str());
      gtk_widget_set_sensitive(w, item->isSeparator() || item->isEnabled());
      if (!item->isSeparator()) g_signal_connect(w, "activate", G_CALLBACK(onContextItem), item.get());
      gtk_menu_shell_append(GTK_MENU_SHELL(popup), w);
    }
    gtk_widget_show_all(popup);
    gtk_menu_attach_to_widget(GTK_MENU(popup), area_, nullptr);
    // Goes once closed; the items stay held in contextMenu_ until the next menu.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
      g_idle_add([](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
      }, shell);
    }), nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(popup), reinterpret_cast<GdkEvent*>(event));
    return TRUE;
  }

  static void onContextItem(GtkMenuItem*, gpointer data) { static_cast<MenuItem*>(data)->performAction(); }

  GtkWidget* area() const { return area_; }
  GtkWidget* toplevel() const { return gtkWindow_; }
  int draws() const { return draws_; }

 private:
  // What the menu bar is built of, item by item in order (a submenu's items after its holder):
  // while it stays the same, the items keep their widgets.
  struct MenuShape {
    const MenuItem* item;
    const Menu* submenu;
    bool separator, hidden;
    MenuItem::Mark mark;
    std::string keyEquivalent;
    unsigned keyModifiers;
    bool operator==(const MenuShape&) const = default;
  };

  static void shapeOf(const Menu& menu, std::vector<MenuShape>& shape) {
    for (const auto& item : menu.items()) {
      shape.push_back({item.get(), item->submenu(), item->isSeparator(), item->isHidden(), item->mark(),
                       item->keyEquivalent(), item->keyModifiers()});
      if (item->submenu()) shapeOf(*item->submenu(), shape);
    }
  }

  void rebuildMenuBar() {
    if (menubar_) gtk_widget_destroy(menubar_);
    menubar_ = nullptr;
    menuItems_.clear();
    menuShape_.clear();
    Menu* menu = Application::shared().mainMenu();
    if (!window_.showsMenuBar() || !menu) return;
    menubar_ = gtk_menu_bar_new();
    fillMenu(menubar_, *menu);
    shapeOf(*menu, menuShape_);
    gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menubar_);
  }

  // Brings the menu bar up to the main menu in its own widgets (titles, enabled states): a
  // screen reader in the menus keeps its place, and what it holds of them stays. False when the
  // menu is no longer made of the items built (added, removed, hidden, given another kind of mark
  // or another shortcut), which takes widgets of another kind or place. A check mark turned on or
  // off keeps them: a mode switched with its menu open leaves the menu open.
  bool updateMenuBar() {
    Menu* menu = Application::shared().mainMenu();
    if (!menubar_ || !window_.showsMenuBar() || !menu) return false;
    std::vector<MenuShape> shape;
    shapeOf(*menu, shape);
    if (shape != menuShape_) return false;
    size_t next = 0;
    updateMenu(*menu, next);
    return true;
  }

  // The shown items of `menu`, from menuItems_[next] on, in the order fillMenu built them.
  void updateMenu(Menu& menu, size_t& next) {
    const std::vector<size_t> mnemonics = menu.mnemonicOffsets();
    for (size_t i = 0; i < menu.items().size(); ++i) {
      const auto& item = menu.items()[i];
      if (item->isHidden() || item->isSeparator()) continue;
      GtkWidget* w = menuItems_[next++].first;
      const std::string label = withMnemonic(item->title(), mnemonics[i]);
      const char* shown = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
      if (shown == nullptr || label != shown) gtk_menu_item_set_label(GTK_MENU_ITEM(w), label.c_str());
      gtk_widget_set_sensitive(w, item->isEnabled());
      // GTK turns a check mark over when its item is chosen; the item's own state holds (a
      // refused choice). Setting it activates the item in GTK: not a choice of the person's. A
      // radio item goes off only as another of its group comes on.
      const bool on = item->state() != 0;
      if (GTK_IS_CHECK_MENU_ITEM(w) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) != on &&
          (on || !GTK_IS_RADIO_MENU_ITEM(w))) {
        g_signal_handlers_block_by_func(w, reinterpret_cast<gpointer>(onMenuActivate), item.get());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), on);
        g_signal_handlers_unblock_by_func(w, reinterpret_cast<gpointer>(onMenuActivate), item.get());
      }
      if (item->submenu()) updateMenu(*item->submenu(), next);
    }
  }

  // The widget of an item with that label: a check or radio item as it is marked, a radio item
  // joining the group of `radio` (the radio item just before it; null when it starts a group).
  static GtkWidget* menuItemWidget(const MenuItem& item, const std::string& label, GtkWidget* radio) {
    switch (item.mark()) {
      case MenuItem::Mark::Check:
        return gtk_check_menu_item_new_with_mnemonic(label.c_str());
      case MenuItem::Mark::Radio:
        return radio ? gtk_radio_menu_item_new_with_mnemonic_from_widget(GTK_RADIO_MENU_ITEM(radio), label.c_str())
                     : gtk_radio_menu_item_new_with_mnemonic(nullptr, label.c_str());
      case MenuItem::Mark::None:
        break;
    }
    return gtk_menu_item_new_with_mnemonic(label.c_str());
  }

  void fillMenu(GtkWidget* shell, Menu& menu) {
    const std::vector<size_t> mnemonics = menu.mnemonicOffsets();
    GtkWidget* radio = nullptr;  // the radio item just before, whose group the next one joins
    for (size_t i = 0; i < menu.items().size(); ++i) {
      const auto& item = menu.items()[i];
      if (item->isHidden()) continue;
      if (item->isSeparator()) {
        radio = nullptr;
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
        continue;
      }
      const std::string label = withMnemonic(item->title(), mnemonics[i]);
      GtkWidget* w = menuItemWidget(*item, label, radio);
      radio = item->mark() == MenuItem::Mark::Radio ? w : nullptr;
      menuItems_.emplace_back(w, item);
      // The first radio item of a group starts on; the one that is on takes it over.
      if (GTK_IS_CHECK_MENU_ITEM(w) && (item->state() != 0 || !GTK_IS_RADIO_MENU_ITEM(w))) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), item->state() != 0);
      }
      g_object_set_data(G_OBJECT(w), "kit-menu-item", item.get());
      gtk_widget_set_sensitive(w, item->isEnabled());
      if (!item->keyEquivalent().empty() && item->keyEquivalent().size() == 1) {
        GdkModifierType mods = static_cast<GdkModifierType>(((item->keyModifiers() & ModifierControl) ? GDK_CONTROL_MASK : 0) |
                                                            ((item->keyModifiers() & ModifierShift) ? GDK_SHIFT_MASK : 0) |
                                                            ((item->keyModifiers() & ModifierAlt) ? GDK_MOD1_MASK : 0));
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
        if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_unicode_to_keyval(static_cast<guint32>(item->keyEquivalent()[0])), mods);
      }
      if (item->submenu()) {
        GtkWidget* sub = gtk_menu_new();
        fillMenu(sub, *item->submenu());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
      } else {
        g_signal_connect(w, "activate", G_CALLBACK(onMenuActivate), item.get());
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
      if (!ControlMap::path().empty()) g_signal_connect_after(w, "draw", G_CALLBACK(onMenuItemDrawn), nullptr);
    }
  }

  static gboolean onMenuItemDrawn(GtkWidget* item, cairo_t*, gpointer) {
    scheduleControlMap(item);
    return FALSE;
  }

  static void onMenuActivate(GtkMenuItem* widget, gpointer data) {
    // GTK activates the radio item that goes off as another of its group is chosen: no choice.
    if (GTK_IS_RADIO_MENU_ITEM(widget) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget))) return;
    auto* item = static_cast<MenuItem*>(data);
    if (!Application::shared().modalWindow()) item->performAction();
    Application::shared().mainMenuChanged();  // check marks follow the item's state
  }

  Point toWindow(double x, double y) const { return {x / scale_, window_.contentRect().height - y / scale_}; }

  static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    cairo_scale(cr, self->scale_, self->scale_);
    if (self->opaqueFrame_) {
      cairo_push_group(cr);
      self->window_.drawContent(cr);
      cairo_pattern_t* content = cairo_pop_group(cr);
      const Color frame = Color::opaqueFrame();
      cairo_set_source_rgb(cr, frame.red, frame.green, frame.blue);
      cairo_paint(cr);
      cairo_set_source(cr, content);
      cairo_paint(cr);
      cairo_pattern_destroy(content);
    } else {
      self->window_.drawContent(cr);
    }
    ++self->draws_;
    scheduleControlMap(self->area_);
    self->scheduleAccessibleRefresh();
    return TRUE;
  }

  static gboolean onButton(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    if (event->button == 3 && event->type == GDK_BUTTON_PRESS) return self->popUpContextMenu(event);
    if (event->button != 1 || (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) gtk_widget_grab_focus(widget);
    Event e = Event::mouse(event->type == GDK_BUTTON_PRESS ? EventType::MouseDown : EventType::MouseUp,
                           self->toWindow(event->x, event->y), modifiersOf(event->state));
    Application::shared().sendEvent(self->window_, e);
    return TRUE;
  }

  static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    EventType type = (event->state & GDK_BUTTON1_MASK) ? EventType::MouseDragged : EventType::MouseMoved;
    Application::shared().sendEvent(self->window_, Event::mouse(type, self->toWindow(event->x, event->y), modifiersOf(event->state)));
    return TRUE;
  }

  static gboolean onCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    EventType type = event->type == GDK_LEAVE_NOTIFY ? EventType::MouseExited : EventType::MouseEntered;
    Application::shared().sendEvent(self->window_, Event::mouse(type, self->toWindow(event->x, event->y)));
    return FALSE;
  }

  static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    Event e = Event::mouse(EventType::ScrollWheel, self->toWindow(event->x, event->y), modifiersOf(event->state));
    if (event->direction == GDK_SCROLL_UP) e.deltaY = 1;
    if (event->direction == GDK_SCROLL_DOWN) e.deltaY = -1;
    if (event->direction == GDK_SCROLL_SMOOTH) e.deltaY = -event->delta_y;
    Application::shared().sendEvent(self->window_, e);
    return TRUE;
  }

  // The input method sees the keys of a field that takes text (not shortcuts).
  bool inputMethodFilters(GdkEventKey* event) {
    if (!window_.textInputClient() || !Application::shared().acceptsEventsFor(window_)) return false;
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
    return gtk_im_context_filter_keypress(im_, event);
  }

  // Tells the input method where the caret is (its candidate window goes there).
  void placeInputMethod() {
    View* client = window_.textInputClient();
    if (!client) return;
    Rect caret = client->convertRectToWindow(client->textInputCaretRect());
    const double s = scale_;
    GdkRectangle r = {static_cast<int>(caret.x * s), static_cast<int>((window_.contentRect().height - caret.maxY()) * s),
                      std::max(1, static_cast<int>(caret.width * s)), static_cast<int>(caret.height * s)};
    gtk_im_context_set_cursor_location(im_, &r);
  }

  static void onRealize(GtkWidget* widget, gpointer data) {
    gtk_im_context_set_client_window(static_cast<GtkPeer*>(data)->im_, gtk_widget_get_window(widget));
  }

  static void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    self->window_.insertTextFromInputMethod(text);
    self->placeInputMethod();
  }

  static void onPreeditChanged(GtkIMContext* im, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    gchar* text = nullptr;
    gint cursor = 0;
    gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
    const std::string preedit = text ? text : "";
    g_free(text);
    const gchar* end = g_utf8_offset_to_pointer(preedit.c_str(), cursor);
    self->window_.setMarkedTextFromInputMethod(preedit, static_cast<size_t>(end - preedit.c_str()));
  }

  static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data) {
    return static_cast<GtkPeer*>(data)->inputMethodFilters(event);
  }

  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    if (self->inputMethodFilters(event)) return TRUE;
    Key key = keyOf(event->keyval);
    std::string characters;
    if (key == Key::None) {
      gunichar c = gdk_keyval_to_unicode(event->keyval);
      if (c < 0x20 || c == 0x7f) return FALSE;  // modifier keys alone and the like
      char buffer[8] = {};
      g_unichar_to_utf8(c, buffer);
      characters = buffer;
    }
    Application::shared().sendEvent(self->window_, Event::keyDown(key, characters, modifiersOf(event->state)));
    return TRUE;
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    if (!(self->window_.style() & Window::Closable)) return TRUE;
    self->window_.performClose();
    return TRUE;  // the kit hides the window itself
  }

  static gboolean onFocus(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    if (self->window_.textInputClient()) gtk_im_context_focus_in(self->im_);
    Application::shared().windowGainedFocus(self->window_);
    return FALSE;
  }

  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    gtk_im_context_focus_out(static_cast<GtkPeer*>(data)->im_);
    return FALSE;
  }

  // The window moved or changed size on the screen (the X server says so; with a window manager
  // that is some time after the program asked): the map tells the new place at once. A move
  // draws nothing, so the next drawing may come late or never, and a tool clicking by the old
  // place would hit whatever is there now.
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer) {
    writeControlMap();
    return FALSE;
  }

  // The content took its place inside the window (below a menu bar that came, at a new size).
  static void onContentPlaced(GtkWidget*, GdkRectangle*, gpointer) { writeControlMap(); }

  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GtkPeer*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
      self->window_.noteMiniaturized((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    }
    return FALSE;
  }

  Window& window_;
  std::shared_ptr<bool> alive_;
  GtkWidget* gtkWindow_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* menubar_ = nullptr;
  GtkIMContext* im_ = nullptr;
  std::shared_ptr<Menu> contextMenu_;
  // The menu bar's items (held: their widgets' signals name them) and what it was built of.
  std::vector<std::pair<GtkWidget*, std::shared_ptr<MenuItem>>> menuItems_;
  std::vector<MenuShape> menuShape_;
  bool rebuildQueued_ = false;
  bool opaqueFrame_ = false;  // a see-through window on a desktop without a compositor
  bool refreshQueued_ = false;
  double scale_ = 1;  // the content's scale on a screen too small for it
  int draws_ = 0;
};

GtkPeer* peerOf(Window& window) { return dynamic_cast<GtkPeer*>(window.peer()); }

bool controlMapPending = false;

void writePendingControlMap() {
  if (!controlMapPending) return;
  controlMapPending = false;
  writeControlMap();
}

// The map is written once the drawing of the moment is over (one write for many draws): when the
// frame that drew `drawn` has been painted. An idle callback alone would wait for a moment with
// nothing else to do, which a busy program on a loaded machine (timers and redraws always due)
// may not have for minutes: the map would keep an old place or a popup that has gone, and a
// tool would wait in vain to click. The idle callback stays for a drawing outside a frame.
void scheduleControlMap(GtkWidget* drawn) {
  if (ControlMap::path().empty()) return;
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(drawn)) {
    static const GQuark watched = g_quark_from_static_string("kit-control-map");
    if (!g_object_get_qdata(G_OBJECT(clock), watched)) {
      g_object_set_qdata(G_OBJECT(clock), watched, GINT_TO_POINTER(1));
      g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) { writePendingControlMap(); }), nullptr);
    }
  }
  controlMapPending = true;
  static bool idleQueued = false;
  if (idleQueued) return;
  idleQueued = true;
  g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
    idleQueued = false;
    writePendingControlMap();
    return G_SOURCE_REMOVE;
  }, nullptr, nullptr);
}

void writeControlMap() {
  if (ControlMap::path().empty()) return;
  std::string text;
  for (GtkPeer* peer : livePeers()) peer->describe(text);
  ControlMap::write(text);
}

// GTK's own translations of its texts.
constexpr const char* kGtkTextDomain = "gtk30";

}  // namespace

std::unique_ptr<GtkBackend> GtkBackend::create() {
  // Window places (pop-ups, alerts over their parent) need the X11 protocol: on a Wayland
  // desktop the program runs through XWayland.
  gdk_set_allowed_backends("x11,*");
  {
    const DesktopFiles::Guard desktopFiles;
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    // GLib takes the configuration folder on its first ask and keeps it for the run.
    (void)g_get_user_config_dir();
  }
  // A screen reader announces a drop-down list by the box's name: what is being chosen.
  ComboBox::popupTitler() = [](ComboBox& box) { return AccessibleName::of(box); };
  return std::unique_ptr<GtkBackend>(new GtkBackend());
}

std::unique_ptr<WindowPeer> GtkBackend::createPeer(Window& window) { return std::make_unique<GtkPeer>(window); }

Rect GtkBackend::screenVisibleFrame() const {
  const GdkRectangle area = workArea();
  return {static_cast<double>(area.x), screenHeight() - area.y - area.height, static_cast<double>(area.width),
          static_cast<double>(area.height)};
}

namespace {

// The texts of the labels inside `widget`, one after another.
std::string labelsIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  std::string text;
  if (!GTK_IS_CONTAINER(widget)) return text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c; c = c->next) {
    const std::string part = labelsIn(GTK_WIDGET(c->data));
    if (!part.empty()) text += (text.empty() ? "" : " ") + part;
  }
  g_list_free(children);
  return text;
}

// A place's row, named within the places' list ("Places: Home"): the folder the panel shows has
// a button of the same name on the path bar.
std::string placeName(GtkWidget* row) {
  std::string places;
  for (GtkWidget* up = gtk_widget_get_parent(row); up; up = gtk_widget_get_parent(up)) {
    AtkObject* object = gtk_widget_get_accessible(up);
    const char* name = object ? atk_object_get_name(object) : nullptr;
    if (name && *name) {
      places = name;
      break;
    }
  }
  return AccessibleName::inGroup(places, labelsIn(row));
}

struct PanelNames {
  std::string listName;
};

void nameIfUnnamed(GtkWidget* widget, const std::string& name) {
  AtkObject* object = gtk_widget_get_accessible(widget);
  const char* now = object ? atk_object_get_name(object) : nullptr;
  if (object && (!now || !*now) && !name.empty()) atk_object_set_name(object, name.c_str());
}

// GTK's file chooser leaves some of its controls without a name a screen reader can say: the
// name field (its "Name:" label is not tied to it), the places' rows and the scrolled list of
// files. Each gets one from what the panel shows for it, or the program's name for the list.
void nameFileChooserParts(GtkWidget* widget, const PanelNames& names) {
  if (GTK_IS_LABEL(widget)) {
    if (GtkWidget* target = gtk_label_get_mnemonic_widget(GTK_LABEL(widget))) {
      std::string text = gtk_label_get_text(GTK_LABEL(widget));
      while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
      nameIfUnnamed(target, text);
    }
  } else if (GTK_IS_LIST_BOX_ROW(widget)) {
    nameIfUnnamed(widget, placeName(widget));
  } else if (GTK_IS_LIST_BOX(widget)) {
    // Places come later too (bookmarks and drives are read after the panel shows).
    g_signal_connect(widget, "add", G_CALLBACK(+[](GtkContainer*, GtkWidget* row, gpointer) {
      nameIfUnnamed(row, placeName(row));
    }), nullptr);
  } else if (GTK_IS_SCROLLED_WINDOW(widget) && GTK_IS_TREE_VIEW(gtk_bin_get_child(GTK_BIN(widget)))) {
    nameIfUnnamed(widget, names.listName);
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
      nameFileChooserParts(child, *static_cast<const PanelNames*>(data));
    }, const_cast<PanelNames*>(&names));
  }
}

}  // namespace

FilePanelResult GtkBackend::runFilePanel(const FilePanelRequest& request, Window* parent) {
  bool save = request.kind == FilePanelRequest::Kind::Save;
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                     : (request.canChooseDirectories && !request.canChooseFiles ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                                                : GTK_FILE_CHOOSER_ACTION_OPEN);
  // Button texts the program gives none for are GTK's own, which the system translates when the
  // user's locale and GTK's translations are installed.
  // GTK reads "_" in a button's label as the mark of its access key: the program's own texts
  // keep their underscores, doubled, and mark none.
  const std::string accept = !request.prompt.empty() ? withMnemonic(request.prompt, std::string::npos)
                                                     : g_dgettext(kGtkTextDomain, save ? "_Save" : "_Open");
  const std::string cancel =
      !request.cancelTitle.empty() ? withMnemonic(request.cancelTitle, std::string::npos)
                                   : g_dgettext(kGtkTextDomain, "_Cancel");
  GtkWidget* top = parent ? toplevel(*parent) : nullptr;
  // A panel always has a title: the window is found and told apart by it.
  const std::string title = !request.title.empty() ? request.title : save ? "Save" : "Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), top ? GTK_WINDOW(top) : nullptr, action, cancel.c_str(),
                                                  GTK_RESPONSE_CANCEL, accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.allowsMultipleSelection && !save);
  gtk_file_chooser_set_create_folders(chooser, request.canCreateDirectories);
  if (!request.directory.empty()) gtk_file_chooser_set_current_folder(chooser, request.directory.c_str());
  if (save && !request.nameFieldString.empty()) gtk_file_chooser_set_current_name(chooser, request.nameFieldString.c_str());
  if (!request.allowedTypes.empty() && !save) {
    GtkFileFilter* filter = gtk_file_filter_new();
    for (const std::string& type : request.allowedTypes) {
      std::string pattern = "*." + type;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
      for (char& c : pattern) c = static_cast<char>(g_ascii_toupper(c));
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_set_filter(chooser, filter);
  }
  // Named once the panel shows: GTK makes the places' rows as it maps the panel.
  PanelNames names{request.listName};
  g_signal_connect(dialog, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer data) {
    nameFileChooserParts(shown, *static_cast<PanelNames*>(data));
  }), &names);
  FilePanelResult result;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    result.ok = true;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f; f = f->next) {
      result.paths.emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  gtk_widget_destroy(dialog);
  return result;
}

std::string GtkBackend::pasteboardString() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

void GtkBackend::setPasteboardString(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
}

void GtkBackend::beep() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

GtkWidget* GtkBackend::drawingArea(Window& window) {
  GtkPeer* peer = peerOf(window);
  return peer ? peer->area() : nullptr;
}

GtkWidget* GtkBackend::toplevel(Window& window) {
  GtkPeer* peer = peerOf(window);
  return peer ? peer->toplevel() : nullptr;
}

int GtkBackend::drawCount(Window& window) {
  GtkPeer* peer = peerOf(window);
  return peer ? peer->draws() : 0;
}

}  // namespace kit
