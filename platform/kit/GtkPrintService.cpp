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
// The accessory's tab: one radio button per choice; a toggle tells the accessory at once.
void addAccessoryTab(GtkWidget* dialog, PrintAccessory& accessory) {
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(rows), 12);
  std::vector<GtkWidget*> buttons;
  GSList* group = nullptr;
  for (const PrintAccessory::Choice& choice : accessory.choices) {
    GtkWidget* button = gtk_radio_button_new_with_label(group, choice.title.c_str());
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(button));
    gtk_box_pack_start(GTK_BOX(rows), button, FALSE, FALSE, 0);
    buttons.push_back(button);
  }
  if (accessory.selected >= 0 && accessory.selected < static_cast<int>(buttons.size()))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(buttons[static_cast<size_t>(accessory.selected)]), TRUE);
  auto toggled = +[](GtkToggleButton* button, gpointer data) {
    if (!gtk_toggle_button_get_active(button)) return;
    auto* chosen = static_cast<PrintAccessory*>(data);
    const int row = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "kit-row"));
    if (row == chosen->selected) return;
    chosen->select(row);
    if (chosen->onChoose) chosen->onChoose(row);
  };
  for (size_t row = 0; row < buttons.size(); ++row) {
    g_object_set_data(G_OBJECT(buttons[row]), "kit-row", GINT_TO_POINTER(static_cast<int>(row)));
    g_signal_connect(buttons[row], "toggled", G_CALLBACK(toggled), &accessory);
  }
  gtk_widget_show_all(rows);
  gtk_print_unix_dialog_add_custom_tab(GTK_PRINT_UNIX_DIALOG(dialog), rows, gtk_label_new(accessory.title.c_str()));
}

// The printer and copies the user picked (and the accessory's row); false when the dialog was
// cancelled.
bool askUser(Window* parent, PrintAccessory* accessory, std::string& printer, int& copies) {
  GtkWidget* top = parent ? GtkBackend::toplevel(*parent) : nullptr;
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", top ? GTK_WINDOW(top) : nullptr);
  gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog), GTK_PRINT_CAPABILITY_COPIES);
  if (accessory && !accessory->choices.empty()) addAccessoryTab(dialog, *accessory);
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
  PrintAccessory* accessory = options.accessory.get();
  if (options.showDialog && !askUser(parent, accessory, printer, copies)) return PrintResult::Cancelled;
  const std::string file = accessory ? accessory->fileFor(path) : path;
  if (!std::ifstream(file, std::ios::binary)) return PrintResult::Failed;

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
  int job = cupsPrintFile(printer.c_str(), file.c_str(), options.jobName.c_str(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  if (job == 0) {
    std::fprintf(stderr, "kit: printing failed: %s\n", cupsLastErrorString());
    return PrintResult::Failed;
  }
  return PrintResult::Printed;
}

}  // namespace kit
