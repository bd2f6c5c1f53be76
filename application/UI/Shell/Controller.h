#pragma once
// The one way to change screens: execute(category, tag) lets the current screen veto the change
// (while a meter is connected), tears it down and has the category's action build the new one.
#include <utility>

class Controller {
 public:
  static Controller& sharedController();

  void execute(int category, int tag);

  // The last category and tag an action was found for ({-1, -1} before any).
  std::pair<int, int> lastAction() const { return lastAction_; }
  // Screen changes made so far (a test tells from it whether a change happened).
  int executedCount() const { return executed_; }
  // For tests: as at start.
  void reset() { *this = Controller(); }

 private:
  std::pair<int, int> lastAction_{-1, -1};
  int executed_ = 0;
};
