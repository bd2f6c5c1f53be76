// A report set written as one PDF document: the pages of every report in set order, numbered
// across the set, as saved (landscape) and as a print file (portrait, private); failures that
// leave nothing half-written; the auto-save path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "AutoSavePath.h"
#include "CAutoSaveVO.h"
#include "FakeReportPages.h"
#include "PdfInspector.h"
#include "ReportDocument.h"
#include "ReportPageTestSupport.h"
#include "ReportSetPdf.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::FakeReportPage;
using vantrel_test::PdfInspector;

using SetCase = vantrel_test::FakeReportSet;

// The numbers are the pages of each list entry: {1, 3, 1} is three days of daily statistics with
// five pages in all. Tests below pick sets by index and count on their page totals, so add new
// sets at the end.
const SetCase kSets[] = {
    {"snapshot", {{ReportType::Snapshot, {1}}}},
    {"snapshot_logbook", {{ReportType::Snapshot, {1}}, {ReportType::LogBook, {4}}}},
    {"all_six",
     {{ReportType::Snapshot, {1}},
      {ReportType::ModalDay, {1}},
      {ReportType::LogBook, {3}},
      {ReportType::DailyStatistics, {1, 3, 1}},
      {ReportType::MealEventAverages, {3}},
      {ReportType::MeterSettings, {2}}}},
    {"daily_only", {{ReportType::DailyStatistics, {2, 1, 1, 4}}}},
};

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// fails when the file is gone.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class ReportSetPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    folder_ = vantrel_test::testArtefactFolder("ReportSet");
  }

  // The document gets bare pointers to pages owned by models_. Each call clears the pages of the
  // one before, so a document must not be used once this has been called again.
  ReportDocument documentOf(const SetCase& set) {
    models_.clear();
    std::vector<ReportPageModel*> pointers;
    for (const auto& [type, pages] : set.reports) {
      models_.push_back(std::make_unique<FakeReportPage>(type, pages));
      // The period has to be set before the document is built, as a page without one plans
      // nothing. These dates span 14 days with both ends counted, 2024 being a leap year.
      models_.back()->setPeriod(CMRXDate(2024, 2, 19), CMRXDate(2024, 3, 3));
      pointers.push_back(models_.back().get());
    }
    return ReportDocument(pointers);
  }

  // The markers the pages of `set` must show, in document order.
  static std::vector<std::string> expectedMarkers(const SetCase& set, bool blackAndWhite, bool print) {
    const auto planned = vantrel_test::plannedPages(set);
    const int total = static_cast<int>(planned.size());
    std::vector<std::string> markers;
    // One marker is added per page, so the size before adding, plus 1, is the page's number in the
    // whole document. It runs on from report to report instead of starting again at 1.
    for (const auto& [type, page] : planned)
      markers.push_back(FakeReportPage::marker(type, page, blackAndWhite, print, static_cast<int>(markers.size()) + 1, total));
    return markers;
  }

  std::string folder_;
  std::vector<std::unique_ptr<FakeReportPage>> models_;
};

TEST_F(ReportSetPdfTest, SavedAndPrintFilesHoldEveryPlannedPageInSetOrder) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(set.name);
    // One document serves all four files of a set, so writing it must leave its plan as it was.
    const ReportDocument document = documentOf(set);
    for (const bool print : {false, true}) {
      for (const bool blackAndWhite : {false, true}) {
        const std::string path = folder_ + "/" + set.name + (print ? "-print" : "-saved") +
                                 (blackAndWhite ? "-bw" : "-colour") + ".pdf";
        std::string error;
        const bool written = print ? ReportSetPdf::writePrintFile(document, path, blackAndWhite, error)
                                   : ReportSetPdf::writeSaved(document, path, blackAndWhite, error);
        ASSERT_TRUE(written) << error;
        const PdfInspector pdf(path);
        ASSERT_TRUE(pdf.ok()) << pdf.error();
        const std::vector<std::string> markers = expectedMarkers(set, blackAndWhite, print);
        ASSERT_EQ(pdf.pageCount(), static_cast<int>(markers.size()));
        ASSERT_EQ(document.pageCount(), pdf.pageCount());
        const std::vector<std::string> pages = pdf.pageTexts();
        // Guards the indexing below: pages and markers are both read at page - 1.
        ASSERT_GE(pages.size(), markers.size());
        for (int page = 1; page <= pdf.pageCount(); ++page) {
          EXPECT_DOUBLE_EQ(pdf.pageSize(page).width, print ? 597 : 843);
          EXPECT_DOUBLE_EQ(pdf.pageSize(page).height, print ? 843 : 597);
          EXPECT_NE(pages[page - 1].find(markers[page - 1]), std::string::npos)
              << "page " << page << " shows: " << pages[page - 1];
        }
        // A print sheet holds its page at 95 % about the sheet's centre (the fakes write their
        // marker at (40, 80) in 24 points): the printing system fits the sheet to the paper.
        ASSERT_FALSE(pdf.words().empty());
        const vantrel_test::PdfWord& first = pdf.words().front();
        const double scale = print ? 0.95 : 1;
        // Shrinking to 95 % about the centre leaves 2.5 % of the width free on each side. On a
        // print sheet the marker starts at 14.925 + 38 = 52.925 and its type is 22.8 points high;
        // in a saved file they stay 40 and 24.
        EXPECT_NEAR(first.xMin, (print ? 597 * 0.025 : 0) + 40 * scale, 1);
        EXPECT_NEAR(first.fontSize(), 24 * scale, 0.5);
        if (print) {
          struct stat info {};
          ASSERT_EQ(stat(path.c_str(), &info), 0);
          // The mask drops the file type bits from st_mode; 0600 lets the owner alone read and
          // write.
          EXPECT_EQ(info.st_mode & 0777, 0600u) << "a print file holds patient data";
        }
      }
    }
  }
}

// The set lays out as page 1 snapshot, 2 modal day, 3 to 5 logbook, 6 to 10 daily statistics, 11
// to 13 meal events, 14 and 15 meter settings. The three days take list entries 3 to 5, which
// moves the two reports after them to entries 6 and 7.
TEST_F(ReportSetPdfTest, DocumentPlanNumbersPagesAndListEntriesAcrossTheSet) {
  const ReportDocument document = documentOf(kSets[2]);
  ASSERT_EQ(document.pageCount(), 1 + 1 + 3 + 5 + 3 + 2);
  // One list entry per report, and one per day of the daily statistics.
  ASSERT_EQ(document.items().size(), 8u);
  EXPECT_EQ(document.items()[3].label, "Report6113 : 1");
  const int dayPages[] = {6, 7, 10};  // first page of each day
  for (int day = 0; day < 3; ++day) EXPECT_EQ(document.items()[3 + day].documentPage, dayPages[day]);
  EXPECT_EQ(document.items()[6].documentPage, 11);  // meal events after the five daily pages
  EXPECT_EQ(document.items()[7].documentPage, 14);
  // Page 8 is the second day's second page; page 15 the meter settings' last.
  EXPECT_EQ(document.itemOfPage(8), 4);
  // Document pages count from 1, but the report and the page within it count from 0, and the page
  // runs across the report's days: pages 6, 7 and 8 are the daily report's 0, 1 and 2.
  EXPECT_EQ(document.locate(8)->report, 3);
  EXPECT_EQ(document.locate(8)->page, 2);
  EXPECT_EQ(document.typeOfPage(15), ReportType::MeterSettings);
  EXPECT_EQ(document.locate(15)->page, 1);
  // 0 and 16 are the nearest numbers outside the valid range of 1 to 15.
  for (const int outside : {0, -1, 16}) {
    EXPECT_FALSE(document.locate(outside).has_value()) << outside;
    EXPECT_EQ(document.itemOfPage(outside), -1) << outside;
  }
}

TEST_F(ReportSetPdfTest, ModelsWithoutPagesAddNothingAndAnEmptySetWritesNoFile) {
  FakeReportPage unset(ReportType::Snapshot, {1});  // no period: no plan
  FakeReportPage empty(ReportType::LogBook, {});
  empty.setPeriod(CMRXDate(2024, 1, 1), CMRXDate(2024, 1, 14));
  // Three ways to have no pages: a model without a period, a null pointer and a model with an
  // empty plan. The document has to pass over each of them.
  const ReportDocument document({&unset, nullptr, &empty});
  EXPECT_TRUE(document.empty());
  EXPECT_TRUE(document.items().empty());

  const std::string saved = folder_ + "/empty.pdf";
  // The unnamed stream closes at the end of this statement, so the old text is on disk before the
  // save is tried.
  std::ofstream(saved) << "older report";
  std::string error;
  EXPECT_FALSE(ReportSetPdf::writeSaved(document, saved, false, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readFile(saved), "older report") << "an empty set must not replace a saved report";
  // Cleared so that the second refusal has to give its own message; otherwise the first one would
  // satisfy the check.
  error.clear();
  EXPECT_FALSE(ReportSetPdf::writePrintFile(document, folder_ + "/empty-print.pdf", false, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder_ + "/empty-print.pdf"));
}

TEST_F(ReportSetPdfTest, SaveMakesMissingFoldersAndFailuresAreToldWithNothingHalfWritten) {
  const ReportDocument document = documentOf(kSets[1]);
  std::string error;
  const std::string nested = folder_ + "/made/on/demand/report.pdf";
  // Folders left by an earlier run would hide a save that fails to make them.
  fs::remove_all(folder_ + "/made");
  ASSERT_TRUE(ReportSetPdf::writeSaved(document, nested, false, error)) << error;
  EXPECT_EQ(PdfInspector(nested).pageCount(), 5);

  // A folder in the way of the file, and a plain file in the way of a folder.
  const std::string blocked = folder_ + "/blocked.pdf";
  fs::remove_all(blocked);
  fs::create_directory(blocked);
  std::ofstream(folder_ + "/plainfile") << "x";
  // The three paths fail for different reasons: the target is a folder, its parent is a plain
  // file, and the last one has no file name at all.
  for (const std::string& path : {blocked, folder_ + "/plainfile/report.pdf", std::string(folder_ + "/")}) {
    SCOPED_TRACE(path);
    error.clear();
    EXPECT_FALSE(ReportSetPdf::writeSaved(document, path, false, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_directory(blocked));
  // Looks for names with more after ".pdf", as a file still being written would have; finished
  // names end there and do not match. Only the top folder is searched.
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().find(".pdf."), std::string::npos)
        << "a temporary file was left: " << entry.path();
}

TEST_F(ReportSetPdfTest, PrintFileIsMadeAfreshAndNeverThroughALink) {
  const ReportDocument document = documentOf(kSets[0]);
  const std::string victim = folder_ + "/victim.txt";
  const std::string path = folder_ + "/color.pdf";
  std::ofstream(victim) << "not to be touched";
  // Removes the link itself and not its target, so a link or file from an earlier run cannot make
  // create_symlink throw.
  fs::remove(path);
  fs::create_symlink(victim, path);
  std::string error;
  ASSERT_TRUE(ReportSetPdf::writePrintFile(document, path, false, error)) << error;
  EXPECT_EQ(readFile(victim), "not to be touched");
  // The link must have been replaced by a real file; is_symlink looks at the path itself without
  // following it.
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(PdfInspector(path).pageCount(), 1);
}

TEST(AutoSavePathTest, FolderWithHomeAndCleanedNameEndingInPdf) {
  // A fixed home makes the expected paths the same on every machine. The value stays set for the
  // rest of the process.
  setenv("HOME", "/home/maria", 1);
  // "~" stands for the home folder only when alone or followed by a slash, so "~other/x" and
  // "/data/~x" stay as they are. In the name each slash turns into "_" and so does a leading dot:
  // "../../etc/passwd" becomes "_._.._etc_passwd" and cannot leave the folder. An ending of .PDF
  // counts as present, whatever its case.
  struct Case {
    const char* folder;
    const char* name;
    const char* path;  // "" when refused
  } const cases[] = {
      {"~/Reports", "Lindqvist Maria 2024-03-03", "/home/maria/Reports/Lindqvist Maria 2024-03-03.pdf"},
      {"~", "report.PDF", "/home/maria/report.PDF"},
      {"/data/reports/", "r", "/data/reports/r.pdf"},
      {"/data/~x", "a/../../b", "/data/~x/a_.._.._b.pdf"},
      {"/data", "../../etc/passwd", "/data/_._.._etc_passwd.pdf"},
      {"/data", ".hidden", "/data/_hidden.pdf"},
      {"~other/x", "n", "~other/x/n.pdf"},
      {"", "name", ""},
      {"/data", "", ""},
      {"/data", "///", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    CAutoSaveVO autoSave;
    autoSave.setPath(c.folder);
    autoSave.setStrFileNameFormat(c.name);
    std::string error;
    EXPECT_EQ(AutoSavePath::filePath(autoSave, error), c.path);
    // An error is told exactly when no path is given, so a caller can go by either.
    EXPECT_EQ(error.empty(), std::string(c.path).size() > 0) << error;
  }
}

}  // namespace
