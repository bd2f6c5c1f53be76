// The GTK print service against a CUPS scheduler of the test's own (no dialog: the dialog is
// driven in the end-to-end print test): the printer list is the scheduler's, a job reaches the
// queue's file on the queue's paper, a refused job fails with CUPS's reason, and nothing is left
// beside the printed file; a job the printer drops later is told. The file goes to CUPS as it is,
// with options for what CUPS does itself: the pages chosen, copies, fitting to the paper and
// black and white, handed over from any thread. A job CUPS holds is followed by asking for that
// job alone, on a thread of its own, and the printer list is asked on one: a scheduler that stalls
// holds no window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <cups/cups.h>
#include <glib.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include "Application.h"
#include "CupsJobFollower.h"
#include "Eventually.h"
#include "PdfInspector.h"
#include "PrintService.h"
#include "PrinterQuestion.h"
#include "PrivateCups.h"
#include "RequiredTools.h"
#include "ThreadWait.h"

namespace fs = std::filesystem;
using vantrel_test::PdfInspector;
using vantrel_test::PdfPageSize;
using vantrel_test::PrivateCups;

namespace {

class GtkPrintServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateCups::available());
    ASSERT_TRUE(vantrel_test::toolsPresent({"/usr/bin/pdfinfo", "/usr/bin/pdftotext"}));
    std::string error;
    ASSERT_TRUE(cups_.start(error)) << error;
    setenv("CUPS_SERVER", cups_.server().c_str(), 1);
    cupsSetServer(nullptr);  // libcups keeps the server it read first
    folder_ = fs::path(cups_.folder()) / "private";
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    // A two-page landscape file, as the report view's print file holds turned pages.
    pdf_ = (folder_ / "color.pdf").string();
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf_.c_str(), 843, 597);
    cairo_t* cr = cairo_create(surface);
    for (const char* text : {"first page", "second page"}) {
      cairo_move_to(cr, 100, 100);
      cairo_show_text(cr, text);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    options_.showDialog = false;
  }

  // A PDF of `pages` landscape pages, "page 1" ... on each, with a red block.
  std::string pagesFile(int pages) const {
    const std::string path = (folder_ / ("pages-" + std::to_string(pages) + ".pdf")).string();
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 843, 597);
    cairo_t* cr = cairo_create(surface);
    for (int page = 1; page <= pages; ++page) {
      cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
      cairo_rectangle(cr, 100, 150, 300, 200);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, 100, 100);
      cairo_show_text(cr, ("page " + std::to_string(page)).c_str());
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
  }

  void TearDown() override {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  // The files in the private folder besides the one printed.
  std::vector<std::string> leftBeside() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path() != pdf_) left.push_back(entry.path().filename());
    }
    return left;
  }

  // Sends the file to the default queue, held there until it is cancelled (the user's own
  // choice of "hold" in the dialog's job tab), as handed over on a thread of its own. The job's id.
  int heldJob(kit::GtkPrintService& service) {
    kit::PrintChoice choice;
    if (service.choose(options_, service.printers(), nullptr, choice) != kit::PrintResult::Printed) return 0;
    choice.settings.emplace_back("job-hold-until", "indefinite");
    std::string error;
    kit::PrintResult result = kit::PrintResult::Failed;
    std::thread([&] { result = service.submit(pdf_, choice, options_, error); }).join();
    EXPECT_EQ(result, kit::PrintResult::Printed) << error;
    return result == kit::PrintResult::Printed ? cups_.lastJob(choice.printer) : 0;
  }

  // Cancels job `job` at the scheduler and turns the main loop until the service told of a job.
  void cancelUntilTold(int job, const std::vector<std::string>& told) {
    std::string error;
    ASSERT_TRUE(cups_.cancelJob(job, error)) << error;
    EXPECT_TRUE(vantrel_test::eventually([&] {
      turnMainLoop();
      return !told.empty();
    }, 60000, 50)) << cups_.log();
  }

  // Runs what is due on the main loop.
  static void turnMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // Whether the thread named `name` waits for the scheduler's answer (not between two questions).
  static bool waitsOnScheduler(const char* name) {
    const std::optional<vantrel_test::ThreadWait> wait = vantrel_test::threadWait(name);
    return wait && wait->number != SYS_nanosleep && wait->number != SYS_clock_nanosleep;
  }

  // Stops the scheduler until release(). Should the window's thread wait for it after all, the
  // scheduler goes on by itself after a minute, so that the test ends (and fails).
  class StalledScheduler {
   public:
    explicit StalledScheduler(PrivateCups& cups) : cups_(cups) {
      cups_.pause();
      watchdog_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; })) return;
        fired_ = true;
        cups_.resume();
      });
    }
    ~StalledScheduler() { release(); }
    // Lets the scheduler go on; true when the watchdog had to.
    bool release() {
      if (watchdog_.joinable()) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          released_ = true;
        }
        changed_.notify_all();
        watchdog_.join();
        cups_.resume();
      }
      return fired_;
    }

   private:
    PrivateCups& cups_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false, fired_ = false;
    std::thread watchdog_;
  };

  // Whether posted work runs on the main loop while the thread named `name` waits for the
  // stalled scheduler (and it still does afterwards).
  static bool loopTurnsWhileWaiting(const char* name) {
    const bool waits = vantrel_test::eventually([&] {
      turnMainLoop();
      return waitsOnScheduler(name);
    }, 30000, 20);
    if (!waits) {
      ADD_FAILURE() << "no thread \"" << name << "\" waits for the stalled scheduler";
      return false;
    }
    bool turned = false;
    kit::Application::performOnMainThread([&] { turned = true; });
    return vantrel_test::eventually([&] {
      turnMainLoop();
      return turned;
    }, 30000, 5) && waitsOnScheduler(name);
  }

  PrivateCups cups_;
  fs::path folder_;
  std::string pdf_;
  kit::PrintOptions options_;
};

TEST_F(GtkPrintServiceTest, PrintsToTheSchedulersQueuesAndTellsARefusal) {
  kit::GtkPrintService service;
  EXPECT_TRUE(service.printers().empty());
  EXPECT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::NoPrinter);

  std::string error;
  ASSERT_TRUE(cups_.addQueue("Ward", true, error)) << error;
  ASSERT_TRUE(cups_.addQueue("Quota", false, error)) << error;
  const kit::PrinterList known = service.printers();
  EXPECT_EQ(known.names, (std::vector<std::string>{"Quota", "Ward"}));
  EXPECT_EQ(known.preferred, "Ward");

  // Taken: both pages reach the queue's file, turned onto its portrait paper.
  ASSERT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::Printed) << service.lastError();
  EXPECT_TRUE(leftBeside().empty()) << ::testing::PrintToString(leftBeside());
  ASSERT_TRUE(vantrel_test::eventually([&] { return cups_.completedJobs("Ward") == 1; }, 60000, 50)) << cups_.log();
  const PdfInspector printed(cups_.outputOf("Ward"));
  ASSERT_TRUE(printed.ok()) << printed.error();
  EXPECT_EQ(2, printed.pageCount());
  const PdfPageSize paper = printed.pageSize(1);
  EXPECT_GT(paper.height, paper.width) << "the landscape pages are not turned onto the portrait paper: " << paper.width
                                       << " x " << paper.height;
  EXPECT_NE(printed.text().find("second page"), std::string::npos) << printed.text();

  // Refused: the reason CUPS gave, nothing left behind, nothing printed.
  ASSERT_TRUE(cups_.exhaustQuota("Quota", error)) << error;
  ASSERT_TRUE(cups_.makeDefault("Quota", error)) << error;
  EXPECT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::Failed);
  EXPECT_EQ(service.lastError(), "Quota limit reached.");
  EXPECT_TRUE(leftBeside().empty()) << ::testing::PrintToString(leftBeside());
  EXPECT_EQ(cups_.completedJobs("Quota"), 1) << "only the quota's own job";

  // A file that is no PDF fails before anything is sent.
  std::ofstream(pdf_, std::ios::trunc) << "not a PDF";
  ASSERT_TRUE(cups_.makeDefault("Ward", error)) << error;
  EXPECT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::Failed);
  EXPECT_FALSE(service.lastError().empty());
  EXPECT_TRUE(leftBeside().empty()) << ::testing::PrintToString(leftBeside());
  EXPECT_EQ(cups_.completedJobs("Ward"), 1);
}

TEST_F(GtkPrintServiceTest, TheJobAsksCupsForThePagesCopiesFitAndColourChosen) {
  std::string error;
  ASSERT_TRUE(cups_.addQueue("Ward", true, error)) << error;
  const std::string file = pagesFile(5);
  kit::GtkPrintService service;
  kit::PrintChoice base;
  ASSERT_EQ(service.choose(options_, service.printers(), nullptr, base), kit::PrintResult::Printed);
  EXPECT_EQ(base.printer, "Ward");
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> ranges;  // from 0, as the dialog gives them
    bool monochrome;
    std::vector<int> pages;  // the pages that reach the paper, from 1
    const char* pageRanges;  // what CUPS was asked for ("" none)
  } const cases[] = {
      {"all pages in colour", {}, false, {1, 2, 3, 4, 5}, ""},
      {"page 2", {{1, 1}}, false, {2}, "2-2"},
      {"pages 1-2", {{0, 1}}, true, {1, 2}, "1-2"},
      {"pages 2-3 and 5", {{1, 2}, {4, 4}}, true, {2, 3, 5}, "2-3,5-5"},
      {"a range past the end", {{3, 9}}, false, {4, 5}, "4-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::PrintChoice choice = base;
    choice.pageRanges = c.ranges;
    choice.monochrome = c.monochrome;
    const int completed = cups_.completedJobs("Ward");
    // Handed over on a thread of its own, as the application does.
    kit::PrintResult result = kit::PrintResult::Failed;
    std::thread([&] { result = service.submit(file, choice, options_, error); }).join();
    ASSERT_EQ(result, kit::PrintResult::Printed) << error;
    ASSERT_TRUE(vantrel_test::eventually([&] { return cups_.completedJobs("Ward") == completed + 1; }, 60000, 50)) << cups_.log();
    const PdfInspector printed(cups_.outputOf("Ward"));
    ASSERT_TRUE(printed.ok()) << printed.error();
    EXPECT_EQ(static_cast<int>(c.pages.size()), printed.pageCount());
    const std::string text = printed.text();
    for (int page = 1; page <= 5; ++page) {
      const bool chosen = std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end();
      EXPECT_EQ(text.find("page " + std::to_string(page)) != std::string::npos, chosen) << "page " << page << ": " << text;
    }
    const std::map<std::string, std::string> job = cups_.jobAttributes(cups_.lastJob("Ward"));
    EXPECT_EQ(job.count("page-ranges") ? job.at("page-ranges") : "", c.pageRanges);
    EXPECT_EQ(job.count("print-color-mode") ? job.at("print-color-mode") : "", c.monochrome ? "monochrome" : "color");
    EXPECT_EQ(job.count("print-scaling") ? job.at("print-scaling") : "", "fit");
  }

  // Copies as chosen; a range with no page of the file fails before anything is sent.
  kit::PrintChoice copies = base;
  copies.settings = {{"copies", "2"}};
  ASSERT_EQ(service.submit(file, copies, options_, error), kit::PrintResult::Printed) << error;
  const std::map<std::string, std::string> job = cups_.jobAttributes(cups_.lastJob("Ward"));
  EXPECT_EQ(job.count("copies") ? job.at("copies") : "", "2");
  const int jobs = cups_.lastJob("Ward");
  kit::PrintChoice outside = base;
  outside.pageRanges = {{7, 9}};
  EXPECT_EQ(service.submit(file, outside, options_, error), kit::PrintResult::Failed);
  EXPECT_EQ(error, "no page in the chosen range");
  EXPECT_EQ(cups_.lastJob("Ward"), jobs);
  EXPECT_TRUE(fs::exists(file)) << "the caller's file is the caller's";
}

TEST_F(GtkPrintServiceTest, AJobThePrinterDropsLaterIsTold) {
  std::string error;
  ASSERT_TRUE(cups_.addBrokenQueue("Jammed", error)) << error;
  ASSERT_TRUE(cups_.makeDefault("Jammed", error)) << error;
  std::vector<std::string> told;
  options_.onJobFailed = [&](const std::string& reason) { told.push_back(reason); };
  kit::GtkPrintService service;
  // CUPS takes the job: the print itself succeeds.
  ASSERT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::Printed) << service.lastError();
  EXPECT_TRUE(leftBeside().empty()) << ::testing::PrintToString(leftBeside());
  // The service follows the job on the main loop until the printer gives up on it.
  EXPECT_TRUE(vantrel_test::eventually([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return !told.empty();
  }, 60000, 50)) << cups_.log();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].empty());
}

// With many old jobs in the queue's history, the follow-up asks for its job alone (never the
// history) and tells only what becomes of that one. Again with the scheduler's access log written
// late, as on a busy machine: the rig's own question for the job's id (a Get-Jobs) is logged after
// it had its answer, and must still not be counted as the follow-up's.
TEST_F(GtkPrintServiceTest, TheFollowUpAsksForItsJobAlone) {
  std::string error;
  ASSERT_TRUE(cups_.addQueue("Ward", true, error)) << error;
  ASSERT_TRUE(cups_.addHistory("Ward", 25, error)) << error;
  std::vector<std::string> told;
  options_.onJobFailed = [&](const std::string& reason) { told.push_back(reason); };
  kit::GtkPrintService service;
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the access log written late" : "the access log written at once");
    if (late) {
      ASSERT_TRUE(cups_.logLate(error)) << error;
    }
    told.clear();
    const int job = heldJob(service);
    ASSERT_GT(job, 0);
    // From here on nothing but the follow-up asks about jobs.
    size_t start = 0;
    ASSERT_TRUE(cups_.markAccessLog(start, error)) << error;
    const auto asked = [&](const std::string& operation) {
      const std::vector<std::string> all = cups_.operationsSince(start);
      return std::count(all.begin(), all.end(), operation);
    };
    ASSERT_TRUE(vantrel_test::eventually([&] { return asked("Get-Job-Attributes") + asked("Get-Jobs") >= 3; }, 60000, 50))
        << "the job is not followed: " << ::testing::PrintToString(cups_.operationsSince(start));
    EXPECT_EQ(asked("Get-Jobs"), 0) << "the follow-up asks for every job of the queue: "
                                    << ::testing::PrintToString(cups_.operationsSince(start));
    turnMainLoop();
    EXPECT_TRUE(told.empty()) << "told of another job: " << told.front();

    // Its own job cancelled: told once.
    cancelUntilTold(job, told);
    EXPECT_EQ(told, std::vector<std::string>{"the job was cancelled at the printer"});
  }
}

// A scheduler that stops answering while a job is followed holds only the follower: the main
// loop keeps turning, and once the scheduler answers again the job's end is told there.
TEST_F(GtkPrintServiceTest, AStalledSchedulerHoldsNoWindow) {
  std::string error;
  ASSERT_TRUE(cups_.addQueue("Ward", true, error)) << error;
  std::vector<std::string> told;
  std::thread::id toldOn;
  options_.onJobFailed = [&](const std::string& reason) {
    told.push_back(reason);
    toldOn = std::this_thread::get_id();
  };
  kit::GtkPrintService service;
  const int job = heldJob(service);
  ASSERT_GT(job, 0);
  size_t start = 0;
  ASSERT_TRUE(cups_.markAccessLog(start, error)) << error;
  ASSERT_TRUE(vantrel_test::eventually([&] {
    turnMainLoop();
    const std::vector<std::string> all = cups_.operationsSince(start);
    return std::count(all.begin(), all.end(), "Get-Job-Attributes") >= 1;
  }, 60000, 50)) << "the job is not followed";

  // The scheduler stalls; the main loop still runs posted work while the follower waits.
  StalledScheduler stalled(cups_);
  EXPECT_TRUE(loopTurnsWhileWaiting(kit::CupsJobFollower::kThreadName))
      << "the main loop did not turn while the scheduler stalled";
  EXPECT_FALSE(stalled.release()) << "the main thread waited for the stalled scheduler";

  cancelUntilTold(job, told);
  EXPECT_EQ(told, std::vector<std::string>{"the job was cancelled at the printer"});
  EXPECT_EQ(toldOn, std::this_thread::get_id()) << "told off the main loop";
}

// The printer list is asked on a thread of its own: while the scheduler stalls the main loop
// keeps turning, and once it answers the list (its queues, the default among them) reaches the
// main loop.
TEST_F(GtkPrintServiceTest, ThePrinterListIsAskedOffTheWindowsThread) {
  std::string error;
  ASSERT_TRUE(cups_.addQueue("Ward", true, error)) << error;
  ASSERT_TRUE(cups_.addQueue("Quota", false, error)) << error;
  kit::GtkPrintService service;
  StalledScheduler stalled(cups_);
  kit::PrinterQuestion question(service);
  EXPECT_TRUE(loopTurnsWhileWaiting(kit::PrinterQuestion::kThreadName))
      << "the main loop did not turn while the scheduler stalled";
  EXPECT_FALSE(question.answered());
  EXPECT_FALSE(stalled.release()) << "the main thread waited for the stalled scheduler";
  ASSERT_TRUE(vantrel_test::eventually([&] {
    turnMainLoop();
    return question.answered();
  }, 60000, 20)) << cups_.log();
  EXPECT_EQ(question.answer().names, (std::vector<std::string>{"Quota", "Ward"}));
  EXPECT_EQ(question.answer().preferred, "Ward");
}

}  // namespace
