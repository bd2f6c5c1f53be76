#pragma once
// The report viewer's container: the tool bar on top, the logbook time strip below it and a
// scroll view showing the report view. Building it loads the report set into the report view,
// saves the set automatically when auto-saving is on, and enables the Print command.
#include <memory>

#include "ReportViewerComponent.h"
#include "ScreenView.h"
#include "ScrollView.h"

class ReportView;

class PrintController : public ScreenMainView {
 public:
  explicit PrintController(const kit::Rect& frame);

  ReportViewerComponent& reportViewer() const { return *reportViewer_; }
  kit::ScrollView& reportsContainer() const { return *reportsContainer_; }
  ReportView& reportView() const { return *reportView_; }

  // True unless the first report of the set is a logbook.
  bool shouldTimeStripHide() const;

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  // Page Up / Page Down and the arrow keys turn the pages, also when they come up from a control
  // of the viewer that has the keyboard and does not use them; the viewer takes the keyboard on a
  // click. A press that opens the viewer leaves the keyboard on its first control (the window's
  // rule), which a screen reader names.
  bool acceptsFirstResponder() const override { return true; }
  void keyDown(const kit::Event& e) override;

 private:
  void reportsContainerView();

  std::shared_ptr<ReportView> reportView_;
  std::shared_ptr<ReportViewerComponent> reportViewer_;
  std::shared_ptr<kit::ScrollView> reportsContainer_;
};
