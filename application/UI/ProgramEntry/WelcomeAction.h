#pragma once
// Category 0: the first screen of meter mode, chosen by the meter's set-up state and the update
// and clock checks (tag 1), and the meter-clock screen (tag 2).
#include "BaseAction.h"

class stDeviceObject;

class WelcomeAction : public BaseAction {
 public:
  void doAction(int tag) override;

 private:
  stDeviceObject* devObject_ = nullptr;
};
