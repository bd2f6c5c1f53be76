#pragma once
// The shared geometry every screen places its widgets with, computed once from the main window
// while it is made: the frames of the screen regions, four spacing units proportional to the
// window width, and the named measures whose values depend on the layout language of the string
// table (translated texts need more room in some languages).
#include <string>

#include "Geometry.h"

class GlobalVariableClass;

class LayoutMeasures {
 public:
  // Writes every frame, unit and measure of `state` for a window of `frame` whose content
  // rectangle is `content` (1024 x 768 and 1024 x 746 at the standard size), the layout
  // language of `languageCode` (string 1000 of the string table, "EN_US") and the user's
  // decimal separator.
  static void setApplicationCommonComponentPositionAndSize(GlobalVariableClass& state, const kit::Rect& frame,
                                                           const kit::Rect& content, const std::string& languageCode);
};
