#pragma once
// Mouse, key and scroll events as views receive them. Locations are in the window's coordinates
// (points from the bottom-left corner of the content area, y upwards); View::convertFromWindow
// gives a view's own.
#include <string>

#include "Geometry.h"

namespace kit {

enum class EventType { MouseDown, MouseUp, MouseDragged, MouseMoved, MouseEntered, MouseExited, KeyDown, ScrollWheel };

// Modifier keys. Key equivalents of menus use Control (the command key of the desktop here).
enum Modifier : unsigned { ModifierShift = 1, ModifierControl = 2, ModifierAlt = 4 };

enum class Key {
  None,       // a key that types `characters`
  Return, Tab, Backtab, Escape, Backspace, Delete,
  Left, Right, Up, Down, Home, End, PageUp, PageDown
};

struct Event {
  EventType type = EventType::MouseMoved;
  Point location;         // mouse events, in window coordinates
  unsigned modifiers = 0;
  int clickCount = 1;
  Key key = Key::None;    // key events
  std::string characters; // UTF-8 text a key types ("" for keys that type nothing)
  double deltaX = 0, deltaY = 0;  // scroll wheel, in lines (positive deltaY scrolls toward the top)
  int trackingTag = 0;    // enter and exit events: the tracking area's tag

  static Event mouse(EventType type, Point location, unsigned modifiers = 0) {
    Event e;
    e.type = type;
    e.location = location;
    e.modifiers = modifiers;
    return e;
  }
  static Event keyDown(Key key, std::string characters = "", unsigned modifiers = 0) {
    Event e;
    e.type = EventType::KeyDown;
    e.key = key;
    e.characters = std::move(characters);
    e.modifiers = modifiers;
    return e;
  }
};

// Mouse pointer shapes.
enum class Cursor { Arrow, PointingHand, OpenHand, ClosedHand, IBeam };

}  // namespace kit
