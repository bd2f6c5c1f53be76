#pragma once
// The tests' print service: keeps every job instead of printing; the dialog's answer and the
// printers the machine has are set by the test. Header only, so that every test with the
// application harness has it without a build change.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrintService.h"

namespace kit {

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
    // The file's permissions and its folder's when it was handed over.
    unsigned fileMode = 0, folderMode = 0;
  };

  std::vector<std::string> printers() override { return printers_; }
  void setPrinters(std::vector<std::string> printers) { printers_ = std::move(printers); }
  // What the user answers in the dialog: true prints on the first printer.
  void setDialogAnswer(bool print) { answer_ = print; }
  // The accessory row the user picks in the dialog before answering (-1: leaves it as shown).
  void setAccessoryAnswer(int row) { accessoryAnswer_ = row; }
  // The printer refuses the next jobs with `reason` ("" takes them again).
  void setRefusal(std::string reason) { refusal_ = std::move(reason); }
  inline PrintResult printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) override;
  const std::vector<Job>& jobs() const { return jobs_; }
  int dialogsShown() const { return dialogs_; }

 private:
  std::vector<std::string> printers_;
  bool answer_ = true;
  int accessoryAnswer_ = -1;
  std::string refusal_;
  std::vector<Job> jobs_;
  int dialogs_ = 0;

  static unsigned modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
};

PrintResult RecordingPrintService::printPDF(const std::string& pdfPath, const PrintOptions& options, Window*) {
  lastError_.clear();
  if (printers_.empty()) return PrintResult::NoPrinter;
  if (!std::ifstream(pdfPath, std::ios::binary)) return PrintResult::Failed;
  PrintAccessory* accessory = options.accessory.get();
  if (options.showDialog) {
    ++dialogs_;
    if (accessory && accessoryAnswer_ != accessory->selected) {
      const int before = accessory->selected;
      accessory->select(accessoryAnswer_);
      if (accessory->selected != before && accessory->onChoose) accessory->onChoose(accessory->selected);
    }
    if (!answer_) return PrintResult::Cancelled;
  }
  if (!refusal_.empty()) {
    lastError_ = refusal_;
    return PrintResult::Failed;
  }
  const std::string path = accessory ? accessory->fileFor(pdfPath) : pdfPath;
  std::ifstream in(path, std::ios::binary);
  if (!in) return PrintResult::Failed;
  Job job{path, printers_.front(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
          options, {}, -1, modeOf(path), modeOf(path.substr(0, path.rfind('/')))};
  if (accessory) {
    for (const PrintAccessory::Choice& choice : accessory->choices) job.accessoryChoices.push_back(choice.title);
    job.accessoryChoice = accessory->selected;
  }
  jobs_.push_back(std::move(job));
  return PrintResult::Printed;
}

}  // namespace kit
