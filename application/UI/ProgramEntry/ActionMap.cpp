/*
 * Creates the three action objects once and looks them up by category, so that the Controller's
 * builder can pass a tag to the right one.
 */
#include "ActionMap.h"

#include "Controller.h"
#include "MeterAction.h"
#include "ReportAction.h"
#include "WelcomeAction.h"

ActionMap& ActionMap::sharedActionMap() {
  // Never deleted, so the actions stay usable while other statics are destroyed at exit.
  static ActionMap* map = new ActionMap;
  return *map;
}

void ActionMap::install() {
  Controller::sharedController().setScreenBuilder([](int category, int tag) {
    BaseAction* action = sharedActionMap().getAction(category);
    if (action == nullptr) return false;
    action->doAction(tag);
    return true;
  });
}

ActionMap::ActionMap() {
  actions_[kWelcome] = std::make_unique<WelcomeAction>();
  actions_[kMeter] = std::make_unique<MeterAction>();
  actions_[kReport] = std::make_unique<ReportAction>();
}

BaseAction* ActionMap::getAction(int category) const {
  if (category < kWelcome || category > kReport) return nullptr;
  return actions_[category].get();
}
