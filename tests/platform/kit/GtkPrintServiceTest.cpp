// The GTK print service against a CUPS scheduler of the test's own (no dialog: the dialog is
// driven in the end-to-end print test): the printer list is the scheduler's, a job reaches the
// queue's file on the queue's paper, a refused job fails with CUPS's reason, and the job file
// made beside the printed file is gone in every case; a job the printer drops later is told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <cups/cups.h>
#include <glib.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include "ChildProcess.h"
#include "Eventually.h"
#include "PrintService.h"
#include "PrivateCups.h"
#include "RequiredTools.h"

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;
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
  EXPECT_EQ(service.printers(), (std::vector<std::string>{"Quota", "Ward"}));

  // Taken: both pages reach the queue's file, turned onto its portrait paper.
  ASSERT_EQ(service.printPDF(pdf_, options_, nullptr), kit::PrintResult::Printed) << service.lastError();
  EXPECT_TRUE(leftBeside().empty()) << ::testing::PrintToString(leftBeside());
  ASSERT_TRUE(vantrel_test::eventually([&] { return cups_.completedJobs("Ward") == 1; }, 60000, 50)) << cups_.log();
  std::string info;
  ASSERT_EQ(0, ChildProcess::run("/usr/bin/pdfinfo", {cups_.outputOf("Ward")}, {}, info)) << info;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  double width = 0, height = 0;
  const size_t size = info.find("Page size:");
  ASSERT_NE(size, std::string::npos) << info;
  ASSERT_EQ(2, std::sscanf(info.c_str() + size, "Page size: %lf x %lf", &width, &height)) << info;
  EXPECT_GT(height, width) << "the landscape pages are not turned onto the portrait paper: " << info;
  std::string text;
  ChildProcess::run("/usr/bin/pdftotext", {cups_.outputOf("Ward"), "-"}, {}, text);
  EXPECT_NE(text.find("second page"), std::string::npos) << text;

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

}  // namespace
