/*
 * Takes a PDF to the printer through one shared, replaceable service. printPDF looks for printers,
 * checks the file, asks choose for the settings and calls submit, stopping at the first step that
 * fails.
 */
#include "PrintService.h"

#include <fstream>

namespace kit {
namespace {
std::unique_ptr<PrintService>& sharedService() {
  static std::unique_ptr<PrintService> service = std::make_unique<GtkPrintService>();
  return service;
}

bool validRow(const PrintAccessory& accessory) {
  return accessory.selected >= 0 && accessory.selected < static_cast<int>(accessory.choices.size());
}
}  // namespace

const std::string& PrintAccessory::fileFor(const std::string& fallback) const {
  if (!validRow(*this)) return fallback;
  const std::string& own = choices[static_cast<size_t>(selected)].pdfPath;
  return own.empty() ? fallback : own;
}

bool PrintAccessory::monochromeChosen() const {
  return validRow(*this) && choices[static_cast<size_t>(selected)].monochrome;
}

PrintService& PrintService::shared() { return *sharedService(); }

// Null is ignored, so shared() always has an object to return. A replacement destroys the previous
// service, and references to it with it.
void PrintService::setShared(std::unique_ptr<PrintService> service) {
  if (service) sharedService() = std::move(service);
}

PrintResult PrintService::printPDF(const std::string& pdfPath, const PrintOptions& options, Window* parent) {
  lastError_.clear();
  const PrinterList known = printers();
  if (known.empty()) return PrintResult::NoPrinter;
  // Opened only to see that it can be read.
  if (!std::ifstream(pdfPath, std::ios::binary)) return PrintResult::Failed;
  PrintChoice choice;
  const PrintResult chosen = choose(options, known, parent, choice);
  // From choose, Printed means go ahead; nothing has been submitted yet.
  if (chosen != PrintResult::Printed) return chosen;
  const std::string& file = options.accessory ? options.accessory->fileFor(pdfPath) : pdfPath;
  return submit(file, choice, options, lastError_);
}

}  // namespace kit
