#pragma once
// Printing a PDF file: the printer list, then the desktop's print dialog (printer, copies, page
// range, paper) and a job that takes the file's pages to the printer. Application code uses
// PrintService::shared(), the GTK service unless another was installed (tests install their
// stand-ins).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class Window;

// A choice of the caller's own shown in the print dialog beside the printer's settings (in GTK,
// a tab of its own): one radio row per choice. A row may name the file printed when it is
// chosen, so that the user can switch between prepared versions of a document.
struct PrintAccessory {
  struct Choice {
    std::string title;
    std::string pdfPath;  // "" prints the job's own file
  };
  std::string title;  // the tab's caption
  std::vector<Choice> choices;
  int selected = 0;  // the row shown chosen; after the dialog, the row the user printed with
  // Told when the user picks another row in the dialog.
  std::function<void(int row)> onChoose;

  void select(int row) {
    if (row >= 0 && row < static_cast<int>(choices.size())) selected = row;
  }
  // The file to print for the chosen row (`fallback` when the row names none).
  const std::string& fileFor(const std::string& fallback) const;
};

struct PrintOptions {
  std::string jobName = "Vantrel Obrixa";
  int copies = 1;
  double scale = 0.95;       // of the page, after fitting
  bool fitToPage = true;     // scale each page to the paper in both directions
  bool autoRotate = true;    // turn landscape pages to fit portrait paper
  double marginPoints = 0;   // all four margins
  bool showDialog = true;    // ask the user first (printer, copies)
  // Shown in the dialog when set; the service keeps the user's choice in it.
  std::shared_ptr<PrintAccessory> accessory;
  // Told on the main loop when a job the printer took ends without printing (aborted or
  // cancelled by the printer), with the printer's reason. Holds nothing that may be gone by then.
  std::function<void(const std::string& reason)> onJobFailed;
};

enum class PrintResult { Printed, Cancelled, NoPrinter, Failed };

class PrintService {
 public:
  virtual ~PrintService() = default;
  static PrintService& shared();
  static void setShared(std::unique_ptr<PrintService> service);

  virtual std::vector<std::string> printers() = 0;
  bool hasPrinter() { return !printers().empty(); }
  // Prints `pdfPath`, or the file of the accessory's chosen row (the file is read before this
  // returns; the caller may delete it then).
  virtual PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) = 0;
  // Why the last print failed, as the printing system put it ("" when it gave no reason).
  const std::string& lastError() const { return lastError_; }

 protected:
  std::string lastError_;
};

// GTK's print dialog (the accessory as a tab of its own); the chosen file's pages in the chosen
// range drawn by poppler onto the chosen paper, in a job file beside it that is removed once
// CUPS has the job; the job followed until it ends. Needs a display.
class GtkPrintService : public PrintService {
 public:
  std::vector<std::string> printers() override;
  PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) override;
};

}  // namespace kit
