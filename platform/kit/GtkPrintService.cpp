#include <cups/cups.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdio>
#include <fstream>

#include "Application.h"
#include "GtkBackend.h"
#include "PrintService.h"
#include "Window.h"

namespace kit {
namespace {
// The printer and copies the user picked; false when the dialog was cancelled.
bool askUser(Window* parent, std::string& printer, int& copies) {
  GtkWidget* top = parent ? GtkBackend::toplevel(*parent) : nullptr;
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", top ? GTK_WINDOW(top) : nullptr);
  gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog), GTK_PRINT_CAPABILITY_COPIES);
  Application::shared().pushMode(ModalPanelRunLoopMode);
  bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  Application::shared().popMode();
  if (ok) {
    GtkPrinter* selected = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dialog));
    if (selected) printer = gtk_printer_get_name(selected);
    copies = std::max(1, gtk_print_settings_get_n_copies(settings));
    g_object_unref(settings);
    ok = selected != nullptr;
  }
  gtk_widget_destroy(dialog);
  return ok;
}
}  // namespace

std::vector<std::string> GtkPrintService::printers() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(dests[i].name);
  cupsFreeDests(count, dests);
  return names;
}

PrintResult GtkPrintService::printPDF(const std::string& path, const PrintOptions& options, Window* parent) {
  std::vector<std::string> all = printers();
  if (all.empty()) return PrintResult::NoPrinter;
  if (!std::ifstream(path, std::ios::binary)) return PrintResult::Failed;
  std::string printer = all.front();
  if (const char* preferred = cupsGetDefault()) printer = preferred;
  int copies = options.copies;
  if (options.showDialog && !askUser(parent, printer, copies)) return PrintResult::Cancelled;

  // CUPS fits, turns and scales the PDF pages itself.
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  auto add = [&](const char* name, const std::string& value) { count = cupsAddOption(name, value.c_str(), count, &cupsOptions); };
  add("copies", std::to_string(copies));
  if (options.fitToPage) {
    add("fit-to-page", "true");
    add("print-scaling", "fit");
  }
  add("scaling", std::to_string(static_cast<int>(options.scale * 100 + 0.5)));
  if (!options.autoRotate) add("orientation-requested", "3");
  std::string margin = std::to_string(static_cast<int>(options.marginPoints));
  for (const char* side : {"page-left", "page-right", "page-top", "page-bottom"}) add(side, margin);
  int job = cupsPrintFile(printer.c_str(), path.c_str(), options.jobName.c_str(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  if (job == 0) {
    std::fprintf(stderr, "kit: printing failed: %s\n", cupsLastErrorString());
    return PrintResult::Failed;
  }
  return PrintResult::Printed;
}

}  // namespace kit
