// The snapshot page drawn from the report engine's figures: what a person reads on the saved
// PDF (title, period, statistics, trends, observations), where the parts sit, the print sheet,
// black and white, and the page on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CReportSettingVO.h"
#include "CSnapshotTransformer.h"
#include "GlobalVariableClass.h"
#include "Image.h"
#include "Notes.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"
#include "Snapshot_ReportModel.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::segmentShows;
using vantrel_test::showsRow;

// Two weeks up to today (3 March 2024): three readings a day with highs after lunch and a low
// every fifth evening, a calculator dose at breakfast and a long-acting dose at night; and a
// reading every third day from 89 to 31 days back, for the trends.
void buildFortnight(DeviceBuilder& b) {
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + 13;
    b.glucose(d, 7, 30, 95 + (k * 17) % 80, 1)
        .calcDose(d, 7, 35, 14, 10, 4, 0, 0, 50)
        .glucose(d, 12, 10, 150 + (k * 23) % 90)
        .glucose(d, 18, 40, k % 5 == 0 ? 62 : 120 + (k * 11) % 60)
        .logged(d, 22, 0, 1, 40);
  }
  for (int day = -89; day <= -31; day += 3) b.glucose(dayFromToday(day), 8, 0, 140 + (-day % 7) * 10);
}

class SnapshotPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    buildFortnight(builder_);
    CReportSettingVO& settings = CReportSettingVO::Instance();
    settings.getGlucoseTargets()->setCustomRange(70, 180);
    settings.getGlucoseTargets()->setHypoThreshold(70);
    settings.getGlucoseTargets()->setTargetRangeType(0);
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);
    page_.setTargets({70, 180, 70});
    page_.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0));
    folder_ = vantrel_test::testArtefactFolder("Snapshot");
  }

  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }
  double figure(int row, int column) const { return page_.transformer()->m_dResultTable.at(row, column); }
  static std::string number(double value, int decimals) { return GlobalVariableClass::convert(value, decimals); }

  DeviceBuilder builder_;
  Snapshot_ReportModel page_;
  std::string folder_;
};

TEST_F(SnapshotPageTest, SavedPdfShowsTheEnginesFiguresAndTheObservations) {
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "snapshot.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 1);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 597);
  const std::string text = pdf.text(1);
  EXPECT_NE(text.find("Snapshot"), std::string::npos);
  EXPECT_NE(text.find("Feb 19, 2024 - Mar 03, 2024 (14 days)"), std::string::npos) << text;

  // The glucose statistics are the engine's figures of the period.
  ASSERT_GT(figure(0, 10), 0);
  const std::string glucose = vantrel_test::snapshotGlucoseRows(text);
  EXPECT_TRUE(showsRow(glucose, "Average", {number(figure(0, 6), 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Highest", {number(figure(0, 7), 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Lowest", {number(figure(0, 8), 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Standard deviation", {number(figure(0, 9), 1)}));
  EXPECT_TRUE(showsRow(glucose, "Number of readings", {number(figure(0, 10), 0)}));
  EXPECT_TRUE(showsRow(glucose, "Readings per day", {number(figure(0, 11), 1)}));
  EXPECT_TRUE(showsRow(glucose, "Days without readings", {number(figure(0, 12), 0)}));
  EXPECT_TRUE(showsRow(glucose, "Readings below hypo threshold", {number(figure(0, 13), 0)}));
  EXPECT_NE(text.find("Target range: 70 - 180 mg/dL"), std::string::npos);
  EXPECT_NE(text.find("Hypo threshold: 70 mg/dL"), std::string::npos);

  // The trend table sets the last 30 days against the last 90.
  const std::string trends = vantrel_test::snapshotTrendRows(text);
  EXPECT_TRUE(showsRow(trends, "30 days", {"90 days"}));
  EXPECT_TRUE(showsRow(trends, "Average", {number(figure(4, 0), 0), number(figure(5, 0), 0)}));
  EXPECT_TRUE(showsRow(trends, "Number of readings", {number(figure(4, 4), 0), number(figure(5, 4), 0)}));
  EXPECT_TRUE(showsRow(trends, "Days without readings", {number(figure(4, 6), 0), number(figure(5, 6), 0)}));
  EXPECT_TRUE(showsRow(trends, "Readings below hypo threshold", {number(figure(4, 7), 0), number(figure(5, 7), 0)}));

  // Insulin: the daily averages and the pie's shares.
  EXPECT_TRUE(showsRow(text, "Total insulin", {number(figure(6, 0), 1), "units"}));
  EXPECT_TRUE(showsRow(text, "Long-acting insulin", {number(figure(6, 3), 1), "units"}));
  EXPECT_NE(text.find(number(figure(6, 6), 0) + "% Basal"), std::string::npos) << text;

  // Every observation, as its lines were wrapped in the box.
  const std::vector<std::string>& notes = page_.notes().observations();
  ASSERT_FALSE(notes.empty());
  for (const std::string& note : notes) {
    for (const std::string& line : Notes::wrap(note, 40)) {
      const std::string trimmed = vantrel_test::asPdfText(line.substr(line.find_first_not_of(' ')));
      EXPECT_NE(text.find(trimmed), std::string::npos) << trimmed << "\n" << text;
    }
  }
  EXPECT_EQ(text.find("ID:"), std::string::npos) << text;
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().isViewClicked());

  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/snapshot.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/snapshot.png");
  EXPECT_GT(colours.colouredPixels, 5000);
}

// The glucose figures of the fortnight, counted by hand from the readings `buildFortnight`
// makes (42 readings, three a day):
//   before breakfast 95 + (17 k mod 80): 95 112 129 146 163 100 117 134 151 168 105 122 139 156
//   after lunch 150 + (23 k mod 90):     150 173 196 219 152 175 198 221 154 177 200 223 156 179
//   in the evening (62 every fifth day): 62 131 142 153 164 62 126 137 148 159 62 121 132 143
// Sum 6152, so the average is 146; highest 223, lowest 62. The shares above, inside and below
// the target range (each share rounded, the inside share what the other two leave of 100) and
// the readings under the hypo threshold depend on the targets; a reading on either end of the
// range is inside it, and a reading on the threshold is no hypo.
TEST_F(SnapshotPageTest, GlucoseFiguresAreTheFortnightsCountedByHand) {
  struct Case {
    PageTargets targets;
    const char *above, *inside, *below;
    const char* hypos;
  } cases[] = {
      // Above 180: the six lunches 196 198 200 219 221 223; below 70: the three 62s.
      {{70, 180, 70}, "14%", "79%", "7%", "3"},
      // 95 and 200 lie on the ends; above 200: 219 221 223; below 95: the three 62s.
      {{95, 200, 63}, "7%", "86%", "7%", "3"},
      {{95, 200, 62}, "7%", "86%", "7%", "0"},
      // Below 100: 95 and the three 62s (4 of 42, 9.5 %); above 160: ten lunches, the
      // breakfasts 163 and 168, the evening 164 (13 of 42, 31.0 %); inside: what is left.
      {{100, 160, 65}, "31%", "59%", "10%", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.targets.low) + "-" + std::to_string(c.targets.high) + ", hypo " +
                 std::to_string(c.targets.hypo));
    page_.setTargets(c.targets);
    page_.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0));
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, "counted.pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const std::string text = pdf.text(1);
    const std::string glucose = vantrel_test::snapshotGlucoseRows(text);
    EXPECT_TRUE(showsRow(glucose, "Average", {"146", "mg/dL"}));
    EXPECT_TRUE(showsRow(glucose, "Highest", {"223", "mg/dL"}));
    EXPECT_TRUE(showsRow(glucose, "Lowest", {"62", "mg/dL"}));
    EXPECT_TRUE(showsRow(glucose, "Number of readings", {"42"}));
    EXPECT_TRUE(showsRow(glucose, "Readings per day", {"3.0"}));
    EXPECT_TRUE(showsRow(glucose, "Days without readings", {"0"}));
    EXPECT_TRUE(showsRow(glucose, "Readings below hypo threshold", {c.hypos}));
    EXPECT_TRUE(segmentShows(pdf, c.above, "Above target"));
    EXPECT_TRUE(segmentShows(pdf, c.inside, "Within target"));
    EXPECT_TRUE(segmentShows(pdf, c.below, "Below target"));
    const std::string range = "Target range: " + std::to_string(static_cast<int>(c.targets.low)) + " - " +
                              std::to_string(static_cast<int>(c.targets.high)) + " mg/dL";
    EXPECT_NE(text.find(range), std::string::npos) << text;
    EXPECT_NE(text.find("Hypo threshold: " + std::to_string(static_cast<int>(c.targets.hypo)) + " mg/dL"),
              std::string::npos);
  }
  // The trends count back from today: the fortnight within the last 30 days, and within the
  // last 90 the 20 readings every third day from 89 to 32 days back as well. Days with
  // readings: 14 of 30, and 14 + 20 of 90.
  const std::string trends = vantrel_test::snapshotTrendRows(PdfInspector(write(PageOutput::SavedPdf, false, "counted.pdf")).text(1));
  EXPECT_TRUE(showsRow(trends, "Number of readings", {"42", "62"}));
  EXPECT_TRUE(showsRow(trends, "Days without readings", {"16", "56"}));
}

TEST_F(SnapshotPageTest, TitleSectionsAndNotesSitAtTheirPlaces) {
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "places.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  // In the page's 0.91 scale: the title at (90, 40) with a 21-point first line, the glucose
  // section from y 101, the trends from 293.975, insulin from 472.03, the notes at
  // (671.67, 71.64) with the heading 35 lower.
  struct Place {
    const char* phrase;
    double x, baseline, size;
  } places[] = {
      {"Snapshot", 90, 40 + 21, 21},
      {"Feb 19, 2024", 90, 40 + 21 + 8 + 12, 12},
      {"Glucose (mg/dL)", 90 + 0.01 * 843, 101 + 0.022 * 597 + 1, 14},
      {"Historical Trends", 90 + 0.01 * 843, 293.975 + 0.06 * 597, 10},
      {"Insulin and Carbohydrate", 90 + 0.01 * 843, 472.03 + 0.025 * 597, 14},
      {"Notes", 671.67, 71.64 + 35, 14},
  };
  for (const Place& place : places) {
    const auto word = pdf.findPhrase(place.phrase, 1);
    ASSERT_TRUE(word) << place.phrase;
    EXPECT_NEAR(word->xMin, 0.91 * place.x, 0.6) << place.phrase;
    EXPECT_NEAR(word->fontSize(), 0.91 * place.size, 0.05) << place.phrase;
    EXPECT_NEAR(word->baseline(), 0.91 * place.baseline, 0.05) << place.phrase;
  }
  // The statistics rows start at 0.365 of the page width, 0.025 of its height apart.
  const auto average = pdf.findPhrase("Number of readings", 1);
  ASSERT_TRUE(average);
  EXPECT_NEAR(average->xMin, 0.91 * (90 + 0.365 * 843), 0.6);
  // Side panel and banner are in the unscaled page: the page caption runs up from (50, 190).
  const auto caption = pdf.findPhrase("Page 1 of 1", 1);
  ASSERT_TRUE(caption);
  EXPECT_NEAR(caption->yMax, 190, 1.5);
}

TEST_F(SnapshotPageTest, PrintSheetIsPortraitWithThePageTurned) {
  const PdfInspector pdf(write(PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 1);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 843);
  // The title's baseline at landscape y 55.51 runs down the sheet at x 597 - 55.51.
  const auto title = pdf.find("Snapshot", 1);
  ASSERT_TRUE(title);
  EXPECT_GT(title->yMax - title->yMin, title->xMax - title->xMin);
  EXPECT_NEAR(title->yMin, 0.91 * 90, 0.6);
  EXPECT_LT(title->xMin, 597 - 0.91 * 61);
  EXPECT_GT(title->xMax, 597 - 0.91 * 61);
  EXPECT_NE(pdf.text(1).find("Number of readings"), std::string::npos);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/print.png"));
}

TEST_F(SnapshotPageTest, BlackAndWhitePageHasNoColour) {
  const PdfInspector pdf(write(PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/bw.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/bw.png");
  ASSERT_TRUE(colours.read);
  // The layout's greys carry at most a faint tint (0.325, 0.325, 0.333 and the like).
  EXPECT_EQ(colours.colouredPixels, 0);
  EXPECT_LE(colours.largestSpread, 6);
  EXPECT_GT(colours.inkedPixels, 20000);
  EXPECT_EQ(pdf.text(1).find("ID:"), std::string::npos);
}

TEST_F(SnapshotPageTest, ScreenViewDrawsThePageFromItsTop) {
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page_, [](ReportPageModel*) {}));
  const std::shared_ptr<kit::Image> picture = view->snapshot();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(view->lastDrawShowedPage());
  const std::string png = folder_ + "/screen.png";
  ASSERT_TRUE(picture->writePNG(png));
  // White ground; the title from y 10 takes 77 points, then the glucose section's blue rule
  // and its title band (0.486, 0.702, 0.875).
  EXPECT_EQ(vantrel_test::pixelAt(png, 2, 2), 0xffffff);
  EXPECT_EQ(vantrel_test::pixelAt(png, 400, 10 + 77), 0x0082cf);
  EXPECT_EQ(vantrel_test::pixelAt(png, 400, 10 + 77 + 10), 0x7cb3df);
  // Below the page's 597 points the view stays white.
  EXPECT_EQ(vantrel_test::pixelAt(png, 500, 1050), 0xffffff);

  view->setPage(1);
  view->snapshot();
  EXPECT_FALSE(view->lastDrawShowedPage());
}

TEST_F(SnapshotPageTest, APeriodWithoutReadingsDrawsPlaceholders) {
  DeviceBuilder empty;
  page_.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0));
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "empty.pdf"));
  const std::string text = pdf.text(1);
  const std::string glucose = vantrel_test::snapshotGlucoseRows(text), trends = vantrel_test::snapshotTrendRows(text);
  EXPECT_TRUE(showsRow(glucose, "Lowest", {"_"}));
  EXPECT_TRUE(showsRow(glucose, "Number of readings", {"_"}));
  EXPECT_TRUE(showsRow(trends, "Number of readings", {"_", "_"}));
  EXPECT_TRUE(showsRow(glucose, "Days without readings", {"14"}));
  EXPECT_TRUE(showsRow(trends, "Days without readings", {"30", "90"}));
  EXPECT_TRUE(showsRow(text, "Total insulin", {"_"}));
  EXPECT_EQ(text.find("ID:"), std::string::npos);
}

}  // namespace
