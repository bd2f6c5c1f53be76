#pragma once
// Category 2: the screens of report mode (report set-up wizard 0-6, report viewer 7, create
// reports 8, report preferences 9-11 and 14-16, update available 12, reports home 13).
#include "BaseAction.h"

class ReportAction : public BaseAction {
 public:
  void doAction(int tag) override;
};
