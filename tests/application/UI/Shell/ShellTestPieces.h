#pragma once
// Screen pieces for the shell's tests: each records what the shell sent it and answers the
// screen validation protocol as the test sets it up.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenView.h"

namespace shelltest {

class RecordingPiece : public ScreenMainView {
 public:
  RecordingPiece(std::string name, std::vector<std::string>& log) : ScreenMainView({300, 300, 50, 50}), name_(std::move(name)), log_(log) {}

  // What the piece answers; nullopt / false: it does not offer the operation.
  std::optional<bool> valid;
  std::optional<bool> entriesValid;
  bool offersUpdateReportObject = false;
  bool offersCleanUp = false;
  bool offersTerminateFlag = false;
  // Runs as the unsaved-changes alert (offered when set).
  std::function<void()> unsavedChangesAlert;

  std::optional<bool> isValidate() override { return record("isValidate", valid); }
  std::optional<bool> validateEntries() override { return record("validateEntries", entriesValid); }
  bool updateReportObject() override { return offered("updateReportObject", offersUpdateReportObject); }
  bool cleanUpViews() override { return offered("cleanUpViews", offersCleanUp); }
  bool setTerminateFlag() override { return offered("setTerminateFlag", offersTerminateFlag); }
  bool respondsToAlertBoxForNavigationBar() const override { return static_cast<bool>(unsavedChangesAlert); }
  bool alertBoxForNavigationBar() override {
    if (!unsavedChangesAlert) return false;
    log_.push_back(name_ + " alertBoxForNavigationBar");
    unsavedChangesAlert();
    return true;
  }
  void stopScreenTimers() override { log_.push_back(name_ + " stopScreenTimers"); }
  void removeCalenderAndGlucoseTargetWindows() override { log_.push_back(name_ + " removeCalenderAndGlucoseTargetWindows"); }
  void removeFromWindow() override {
    log_.push_back(name_ + " removeFromWindow");
    ScreenMainView::removeFromWindow();
  }

 private:
  std::optional<bool> record(const char* operation, std::optional<bool> answer) {
    if (answer) log_.push_back(name_ + " " + operation);
    return answer;
  }
  bool offered(const char* operation, bool offers) {
    if (offers) log_.push_back(name_ + " " + operation);
    return offers;
  }

  std::string name_;
  std::vector<std::string>& log_;
};

}  // namespace shelltest
