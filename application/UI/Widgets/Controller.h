#pragma once
// The one way to change screens: execute(category, tag) lets the current screen veto the change
// (while a meter is connected), tears it down and has the category's action build the new one.
// It answers false when the screen on display refused to be left (nothing changed), so that a
// caller which showed the change ahead (tabs, menu checks) can put it back.
// The actions come from the screen registry, which the program installs at start.
#include <functional>
#include <utility>

class Controller {
 public:
  static Controller& sharedController();

  bool execute(int category, int tag);

  // The screen registry: builds the screen of `tag` in `category`; false for an unknown category.
  using ScreenBuilder = std::function<bool(int category, int tag)>;
  void setScreenBuilder(ScreenBuilder builder) { screenBuilder_ = std::move(builder); }

  // The last category and tag an action was found for ({-1, -1} before any).
  std::pair<int, int> lastAction() const { return lastAction_; }
  // Screen changes made so far (a test tells from it whether a change happened).
  int executedCount() const { return executed_; }
  // For tests: as at start, the registry kept.
  void reset() {
    lastAction_ = {-1, -1};
    executed_ = 0;
  }

 private:
  std::pair<int, int> lastAction_{-1, -1};
  int executed_ = 0;
  ScreenBuilder screenBuilder_;
};
