#pragma once
// Printing a PDF file: the printer list, the desktop's print dialog (printer, copies, page range,
// paper) and a job that hands the file to the printing system with options for what it does
// itself (the pages chosen, copies, fitting the page to the paper, the paper's orientation, black
// and white). Application code uses PrintService::shared(), the GTK service unless another was
// installed (tests install their stand-ins).
//
// The dialog belongs to the main thread; the hand-over may run on another one, so that a slow
// printing system never stops the windows from drawing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kit {

class Window;

// A choice of the caller's own shown in the print dialog beside the printer's settings (in GTK,
// a tab of its own): one radio row per choice. A row may name the file printed when it is
// chosen, so that the user can switch between prepared versions of a document, and may ask for
// black and white.
struct PrintAccessory {
  struct Choice {
    std::string title;
    std::string pdfPath;      // "" prints the job's own file
    bool monochrome = false;  // the printer is asked to print in black only, where it can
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
  // True when the chosen row asks for black and white.
  bool monochromeChosen() const;
};

struct PrintOptions {
  std::string jobName = "Vantrel Obrixa";
  int copies = 1;
  // Each page scaled to the paper's printable area (turned where it lies differently).
  bool fitToPage = true;
  bool showDialog = true;  // ask the user first (printer, copies)
  // Shown in the dialog when set; the service keeps the user's choice in it.
  std::shared_ptr<PrintAccessory> accessory;
  // Told on the main loop when a job the printer took ends without printing (aborted or
  // cancelled by the printer), with the printer's reason. Holds nothing that may be gone by then.
  std::function<void(const std::string& reason)> onJobFailed;
};

// What the user chose in the dialog, in plain values that any thread may read.
struct PrintChoice {
  std::string printer;
  // Pages of the document (from 0, both ends included); empty: all of them.
  std::vector<std::pair<int, int>> pageRanges;
  bool monochrome = false;  // the accessory's chosen row asks for black and white
  // Everything else for the printing system, as its option names and values (copies, collation,
  // order, paper, orientation, the printer's own settings of the dialog).
  std::vector<std::pair<std::string, std::string>> settings;
};

enum class PrintResult { Printed, Cancelled, NoPrinter, Failed };

// The printers the printing system offers, in plain values that any thread may read.
struct PrinterList {
  std::vector<std::string> names;
  std::string preferred;  // the system's default printer; "" when it names none
  bool empty() const { return names.empty(); }
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  static PrintService& shared();
  static void setShared(std::unique_ptr<PrintService> service);

  // Asks the printing system, which may keep the caller waiting: the windows ask on a thread of
  // their own (PrinterQuestion). Safe on any thread.
  virtual PrinterList printers() = 0;
  bool hasPrinter() { return !printers().empty(); }

  // The print dialog (with `options.showDialog` false: the preferred printer of `known`, else
  // its first, nothing asked). `known` is the list asked for before; NoPrinter when it is empty.
  // Printed when the user chose to print (`choice` says how), Cancelled, or NoPrinter. Main
  // thread only; the printing system is not asked for its printers here.
  virtual PrintResult choose(const PrintOptions& options, const PrinterList& known, Window* parent,
                             PrintChoice& choice) = 0;
  // Hands `pdfPath` to the chosen printer: the file is read before this returns (the caller may
  // delete it then). Printed once the printing system holds the job, which is then followed off
  // the main thread and told on the main loop (options.onJobFailed); Failed with the printing
  // system's reason in `error`.
  // Safe on any thread.
  virtual PrintResult submit(const std::string& pdfPath, const PrintChoice& choice, const PrintOptions& options,
                             std::string& error) = 0;

  // All on this thread: the printer list, the dialog, then `pdfPath` or the file of the
  // accessory's chosen row.
  PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent);
  // Why the last printPDF failed, as the printing system put it ("" when it gave no reason).
  const std::string& lastError() const { return lastError_; }

 private:
  std::string lastError_;
};

// GTK's print dialog (the accessory as a tab of its own); the file goes to CUPS as it is, with
// the job options of the choice; the job followed until it ends. The dialog needs a display.
class GtkPrintService : public PrintService {
 public:
  PrinterList printers() override;
  PrintResult choose(const PrintOptions& options, const PrinterList& known, Window* parent,
                     PrintChoice& choice) override;
  PrintResult submit(const std::string& pdfPath, const PrintChoice& choice, const PrintOptions& options,
                     std::string& error) override;
};

}  // namespace kit
