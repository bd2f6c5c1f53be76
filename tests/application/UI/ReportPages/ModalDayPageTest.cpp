// The modal day page drawn from the report engine's figures: where the title, the graph, the
// tables and the legend sit on the saved PDF, the engine's figures in the tables, what each kind
// of meter shows, every reading on the graph, the print sheet, black and white and the screen.
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "CModalDayTrnsFrmrRpt.h"
#include "CairoHandles.h"
#include "CairoProbe.h"
#include "GlobalVariableClass.h"
#include "ModalDay_ReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::PictureProbe;

constexpr double kScale = ModalDay_ReportModel::kPdfScale;  // the page's points on a PDF page
constexpr const char* kDash = "\u2014";

// A week up to today (3 March 2024): readings before breakfast, after lunch, before dinner and at
// night, a calculator dose with carbohydrates at breakfast and dinner, long-acting insulin at night.
void buildWeek(DeviceBuilder& b) {
  for (int day = -6; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + 6;
    b.glucose(d, 7, 15, 95 + k * 9)
        .calcDose(d, 7, 20, 16, 12, 4, 0, 0, 60)
        .glucose(d, 13, 5, 150 + k * 21)
        .glucose(d, 18, 30, k % 3 == 0 ? 62 : 118 + k * 4)
        .calcDose(d, 18, 35, 14, 10, 2, 0, 2, 50)
        .glucose(d, 23, 10, 131 + k)
        .logged(d, 22, 0, 1, 36);
  }
  stDeviceObject& device = b.device();
  device.nCorrectionSetUpStatus_$corsetup = 1;
  for (int i = 0; i < 5; ++i) {
    device.nCarbRatioPerGrams_$carbgm[i] = 12;
    device.nTargetRatio_$bgtrgt[i] = 110;
    device.nDropRatio_$bgdrop[i] = 40;
  }
}

// True when a line of `text` holds `label` followed by `values`, each in a column of its own.
::testing::AssertionResult showsRow(const std::string& text, const std::string& label,
                                    const std::vector<std::string>& values) {
  std::string pattern = label;
  for (const std::string& value : values) pattern += "\\s+" + std::regex_replace(value, std::regex(R"([.()])"), "\\$&");
  if (std::regex_search(text, std::regex(pattern + "(\\s|$)"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row /" << pattern << "/ in:\n" << text;
}

class ModalDayPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("ModalDay");
  }

  void setPeriod(int fromDay = -6) {
    page_.setTargets({70, 180, 70});
    page_.setPeriod(reporttest::reportDate(fromDay), reporttest::reportDate(0));
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }
  // The saved page drawn on a picture one pixel a point, without smoothing.
  void drawPicture(PictureProbe& picture, const std::string& name) {
    PageRequest request;
    request.cr = picture.cr();
    request.output = PageOutput::SavedPdf;
    ASSERT_TRUE(page_.drawPage(request));
    picture.writePNG(folder_ + "/" + name);
  }
  // The screen page drawn into a PDF of the view's size, so that its texts can be read back.
  std::string writeScreen(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    CairoSurfacePtr surface(cairo_pdf_surface_create(path.c_str(), 1004, kReportViewHeight));
    CairoContextPtr cr(cairo_create(surface.get()));
    PageRequest request;
    request.cr = cr.get();
    request.output = PageOutput::Screen;
    request.width = 1004;
    request.height = kReportViewHeight;
    EXPECT_TRUE(page_.drawPage(request));
    cairo_show_page(cr.get());
    return path;
  }
  double figure(int row, int column) const { return page_.transformer()->m_dResultTable.at(row, column); }
  // A figure as the tables write it: the dash for an empty one.
  static std::string shown(double value, int decimals) {
    return value == 0 ? kDash : GlobalVariableClass::convert(value, decimals);
  }
  // A glucose row: the whole period's figure, then the twelve buckets'.
  std::vector<std::string> bucketRow(int wholeCell, int row, int decimals) const {
    std::vector<std::string> texts{shown(figure(2, wholeCell), decimals)};
    for (int b = 0; b < 12; ++b) texts.push_back(shown(figure(row, b), decimals));
    return texts;
  }

  DeviceBuilder builder_;
  ModalDay_ReportModel page_;
  std::string folder_;
};

TEST_F(ModalDayPageTest, SavedPageHasTitleGraphTablesAndLegendAtTheirPlaces) {
  buildWeek(builder_);
  setPeriod();
  ASSERT_EQ(page_.pagePlan().pageCount(), 1);
  EXPECT_EQ(page_.pagePlan().items.at(0).label, "Modal Day");
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "modal.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 1);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 597);
  EXPECT_NE(pdf.text(1).find("Feb 26, 2024 - Mar 03, 2024 (7 days)"), std::string::npos) << pdf.text(1);

  // Title baselines 61 and 81 from x 90; the legend at (90, 617); all at 0.91.
  const auto title = pdf.find("Modal");
  const auto period = pdf.find("Feb");
  const auto legend = pdf.find("Legend");
  ASSERT_TRUE(title && period && legend);
  EXPECT_NEAR(title->xMin, kScale * 90, 0.6);
  EXPECT_NEAR(title->baseline(), kScale * 61, 0.05);
  EXPECT_NEAR(period->xMin, kScale * 90, 0.6);
  EXPECT_NEAR(period->baseline(), kScale * 81, 0.05);
  EXPECT_NEAR(legend->xMin, kScale * 90, 0.6);
  EXPECT_NEAR(legend->baseline(), kScale * 617, 0.05);

  // The tables under the graph (it ends at 108 + 215.46): hour columns from 233.6 of 50.157
  // points, their labels 10 % into the cell; the row labels at 93, 14 points a row.
  const double tableTop = 108 + 215.46 + 2, firstHour = 233.6, hour = 50.157, row = 14;
  const auto midnight = pdf.find("12a");
  const auto twoAm = pdf.find("2a");
  ASSERT_TRUE(midnight && twoAm);
  // The hour labels start with a blank (0.278 of the font size).
  const double blank = 0.278 * 8.2;
  EXPECT_NEAR(midnight->xMin, kScale * (firstHour - 1 + 0.1 * (hour + 1) + blank), 0.6);
  EXPECT_NEAR(midnight->baseline(), kScale * (tableTop + row / 1.5), 0.05);
  EXPECT_NEAR(twoAm->xMin, kScale * (firstHour - 1 + hour + 1 + 0.1 * hour + blank), 0.6);
  const auto average = pdf.find("Average");
  ASSERT_TRUE(average);
  EXPECT_NEAR(average->xMin, kScale * 93, 0.6);
  EXPECT_NEAR(average->baseline(), kScale * (tableTop + 3 * row + row / 1.5), 0.05);

  // The graph fills 233.05 to 836 across and 108 to 323.46 down with its zones: the zone above
  // the target at its top corners, the zone below at its bottom corners, white just outside.
  PictureProbe picture(843, 597);
  ASSERT_NO_FATAL_FAILURE(drawPicture(picture, "modal-picture.png"));
  const auto at = [&](double x, double y) { return picture.pixel(static_cast<int>(kScale * x), static_cast<int>(kScale * y)); };
  const long above = 0xd9e7b2, below = 0xb2b2b2, white = 0xffffff;
  EXPECT_EQ(at(233.05 + 4, 108 + 4), above);
  EXPECT_EQ(at(836 - 4, 108 + 4), above);
  EXPECT_EQ(at(233.05 + 4, 323.46 - 4), below);
  EXPECT_EQ(at(836 - 4, 323.46 - 4), below);
  EXPECT_EQ(at(233.05 - 4, 108 + 4), white);
  EXPECT_EQ(at(836 + 4, 108 + 4), white);
  EXPECT_EQ(at(233.05 + 4, 108 - 4), white);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/modal.png", 110));
  EXPECT_EQ(pdf.text().find("ID:"), std::string::npos) << pdf.text();
}

TEST_F(ModalDayPageTest, TablesShowTheEnginesFiguresOfEachBucketAndPeriod) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "modal.pdf"));
  const std::string text = pdf.text(1);
  ASSERT_GT(figure(2, 0), 0);
  EXPECT_TRUE(showsRow(text, "Average", bucketRow(0, 3, 0)));
  EXPECT_TRUE(showsRow(text, "Highest", bucketRow(1, 4, 0)));
  EXPECT_TRUE(showsRow(text, "Lowest", bucketRow(2, 5, 0)));
  EXPECT_TRUE(showsRow(text, "Standard deviation", bucketRow(3, 6, 1)));
  EXPECT_TRUE(showsRow(text, "Readings per day", bucketRow(4, 7, 1)));

  // Carbohydrates of the whole period and of the five period columns.
  std::vector<std::string> carbs{GlobalVariableClass::convert(figure(8, 0), 0)};
  for (int p = 1; p <= 5; ++p) carbs.push_back(shown(figure(8, p), 0));
  EXPECT_TRUE(showsRow(text, "Average", carbs));
  // Insulin: the whole period's figure and share, then the period columns.
  const struct {
    const char* label;
    int row;
    bool share;
  } insulin[] = {{"Long-acting", 11, true}, {"Bolus", 12, true}, {"Correction", 13, true}, {"Total", 14, false}};
  for (const auto& r : insulin) {
    std::vector<std::string> values{shown(figure(9, r.row - 11), 1)};
    if (r.share) values.push_back(GlobalVariableClass::convert(figure(10, r.row - 11), 0) + "%");
    for (int p = 0; p < 5; ++p) values.push_back(shown(figure(r.row, p), 1));
    EXPECT_TRUE(showsRow(text, r.label, values));
  }
  // The calculator settings of the periods.
  EXPECT_TRUE(showsRow(text, "Carb ratio \\(grams\\)", {"1:12", "1:12", "1:12", "1:12", "1:12"}));
  EXPECT_TRUE(showsRow(text, "Correction target \\(mg/dL\\)", {"110", "110", "110", "110", "110"}));
  EXPECT_TRUE(showsRow(text, "Correction factor \\(mg/dL\\)", {"40", "40", "40", "40", "40"}));
}

// The glucose rows of `buildWeek`'s seven days, counted by hand. One reading a day falls in
// each of four two-hour buckets:
//   06-08 (7:15)   95 + 9 k:  95 104 113 122 131 140 149       average 122
//   12-14 (13:05)  150 + 21 k: 150 171 192 213 234 255 276    average 213
//   18-20 (18:30)  62 122 126 62 134 138 62 (sum 706)          average 100.9
//   22-24 (23:10)  131 + k: 131 ... 137                        average 134
// The period: 28 readings, sum 3989, average 142.5; four readings a day, one in each bucket.
TEST_F(ModalDayPageTest, GlucoseRowsAreTheWeeksReadingsCountedByHand) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "counted.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string text = pdf.text(1);
  // The whole period, then buckets 0-11; the four buckets with readings are 3, 6, 9 and 11.
  const auto row = [](const char* whole, const char* b3, const char* b6, const char* b9, const char* b11) {
    std::vector<std::string> values(13, kDash);
    values[0] = whole, values[4] = b3, values[7] = b6, values[10] = b9, values[12] = b11;
    return values;
  };
  EXPECT_TRUE(showsRow(text, "Average", row("142", "122", "213", "101", "134")));
  EXPECT_TRUE(showsRow(text, "Highest", row("276", "149", "276", "138", "137")));
  EXPECT_TRUE(showsRow(text, "Lowest", row("62", "95", "150", "62", "131")));
  EXPECT_TRUE(showsRow(text, "Readings per day", row("4.0", "1.0", "1.0", "1.0", "1.0")));
  // Carbohydrates: 60 g at breakfast and 50 g at dinner every day.
  EXPECT_TRUE(showsRow(text, "Average", {"110"}));
}

TEST_F(ModalDayPageTest, BucketColoursCompareStrictlyWithTheTargets) {
  // Bucket averages of 180 and 70 (on the targets), 181 (above) and 69 (below).
  const reporttest::Day d = dayFromToday(0);
  builder_.glucose(d, 2, 0, 180).glucose(d, 4, 0, 181).glucose(d, 6, 0, 70).glucose(d, 8, 0, 69);
  setPeriod(0);
  PictureProbe picture(843, 597);
  ASSERT_NO_FATAL_FAILURE(drawPicture(picture, "colours.png"));
  // A point near the top-left corner of bucket b's cell in the average row.
  const double firstHour = 233.6, hour = 50.157, top = 108 + 215.46 + 2 + 3 * 14;
  const auto cell = [&](int b) {
    const double left = firstHour - 1 + (b == 0 ? 0 : hour + 1 + (b - 1) * hour);
    return picture.pixel(static_cast<int>(kScale * (left + 4)), static_cast<int>(kScale * (top + 3)));
  };
  EXPECT_EQ(cell(1), 0xffffff) << "180 is on the upper target";
  EXPECT_EQ(cell(2), 0xcfe6a1) << "181 is above it";
  EXPECT_EQ(cell(3), 0xffffff) << "70 is on the lower target";
  EXPECT_EQ(cell(4), 0xa3a3a3) << "69 is below it";
  EXPECT_EQ(cell(0), 0xffffff) << "an empty bucket";
}

TEST_F(ModalDayPageTest, EveryReadingOfTheNightIsPlotted) {
  // 100 readings between midnight and one o'clock at 100 mg/dL, then 20 at half past one at 300.
  const reporttest::Day d = dayFromToday(0);
  for (int i = 0; i < 100; ++i) builder_.glucose(d, 0, i % 60, 100);
  for (int i = 0; i < 20; ++i) builder_.glucose(d, 1, 30, 300);
  setPeriod(0);
  EXPECT_DOUBLE_EQ(figure(7, 0), 120);
  PictureProbe picture(843, 597);
  ASSERT_NO_FATAL_FAILURE(drawPicture(picture, "night.png"));
  // The readings at 1:30 and 300: x = 233.05 + 1.5 x 602.95 / 24, y = 108 + 215.46 x (1 - 300 / 350).
  const double x = 233.05 + 1.5 * 602.95 / 24, y = 108 + 215.46 * (1 - 300.0 / 350);
  EXPECT_EQ(picture.pixel(static_cast<int>(kScale * x), static_cast<int>(kScale * y)), 0x333333);
  EXPECT_EQ(picture.pixel(static_cast<int>(kScale * (x + 10)), static_cast<int>(kScale * y)), 0xd9e7b2);
  const std::string text = PdfInspector(write(PageOutput::SavedPdf, false, "night.pdf")).text(1);
  EXPECT_TRUE(showsRow(text, "Readings per day", {"120.0", "120.0"}));
}

struct Profile {
  const char* name;
  int units, calculator, iconLock, food;
  float low, high;  // the targets as the report view hands them over, in the meter's unit
  std::vector<std::string> shown, absent;
};
void PrintTo(const Profile& profile, std::ostream* out) { *out << profile.name; }

class ModalDayProfileTest : public ModalDayPageTest, public ::testing::WithParamInterface<Profile> {};

TEST_P(ModalDayProfileTest, ShowsTheRowsOfTheMeter) {
  const Profile& profile = GetParam();
  buildWeek(builder_);
  stDeviceObject& device = builder_.device();
  device.nGluUnits_$gunits = profile.units;
  device.nStatusInsulinCalculator_$insenbl = profile.calculator;
  device.nInsCalIconStatus_$inslock = profile.iconLock;
  device.nCalculateFoodEnter_$calfdent = profile.food;
  page_.setTargets({profile.low, profile.high, 70});
  page_.setPeriod(reporttest::reportDate(-6), reporttest::reportDate(0));
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, std::string(profile.name) + ".pdf"));
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/" + profile.name + ".png", 110));
  const std::string text = pdf.text(1);
  for (const std::string& label : profile.shown) EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
  for (const std::string& label : profile.absent) EXPECT_EQ(text.find(label), std::string::npos) << label << "\n" << text;
  EXPECT_EQ(text.find("ID:"), std::string::npos) << text;
  // Glucose figures with the unit's decimals.
  const int decimals = profile.units == 0 ? 1 : 0;
  EXPECT_TRUE(showsRow(text, "Average", bucketRow(0, 3, decimals)));
}

INSTANTIATE_TEST_SUITE_P(
    Meters, ModalDayProfileTest,
    ::testing::Values(
        Profile{"calculator",
                1,
                2,
                1,
                0,
                70,
                180,
                {"Glucose (mg/dL)", "Carbs (g)", "Insulin (units)", "Calculator settings",
                 "Carb ratio (grams)", "Correction target (mg/dL)", "Correction factor (mg/dL)", "Reading above 350 mg/dL"},
                {"Servings", "mmol/L"}},
        Profile{"servings", 1, 2, 1, 1, 70, 180, {"Servings (serv)", "Carb ratio (servings)"}, {"Carbs (g)", "grams"}},
        Profile{"mmol", 0, 0, 1, 0, 3.9f, 10.0f,
                {"Glucose (mmol/L)", "Insulin (units)", "Correction target (mmol/L)", "Correction factor (mmol/L)",
                 "Reading above 19.4 mmol/L", "Target range (3.9-10.0 mmol/L)"},
                {"Carbs", "Carb ratio", "mg/dL"}},
        // Hiding the calculator's information hides its carbohydrate counting too.
        Profile{"hiddenCalculator", 1, 2, 0, 0, 70, 180, {"Insulin (units)", "Long-acting", "Bolus", "Total"},
                {"Correction", "Calculator settings", "Carb ratio", "Carbs"}}),
    [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

TEST_F(ModalDayPageTest, PrintSheetTurnsThePageAndBlackAndWhiteHasNoColour) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector saved(write(PageOutput::SavedPdf, false, "saved.pdf"));
  const PdfInspector print(write(PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_EQ(print.pageCount(), 1);
  EXPECT_DOUBLE_EQ(print.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(print.pageSize(1).height, 843);
  // A word at (x, y) of the landscape page lands at (597 - y, x) of the sheet.
  for (const char* word : {"Modal", "Legend", "Average", "12a"}) {
    const auto flat = saved.find(word);
    const auto turned = print.find(word);
    ASSERT_TRUE(flat && turned) << word;
    EXPECT_NEAR(turned->yMin, flat->xMin, 0.6) << word;
    EXPECT_NEAR(turned->xMax, 597 - flat->yMin, 0.6) << word;
  }
  ASSERT_TRUE(print.renderPage(1, folder_ + "/print.png"));
  ASSERT_TRUE(saved.renderPage(1, folder_ + "/saved.png"));
  EXPECT_GT(vantrel_test::pictureColours(folder_ + "/saved.png").colouredPixels, 20000);

  const PdfInspector grey(write(PageOutput::SavedPdf, true, "bw.pdf"));
  EXPECT_EQ(grey.text(1), saved.text(1));
  ASSERT_TRUE(grey.renderPage(1, folder_ + "/bw.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/bw.png");
  EXPECT_EQ(colours.colouredPixels, 0);
  EXPECT_GT(colours.inkedPixels, 20000);
}

TEST_F(ModalDayPageTest, ScreenPageShowsTheSectionsWithoutSidePanelAndBanner) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector screen(writeScreen("screen.pdf"));
  const std::string text = screen.text(1);
  EXPECT_TRUE(showsRow(text, "Average", bucketRow(0, 3, 0)));
  EXPECT_EQ(text.find("Page 1 of"), std::string::npos);
  EXPECT_EQ(text.find("Serial number"), std::string::npos);
  // The screen title: 30 and 14 points from (0, 10): baselines 40 and 62; the legend at 697.
  const auto title = screen.find("Modal");
  const auto period = screen.find("Feb");
  const auto legend = screen.find("Legend");
  ASSERT_TRUE(title && period && legend);
  EXPECT_NEAR(title->xMin, 0, 0.6);
  EXPECT_NEAR(title->baseline(), 40, 0.1);
  EXPECT_NEAR(title->fontSize(), 30, 0.5);
  EXPECT_NEAR(period->baseline(), 62, 0.1);
  EXPECT_NEAR(legend->baseline(), 697, 0.1);
  ASSERT_TRUE(screen.renderPage(1, folder_ + "/screen.png"));

  // Nothing is drawn where a PDF page has its side panel (the left edge) and its banner.
  PictureProbe picture(1004, static_cast<int>(kReportViewHeight));
  PageRequest request;
  request.cr = picture.cr();
  request.output = PageOutput::Screen;
  request.width = 1004;
  request.height = kReportViewHeight;
  ASSERT_TRUE(page_.drawPage(request));
  const auto inked = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += picture.pixel(x, y) != 0xffffff;
    return n;
  };
  EXPECT_EQ(inked(700, 0, 1004, 60), 0) << "no banner";
  EXPECT_GT(inked(0, 10, 300, 60), 200) << "the title";
}

// A Greek day word: the period line is 94 bytes long.
constexpr const char* kLongDayWord =
    "\u03b7\u03bc\u03ad\u03c1\u03b5\u03c2 \u03c4\u03b7\u03c2 \u03c0\u03b5\u03c1\u03b9\u03cc\u03b4\u03bf\u03c5 "
    "\u03b1\u03bd\u03b1\u03c6\u03bf\u03c1\u03ac\u03c2";

// A settings heading of `characters` Greek letters (two bytes each).
std::string greekHeading(int characters) {
  std::string heading;
  for (int i = 0; i < characters; ++i) heading += i % 2 ? "\u03a3" : "\u039b";
  return heading;
}

TEST_F(ModalDayPageTest, LongPeriodLineIsDrawnWholeOnScreenAndInPdf) {
  vantrel_test::useTestStringBundle({{1184, "Modal"}, {1847, kLongDayWord}});
  buildWeek(builder_);
  setPeriod();
  const std::string line = ReportPageBase::periodLine(reporttest::reportDate(-6), reporttest::reportDate(0));
  ASSERT_GT(line.size(), 63u);
  const std::string saved = PdfInspector(write(PageOutput::SavedPdf, false, "saved.pdf")).text(1);
  EXPECT_NE(saved.find(kLongDayWord), std::string::npos) << saved;
  const std::string screen = PdfInspector(writeScreen("screen.pdf")).text(1);
  EXPECT_NE(screen.find(kLongDayWord), std::string::npos) << screen;
}

class ModalDayHeadingTest : public ModalDayPageTest, public ::testing::WithParamInterface<int> {};

// Settings labels of more than 38 characters get the smaller size, whatever their bytes.
TEST_P(ModalDayHeadingTest, SettingsHeadingSizeByItsCharacters) {
  const int characters = GetParam();
  const std::string heading = greekHeading(characters);
  vantrel_test::useTestStringBundle({{1184, "Modal"}, {1520, heading}});
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "heading.pdf"));
  const auto word = pdf.find(heading);
  ASSERT_TRUE(word) << pdf.text(1);
  EXPECT_NEAR(word->fontSize(), kScale * (characters > 38 ? 6.8 : 8.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Characters, ModalDayHeadingTest, ::testing::Values(20, 38, 39));

}  // namespace
