#include "PrintService.h"

#include <fstream>
#include <iterator>

#include "Application.h"

namespace kit {
namespace {
std::unique_ptr<PrintService>& sharedService() {
  static std::unique_ptr<PrintService> service = std::make_unique<RecordingPrintService>();
  return service;
}
}  // namespace

const std::string& PrintAccessory::fileFor(const std::string& fallback) const {
  if (selected < 0 || selected >= static_cast<int>(choices.size())) return fallback;
  const std::string& own = choices[static_cast<size_t>(selected)].pdfPath;
  return own.empty() ? fallback : own;
}

PrintService& PrintService::shared() { return *sharedService(); }

void PrintService::setShared(std::unique_ptr<PrintService> service) {
  if (service) sharedService() = std::move(service);
}

PrintResult RecordingPrintService::printPDF(const std::string& pdfPath, const PrintOptions& options, Window*) {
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
  const std::string path = accessory ? accessory->fileFor(pdfPath) : pdfPath;
  std::ifstream in(path, std::ios::binary);
  if (!in) return PrintResult::Failed;
  Job job{path, printers_.front(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
          options, {}, -1};
  if (accessory) {
    for (const PrintAccessory::Choice& choice : accessory->choices) job.accessoryChoices.push_back(choice.title);
    job.accessoryChoice = accessory->selected;
  }
  jobs_.push_back(std::move(job));
  return PrintResult::Printed;
}

}  // namespace kit
