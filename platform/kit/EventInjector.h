#pragma once
// Synthetic input for tests and the headless back end: events enter through the application,
// as the back ends' events do, so modal loops and sheets refuse them the same way.
#include <string>

#include "Window.h"

namespace kit {

class EventInjector {
 public:
  // Locations are window coordinates (points from the content's bottom-left corner, y upwards).
  static bool mouseDown(Window& window, Point location, unsigned modifiers = 0);
  static bool mouseUp(Window& window, Point location, unsigned modifiers = 0);
  static bool mouseDrag(Window& window, Point location);
  static bool mouseMove(Window& window, Point location);
  static bool mouseExit(Window& window);
  static bool click(Window& window, Point location, unsigned modifiers = 0);
  // Clicks the centre of `view` in its window.
  static bool click(View& view);
  static bool scroll(Window& window, Point location, double deltaY);
  // Types UTF-8 text, one key press per character.
  static void typeText(Window& window, const std::string& text);
  static bool pressKey(Window& window, Key key, unsigned modifiers = 0);
  // A key equivalent such as Control+P.
  static bool pressCharacter(Window& window, const std::string& character, unsigned modifiers);
  // The centre of `view` in window coordinates.
  static Point centerOf(const View& view);
};

}  // namespace kit
