// The meal-event averages report as a person reads it: its pages for periods of different
// lengths (graphs on the first page only, the averages on the last), every day listed once, the
// figures of the report engine in the tables, the print sheet, black and white and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>

#include "CMealEventTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "CairoProbe.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "Image.h"
#include "MealEventAverages_ReportModel.h"
#include "MealEventGraph.h"
#include "MealEventTable.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPageTexts.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::showsRow;

// `days` days up to today with breakfast, lunch and dinner: a before-meal reading, a dose with
// carbohydrate at breakfast, and readings in the hours after each meal.
void buildMeals(DeviceBuilder& b, int days) {
  for (int day = -(days - 1); day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + days;
    b.glucose(d, 7, 0, 90 + k % 40, 1)
        .calcDose(d, 7, 5, 12, 10, 2, 0, 0, 45)
        .glucose(d, 7, 50, 150 + k % 30)
        .glucose(d, 9, 30, 130)
        .glucose(d, 12, 0, 110, 1)
        .glucose(d, 13, 0, 200)
        .glucose(d, 18, 0, 60, 1)
        .glucose(d, 19, 30, 420);
  }
}

// The day as the table's date column writes it.
std::string dayText(int fromToday) {
  return DateFormatUtil().longDateFormatWithShortDayNameFirst(reporttest::reportDate(fromToday));
}

// Words equal to `word` on page `page`.
int wordCount(const PdfInspector& pdf, const std::string& word, int page) {
  int count = 0;
  for (const vantrel_test::PdfWord& w : pdf.words()) count += w.page == page && w.text == word;
  return count;
}

int occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

class MealEventPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("MealEvent");
  }

  // Targets in mg/dL: the report range 70-180, before meals 80-130, after meals 100-180.
  void setPeriod(int days) {
    PageTargets targets;
    targets.low = 70, targets.high = 180, targets.hypo = 70;
    targets.beforeMealLow = 80, targets.beforeMealHigh = 130;
    targets.afterMealLow = 100, targets.afterMealHigh = 180;
    targets.hypoMgdl = 70;
    page_.setTargets(targets);
    page_.setPeriod(reporttest::reportDate(-(days - 1)), reporttest::reportDate(0));
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  MealEventAverages_ReportModel page_;
  std::string folder_;
};

TEST_F(MealEventPageTest, PeriodsSplitIntoPagesOfFourteenThenTwentyFiveDays) {
  const struct {
    int days, pages, lastPageDays;
  } cases[] = {{14, 1, 14}, {15, 2, 1}, {39, 2, 25}, {40, 3, 1}, {120, 6, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    DeviceBuilder builder;
    buildMeals(builder, c.days);
    setPeriod(c.days);
    const PagePlan& plan = page_.pagePlan();
    ASSERT_EQ(plan.pageCount(), c.pages);
    ASSERT_EQ(MealEventAverages_ReportModel::pageCount(c.days), c.pages);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].label, "Meal Event Averages");
    // The plan tells the days of each page: 14 on the first, 25 on the others, the rest last.
    EXPECT_EQ(plan.pages.front().firstDay.Compare(reporttest::reportDate(-(c.days - 1))), 0);
    EXPECT_EQ(plan.pages.back().lastDay.Compare(reporttest::reportDate(0)), 0);
    EXPECT_EQ(plan.pages.back().lastDay - plan.pages.back().firstDay + 1, c.lastPageDays);

    const std::string name = std::to_string(c.days) + "-days.pdf";
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, name));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    ASSERT_EQ(pdf.pageCount(), c.pages);
    for (int p = 1; p <= c.pages; ++p) {
      SCOPED_TRACE(p);
      const std::string text = pdf.text(p);
      EXPECT_EQ(pdf.pageSize(p).width, 843);
      // The graphs' hour scales ("Meal" under each meal line) only on the first page, the
      // averages row only on the last; the title holds each word once.
      EXPECT_EQ(wordCount(pdf, "Meal", p), 1 + (p == 1 ? 3 : 0)) << text;
      EXPECT_EQ(wordCount(pdf, "Averages", p), 1 + (p == c.pages ? 1 : 0)) << text;
      EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(c.pages)), std::string::npos);
      EXPECT_EQ(text.find("ID:"), std::string::npos);
    }
    // Every day once, in the first window's date column, on its page.
    const std::string all = pdf.text();
    for (int day = -(c.days - 1); day <= 0; ++day) {
      EXPECT_EQ(occurrences(all, dayText(day) + " "), 1) << dayText(day);
    }
    if (c.days == 40) {
      for (int p = 1; p <= 3; ++p) ASSERT_TRUE(pdf.renderPage(p, folder_ + "/40-days-" + std::to_string(p) + ".png"));
    }
  }
}

// The colour of a pixel of the picture as 0xRRGGBB.
long pixel(const kit::Image& picture, int x, int y) {
  cairo_surface_t* surface = picture.surface();
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return *reinterpret_cast<const uint32_t*>(row + 4 * x) & 0xffffff;
}

// Pixels of the picture in the rectangle that are not white.
int inkedPixels(const kit::Image& picture, int x0, int y0, int width, int height) {
  int inked = 0;
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) inked += pixel(picture, x, y) != 0xffffff;
  }
  return inked;
}

TEST_F(MealEventPageTest, ViewerPagesFollowTheDaysWithGraphsFirstAndAveragesLast) {
  const struct {
    int days, pages;
  } cases[] = {{14, 1}, {15, 2}, {39, 2}, {40, 3}};
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page_, [](ReportPageModel*) {}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    DeviceBuilder builder;
    buildMeals(builder, c.days);
    setPeriod(c.days);
    ASSERT_EQ(page_.pagePlan().pageCount(), c.pages);
    int shownDays = 0;
    for (int p = 0; p <= c.pages; ++p) {
      SCOPED_TRACE(p + 1);
      view->setPage(p);
      view->setDocumentPage(p + 1, c.pages);
      const std::shared_ptr<kit::Image> picture = view->snapshot();
      ASSERT_TRUE(picture);
      if (p == c.pages) {
        // A page past the rule's count shows nothing.
        EXPECT_FALSE(view->lastDrawShowedPage());
        break;
      }
      EXPECT_TRUE(view->lastDrawShowedPage());
      ASSERT_TRUE(picture->writePNG(folder_ + "/" + std::to_string(c.days) + "-days-" + std::to_string(p + 1) + ".png"));
      // The meal line of the first graph is orange on the first page only.
      const kit::Image& image = *picture;
      EXPECT_EQ(pixel(image, static_cast<int>(MealEventGraph::pointX(130, 1)), 180) == 0xf97136, p == 0);
      // Under the page's day rows, the breakfast table's date column holds "Averages" on the
      // last page only (its body starts 56 under the heading: 278 on the first page, 125 later).
      const int daysOnPage = std::min(c.days - shownDays, p == 0 ? 14 : 25);
      shownDays += daysOnPage;
      const int rowTop = (p == 0 ? 278 : 125) + 56 + 14 * daysOnPage;
      EXPECT_GT(inkedPixels(image, 48, rowTop - 12, 60, 10), 0);  // the page's last day
      EXPECT_EQ(inkedPixels(image, 48, rowTop + 2, 60, 10) > 0, p == c.pages - 1);
    }
    EXPECT_EQ(shownDays, c.days);
  }
}

TEST_F(MealEventPageTest, TablesShowTheEnginesFiguresOfEveryWindow) {
  DeviceBuilder builder;
  buildMeals(builder, 3);
  setPeriod(3);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "figures.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string text = pdf.text(1);
  const auto number = [](double v, int decimals) { return GlobalVariableClass::convert(v, decimals); };
  // Each day: before-meal reading, carbohydrates, meal and correction insulin and the mean after
  // the meal for breakfast; then lunch and dinner without a date.
  for (int d = 1; d <= 3; ++d) {
    const CReportTable& breakfast = page_.transformer(0)->m_dResultTable;
    const size_t row = 2 * d + 1;
    ASSERT_GT(breakfast.at(row, 1), 0);
    double sum = 0;
    int hours = 0;
    for (int cell : {6, 8, 10}) {
      if (breakfast.at(row, cell) > 0) sum += breakfast.at(row, cell), ++hours;
    }
    ASSERT_EQ(hours, 2);  // the first and the third hour after the meal
    const double after = sum / hours;
    EXPECT_TRUE(showsRow(text, dayText(d - 3),
                         {number(breakfast.at(row, 1), 0), number(breakfast.at(row, 2), 0),
                          number(breakfast.at(row, 3), 1), number(breakfast.at(row, 4), 1), number(after, 0),
                          "110", "200", "60", "420"}));
  }
  // The averages of the period under the days.
  const CReportTable& breakfast = page_.transformer(0)->m_dResultTable;
  EXPECT_TRUE(showsRow(text, "Averages",
                       {number(breakfast.at(8, 0), 0), number(breakfast.at(8, 1), 0), number(breakfast.at(8, 2), 1),
                        number(breakfast.at(8, 3), 1), number(breakfast.at(8, 4), 0), "110", "200", "60", "420"}));
  EXPECT_NE(text.find("Before meal:80 - 130 mg/dL"), std::string::npos) << text;
  EXPECT_NE(text.find("After meal:100 - 180 mg/dL"), std::string::npos);
  EXPECT_NE(text.find("Breakfast"), std::string::npos);
  EXPECT_NE(text.find("5am - 11am"), std::string::npos);
  EXPECT_NE(text.find("11am - 5pm"), std::string::npos);
  EXPECT_NE(text.find("5pm - 11pm"), std::string::npos);
}

// Breakfast of `buildMeals`' three days, counted by hand: before the meal 91, 92 and 93; 45 g of
// carbohydrate with 10 half units of meal insulin (5.0) and 2 of correction (1.0); after it
// 151, 152, 153 in the first hour and 130 in the third, so 141 on the middle day. Lunch shows
// 110 before and 200 after, dinner 60 and 420. The averages: 92 before, 141 after.
TEST_F(MealEventPageTest, BreakfastRowsAreTheDaysCountedByHand) {
  DeviceBuilder builder;
  buildMeals(builder, 3);
  setPeriod(3);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "counted.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string text = pdf.text(1);
  EXPECT_TRUE(showsRow(text, dayText(-2), {"91", "45", "5.0", "1.0"}));
  EXPECT_TRUE(showsRow(text, dayText(-1), {"92", "45", "5.0", "1.0", "141", "110", "200", "60", "420"}));
  EXPECT_TRUE(showsRow(text, dayText(0), {"93", "45", "5.0", "1.0"}));
  EXPECT_TRUE(showsRow(text, "Averages", {"92", "45", "5.0", "1.0", "141", "110", "200", "60", "420"}));
}

// The breakfast of `buildBreakfastOnTheHours` as the table shows it: 110 before the meal, 50 g,
// 7.0 units of bolus (4.0 from the calculator, 2.5 and 0.5 logged in half units) and 1.0 of
// correction; after the meal the mean of its three hours 160, 175 and 140, so 158.
TEST_F(MealEventPageTest, LoggedDosesAndReadingsOnTheHoursCountedByHand) {
  DeviceBuilder builder;
  reporttest::buildBreakfastOnTheHours(builder, dayFromToday(0));
  setPeriod(1);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "on-the-hours.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/on-the-hours.png"));
  const std::string text = pdf.text(1);
  EXPECT_TRUE(showsRow(text, dayText(0), {"110", "50", "7.0", "1.0", "158"}));
  EXPECT_TRUE(showsRow(text, "Averages", {"110", "50", "7.0", "1.0", "158"}));
}

TEST_F(MealEventPageTest, CarbohydrateColumnFollowsTheCalculatorAndHiddenInsulinShowsDashes) {
  // Calculator status, insulin texts shown, and what each window's heading holds.
  const struct {
    int calculator, shown;
    int grams, correction, dashes;
  } cases[] = {{2, 1, 3, 3, 0}, {2, 0, 3, 0, 3}, {1, 1, 0, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.calculator << " " << c.shown);
    DeviceBuilder builder;
    buildMeals(builder, 3);
    builder.device().nStatusInsulinCalculator_$insenbl = c.calculator;
    builder.device().nInsCalIconStatus_$inslock = c.shown;
    setPeriod(3);
    const std::string name = "calculator-" + std::to_string(c.calculator) + "-" + std::to_string(c.shown) + ".pdf";
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, name));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_EQ(wordCount(pdf, "g", 1), c.grams) << pdf.text(1);
    EXPECT_EQ(wordCount(pdf, "Correction", 1), c.correction);
    EXPECT_EQ(wordCount(pdf, "--", 1), c.dashes);
    EXPECT_EQ(wordCount(pdf, "Bolus", 1), 3);
  }
}

TEST_F(MealEventPageTest, MmolScaleAndAnEmptyPeriod) {
  // An mmol/L meter without a single reading: one page with the three graphs' scales in
  // mmol/L, the tables' headings and their averages row, and the legend.
  DeviceBuilder builder;
  builder.device().nGluUnits_$gunits = 0;
  PageTargets targets;  // in the meter's unit
  targets.low = 3.9, targets.high = 10, targets.hypo = 3.9, targets.hypoMgdl = 70;
  targets.beforeMealLow = 4.4, targets.beforeMealHigh = 7.2;
  targets.afterMealLow = 5.6, targets.afterMealHigh = 10;
  page_.setTargets(targets);
  page_.setPeriod(reporttest::reportDate(-4), reporttest::reportDate(0));
  ASSERT_EQ(page_.transformer(0)->GetNumberOfDaysCount(), 0);
  ASSERT_EQ(page_.pagePlan().pageCount(), 1);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "empty-mmol.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 1);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/empty-mmol-1.png"));
  // Each label on the three scales; the top one also in the legend's high-reading mark.
  for (const std::string label : {"19.4", "16.7", "13.9", "11.1", "8.3", "5.6", "2.8"}) {
    EXPECT_EQ(wordCount(pdf, label, 1), label == "19.4" ? 4 : 3) << label;
  }
  EXPECT_EQ(wordCount(pdf, "350", 1), 0);
  EXPECT_EQ(wordCount(pdf, "Averages", 1), 2);  // the title's and the first table's
  EXPECT_EQ(wordCount(pdf, "Meal", 1), 4);
  EXPECT_EQ(wordCount(pdf, "Bolus", 1), 3);
  EXPECT_NE(pdf.text(1).find("Reading above 19.4 mmol/L"), std::string::npos) << pdf.text(1);
  EXPECT_NE(pdf.text(1).find("Before meal:4.4 - 7.2 mmol/L"), std::string::npos);
}

TEST_F(MealEventPageTest, CellColoursIncludeTheTargetLimits) {
  const struct {
    double value;
    bool bw;
    ReportColor colour;
    bool outside;
  } cases[] = {
      {80, false, ReportColor::white(), false},
      {130, false, ReportColor::white(), false},
      {79.9, false, ReportColor::grey(178 / 255.0), true},
      {130.1, false, {218 / 255.0, 232 / 255.0, 178 / 255.0}, true},
      {79, true, ReportColor::grey(135 / 255.0), true},
      {131, true, ReportColor::grey(208 / 255.0), true},
  };
  for (const auto& c : cases) {
    bool outside = false;
    EXPECT_EQ(MealEventTable::SetMealEventCellColor(c.value, 80, 130, c.bw, outside), c.colour) << c.value;
    EXPECT_EQ(outside, c.outside) << c.value;
  }
}

// A figure is judged as the page prints it: the value and the limits rounded to whole mg/dL or
// tenths of mmol/L, both limits inside the range.
TEST_F(MealEventPageTest, PrintedFigureDecidesItsSideOfTheRange) {
  using reportpage::TargetSide;
  const struct {
    double value, low, high;
    int decimals;
    TargetSide side;
  } cases[] = {
      {7.23, 3.9, 7.2, 1, TargetSide::Inside},     // printed 7.2
      {7.2, 3.9, 7.2f, 1, TargetSide::Inside},     // a limit kept as a float
      {7.25, 3.9, 7.2, 1, TargetSide::Above},      // printed 7.3
      {7.3, 3.9, 7.2, 1, TargetSide::Above},
      {3.86, 3.9, 7.2, 1, TargetSide::Inside},     // printed 3.9
      {3.84, 3.9, 7.2, 1, TargetSide::Below},      // printed 3.8
      {180.4, 70, 180, 0, TargetSide::Inside},     // printed 180
      {180.5, 70, 180, 0, TargetSide::Above},      // printed 181
      {69.5, 70, 180, 0, TargetSide::Inside},      // printed 70
      {69.4, 70, 180, 0, TargetSide::Below},       // printed 69
      {100, 100, 100, 0, TargetSide::Inside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reportpage::glucoseSide(c.value, c.low, c.high, c.decimals), c.side)
        << c.value << " against " << c.low << "-" << c.high;
  }
}

// Three days of a breakfast at 07:00 and a lunch at noon and a dinner at 18:00, each announced by
// a marked reading of 110 mg/dL; the hour after lunch reads `lunch[d]` and after dinner `dinner[d]`.
void buildEdgeMeals(DeviceBuilder& b, const int (&lunch)[3], const int (&dinner)[3]) {
  for (int d = 0; d < 3; ++d) {
    const reporttest::Day day = dayFromToday(d - 2);
    b.glucose(day, 7, 0, 110, 1)
        .glucose(day, 12, 0, 110, 1)
        .glucose(day, 13, 0, lunch[d])
        .glucose(day, 18, 0, 110, 1)
        .glucose(day, 19, 0, dinner[d]);
  }
}

// Pixels of the after-meal shade (pale green) in a word's cell, on a page picture of 144 dpi.
long shadeAround(const std::string& png, const vantrel_test::PdfWord& word) {
  return vantrel_test::countPixelsAround(png, word, 144, 4, [](long c) { return vantrel_test::nearColour(c, 0xdae8b2); });
}

// The lunch average sits just above the after-meal range's upper edge and prints as the edge; the
// dinner average is far enough above to print above it. Every printed figure carries the shade
// its printed value earns: the edge value none, the one above the pale green.
TEST_F(MealEventPageTest, AverageJustAboveTheEdgeIsShadedAsPrinted) {
  const struct {
    const char* name;
    bool mmol;
    int lunch[3], dinner[3];
    double low, high;
    const char *edge, *above;  // the lunch and dinner averages as printed
    double lunchAverageFrom, lunchAverageTo;
  } cases[] = {
      // 130, 130 and 131 mg/dL read 7.2, 7.2 and 7.3 mmol/L: 7.23 on average.
      {"mmol", true, {130, 130, 131}, {131, 131, 130}, 3.9, 7.2, "7.2", "7.3", 7.2, 7.25},
      {"mgdl", false, {180, 180, 181}, {181, 181, 180}, 100, 180, "180", "181", 180.0, 180.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceBuilder builder;
    if (c.mmol) builder.device().nGluUnits_$gunits = 0;
    buildEdgeMeals(builder, c.lunch, c.dinner);
    PageTargets targets;
    targets.low = c.mmol ? 3.9 : 70, targets.high = c.mmol ? 10 : 180, targets.hypo = targets.low;
    targets.hypoMgdl = 70;
    targets.beforeMealLow = c.low, targets.beforeMealHigh = c.high;
    targets.afterMealLow = static_cast<float>(c.low), targets.afterMealHigh = static_cast<float>(c.high);
    page_.setTargets(targets);
    page_.setPeriod(reporttest::reportDate(-2), reporttest::reportDate(0));
    const CReportTable& lunch = page_.transformer(1)->m_dResultTable;
    ASSERT_EQ(page_.transformer(1)->GetNumberOfDaysCount(), 3);
    const double average = lunch.at(2 * 3 + 2, 4);
    ASSERT_GT(average, c.lunchAverageFrom);
    ASSERT_LT(average, c.lunchAverageTo);

    const std::string name = std::string("edge-") + c.name;
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, name + ".pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const std::string png = folder_ + "/" + name + ".png";
    ASSERT_TRUE(pdf.renderPage(1, png, 144));
    // The averages row: the table's "Averages", under the title's.
    std::optional<vantrel_test::PdfWord> row;
    for (const vantrel_test::PdfWord& w : pdf.words()) {
      if (w.text == "Averages" && (!row || w.yMin > row->yMin)) row = w;
    }
    ASSERT_TRUE(row);
    int edges = 0, aboves = 0;
    for (const vantrel_test::PdfWord& w : pdf.words()) {
      if (w.yMin < row->yMin - 60 * 14 || w.yMax > row->yMax + 2) continue;  // the table's rows only
      if (w.text == c.edge) {
        EXPECT_EQ(shadeAround(png, w), 0) << w.text << " at " << w.xMin << "," << w.yMin;
        edges += std::abs(w.yMin - row->yMin) < 2;
      } else if (w.text == c.above) {
        EXPECT_GT(shadeAround(png, w), 20) << w.text << " at " << w.xMin << "," << w.yMin;
        aboves += std::abs(w.yMin - row->yMin) < 2;
      }
    }
    EXPECT_EQ(edges, 1) << pdf.text(1);   // the lunch average
    EXPECT_EQ(aboves, 1) << pdf.text(1);  // the dinner average
  }
}

// The orange line between the before-meal part and the after-meal column stays inside its table,
// heading and rows, on first and later pages, with and without the averages row, on screen and
// in PDF: below the table come the legend's texts.
TEST_F(MealEventPageTest, AfterMealLineStaysInsideTheTable) {
  DeviceBuilder builder;
  buildMeals(builder, 40);
  setPeriod(40);
  const struct {
    int page, pageCount, daysOnPage;
    bool pdf;
  } cases[] = {{1, 1, 14, true}, {1, 1, 14, false}, {1, 3, 14, true}, {2, 3, 25, false},
               {3, 3, 1, true},  {1, 1, 3, false},  {2, 2, 25, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.pageCount << ", pdf " << c.pdf);
    vantrel_test::PictureProbe probe(843, 700);
    MealEventColumn column;
    column.rows = &page_.transformer(0)->m_dResultTable;
    column.days = 40;
    column.left = c.pdf ? 150 : 130, column.top = c.pdf ? 140 : 120, column.pdf = c.pdf;
    column.beforeLow = 80, column.beforeHigh = 130, column.afterLow = 100, column.afterHigh = 180;
    column.page = c.page, column.pageCount = c.pageCount, column.daysOnPage = c.daysOnPage;
    column.firstDay = c.page == 1 ? 0 : 14 + 25 * (c.page - 2);
    MealEventTable table;
    table.render(probe.cr(), column);
    ASSERT_TRUE(probe.writePNG(folder_ + "/line-" + std::to_string(c.page) + "-of-" + std::to_string(c.pageCount) +
                               (c.pdf ? "-pdf" : "-screen") + ".png"));
    // The table's own ink (fills, borders, texts) and the orange line's, top and bottom rows.
    int tableTop = 700, tableBottom = -1, lineTop = 700, lineBottom = -1;
    for (int y = 0; y < 700; ++y) {
      for (int x = 0; x < 843; ++x) {
        const long p = probe.pixel(x, y);
        if (p == 0xffffff) continue;
        int& top = p == 0xf97136 ? lineTop : tableTop;
        int& bottom = p == 0xf97136 ? lineBottom : tableBottom;
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(lineBottom, 0) << "no line";
    ASSERT_GE(tableBottom, 0);
    EXPECT_GE(lineTop, tableTop);
    EXPECT_LE(lineBottom, tableBottom);
    // And it runs the table's height: heading and every row.
    const int rows = c.daysOnPage + (c.page == c.pageCount ? 1 : 0);
    EXPECT_GE(lineBottom - lineTop + 1, 56 + 14 * rows - 1);
  }
}

TEST_F(MealEventPageTest, AfterMealHeadingSplitsAtBlanksAndHyphens) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(MealEventTable::splitHeading("Postprandial"), Pieces{"Postprandial"});
  EXPECT_EQ(MealEventTable::splitHeading("After meal"), (Pieces{"After", "meal"}));
  EXPECT_EQ(MealEventTable::splitHeading("Post-prandial mean value"), (Pieces{"Post-", "prandial", "mean", "value"}));
  EXPECT_EQ(MealEventTable::splitHeading("Post -meal"), (Pieces{"Post -", "meal"}));
  EXPECT_EQ(MealEventTable::splitHeading("Post- meal"), (Pieces{"Post-", "meal"}));
  EXPECT_EQ(MealEventTable::splitHeading("a b c d e f"), (Pieces{"a", "b", "c", "d"}));
  // Non-ASCII letters stay whole.
  EXPECT_EQ(MealEventTable::splitHeading("Nach dem Essen"), (Pieces{"Nach", "dem", "Essen"}));
  EXPECT_EQ(MealEventTable::splitHeading("Μετά το γεύμα"), (Pieces{"Μετά", "το", "γεύμα"}));
}

TEST_F(MealEventPageTest, GraphPlotsEveryDayOfALongPeriod) {
  // 120 days, each with its own breakfast reading from 100 to 219 mg/dL at the meal time: every
  // day's dot lands on the graph, none is lost beyond a fixed buffer.
  DeviceBuilder builder;
  for (int day = -119; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    builder.glucose(d, 7, 0, 100 + day + 119, 1);
  }
  setPeriod(120);
  ASSERT_EQ(page_.transformer(0)->GetNumberOfDaysCount(), 120);
  vantrel_test::PictureProbe probe(843, 597);
  MealEventColumn column;
  column.rows = &page_.transformer(0)->m_dResultTable;
  column.days = 120;
  column.left = 150, column.top = 140;
  column.beforeLow = 80, column.beforeHigh = 130, column.afterLow = 100, column.afterHigh = 180;
  MealEventGraph graph;
  graph.render(probe.cr(), column);
  ASSERT_TRUE(probe.writePNG(folder_ + "/graph-120-days.png"));
  // The dots sit 4 points left of the meal line's x, from the 100 to the 219 mg/dL level: the
  // column of black there is as tall as the readings' spread.
  const int x = static_cast<int>(MealEventGraph::pointX(150, 1)) - 4;
  const double yLow = MealEventGraph::pointY(140, 100, 350), yHigh = MealEventGraph::pointY(140, 219, 350);
  int black = 0;
  for (int y = static_cast<int>(yHigh) - 1; y <= static_cast<int>(yLow) + 1; ++y) black += probe.pixel(x, y) == 0;
  EXPECT_GE(black, static_cast<int>(yLow - yHigh));
}

TEST_F(MealEventPageTest, PrintSheetBlackAndWhiteAndScreen) {
  DeviceBuilder builder;
  buildMeals(builder, 20);
  setPeriod(20);
  const PdfInspector print(write(PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_TRUE(print.ok()) << print.error();
  ASSERT_EQ(print.pageCount(), 2);
  EXPECT_EQ(print.pageSize(2).width, 597);
  EXPECT_EQ(print.pageSize(2).height, 843);
  // The title runs down the sheet: taller than wide, near the sheet's right edge.
  const auto title = print.findPhrase("Meal Event Averages", 1);
  ASSERT_TRUE(title);
  EXPECT_GT(title->yMax - title->yMin, title->xMax - title->xMin);
  EXPECT_LT(title->xMin, 597 - 0.91 * 55);
  EXPECT_GT(title->xMax, 597 - 0.91 * 55);
  ASSERT_TRUE(print.renderPage(1, folder_ + "/print-1.png"));

  const PdfInspector bw(write(PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_TRUE(bw.renderPage(1, folder_ + "/bw-1.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/bw-1.png");
  ASSERT_TRUE(colours.read);
  EXPECT_EQ(colours.colouredPixels, 0);
  EXPECT_GT(colours.inkedPixels, 20000);
  const PdfInspector colour(write(PageOutput::SavedPdf, false, "colour.pdf"));
  ASSERT_TRUE(colour.renderPage(1, folder_ + "/colour-1.png"));
  EXPECT_GT(vantrel_test::pictureColours(folder_ + "/colour-1.png").colouredPixels, 5000);

  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page_, [](ReportPageModel*) {}));
  for (int p = 0; p < 2; ++p) {
    view->setPage(p);
    const std::shared_ptr<kit::Image> picture = view->snapshot();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(view->lastDrawShowedPage());
    const std::string png = folder_ + "/screen-" + std::to_string(p + 1) + ".png";
    ASSERT_TRUE(picture->writePNG(png));
    // The meal line of the first graph: orange on the first page, none on the second.
    const long meal = vantrel_test::pixelAt(png, static_cast<int>(MealEventGraph::pointX(130, 1)), 180);
    if (p == 0) {
      EXPECT_EQ(meal, 0xf97136);
    } else {
      EXPECT_NE(meal, 0xf97136);
    }
  }
}

}  // namespace
