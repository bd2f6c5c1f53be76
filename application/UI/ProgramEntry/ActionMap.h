#pragma once
// The registry of screen dispatch: action category 0, 1 or 2 to its one long-lived action object.
#include <memory>

#include "BaseAction.h"

class ActionMap {
 public:
  static constexpr int kWelcome = 0;
  static constexpr int kMeter = 1;
  static constexpr int kReport = 2;

  static ActionMap& sharedActionMap();
  // Makes this registry the one the Controller builds screens from.
  static void install();
  ActionMap();

  // The category's action, or null for any category but 0, 1 and 2.
  BaseAction* getAction(int category) const;

 private:
  std::unique_ptr<BaseAction> actions_[3];
};
