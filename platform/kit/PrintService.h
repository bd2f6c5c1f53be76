#pragma once
// Printing a PDF file: the printer list, then a print dialog (printer, copies) and a job that
// sends the file to the printer. The GTK service shows the GTK print dialog and hands the file
// to CUPS; the recording service keeps the jobs for tests. Application code uses
// PrintService::shared(), which is the recording service until one is installed.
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
};

// Keeps every job instead of printing; the dialog's answer is set by the test.
class RecordingPrintService : public PrintService {
 public:
  struct Job {
    std::string path;  // the file printed
    std::string printer;
    std::string contents;  // the file's bytes when printed
    PrintOptions options;
    // The accessory as the dialog showed it: its rows' titles and the row printed with (-1:
    // no accessory).
    std::vector<std::string> accessoryChoices;
    int accessoryChoice = -1;
  };

  std::vector<std::string> printers() override { return printers_; }
  void setPrinters(std::vector<std::string> printers) { printers_ = std::move(printers); }
  // What the user answers in the dialog: true prints on the first printer.
  void setDialogAnswer(bool print) { answer_ = print; }
  // The accessory row the user picks in the dialog before answering (-1: leaves it as shown).
  void setAccessoryAnswer(int row) { accessoryAnswer_ = row; }
  PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) override;
  const std::vector<Job>& jobs() const { return jobs_; }
  int dialogsShown() const { return dialogs_; }

 private:
  std::vector<std::string> printers_;
  bool answer_ = true;
  int accessoryAnswer_ = -1;
  std::vector<Job> jobs_;
  int dialogs_ = 0;
};

// The GTK print dialog and a CUPS job (needs a display for the dialog).
class GtkPrintService : public PrintService {
 public:
  std::vector<std::string> printers() override;
  PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) override;
};

}  // namespace kit
