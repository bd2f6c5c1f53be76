/*
 * Builds the viewer's screen around the shared report view and turns key presses into page
 * changes. The constructor loads the report set first, because the time strip's visibility and the
 * automatic saving both read the loaded document. reportsContainerView() then puts the report view
 * into the scroll area and saves the set if the settings ask for it.
 */
#include "PrintController.h"

#include "AutoSavePath.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "LogBook_TimeStrip.h"
#include "ReportMessageWindow.h"
#include "ReportView.h"
#include "ScreenContext.h"
#include "ScreenShell.h"

namespace {
constexpr int kPageAreaName = 2806;  // "Report page": the scrolled area the page is shown in
}  // namespace

PrintController::PrintController(const kit::Rect& frame) : ScreenMainView(frame) {
  const GlobalVariableClass& app = GlobalVariableClass::sharedGlobalVariableClass();
  const double u10 = app.tenPixelMeasure();
  const double u20 = app.twentyPixelMeasure();
  const double w = frame.width, h = frame.height;

  reportView_ = ReportView::sharedReportView({0, 0, w - 2 * u20, kReportViewHeight});
  reportView_->loadTransformerObjectForReports();
  // y grows upwards: with a height of 700 and u10 of 10 the bar sits at 640 and the strip, 30
  // lower, at 610.
  reportViewer_ = std::make_shared<ReportViewerComponent>(kit::Rect(u10, h - 50 - u10, w - u20, 50), reportView_);
  addSubview(reportViewer_);

  auto strip = LogBook_TimeStrip::sharedLogBook_TimeStrip({0, reportViewer_->frame().y - 30, w, 30});
  // The strip is shared, so it may still hang in an earlier viewer.
  strip->removeFromSuperview();
  addSubview(strip);
  strip->setHidden(shouldTimeStripHide());

  reportsContainer_ = std::make_shared<kit::ScrollView>(kit::Rect(u20, 5, w - 2 * u20, 546));
  reportsContainer_->setDrawsBackground(true);
  reportsContainer_->setAccessibilityLabel(screen::text(kPageAreaName));
  reportsContainerView();
  addSubview(reportsContainer_);
  if (ScreenShell* shell = ScreenShell::shared()) shell->setPrintAction(true);
}

void PrintController::reportsContainerView() {
  reportView_->removeFromSuperview();
  // The view was made once, maybe with another frame; it is always as wide as the scroll view.
  reportView_->setFrame({0, 0, reportsContainer_->frame().width - kit::ScrollView::kScrollerWidth, kReportViewHeight});
  reportsContainer_->setVerticalScrollerVisibility(kit::ScrollView::ScrollerVisibility::Always);
  reportsContainer_->setBordered(false);
  reportsContainer_->setDocumentView(reportView_);
  reportsContainer_->scrollToTop();

  const CAutoSaveVO& autoSave = *CReportSettingVO::Instance().getAutoSave();
  // What follows is only the automatic saving; the page is already in place.
  if (!autoSave.isEnabled()) return;
  std::string error;
  const std::string path = AutoSavePath::filePath(autoSave, error);
  // The steps run left to right and the first failure skips the rest, so a path that fails the
  // folder check is never written and `error` keeps that step's reason.
  if (path.empty() || !AutoSavePath::inUsersOwnFolder(path, error) || !reportView_->fileNameforPDF(path, error)) {
    ReportMessageWindow::show(ReportMessageWindow::kNotSavedAutomaticallyText, error);
  }
}

bool PrintController::shouldTimeStripHide() const {
  const ReportDocument& document = reportView_->document();
  // Page 1 is asked for only when the set has pages; an empty set hides the strip.
  return document.empty() || document.typeOfPage(1) != ReportType::LogBook;
}

void PrintController::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

void PrintController::keyDown(const kit::Event& e) {
  switch (e.key) {
    case kit::Key::PageDown:
    case kit::Key::Right:
    case kit::Key::Down:
      reportViewer_->increasePage();
      return;
    case kit::Key::PageUp:
    case kit::Key::Left:
    case kit::Key::Up:
      reportViewer_->reducePage();
      return;
    default:
      kit::View::keyDown(e);
  }
}
