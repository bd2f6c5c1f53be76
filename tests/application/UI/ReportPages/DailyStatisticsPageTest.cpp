// The daily statistics pages drawn from the report engine's day figures: the page plan (one list
// item per day, the pages a day takes), what a person reads on the saved PDF (each point's time,
// reading and note in its table, the totals once per day), the print sheet, black and white,
// the screen, and the drawing kept sound on bad input.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CairoHandles.h"
#include "CommaLocale.h"
#include "DailyLineGraphComponent.h"
#include "DailyStatDay.h"
#include "DailyStatTableView.h"
#include "DailyStatisticsReportModel.h"
#include "GlobalVariableClass.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

using reporttest::Day;
using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::reportDate;
using vantrel_test::PdfInspector;

// Day -4 to day -1 take 8, 9, 38 and 39 time points; day -3 has two notes.
constexpr int kPointsOfDay[] = {8, 9, 38, 39};

void setTag(int table, int bit, const char* text) {
  std::strncpy(stDeviceObject::sharedDevObj().szGetAllNotes_$gettags[table][bit], text,
               stDeviceObject::kNoteSize);
}

// Readings every 30 minutes from 0:05 on, of 100 + 3 x the point's number (mg/dL).
void buildDays(DeviceBuilder& b) {
  setTag(1, 0, "Walked");
  setTag(1, 1, "Pizza");
  for (int k = 0; k < 4; ++k) {
    const Day d = dayFromToday(-4 + k);
    for (int i = 0; i < kPointsOfDay[k]; ++i) {
      const int tags = (k == 1 && i == 2) ? 1 : (k == 1 && i == 6) ? 2 : 0;
      b.glucose(d, (5 + 30 * i) / 60, (5 + 30 * i) % 60, 100 + 3 * i, 0, tags, tags ? 1 : 0);
    }
  }
}

std::string dayLabel(int n) {
  const Day d = dayFromToday(n);
  return "Daily Statistics : " + std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class DailyStatisticsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    buildDays(builder_);
    page_.setTargets({70, 180, 70});
    page_.setPeriod(reportDate(-6), reportDate(0));
    folder_ = vantrel_test::testArtefactFolder("DailyStatistics");
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  DeviceBuilder builder_;
  DailyStatisticsReportModel page_;
  std::string folder_;
};

// Which page of a day shows the day's totals when the page model draws its tables: page 1 table
// 1, later pages up to three tables while the table asks for a further one.
int pageWithTotals(int points) {
  for (int page = 1; page < 100; ++page) {
    const int first = DailyStatisticsReportModel::firstTableOfPage(page);
    for (int table = first; table < first + 3; ++table) {
      const DailyStatTableView::TableRange range = DailyStatTableView::rangeOf(table, points);
      if (range.count <= 8) return page;
      if (table == 1 || !range.next) break;
    }
  }
  return -1;
}

TEST(DailyStatisticsPlanRule, PagesOfADayEndWithThePageThatShowsItsTotals) {
  for (int points = 0; points <= DailyStatDay::kMaxPoints; ++points) {
    SCOPED_TRACE(points);
    EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(points, false), pageWithTotals(points));
    EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(points, true), 1);
  }
  // Where a count of 1 + max(1, ceil((n - 10) / 27)) would add an empty page.
  EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(38, false), 2);
  EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(39, false), 3);
  EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(68, false), 3);
  EXPECT_EQ(DailyStatisticsReportModel::pagesForDay(98, false), 4);
}

TEST(DailyStatisticsTables, PointsAndTotalsOfEachTable) {
  struct Case {
    int table, points, first, count;
    bool next;
  } cases[] = {{1, 8, 0, 8, false},  {1, 9, 0, 9, false},  {2, 9, 10, 0, false}, {1, 10, 0, 10, false},
               {2, 10, 10, 0, false}, {2, 19, 10, 9, true}, {3, 19, 20, 0, false}, {3, 25, 20, 5, false},
               {4, 39, 30, 9, true},  {5, 39, 40, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << ", " << c.points << " points");
    const DailyStatTableView::TableRange range = DailyStatTableView::rangeOf(c.table, c.points);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.count, c.count);
    EXPECT_EQ(range.next, c.next);
  }
}

TEST_F(DailyStatisticsPageTest, TimesOnTheTwelveHourClock) {
  EXPECT_EQ(DailyStatTableView::formatTime(0), "12:00am");
  EXPECT_EQ(DailyStatTableView::formatTime(720), "12:00pm");
  EXPECT_EQ(DailyStatTableView::formatTime(779), "12:59pm");
  EXPECT_EQ(DailyStatTableView::formatTime(780), "1:00pm");
  EXPECT_EQ(DailyStatTableView::formatTime(65.9), "1:05am");
}

TEST_F(DailyStatisticsPageTest, OneListItemPerDayAndThePagesItsPointsTake) {
  const PagePlan& plan = page_.pagePlan();
  ASSERT_EQ(plan.items.size(), 4u);
  const int expectedPages[] = {1, 2, 2, 3};
  int page = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(plan.items[k].label, dayLabel(-4 + k));
    EXPECT_EQ(plan.items[k].firstPage, page);
    for (int p = 0; p < expectedPages[k]; ++p, ++page) {
      EXPECT_EQ(plan.pages[page].item, k);
      EXPECT_EQ(plan.pages[page].firstDay.Compare(reportDate(-4 + k)), 0);
      EXPECT_EQ(page_.pageOfDay(page), p + 1);
    }
  }
  EXPECT_EQ(plan.pageCount(), 8);
}

TEST_F(DailyStatisticsPageTest, SavedPdfHoldsThePlannedPagesWithEveryPointOnce) {
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "daily.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), page_.pagePlan().pageCount());
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 597);
  for (int p = 1; p <= pdf.pageCount(); ++p) {
    EXPECT_TRUE(pdf.renderPage(p, folder_ + "/daily-" + std::to_string(p) + ".png"));
  }

  const PagePlan& plan = page_.pagePlan();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    std::string dayText;
    int pagesOfDay = 0;
    for (int p = 0; p < plan.pageCount(); ++p) {
      if (plan.pages[p].item != k) continue;
      const std::string text = pdf.text(p + 1);
      // No page is blank: each has its title and a table of times.
      EXPECT_NE(text.find("Daily Statistics"), std::string::npos) << "page " << p + 1;
      EXPECT_NE(text.find("Time"), std::string::npos) << "page " << p + 1;
      dayText += text;
      ++pagesOfDay;
    }
    // Every point's time and reading once; the totals once, with the count of readings.
    for (int i = 0; i < kPointsOfDay[k]; ++i) {
      const std::string time = DailyStatTableView::formatTime(5 + 30 * i);
      EXPECT_EQ(occurrences(dayText, " " + time), 1) << time;
      EXPECT_GE(occurrences(dayText, std::to_string(100 + 3 * i)), 1) << time;
    }
    EXPECT_EQ(occurrences(dayText, "Average (" + std::to_string(kPointsOfDay[k]) + ")"), 1);
    EXPECT_GE(pagesOfDay, 1);
  }
  // The day's notes in the notes row, under their readings' times.
  const std::string second = pdf.text(2) + pdf.text(3);
  EXPECT_NE(second.find("Walked"), std::string::npos);
  EXPECT_NE(second.find("Pizza"), std::string::npos);
}

// The target range of an mmol/L meter's pages takes the user's decimal character, whatever the
// process's numeric locale (the toolkit sets it from the environment): here a real decimal comma.
TEST_F(DailyStatisticsPageTest, MmolTargetsTakeTheUsersDecimalCharacter) {
  builder_.device().nGluUnits_$gunits = 0;  // the next case's builder sets it back
  page_.setTargets({3.9f, 10.0f, 3.9f});
  vantrel_test::CommaLocaleScope comma;
  ASSERT_EQ(comma.error(), "");
  const std::string german = PdfInspector(write(PageOutput::SavedPdf, false, "daily-mmol-de.pdf")).text(1);
  EXPECT_NE(german.find("3,9 - 10,0"), std::string::npos) << german;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  const std::string english = PdfInspector(write(PageOutput::SavedPdf, false, "daily-mmol-en.pdf")).text(1);
  EXPECT_NE(english.find("3.9 - 10.0"), std::string::npos) << english;
}

}  // namespace
