#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "Application.h"
#include "CupsJobFollower.h"
#include "GtkBackend.h"
#include "PrintLibraries.h"
#include "PrintService.h"
#include "Window.h"

// The dialog is GTK's; the job is sent with libcups rather than through GTK's print job, which
// reports a job CUPS refused (a quota, a user not allowed) as printed. The file goes as it is:
// CUPS picks the pages, makes the copies, fits the pages to the paper and turns them.
namespace kit {
namespace {

// The page count of the PDF at `path`; -1 with `error` when it is not one that can be read.
int pageCount(const std::string& path, std::string& error) {
  const PopplerCalls* poppler = popplerCalls(error);
  if (!poppler) return -1;
  GError* failure = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &failure);
  PopplerDocument* document = uri ? poppler->documentNewFromFile(uri, nullptr, &failure) : nullptr;
  g_free(uri);
  if (!document) {
    error = failure ? failure->message : "the print file is not a PDF";
    if (failure) g_error_free(failure);
    return -1;
  }
  const int count = poppler->documentGetNPages(document);
  g_object_unref(document);
  return count;
}

// The accessory's tab: one radio button per choice; a toggle tells the accessory at once.
GtkWidget* accessoryTab(PrintAccessory& accessory) {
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
    // A dialog taken apart after the print tells nothing.
    if (!gtk_toggle_button_get_active(button) || !gtk_widget_get_mapped(GTK_WIDGET(button))) return;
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
  return rows;
}

// What the user chose in the dialog.
struct DialogAnswer {
  std::string printer;
  GtkPrintSettings* settings = nullptr;
  GtkPageSetup* pageSetup = nullptr;
  ~DialogAnswer() {
    if (settings) g_object_unref(settings);
    if (pageSetup) g_object_unref(pageSetup);
  }
};

// False when the dialog was cancelled.
bool askUser(Window* parent, const PrintOptions& options, DialogAnswer& answer) {
  GtkWidget* top = parent ? GtkBackend::toplevel(*parent) : nullptr;
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", top ? GTK_WINDOW(top) : nullptr);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      print, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE));
  gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
  GtkPrintSettings* initial = gtk_print_settings_new();
  gtk_print_settings_set_n_copies(initial, std::max(1, options.copies));
  gtk_print_unix_dialog_set_settings(print, initial);
  g_object_unref(initial);
  PrintAccessory* accessory = options.accessory.get();
  if (accessory && !accessory->choices.empty())
    gtk_print_unix_dialog_add_custom_tab(print, accessoryTab(*accessory), gtk_label_new(accessory->title.c_str()));
  Application::shared().pushMode(ModalPanelRunLoopMode);
  bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  Application::shared().popMode();
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
  ok = ok && printer;
  if (ok) {
    answer.printer = gtk_printer_get_name(printer);
    answer.settings = gtk_print_unix_dialog_get_settings(print);
    answer.pageSetup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(print)));
  }
  // Gone from the screen now; taken apart once the print is on its way.
  gtk_widget_hide(dialog);
  g_idle_add(+[](gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    return G_SOURCE_REMOVE;
  }, dialog);
  return ok;
}

// The ranges of pages the settings ask for (none: all pages).
std::vector<std::pair<int, int>> chosenRanges(GtkPrintSettings* settings) {
  std::vector<std::pair<int, int>> ranges;
  if (gtk_print_settings_get_print_pages(settings) != GTK_PRINT_PAGES_RANGES) return ranges;
  gint count = 0;
  GtkPageRange* range = gtk_print_settings_get_page_ranges(settings, &count);
  for (gint i = 0; i < count; ++i) ranges.emplace_back(range[i].start, range[i].end);
  g_free(range);
  return ranges;
}

// The paper as CUPS names it ("iso_a4_210x297mm"), or "" when it has no such name.
std::string mediaName(GtkPageSetup* pageSetup) {
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(pageSetup);
  if (!paper) return "";
  const int width = static_cast<int>(std::lround(gtk_paper_size_get_width(paper, GTK_UNIT_MM) * 100));
  const int length = static_cast<int>(std::lround(gtk_paper_size_get_height(paper, GTK_UNIT_MM) * 100));
  std::string error;
  const CupsCalls* cups = cupsCalls(error);  // loaded when the printer list was asked for
  pwg_media_t* media = cups ? cups->mediaForSize(width, length) : nullptr;
  return media && media->pwg ? media->pwg : "";
}

// IPP's orientation-requested for the page setup's orientation.
const char* orientationRequested(GtkPageSetup* pageSetup) {
  switch (gtk_page_setup_get_orientation(pageSetup)) {
    case GTK_PAGE_ORIENTATION_LANDSCAPE: return "4";
    case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE: return "5";
    case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT: return "6";
    default: return "3";
  }
}

// The dialog's answer as CUPS options: every printer option of its printer tabs (GTK keeps them
// as "cups-" settings), then copies, collation, order, the pages per sheet and sides asked for,
// the paper and its orientation.
std::vector<std::pair<std::string, std::string>> settingsOf(const DialogAnswer& answer) {
  std::vector<std::pair<std::string, std::string>> settings;
  gtk_print_settings_foreach(answer.settings, +[](const gchar* key, const gchar* value, gpointer data) {
    auto* into = static_cast<std::vector<std::pair<std::string, std::string>>*>(data);
    if (std::strncmp(key, "cups-", 5) == 0 && value) into->emplace_back(key + 5, value);
  }, &settings);
  GtkPrintSettings* s = answer.settings;
  settings.emplace_back("copies", std::to_string(std::max(1, gtk_print_settings_get_n_copies(s))));
  settings.emplace_back("collate", gtk_print_settings_get_collate(s) ? "true" : "false");
  if (gtk_print_settings_get_reverse(s)) settings.emplace_back("outputorder", "reverse");
  if (gtk_print_settings_get_number_up(s) > 1) settings.emplace_back("number-up", std::to_string(gtk_print_settings_get_number_up(s)));
  const GtkPageSet pageSet = gtk_print_settings_get_page_set(s);
  if (pageSet != GTK_PAGE_SET_ALL) settings.emplace_back("page-set", pageSet == GTK_PAGE_SET_EVEN ? "even" : "odd");
  const std::string media = mediaName(answer.pageSetup);
  if (!media.empty()) settings.emplace_back("media", media);
  settings.emplace_back("orientation-requested", orientationRequested(answer.pageSetup));
  return settings;
}

// CUPS's page-ranges ("1-3,5") of `ranges` (from 0) within `count` pages; "" for all pages,
// "-" when none of the ranges holds a page.
std::string pageRanges(const std::vector<std::pair<int, int>>& ranges, int count) {
  if (ranges.empty()) return "";
  std::set<std::pair<int, int>> kept;
  for (const auto& [start, end] : ranges) {
    const int first = std::max(0, start), last = std::min(count - 1, end);
    if (first <= last) kept.emplace(first + 1, last + 1);
  }
  std::string text;
  for (const auto& [first, last] : kept) {
    if (!text.empty()) text += ",";
    text += first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
  }
  return text.empty() ? "-" : text;
}

// Whether the queue `dest` says it prints `value` for the IPP attribute `name` (asked of the
// scheduler for that attribute alone).
bool queueSupports(const CupsCalls& cups, cups_dest_t* dest, const char* name, const char* value) {
  const char* uri = cups.getOption("printer-uri-supported", dest->num_options, dest->options);
  if (!uri) return false;
  const std::string supported = std::string(name) + "-supported";
  ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, supported.c_str());
  ipp_t* response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* values = response ? cups.findAttribute(response, supported.c_str(), IPP_TAG_ZERO) : nullptr;
  const bool found = values && cups.containsString(values, value);
  cups.deleteIpp(response);
  return found;
}

// The queue's address, which the scheduler knows its jobs by.
std::string printerUri(const CupsCalls& cups, cups_dest_t* dest) {
  const char* uri = cups.getOption("printer-uri-supported", dest->num_options, dest->options);
  return uri ? uri : "ipp://localhost/printers/" + std::string(dest->name);
}

}  // namespace

PrinterList GtkPrintService::printers() {
  std::string error;
  const CupsCalls* cups = cupsCalls(error);
  if (!cups) {
    std::fprintf(stderr, "kit: no printers: %s\n", error.c_str());
    return {};
  }
  cups_dest_t* dests = nullptr;
  int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
  PrinterList list;
  for (int i = 0; i < count; ++i) list.names.emplace_back(dests[i].name);
  cups->freeDests(count, dests);
  if (list.empty()) return list;
  const char* preferred = cups->getDefault();
  if (preferred) list.preferred = preferred;
  return list;
}

PrintResult GtkPrintService::choose(const PrintOptions& options, const PrinterList& known, Window* parent,
                                    PrintChoice& choice) {
  if (known.empty()) return PrintResult::NoPrinter;
  choice = PrintChoice{};
  if (options.showDialog) {
    DialogAnswer answer;
    if (!askUser(parent, options, answer)) return PrintResult::Cancelled;
    choice.printer = answer.printer;
    choice.pageRanges = chosenRanges(answer.settings);
    choice.settings = settingsOf(answer);
  } else {
    choice.printer = known.preferred.empty() ? known.names.front() : known.preferred;
    choice.settings.emplace_back("copies", std::to_string(std::max(1, options.copies)));
  }
  choice.monochrome = options.accessory && options.accessory->monochromeChosen();
  return PrintResult::Printed;
}

PrintResult GtkPrintService::submit(const std::string& path, const PrintChoice& choice, const PrintOptions& options,
                                    std::string& error) {
  auto fail = [&](const std::string& reason) {
    error = reason;
    std::fprintf(stderr, "kit: printing failed: %s\n", reason.c_str());
    return PrintResult::Failed;
  };
  std::string why;
  const CupsCalls* cups = cupsCalls(why);
  if (!cups) return fail(why);
  // Only the queues of CUPS are printed to (GTK's dialog also offers printing to a file).
  cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, choice.printer.c_str(), nullptr);
  if (!dest) return fail("\"" + choice.printer + "\" is no printer");
  const auto freeDest = [cups](cups_dest_t* d) { cups->freeDests(1, d); };
  std::unique_ptr<cups_dest_t, decltype(freeDest)> destination(dest, freeDest);
  const int count = pageCount(path, why);
  if (count < 0) return fail(why);
  const std::string ranges = pageRanges(choice.pageRanges, count);
  if (ranges == "-" || count == 0) return fail("no page in the chosen range");

  cups_option_t* cupsOptions = nullptr;
  int n = 0;
  for (const auto& [name, value] : choice.settings) n = cups->addOption(name.c_str(), value.c_str(), n, &cupsOptions);
  if (!ranges.empty()) n = cups->addOption("page-ranges", ranges.c_str(), n, &cupsOptions);
  if (options.fitToPage) n = cups->addOption("print-scaling", "fit", n, &cupsOptions);
  // A queue that can print in black only is asked to for black and white, and for colour where
  // it could otherwise print in greys by default.
  const char* colourMode = choice.monochrome ? "monochrome" : "color";
  if (queueSupports(*cups, dest, "print-color-mode", colourMode))
    n = cups->addOption("print-color-mode", colourMode, n, &cupsOptions);
  const int job =
      cups->printFile2(CUPS_HTTP_DEFAULT, choice.printer.c_str(), path.c_str(), options.jobName.c_str(), n, cupsOptions);
  cups->freeOptions(n, cupsOptions);
  if (job == 0) return fail(cups->lastErrorString());
  CupsJobFollower::follow(printerUri(*cups, dest), job, options.onJobFailed);
  return PrintResult::Printed;
}

}  // namespace kit
