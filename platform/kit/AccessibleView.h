#pragma once
// The kit's views as assistive technology sees them (ATK, reached through AT-SPI): the drawing
// area of a window hands out one accessible object per exposed view (View::accessibilityRole),
// with its role, name, states, place on the screen, text and default action. The GTK back end
// calls refresh() after the window drew, so the tree follows the screens as they change.
typedef struct _GtkWidget GtkWidget;
typedef struct _AtkObject AtkObject;

namespace kit {

class View;
class Window;

class AccessibleView {
 public:
  // A drawing area for `window` whose accessible object exposes the window's views.
  static GtkWidget* newCanvas(Window& window);
  // Tells assistive tools what changed since the last look: views that came and went, names
  // and states. Nothing happens until a tool has asked for the canvas' children.
  static void refresh(GtkWidget* canvas);
  // The window goes: its objects turn defunct.
  static void detach(GtkWidget* canvas);
  // The accessible object of `view` in `canvas` (made on first use), or null.
  static AtkObject* objectFor(GtkWidget* canvas, View& view);
};

}  // namespace kit
