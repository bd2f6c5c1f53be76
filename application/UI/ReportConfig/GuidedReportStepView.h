#pragma once
// What the six step views of the guided report set-up share: the white page with the step bar at
// the top, the title and instruction labels under it, the button row (Previous, Next or Print,
// Exit Setup) and the moves between the steps. Each step view hosts one editor and decides what
// its buttons need and what leaving it stores (its cleanUpViews, run whenever the screen goes).
#include <functional>
#include <memory>
#include <vector>

#include "CustomButton.h"
#include "CustomGuidedReport.h"
#include "CustomLabel.h"
#include "ScreenView.h"

class GuidedReportStepView : public ScreenMainView {
 public:
  // The report action tags of the steps and of the screens that end the set-up.
  enum Tag { kNameTag = 1, kTimeFrameTag, kReportsTag, kGlucoseTargetsTag, kAutoSaveTag, kReadyTag, kViewerTag,
             kReportsHomeTag = 13 };

  // `step`: the step highlighted in the step bar (0 name ... 5 ready).
  GuidedReportStepView(const kit::Rect& frame, int step);

  CustomGuidedReport& newGuidedReport() const { return *newGuidedReport_; }
  CustomLabel& textTitle() const { return *textTitle_; }
  // The instruction labels, top to bottom.
  const std::vector<std::shared_ptr<CustomLabel>>& instructions() const { return instructions_; }
  // Null where the step has no such button.
  CustomButton* previousButton() const { return previousButton_.get(); }
  CustomButton* nextButton() const { return nextButton_.get(); }
  CustomButton& exitSetupButton() const { return *exitSetupButton_; }

  virtual void previousButtonClick() {}
  virtual void nextButtonClick() {}
  virtual void exitSetupButtonClick() {}

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  // The title ten points under the step bar, at x twenty.
  CustomLabel& addTitle(int textId, double width, double height);
  // The title at the guided set-up's header frame.
  CustomLabel& addTitleAtHeader(int textId);
  // An instruction `gap` points under the label above it (the title or the last instruction).
  CustomLabel& addInstruction(int textId, double x, double width, double height, double gap);
  CustomLabel& addInstruction(int textId, double width, double height);
  // The button row at height `y`: Previous (unless `withPrevious` is false), the next button
  // titled `nextTextId` and Exit Setup, right-aligned with `rightEdge`.
  void addButtons(double y, bool withPrevious, int nextTextId, double rightEdge);
  // The frame of a hosted editor as wide as the step bar, its top `twenty` under the last label.
  kit::Rect editorFrame(double height) const;

  double ten() const;
  double twenty() const;
  const std::shared_ptr<CustomLabel>& lastLabel() const;

  // Moves the set-up to the screen of report action `tag`.
  static void goTo(int tag);
  // Writes the report settings to the preferences file without the meal-event refresh.
  static void writeReportPreferences();
  // The guided set-up writes the file at every step change once the name step was shown.
  static bool writesFile();

  std::shared_ptr<CustomButton> previousButton_, nextButton_, exitSetupButton_;

 private:
  std::shared_ptr<CustomGuidedReport> newGuidedReport_;
  std::shared_ptr<CustomLabel> textTitle_;
  std::vector<std::shared_ptr<CustomLabel>> instructions_;
};
