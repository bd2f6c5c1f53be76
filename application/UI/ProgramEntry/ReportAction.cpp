#include "ReportAction.h"

#include "ShellScreens.h"

void ReportAction::doAction(int tag) {
  if (tag < 0 || tag > 16) return;  // nothing is built: the window stays without a screen
  ShellScreens::reportScreen(tag);
}
