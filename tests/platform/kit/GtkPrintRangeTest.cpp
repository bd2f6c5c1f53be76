// Page ranges and copies chosen in GTK's print dialog as a person types them, counted in what
// reaches the printer: a CUPS scheduler of the test's own whose queue writes each job to a file. Every page
// of the five-page file names itself, so the pages that arrived are read back by their text,
// whatever way the service hands the job to CUPS. A thread of its own plays the user through the
// X server while the main thread sits in the dialog; the test starts an X server of its own when
// GTK has not opened one yet, so that its keys reach no window of another test.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cups/cups.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Eventually.h"
#include "GtkTestDisplay.h"
#include "PdfInspector.h"
#include "PrintService.h"
#include "PrivateCups.h"
#include "RequiredTools.h"
#include "ScreenDriver.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::PdfInspector;
using vantrel_test::PrivateCups;

constexpr int kWaitMs = 90000;  // generous: a loaded machine under the sanitizers
const std::string kQueue = "Ward";
const char* const kSheetNames[] = {"Sheet-one", "Sheet-two", "Sheet-three", "Sheet-four", "Sheet-five"};

// What the print dialog holds, read on the main thread while the dialog runs, as an assistive
// tool would: whether its printer's details have come, and the pages (from 1) of its range.
class DialogWatch {
 public:
  DialogWatch() : source_(g_timeout_add(50, &DialogWatch::look, this)) {}
  ~DialogWatch() { g_source_remove(source_); }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  std::vector<int> pages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_;
  }
  std::atomic<bool> printerReady{false};
  std::atomic<int> copies{0};

 private:
  static gboolean look(gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (!GTK_IS_PRINT_UNIX_DIALOG(item->data)) continue;
      GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(item->data);
      GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
      watch->printerReady = printer != nullptr && gtk_printer_has_details(printer);
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
      watch->copies = gtk_print_settings_get_n_copies(settings);
      std::vector<int> pages;
      if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
        gint count = 0;
        GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
        for (gint i = 0; i < count; ++i) {
          for (int page = ranges[i].start; page <= ranges[i].end; ++page) pages.push_back(page + 1);
        }
        g_free(ranges);
      }
      g_object_unref(settings);
      std::lock_guard<std::mutex> lock(watch->mutex_);
      watch->pages_ = pages;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }

  guint source_;
  mutable std::mutex mutex_;
  std::vector<int> pages_;
};

class GtkPrintRangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { available_ = kit_test::startGtkOnOwnDisplay(); }
  void SetUp() override {
    ASSERT_TRUE(available_) << "GTK found no display";
    ASSERT_TRUE(PrivateCups::available());
    ASSERT_TRUE(vantrel_test::toolsPresent({"/usr/bin/xdotool", "/usr/bin/pdftotext"}));
    std::string error;
    ASSERT_TRUE(cups_.start(error)) << error;
    ASSERT_TRUE(cups_.addQueue(kQueue, true, error)) << error;
    setenv("CUPS_SERVER", cups_.server().c_str(), 1);
    cupsSetServer(nullptr);  // libcups keeps the server it read first
    folder_ = fs::path(cups_.folder()) / "private";
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    artefacts_ = PdfInspector::artefactFolder("GtkPrintRangeTest");
    pdf_ = (folder_ / "five-sheets.pdf").string();
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf_.c_str(), 843, 597);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_size(cr, 24);
    for (const char* name : kSheetNames) {
      cairo_move_to(cr, 100, 100);
      cairo_show_text(cr, name);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  void TearDown() override {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  // The user at the dialog: once it shows the printer's details, goes to the field of
  // `mnemonic` ("alt+e": the page range), types `text` over what it holds, leaves the field and,
  // once `holds` says the dialog has it, prints. Empty, or what went wrong (the dialog is then
  // cancelled, so that the main thread comes back).
  static std::string answerDialog(vantrel_test::ScreenDriver& user, const DialogWatch& watch, const std::string& mnemonic,
                                  const std::string& text, const std::function<bool()>& holds, const std::string& picture) {
    std::vector<unsigned long> dialogs;
    if (!user.waitUntil([&] { return !(dialogs = user.windowsTitled("^Print$")).empty(); }, kWaitMs)) return "no print dialog";
    auto cancel = [&](const std::string& why) {
      user.screenshot(picture);
      user.focus(dialogs.front());
      user.key("Escape");
      return why;
    };
    if (!user.waitUntil([&] { return watch.printerReady.load(); }, kWaitMs)) return cancel("the printer's details never came");
    const bool typed = user.waitUntil([&] {
      user.focus(dialogs.front());
      user.key(mnemonic);
      user.key("ctrl+a");
      user.type(text);
      user.key("Tab");
      return user.waitUntil(holds, 5000);
    }, kWaitMs);
    if (!typed) return cancel("the dialog never held " + text);
    user.screenshot(picture);
    const bool printed = user.waitUntil([&] {
      user.focus(dialogs.front());
      user.key("alt+p");
      return user.waitUntil([&] { return user.windowsTitled("^Print$").empty(); }, 10000);
    }, kWaitMs);
    return printed ? "" : cancel("the print dialog stays");
  }

  // Prints the file through the dialog while `person` plays the user; empty, or what went wrong.
  std::string printThroughDialog(const std::function<std::string()>& person) {
    kit::GtkPrintService service;
    kit::PrintOptions options;
    std::string failure;
    std::atomic<bool> done{false};
    std::thread user([&] {
      failure = person();
      done = true;
    });
    const kit::PrintResult result = service.printPDF(pdf_, options, nullptr);
    // The loop takes the dialog off the screen, which the user waits to see.
    kit::Application::shared().runUntil([&] { return done.load(); }, kWaitMs);
    user.join();
    if (!failure.empty()) return failure;
    return result == kit::PrintResult::Printed ? "" : "not printed: " + service.lastError();
  }

  // The sheets of the queue's last job, by the name each page shows.
  std::vector<std::string> sheetsPrinted(const std::string& keptAs) const {
    const std::string kept = artefacts_ + "/" + keptAs + ".pdf";
    std::error_code ignored;
    fs::copy_file(cups_.outputOf(kQueue), kept, fs::copy_options::overwrite_existing, ignored);
    const PdfInspector pdf(kept);
    std::vector<std::string> sheets;
    if (!pdf.ok()) return {"unreadable: " + pdf.error()};
    for (const std::string& text : pdf.pageTexts()) {
      std::string shown = "a page naming no sheet";
      for (const char* name : kSheetNames) {
        if (text.find(name) != std::string::npos) shown = name;
      }
      sheets.push_back(shown);
    }
    return sheets;
  }

  static bool available_;
  PrivateCups cups_;
  fs::path folder_;
  std::string pdf_, artefacts_;
};
bool GtkPrintRangeTest::available_ = false;

TEST_F(GtkPrintRangeTest, EveryPageOfEachRangeReachesThePrinterAndNoOther) {
  struct Case {
    const char* range;
    const char* name;  // of the artefacts
    std::vector<int> pages;
    std::vector<std::string> sheets;
  } cases[] = {
      {"2", "page-2", {2}, {"Sheet-two"}},
      {"1-2", "pages-1-2", {1, 2}, {"Sheet-one", "Sheet-two"}},
      {"2-3,5", "pages-2-3-and-5", {2, 3, 5}, {"Sheet-two", "Sheet-three", "Sheet-five"}},
  };
  vantrel_test::ScreenDriver user;  // xdotool on the display GTK uses
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const int before = cups_.completedJobs(kQueue);
    DialogWatch watch;
    const std::string failure = printThroughDialog([&] {
      return answerDialog(user, watch, "alt+e", c.range, [&] { return watch.pages() == c.pages; },
                          artefacts_ + "/" + c.name + "-dialog.png");
    });
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(vantrel_test::eventually([&] { return cups_.completedJobs(kQueue) > before; }, kWaitMs, 50))
        << "no job completed: " << cups_.log();
    EXPECT_EQ(sheetsPrinted(c.name), c.sheets);
  }
}

// The number of copies the user types into the dialog is the job's: CUPS holds it and makes
// them (the dialog starts at one copy).
TEST_F(GtkPrintRangeTest, TheCopiesChosenInTheDialogReachTheJob) {
  vantrel_test::ScreenDriver user;
  const int before = cups_.completedJobs(kQueue);
  DialogWatch watch;
  const std::string failure = printThroughDialog([&] {
    return answerDialog(user, watch, "alt+s", "3", [&] { return watch.copies.load() == 3; },
                        artefacts_ + "/three-copies-dialog.png");
  });
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(vantrel_test::eventually([&] { return cups_.completedJobs(kQueue) > before; }, kWaitMs, 50))
      << "no job completed: " << cups_.log();
  const std::map<std::string, std::string> job = cups_.jobAttributes(cups_.lastJob(kQueue));
  EXPECT_EQ(job.count("copies") ? job.at("copies") : "none", "3");
  const std::vector<std::string> sheets = sheetsPrinted("three-copies");
  EXPECT_EQ(sheets.size(), 3 * std::size(kSheetNames)) << ::testing::PrintToString(sheets);
}

}  // namespace
