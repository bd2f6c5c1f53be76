#pragma once
// The tests' print service: keeps every job instead of printing; the dialog's answer and the
// printers the machine has are set by the test. Header only, so that every test with the
// application harness has it without a build change. Jobs may be handed over on another thread
// (as the application does); the test reads them once the print is over.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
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
    PrintChoice choice;
    // The accessory as the dialog showed it: its rows' titles and the row printed with (-1:
    // no accessory).
    std::vector<std::string> accessoryChoices;
    int accessoryChoice = -1;
    // The file's permissions and its folder's when it was handed over.
    unsigned fileMode = 0, folderMode = 0;
    // Whether it was handed over on the main thread (the thread that showed the dialog).
    bool onDialogThread = false;
  };

  inline PrinterList printers() override;
  void setPrinters(std::vector<std::string> printers) {
    std::lock_guard<std::mutex> lock(mutex_);
    printers_ = std::move(printers);
  }
  // The printer lists asked for from now on wait until releasePrinterList() (or a minute), as
  // from a printing system that does not answer at once; `whileHeld` is told on the asking
  // thread as each one starts waiting.
  void holdPrinterList(std::function<void()> whileHeld) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdList_ = true;
    whileListHeld_ = std::move(whileHeld);
  }
  void releasePrinterList() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holdList_ = false;
    }
    listReleased_.notify_all();
  }
  // How many printer lists were answered; whether one was let go only by the minute's limit;
  // whether one was asked on the main thread (the thread that set the service up).
  int printerListsAnswered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listsAnswered_;
  }
  bool printerListTimedOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listTimedOut_;
  }
  bool printerListAskedOnMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listOnMainThread_;
  }
  // What the user answers in the dialog: true prints on the first printer.
  void setDialogAnswer(bool print) { answer_ = print; }
  // The accessory row the user picks in the dialog before answering (-1: leaves it as shown).
  void setAccessoryAnswer(int row) { accessoryAnswer_ = row; }
  // The pages the user asks for in the dialog (from 0, both ends included; empty: all).
  void setPageRangesAnswer(std::vector<std::pair<int, int>> ranges) { rangesAnswer_ = std::move(ranges); }
  // Told while the dialog is up, before the user answers (a test looks at the program then).
  void setWhileDialogShows(std::function<void()> look) { whileDialogShows_ = std::move(look); }
  // The printer refuses the next jobs with `reason` ("" takes them again).
  void setRefusal(std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusal_ = std::move(reason);
  }
  inline PrintResult choose(const PrintOptions& options, const PrinterList& known, Window* parent,
                            PrintChoice& choice) override;
  inline PrintResult submit(const std::string& pdfPath, const PrintChoice& choice, const PrintOptions& options,
                            std::string& error) override;
  const std::vector<Job>& jobs() const { return jobs_; }
  int dialogsShown() const { return dialogs_; }

 private:
  std::vector<std::string> printers_;
  bool answer_ = true;
  int accessoryAnswer_ = -1;
  std::vector<std::pair<int, int>> rangesAnswer_;
  std::function<void()> whileDialogShows_;
  mutable std::mutex mutex_;
  std::condition_variable listReleased_;
  bool holdList_ = false;
  std::function<void()> whileListHeld_;
  int listsAnswered_ = 0;
  bool listTimedOut_ = false, listOnMainThread_ = false;
  const std::thread::id mainThread_ = std::this_thread::get_id();
  std::string refusal_;
  std::vector<Job> jobs_;
  int dialogs_ = 0;
  std::thread::id dialogThread_;

  static unsigned modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
};

PrinterList RecordingPrintService::printers() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (std::this_thread::get_id() == mainThread_) listOnMainThread_ = true;
  if (holdList_) {
    const std::function<void()> told = whileListHeld_;
    lock.unlock();
    if (told) told();
    lock.lock();
    listTimedOut_ |= !listReleased_.wait_for(lock, std::chrono::minutes(1), [this] { return !holdList_; });
  }
  PrinterList list{printers_, ""};
  ++listsAnswered_;
  return list;
}

PrintResult RecordingPrintService::choose(const PrintOptions& options, const PrinterList& known, Window*,
                                          PrintChoice& choice) {
  if (known.empty()) return PrintResult::NoPrinter;
  PrintAccessory* accessory = options.accessory.get();
  dialogThread_ = std::this_thread::get_id();
  if (options.showDialog) {
    ++dialogs_;
    if (whileDialogShows_) whileDialogShows_();
    if (accessory && accessoryAnswer_ != accessory->selected) {
      const int before = accessory->selected;
      accessory->select(accessoryAnswer_);
      if (accessory->selected != before && accessory->onChoose) accessory->onChoose(accessory->selected);
    }
    if (!answer_) return PrintResult::Cancelled;
  }
  choice = PrintChoice{};
  choice.printer = known.names.front();
  choice.pageRanges = options.showDialog ? rangesAnswer_ : std::vector<std::pair<int, int>>{};
  choice.monochrome = accessory && accessory->monochromeChosen();
  return PrintResult::Printed;
}

PrintResult RecordingPrintService::submit(const std::string& path, const PrintChoice& choice, const PrintOptions& options,
                                          std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!refusal_.empty()) {
    error = refusal_;
    return PrintResult::Failed;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return PrintResult::Failed;
  Job job{path, choice.printer, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
          options, choice, {}, -1, modeOf(path), modeOf(path.substr(0, path.rfind('/'))),
          std::this_thread::get_id() == dialogThread_};
  if (PrintAccessory* accessory = options.accessory.get()) {
    for (const PrintAccessory::Choice& row : accessory->choices) job.accessoryChoices.push_back(row.title);
    job.accessoryChoice = accessory->selected;
  }
  jobs_.push_back(std::move(job));
  return PrintResult::Printed;
}

}  // namespace kit
