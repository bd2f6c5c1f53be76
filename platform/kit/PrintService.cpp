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

PrintService& PrintService::shared() { return *sharedService(); }

void PrintService::setShared(std::unique_ptr<PrintService> service) {
  if (service) sharedService() = std::move(service);
}

PrintResult RecordingPrintService::printPDF(const std::string& path, const PrintOptions& options, Window*) {
  if (printers_.empty()) return PrintResult::NoPrinter;
  std::ifstream in(path, std::ios::binary);
  if (!in) return PrintResult::Failed;
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (options.showDialog) {
    ++dialogs_;
    if (!answer_) return PrintResult::Cancelled;
  }
  jobs_.push_back(Job{path, printers_.front(), std::move(contents), options});
  return PrintResult::Printed;
}

}  // namespace kit
