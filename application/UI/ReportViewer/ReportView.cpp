#include "ReportView.h"

#include <unistd.h>

#include "Application.h"
#include "CReportSettingVO.h"
#include "CustomPrintingObject.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LogBook_TimeStrip.h"
#include "PrintService.h"
#include "PrinterQuestion.h"
#include "PrivateFolder.h"
#include "ProgressBar.h"
#include "ReportMessageWindow.h"
#include "ReportPageModels.h"
#include "ReportPrintJob.h"
#include "ReportSetPdf.h"
#include "ReportTargets.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

bool colourPrint() { return CReportSettingVO::Instance().isColorPrint() != 0; }

// The time frame a report is drawn over: its own, else the set's.
std::shared_ptr<CTimeFrameVO> timeFrameOf(const CReportVO& report) {
  if (report.getTimeFrame()) return report.getTimeFrame();
  return CReportSettingVO::Instance().getTimeFrame();
}

}  // namespace

std::shared_ptr<ReportView> ReportView::sharedReportView(const kit::Rect& frame) {
  static std::shared_ptr<ReportView> view;
  if (!view) view = std::make_shared<ReportView>(frame);
  return view;
}

ReportView::ReportView(const kit::Rect& frame) : ReportPageView(frame) {
  for (unsigned t = kFirstReportType; t < kFirstReportType + kReportTypeCount; ++t) {
    const auto type = static_cast<ReportType>(t);
    if (auto model = ReportPageModels::make(type)) models_[type] = std::move(model);
  }
}

std::shared_ptr<ReportPageModel> ReportView::installPageModel(ReportType type, std::shared_ptr<ReportPageModel> model) {
  std::shared_ptr<ReportPageModel> replaced;
  const auto found = models_.find(type);
  if (found != models_.end()) {
    replaced = std::move(found->second);
    models_.erase(found);
  }
  if (model) models_[type] = std::move(model);
  return replaced;
}

ReportPageModel* ReportView::pageModelFor(ReportType type) const {
  const auto found = models_.find(type);
  return found == models_.end() ? nullptr : found->second.get();
}

void ReportView::loadTransformerObjectForReports() {
  CReportSettingVO& settings = CReportSettingVO::Instance();
  const GlobalVariableClass& app = GlobalVariableClass::sharedGlobalVariableClass();
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  loaded_.clear();
  const std::shared_ptr<CReportSetVO> set = settings.getReportSet();
  for (int slot = 0; set && slot < CReportSetVO::kSlots; ++slot) {
    const std::shared_ptr<CReportVO> report = set->getReportSet(slot);
    if (!report) break;
    const auto type = static_cast<ReportType>(report->getReportType());
    if (app.isLegacy() && (type == ReportType::MealEventAverages || type == ReportType::MeterSettings)) break;
    ReportPageModel* model = pageModelFor(type);
    if (!model) continue;
    const std::shared_ptr<CTimeFrameVO> frame = timeFrameOf(*report);
    // Every report, the snapshot too, is drawn against the targets set last, wherever they were
    // set: a page drawn with an earlier set's targets would hold two target ranges in one set.
    model->setTargets(ReportTargets::forReport(settings, *report, device));
    if (frame) model->setPeriod(frame->getStartDate(), frame->getEndDate());
    if (model->hasPeriod()) loaded_.push_back(model);
  }
  document_ = ReportDocument(loaded_);
  if (!showDocumentPage(documentPage_)) showDocumentPage(1);
}

bool ReportView::showDocumentPage(int page) {
  const std::optional<ReportDocument::Place> place = document_.locate(page);
  if (!place) {
    documentPage_ = 0;
    setPageModel(nullptr);
    setAccessibilityLabel("");
    return false;
  }
  ReportPageModel* model = document_.reports()[place->report].model;
  // The logbook's time strip above the page shows only with a logbook page.
  LogBook_TimeStrip::sharedLogBook_TimeStrip({})->setHidden(model->reportType() != ReportType::LogBook);
  documentPage_ = page;
  setPageModel(models_.at(model->reportType()));
  setPage(place->page);
  setDocumentPage(page, document_.pageCount());
  // Screen readers call the page by the list entry it belongs to ("Snapshot").
  const int item = document_.itemOfPage(page);
  setAccessibilityLabel(item >= 0 ? document_.items()[static_cast<size_t>(item)].label : "");
  return true;
}

bool ReportView::fileNameforPDF(const std::string& path, std::string& error) {
  return ReportSetPdf::writeSaved(document_, path, !colourPrint(), error);
}

ReportView::PrintOutcome ReportView::printStartsWithDefaultPrintOption(kit::Window* parent, std::string& error,
                                                                      CustomPrintingObject* customPrintObject) {
  // One print at a time: the models are the running job's.
  if (printing_) return PrintOutcome::Cancelled;
  printing_ = true;
  struct Ended {
    ReportView& view;
    CustomPrintingObject* accessory;
    ~Ended() {
      if (accessory) accessory->setPrintFiles("", "");
      view.releasePage();
      view.printing_ = false;
    }
  } ended{*this, customPrintObject};

  kit::PrintService& service = kit::PrintService::shared();
  const std::optional<kit::PrinterList> printers = askPrinters(service);
  if (!printers) return PrintOutcome::Cancelled;
  if (printers->empty()) {
    error = "No Printer Connected";
    return PrintOutcome::NoPrinter;
  }
  loadTransformerObjectForReports();
  if (document_.empty()) {
    error = "the report set has no pages";
    return PrintOutcome::Failed;
  }
  const bool colour = colourPrint();
  // The print files live in the private folder, which the job makes (or checks) on its thread.
  const std::string folder = PrivateFolder::applicationFolderPath();
  const std::string colourFile = folder + "color.pdf", blackAndWhiteFile = folder + "blackAndWhite.pdf";
  // The preference's file first; the other one too when the dialog offers the choice.
  std::vector<ReportPrintJob::File> files{{colour ? colourFile : blackAndWhiteFile, !colour}};
  if (customPrintObject) files.push_back({colour ? blackAndWhiteFile : colourFile, colour});
  // The page on screen is shown as it is while the job's thread draws with the same models.
  holdPage();
  // Its files hold patient data: whatever comes of the print, none is left behind.
  ReportPrintJob job(document_, files, &PrivateFolder::ensureApplicationFolder);

  kit::PrintOptions options;
  options.fitToPage = true;
  // A job the printer drops after taking it is told when CUPS reports it.
  options.onJobFailed = [](const std::string& reason) {
    ReportMessageWindow::show(ReportMessageWindow::kNotPrintedText, reason);
  };
  if (customPrintObject) {
    customPrintObject->setPrintFiles(blackAndWhiteFile, colourFile);
    customPrintObject->selectColour(colour);
    options.accessory = customPrintObject->customPrintView();
  }
  kit::PrintChoice choice;
  switch (service.choose(options, *printers, parent, choice)) {
    case kit::PrintResult::Printed: break;
    case kit::PrintResult::NoPrinter: error = "No Printer Connected"; return PrintOutcome::NoPrinter;
    case kit::PrintResult::Cancelled: return PrintOutcome::Cancelled;
    case kit::PrintResult::Failed: error = "the printer did not take the report"; return PrintOutcome::Failed;
  }
  const bool chosenColour = customPrintObject ? customPrintObject->colourSelected() : colour;
  choice.monochrome = !chosenColour;
  job.print(chosenColour == colour ? 0 : 1, service, choice, options);
  // Until the job's thread is done, whatever else ends the window (a meter that went): the
  // thread uses the models, and the files go only once it has ended.
  waitWithProgress([&job] { return job.finished(); }, [&job] { job.cancel(); }, false);
  switch (job.outcome()) {
    case ReportPrintJob::Outcome::Printed: return PrintOutcome::Printed;
    case ReportPrintJob::Outcome::Cancelled: return PrintOutcome::Cancelled;
    case ReportPrintJob::Outcome::Failed: break;
  }
  error = job.error().empty() ? "the printer did not take the report" : job.error();
  return PrintOutcome::Failed;
}

std::optional<kit::PrinterList> ReportView::askPrinters(kit::PrintService& service) {
  const kit::PrinterQuestion question(service);
  bool cancelled = false;
  const bool waited =
      waitWithProgress([&] { return question.answered() || cancelled; }, [&cancelled] { cancelled = true; }, true);
  if (!waited || cancelled) return std::nullopt;  // otherwise the wait ended on the answer
  return question.answer();
}

bool ReportView::waitWithProgress(const std::function<bool()>& done, std::function<void()> cancel, bool endsWithWindow) {
  if (done()) return true;
  ProgressBar progress(toKitRect(screen::state().progressBarViewRectGlobal()));
  progress.setDeterminate(false);
  progress.setHeader(screen::text(kPreparingPrintText));
  progress.setCancelButtonAction(std::move(cancel));
  progress.startProgressBar();
  kit::Application& application = kit::Application::shared();
  const auto endedFromOutside = [&] { return endsWithWindow && progress.ended(); };
  while (!done() && !endedFromOutside()) application.runOnce(true);
  const bool waited = !endedFromOutside();
  progress.closeProgressBar();
  return waited;
}
