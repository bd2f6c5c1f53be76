#pragma once
// The pending navigation: the action category and tag that a screen carries out later, once a
// save to the meter or an unsaved-changes question has been answered. -1 as the tag: no meter
// screen is pending. Main thread only.
class MeterNavigationID {
 public:
  static MeterNavigationID& sharedManager();

  int executeID() const { return executeID_; }
  void setExecuteID(int category) { executeID_ = category; }
  int actionTagID() const { return actionTagID_; }
  void setActionTagID(int tag) { actionTagID_ = tag; }

  // For tests: the values at creation.
  void reset() { *this = MeterNavigationID(); }

 private:
  int executeID_ = 1;
  int actionTagID_ = 0;
};
