#pragma once
// The View on Screen button of the report preference screens: applies the screen's editor to
// the report settings and opens the report viewer, when the set holds a report.
#include "View.h"

class CommonButtonActionClass {
 public:
  // True when the viewer was asked for.
  static bool viewOnScreenButtonAction(kit::View& editor);
};
