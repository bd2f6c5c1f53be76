#include "PrintService.h"

namespace kit {
namespace {
std::unique_ptr<PrintService>& sharedService() {
  static std::unique_ptr<PrintService> service = std::make_unique<GtkPrintService>();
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

}  // namespace kit
