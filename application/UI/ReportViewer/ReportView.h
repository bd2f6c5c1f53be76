#pragma once
// The one view every report page of the application is shown on, and the owner of the report
// page models (one per report type). It hands each report of the set its glucose targets and
// its period from the report preferences, keeps the set as one document of planned pages
// (ReportDocument) and shows the document page the viewer asks for. The same object writes the
// whole set into a saved PDF and prints it.
//
// It lives for the whole program: every report viewer shows it again, with its models and the
// page on display as the last use left them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PrintService.h"
#include "ReportDocument.h"
#include "ReportPageView.h"

namespace kit {
class Window;
}

class CustomPrintingObject;
class ReportPrintJob;

class ReportView : public ReportPageView {
 public:
  // The one report view; the first call makes it with `frame` (later calls ignore the frame).
  static std::shared_ptr<ReportView> sharedReportView(const kit::Rect& frame);

  explicit ReportView(const kit::Rect& frame);

  // The page model that draws reports of `type` (replacing the one made for it, or adding one
  // for a type no model was made for); null removes it. Returns the model it replaced (or null),
  // so that a caller can put it back.
  std::shared_ptr<ReportPageModel> installPageModel(ReportType type, std::shared_ptr<ReportPageModel> model);
  ReportPageModel* pageModelFor(ReportType type) const;

  // Hands every report of the set its targets and period, then plans the document anew. A
  // report without its own time frame takes the set's. On a legacy meter the walk ends at the
  // first meal-event or meter-settings report (those reports are not offered there).
  void loadTransformerObjectForReports();
  // The set as planned by the last load.
  const ReportDocument& document() const { return document_; }

  // Shows document page `page` (from 1); false, leaving the view white, outside the document.
  bool showDocumentPage(int page);
  int documentPage() const { return documentPage_; }

  // Writes the whole set into a saved PDF at `path`, in colour or in black and white as the
  // colour-print preference says. False, with the reason in `error`, when nothing was written.
  bool fileNameforPDF(const std::string& path, std::string& error);

  enum class PrintOutcome { Printed, Cancelled, NoPrinter, Failed };
  // Asks for the printers on a thread of its own (the progress window up, with Cancel, until
  // they are known: a printing system that hangs holds no window). Then loads the set afresh
  // and prints it: the print file of the colour preference is written into the application's
  // private folder on a thread of its own while the print dialog is up, then handed to the
  // printer there too (the progress window up while the program waits for it), and
  // removed whatever came of it. With `customPrintObject` the other colour's file is written
  // too, the dialog shows the choice between them (the preference's row selected) and the
  // chosen one is printed. Returns when the print came to its end; the windows draw meanwhile.
  PrintOutcome printStartsWithDefaultPrintOption(kit::Window* parent, std::string& error,
                                                 CustomPrintingObject* customPrintObject = nullptr);
  // The progress window's header while a print is prepared.
  static constexpr int kPreparingPrintText = 2676;

 private:
  // Turns the main loop, the progress window up, until `done` answers true; its Cancel calls
  // `cancel`. With `endsWithWindow` the wait also ends when the window is ended from outside
  // (the meter watch ends modal windows when the meter goes); false then.
  static bool waitWithProgress(const std::function<bool()>& done, std::function<void()> cancel, bool endsWithWindow);
  // The printers, asked off the window's thread; nothing when the user cancelled meanwhile or
  // the wait was ended from outside.
  static std::optional<kit::PrinterList> askPrinters(kit::PrintService& service);

  std::map<ReportType, std::shared_ptr<ReportPageModel>> models_;
  std::vector<ReportPageModel*> loaded_;  // the set's reports with a model, in set order
  ReportDocument document_;
  int documentPage_ = 0;
  bool printing_ = false;
};
