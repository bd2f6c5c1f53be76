// The weekly logbook of older meter families, drawn from the report engine's figures: the weeks
// of a period (they run from the weekday of its first day; weeks without data are left out), the
// hour averages, counts and day averages of a week's table, its ketone rows and shaded days, and
// how many weeks a page holds. (Pages of a real older meter: the report pages' end-to-end tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLogBookTrnsFrmrRpt.h"
#include "CairoProbe.h"
#include "DateFormatUtil.h"
#include "LegacyLogBookTables.h"
#include "LogBookWeeks.h"
#include "PageText.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;

constexpr double kTableScale = 0.75;

// Today is Sunday 3 March 2024; Wednesday 7 February is 25 days before.
constexpr int kWednesday = -25;

LogBookFrame pdfFrame() {
  LogBookFrame frame;
  frame.x = 100;
  frame.y = 90;
  frame.width = 843;
  frame.rectHeight = 597;
  frame.pdf = true;
  frame.low = 70;
  frame.high = 180;
  return frame;
}

class LegacyLogBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("LegacyLogBook");
  }
  std::vector<LogBookWeek> weeksFrom(int fromDay) {
    figures_ = std::make_unique<CLogBookTrnsFrmrRpt>(reporttest::reportDate(fromDay), reporttest::reportDate(0), 70,
                                                     180, 70);
    return LogBookWeeks::gather(*figures_, reporttest::reportDate(fromDay));
  }
  // The weeks of the last seven days, whose readings are 100, 150 and 230 at nine o'clock
  // (averaging 160) and one at noon on Monday, and ketones only on Tuesday.
  std::vector<LogBookWeek> mondayGlucoseAndTuesdayKetones() {
    const reporttest::Day monday = dayFromToday(-6), tuesday = dayFromToday(-5);
    builder_.glucose(monday, 9, 5, 100).glucose(monday, 9, 20, 150).glucose(monday, 9, 40, 230).glucose(monday, 12, 0, 40);
    builder_.ketone(tuesday, 7, 0, 27).ketone(tuesday, 7, 30, 9);
    return weeksFrom(-6);
  }
  // The given weeks drawn as a PDF page at the tables' scale.
  PdfInspector drawPdf(const std::vector<LogBookWeek>& weeks, const std::string& name) {
    vantrel_test::PdfProbe probe(folder_ + "/" + name);
    cairo_scale(probe.cr(), kTableScale, kTableScale);
    std::vector<const LogBookWeek*> shown;
    for (const LogBookWeek& week : weeks) shown.push_back(&week);
    LegacyLogBookTables().render(probe.cr(), pdfFrame(), shown);
    return probe.finish();
  }

  DeviceBuilder builder_;
  std::unique_ptr<CLogBookTrnsFrmrRpt> figures_;
  std::string folder_;
};

TEST_F(LegacyLogBookTest, WeeksRunFromTheWeekdayOfThePeriodsFirstDay) {
  // Readings in the first week (not on its first day), none in the second, some in the last two.
  builder_.glucose(dayFromToday(kWednesday + 2), 8, 0, 120)
      .glucose(dayFromToday(kWednesday + 14), 8, 0, 130)
      .glucose(dayFromToday(kWednesday + 20), 8, 0, 140)
      .glucose(dayFromToday(kWednesday + 21), 8, 0, 150)
      .glucose(dayFromToday(0), 8, 0, 160);
  const std::vector<LogBookWeek> weeks = weeksFrom(kWednesday);
  ASSERT_EQ(weeks.size(), 3u);
  const int numbers[] = {1, 3, 4};
  const int days[] = {1, 2, 2};
  for (int w = 0; w < 3; ++w) {
    EXPECT_EQ(weeks[w].number, numbers[w]);
    EXPECT_EQ(weeks[w].start.DayOfWeek(), 4) << "a Wednesday";
    EXPECT_EQ(weeks[w].start.Compare(reporttest::reportDate(kWednesday + 7 * (numbers[w] - 1))), 0);
    EXPECT_EQ(weeks[w].last - weeks[w].start, 6);
    EXPECT_EQ(static_cast<int>(weeks[w].days.size()), days[w]);
  }
  EXPECT_EQ(figures_->GetTotalWeeksWithData(), 3);

  const PdfInspector pdf = drawPdf(weeks, "weeks.pdf");
  const std::string text = pdf.text(1);
  EXPECT_NE(text.find("Week 1: Wednesday, February 07 - Tuesday, February 13, 2024"), std::string::npos) << text;
  EXPECT_NE(text.find("Week 3: Wednesday, February 21 - Tuesday, February 27, 2024"), std::string::npos) << text;
  EXPECT_NE(text.find("Week 4: Wednesday, February 28 - Tuesday, March 05, 2024"), std::string::npos) << text;
  EXPECT_EQ(text.find("Week 2"), std::string::npos) << text;
}

TEST_F(LegacyLogBookTest, WeekTableShowsHourAveragesCountsDayAveragesAndKetoneRows) {
  const std::vector<LogBookWeek> weeks = mondayGlucoseAndTuesdayKetones();
  ASSERT_EQ(weeks.size(), 1u);
  ASSERT_EQ(weeks[0].days.size(), 2u);
  EXPECT_EQ(weeks[0].rows(), 3);
  const PdfInspector pdf = drawPdf(weeks, "week.pdf");
  const std::string text = pdf.text(1);
  EXPECT_TRUE(vantrel_test::showsRow(text, "Monday, February 26", {"160", "40", "\\(4\\)", "130"})) << text;
  // A day with ketone readings only: empty hours, no glucose, and its ketone row (mmol/L).
  EXPECT_TRUE(vantrel_test::showsRow(text, "Tuesday, February 27", {"\\(0\\)", "0"})) << text;
  EXPECT_TRUE(vantrel_test::showsRow(text, "Ketones \\(mmol/L\\)", {"1.0", "\\(2\\)"})) << text;
  EXPECT_NE(text.find("Glucose"), std::string::npos);
  EXPECT_NE(text.find("(mg/dL)"), std::string::npos);
  EXPECT_NE(text.find("Target range (70 - 180 mg/dL)"), std::string::npos);
  EXPECT_NE(text.find("Ketone averages in mmol/L"), std::string::npos);
  EXPECT_EQ(text.find("ID:"), std::string::npos) << text;
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/week.png", 110));
}

// The week as a screen reader reads it: a table called by the report and the week, the days
// under what the figures are and the week's caption, the hours under their hour (the hour scale's
// end mark heads nothing), counts and averages under their heading; a row per day and ketone
// row, then the notes' row.
TEST_F(LegacyLogBookTest, AWeeksTableReadsAsThePageDrawsIt) {
  const std::vector<LogBookWeek> weeks = mondayGlucoseAndTuesdayKetones();
  ASSERT_EQ(weeks.size(), 1u);
  vantrel_test::PictureProbe picture(843, 597);
  PageText text;
  {
    PageText::Recording recording(text, picture.cr());
    LegacyLogBookTables().render(picture.cr(), pdfFrame(), {&weeks[0]});
  }
  std::vector<const PageText::Block*> tables;
  for (const PageText::Block& block : text.blocks()) {
    if (block.isTable()) tables.push_back(&block);
  }
  ASSERT_EQ(tables.size(), 1u) << text.plainText();
  const PageText::Block& week = *tables[0];
  EXPECT_EQ(week.caption, "Logbook: Week 1: Monday, February 26 - Sunday, March 03, 2024");
  const auto row = [&](size_t r) {
    std::vector<std::string> cells;
    for (const PageText::Cell& cell : week.rows.at(r)) cells.push_back(cell.text);
    return cells;
  };
  ASSERT_EQ(week.rows[0].size(), 27u);
  std::vector<std::string> headings = {"Glucose (mg/dL) Week 1: Monday, February 26 - Sunday, March 03, 2024"};
  for (int h = 0; h < 24; ++h) headings.push_back(LogBookFrame::hourLabel(h));
  headings.insert(headings.end(), {"Average", "Average"});
  EXPECT_EQ(row(0), headings);
  ASSERT_EQ(week.rows.size(), 5u) << "the headings, Monday, Tuesday, its ketones and the notes\n" << text.plainText();
  EXPECT_EQ(row(1)[0], "Monday, February 26");
  EXPECT_EQ(row(1)[1 + 9], "160");
  EXPECT_EQ(row(1)[1 + 12], "40");
  EXPECT_EQ(row(1)[25], "(4)");
  EXPECT_EQ(row(1)[26], "130");
  EXPECT_EQ(row(3)[0], "Ketones (mmol/L)");
  EXPECT_EQ(row(3)[1 + 7], "1.0");
  EXPECT_EQ(row(4)[0], "Notes");
  for (size_t c = 1; c < 27; ++c) EXPECT_EQ(row(4)[c], "") << c;
}

TEST_F(LegacyLogBookTest, EveryReadingOfAnHourCounts) {
  // Thirty readings in one hour: every one of them in the hour's average and the day's count.
  const reporttest::Day d = dayFromToday(0);
  double sum = 0;
  for (int i = 0; i < 30; ++i) {
    builder_.glucose(d, 10, i, 100 + 2 * i);
    sum += 100 + 2 * i;
  }
  const std::vector<LogBookWeek> weeks = weeksFrom(0);
  ASSERT_EQ(weeks.size(), 1u);
  EXPECT_EQ(weeks[0].days.at(0).hours[10].glucoseCount, 30);
  EXPECT_DOUBLE_EQ(weeks[0].days.at(0).hours[10].glucoseSum, sum);
  const std::string text = drawPdf(weeks, "thirty.pdf").text(1);
  EXPECT_TRUE(vantrel_test::showsRow(text, "Sunday, March 3", {"129", "\\(30\\)", "129"})) << text;
}

TEST_F(LegacyLogBookTest, SecondAndFourthDayRowsAreShaded) {
  // Readings on Monday and Thursday only: Monday's row plain, Thursday's shaded.
  builder_.glucose(dayFromToday(-6), 9, 0, 120).glucose(dayFromToday(-3), 9, 0, 125);
  const std::vector<LogBookWeek> weeks = weeksFrom(-6);
  ASSERT_EQ(weeks.size(), 1u);
  ASSERT_EQ(weeks[0].days.size(), 2u);
  vantrel_test::PictureProbe picture(843, 597);
  cairo_scale(picture.cr(), kTableScale, kTableScale);
  LegacyLogBookTables().render(picture.cr(), pdfFrame(), {&weeks[0]});
  picture.writePNG(folder_ + "/shading.png");
  // Day rows start 16 + 18 + 18 below the table's top (90): a point in each row's label cell.
  const double firstRow = 90 + 16 + 18;
  const auto label = [&](int row) {
    return picture.pixel(static_cast<int>(kTableScale * 110), static_cast<int>(kTableScale * (firstRow + 18 * row + 3)));
  };
  EXPECT_EQ(label(0), 0xffffff);
  EXPECT_EQ(label(1), 0xededed);
}

TEST(LegacyLogBookPaging, WeeksAPageByTheLargestWeek) {
  const struct {
    int rows, tables;
  } cases[] = {{0, 3}, {9, 3}, {10, 2}, {21, 2}, {22, 1}, {40, 1}};
  for (const auto& c : cases) EXPECT_EQ(LogBookWeeks::tablesPerPage(c.rows), c.tables) << c.rows;
}

}  // namespace
