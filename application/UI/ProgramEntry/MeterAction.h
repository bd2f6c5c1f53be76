#pragma once
// Category 1: the screens of meter mode (set-up wizard pages 1-3, meter home 4, the editors
// 5-14, no meter 15, meter updated 16). Every tag first selects the meter tab and meter mode.
#include "BaseAction.h"

class MeterAction : public BaseAction {
 public:
  void doAction(int tag) override;
};
