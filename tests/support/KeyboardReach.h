#pragma once
// What a keyboard user reaches, for the screens' keyboard walks: the controls a mouse can use on
// a window as it shows now, what a person hears each called, and one round of Tab.
#include <functional>
#include <string>
#include <vector>

#include "View.h"
#include "Window.h"

namespace vantrel::testing {

class KeyboardReach {
 public:
  // Whether a mouse can use `view` as it shows now: an enabled control that acts on a click or
  // takes text, a report tile, a navigation list, a document taller than its scrolled area.
  static bool usableByMouse(kit::View& view);
  static std::vector<kit::View*> mouseControls(kit::Window& window);
  // What a person hears a control called: its name for assistive tools, else what it shows.
  static std::string nameOf(kit::View* view);
  static std::vector<std::string> namesOf(const std::vector<kit::View*>& views);
  // Tab from where the keyboard is in `window`, once round: the views it stops at, in order.
  static std::vector<kit::View*> tabRound(kit::Window& window);
  // The controls of `window` a mouse can use that one round of Tab does not reach, by name.
  static std::vector<std::string> unreached(kit::Window& window);
  // Tab until the keyboard is on the view named `name`; false when a round does not reach it.
  static bool tabTo(kit::Window& window, const std::string& name);
  // Runs `steps` inside the modal run of the window the next key opens (a popup, an alert), as
  // the person in it would act; a window still open afterwards is closed with Escape and fails
  // the test, and so does no modal run.
  static void inModal(std::function<void(kit::Window&)> steps);
};

}  // namespace vantrel::testing
