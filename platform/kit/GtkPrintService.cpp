#include <cairo-pdf.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "Application.h"
#include "GtkBackend.h"
#include "PrintService.h"
#include "Window.h"

// The dialog is GTK's; the job is sent with libcups rather than through GTK's print job, which
// reports a job CUPS refused (a quota, a user not allowed) as printed.
namespace kit {
namespace {

constexpr int kFollowSeconds = 2;
constexpr int kFollowLimitSeconds = 3600;

// The file's bytes as a poppler document (the file may be removed once this returns).
PopplerDocument* loadDocument(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the print file cannot be read";
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* failure = nullptr;
  PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &failure);
  g_bytes_unref(data);
  if (!document) {
    error = failure ? failure->message : "the print file is not a PDF";
    if (failure) g_error_free(failure);
  }
  return document;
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
  return rows;
}

// What the user chose in the dialog.
struct Choice {
  std::string printer;
  GtkPrintSettings* settings = nullptr;
  GtkPageSetup* pageSetup = nullptr;
  ~Choice() {
    if (settings) g_object_unref(settings);
    if (pageSetup) g_object_unref(pageSetup);
  }
};

// False when the dialog was cancelled.
bool askUser(Window* parent, const PrintOptions& options, Choice& choice) {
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
    choice.printer = gtk_printer_get_name(printer);
    choice.settings = gtk_print_unix_dialog_get_settings(print);
    choice.pageSetup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(print)));
  }
  gtk_widget_destroy(dialog);
  return ok;
}

// The pages (0-based) the settings ask for, of `count`.
std::vector<int> chosenPages(GtkPrintSettings* settings, int count) {
  std::set<int> pages;
  if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
    gint ranges = 0;
    GtkPageRange* range = gtk_print_settings_get_page_ranges(settings, &ranges);
    for (gint i = 0; i < ranges; ++i) {
      for (int page = std::max(0, range[i].start); page <= std::min(count - 1, range[i].end); ++page) pages.insert(page);
    }
    g_free(range);
  } else {
    for (int page = 0; page < count; ++page) pages.insert(page);
  }
  return {pages.begin(), pages.end()};
}

cairo_status_t writeTo(void* fd, const unsigned char* data, unsigned length) {
  while (length > 0) {
    const ssize_t written = write(*static_cast<int*>(fd), data, length);
    if (written <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += written;
    length -= static_cast<unsigned>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Draws one page on the paper: turned when the page and the paper lie differently, fitted,
// scaled and centred.
void drawPage(cairo_t* cr, PopplerPage* page, double paperWidth, double paperHeight, const PrintOptions& options) {
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  const bool turn = options.autoRotate && (width > height) != (paperWidth > paperHeight);
  const double drawnWidth = turn ? height : width, drawnHeight = turn ? width : height;
  double scale = options.scale;
  if (options.fitToPage && drawnWidth > 0 && drawnHeight > 0)
    scale *= std::min(paperWidth / drawnWidth, paperHeight / drawnHeight);
  cairo_save(cr);
  cairo_translate(cr, (paperWidth - drawnWidth * scale) / 2, (paperHeight - drawnHeight * scale) / 2);
  cairo_scale(cr, scale, scale);
  if (turn) {
    cairo_translate(cr, height, 0);
    cairo_rotate(cr, M_PI / 2);
  }
  poppler_page_render_for_printing(page, cr);
  cairo_restore(cr);
  cairo_show_page(cr);
}

// Writes the chosen pages of `document` on the chosen paper into a new file at `path`, readable
// by its owner only; false with `error`.
bool writeJobFile(PopplerDocument* document, const Choice& choice, const PrintOptions& options, const std::string& path,
                  std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::string("the job file cannot be written: ") + std::strerror(errno);
    return false;
  }
  const double paperWidth = gtk_page_setup_get_page_width(choice.pageSetup, GTK_UNIT_POINTS) +
                            gtk_page_setup_get_left_margin(choice.pageSetup, GTK_UNIT_POINTS) +
                            gtk_page_setup_get_right_margin(choice.pageSetup, GTK_UNIT_POINTS);
  const double paperHeight = gtk_page_setup_get_page_height(choice.pageSetup, GTK_UNIT_POINTS) +
                             gtk_page_setup_get_top_margin(choice.pageSetup, GTK_UNIT_POINTS) +
                             gtk_page_setup_get_bottom_margin(choice.pageSetup, GTK_UNIT_POINTS);
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeTo, &fd, paperWidth, paperHeight);
  cairo_t* cr = cairo_create(surface);
  const std::vector<int> pages = chosenPages(choice.settings, poppler_document_get_n_pages(document));
  for (int number : pages) {
    PopplerPage* page = poppler_document_get_page(document, number);
    if (!page) continue;
    drawPage(cr, page, paperWidth, paperHeight, options);
    g_object_unref(page);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && !pages.empty();
  cairo_surface_destroy(surface);
  close(fd);
  if (!ok) error = pages.empty() ? "no page in the chosen range" : "the job file cannot be written";
  return ok;
}

// The job's options: copies, collation and order as asked, and every printer option of the
// dialog's printer tabs (GTK keeps them as "cups-" settings).
int jobOptions(GtkPrintSettings* settings, cups_option_t** options) {
  struct Collected {
    int count = 0;
    cups_option_t** options;
  } collected{0, options};
  gtk_print_settings_foreach(settings, +[](const gchar* key, const gchar* value, gpointer data) {
    auto* into = static_cast<Collected*>(data);
    if (std::strncmp(key, "cups-", 5) == 0 && value) into->count = cupsAddOption(key + 5, value, into->count, into->options);
  }, &collected);
  int count = collected.count;
  count = cupsAddOption("copies", std::to_string(std::max(1, gtk_print_settings_get_n_copies(settings))).c_str(), count, options);
  count = cupsAddOption("collate", gtk_print_settings_get_collate(settings) ? "true" : "false", count, options);
  if (gtk_print_settings_get_reverse(settings)) count = cupsAddOption("outputorder", "reverse", count, options);
  return count;
}

// Follows a job CUPS took until it ends; one that ends without printing is told.
struct FollowedJob {
  std::string printer;
  int id = 0;
  int secondsLeft = kFollowLimitSeconds;
  std::function<void(const std::string&)> onFailed;
};

gboolean followJob(gpointer data) {
  auto* job = static_cast<FollowedJob*>(data);
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, job->printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id != job->id) continue;
    state = jobs[i].state;
    found = true;
  }
  cupsFreeJobs(count, jobs);
  job->secondsLeft -= kFollowSeconds;
  // A job stopped at the printer (it could not print it) is told as one that failed.
  const bool failed = found && (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED);
  const bool ended = !found || failed || state == IPP_JSTATE_COMPLETED || job->secondsLeft <= 0;
  if (failed && job->onFailed)
    job->onFailed(state == IPP_JSTATE_CANCELED ? "the job was cancelled at the printer" : "the printer stopped the job");
  if (!ended) return G_SOURCE_CONTINUE;
  delete job;
  return G_SOURCE_REMOVE;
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
  lastError_.clear();
  const std::vector<std::string> all = printers();
  if (all.empty()) return PrintResult::NoPrinter;
  if (!std::ifstream(path, std::ios::binary)) return PrintResult::Failed;
  Choice choice;
  if (options.showDialog) {
    if (!askUser(parent, options, choice)) return PrintResult::Cancelled;
  } else {
    const char* preferred = cupsGetDefault();
    choice.printer = preferred ? preferred : all.front();
    choice.settings = gtk_print_settings_new();
    choice.pageSetup = gtk_page_setup_new();
  }
  auto fail = [&](const std::string& reason) {
    lastError_ = reason;
    std::fprintf(stderr, "kit: printing failed: %s\n", reason.c_str());
    return PrintResult::Failed;
  };
  // Only the queues of CUPS are printed to (GTK's dialog also offers printing to a file).
  if (std::find(all.begin(), all.end(), choice.printer) == all.end()) return fail("\"" + choice.printer + "\" is no printer");

  const std::string& file = options.accessory ? options.accessory->fileFor(path) : path;
  std::string error;
  PopplerDocument* document = loadDocument(file, error);
  if (!document) return fail(error);
  // The job's file lies beside the file printed (a private folder) and goes once CUPS has it.
  const std::string jobFile = path.substr(0, path.rfind('/') + 1) + "job-" + std::to_string(getpid()) + ".pdf";
  unlink(jobFile.c_str());
  const bool written = writeJobFile(document, choice, options, jobFile, error);
  g_object_unref(document);
  if (!written) {
    unlink(jobFile.c_str());
    return fail(error);
  }
  cups_option_t* cupsOptions = nullptr;
  const int count = jobOptions(choice.settings, &cupsOptions);
  const int job = cupsPrintFile(choice.printer.c_str(), jobFile.c_str(), options.jobName.c_str(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  unlink(jobFile.c_str());
  if (job == 0) return fail(cupsLastErrorString());
  g_timeout_add_seconds(kFollowSeconds, followJob, new FollowedJob{choice.printer, job, kFollowLimitSeconds, options.onJobFailed});
  return PrintResult::Printed;
}

}  // namespace kit
