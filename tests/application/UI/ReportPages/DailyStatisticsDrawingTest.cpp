// The daily statistics drawing kept sound on bad input (ranges that cannot be mapped, high marks
// on one spot, counts beyond the day's arrays, over-long captions, carbohydrate entry modes the
// meter does not define), notes of the meter's full length, and the page as a person sees it on
// screen and in black and white.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <string>

#include "CairoProbe.h"
#include "DailyLineGraphComponent.h"
#include "DailyStatDay.h"
#include "DailyStatTableView.h"
#include "DailyStatisticsReportModel.h"
#include "DialyStatsComponent.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"
#include "stDeviceObject.h"
#include "stNotesData.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::reportDate;
using vantrel_test::PdfInspector;
using vantrel_test::PictureProbe;

constexpr long kWhite = 0xffffff;

// A glucose graph over 0-24 hours and 0-350 mg/dL in (100, 50, 480, 200) of a 700 x 300 picture.
struct GlucoseGraph {
  DailyLineGraphComponent graph;
  std::array<BarParams, 3> bands;
  DailyStatDay::Points hours{}, values{};

  GlucoseGraph() {
    for (BarParams& b : bands) b.dbArrClr[0] = b.dbArrClr[1] = b.dbArrClr[2] = 0.9;
    graph.fnSetGrphDmnsns(100, 50, 480, 200);
    graph.fnSetGrphPrmtrs(true, 0, 3, 1.0, 0.0, bands.data(), 3002, DailyLineGraphComponent::kGlucoseGraph);
    graph.fnSetRangeforLineGraph(0, 350, 0, 24, 70, 180);
    graph.fnSetPathProperties(0, 0, 0, 2.0, 0, 0, 0, 3.0);
  }
  void points(std::initializer_list<std::pair<double, double>> list) {
    int n = 0;
    for (const auto& [h, v] : list) hours[n] = h, values[n++] = v;
    graph.fnSetReadings(&hours, &values, n);
    graph.fnSetPathData(&hours, &values, n);
  }
};

bool dark(long colour) { return (colour & 0xff) < 0x60; }
bool coloured(long colour) {
  const int r = colour >> 16 & 0xff, g = colour >> 8 & 0xff, b = colour & 0xff;
  return std::max({r, g, b}) - std::min({r, g, b}) > 24;
}

int inked(const PictureProbe& picture, int width, int height) {
  return width * height - picture.count(kWhite, 0, 0, width, height);
}

TEST(DailyLineGraph, RangesThatCannotBeMappedDrawNothing) {
  DeviceBuilder mgdl;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double yMin, yMax, xMin, xMax, tMin, tMax;
  } cases[] = {{"y maximum 0", 0, 0, 0, 24, 70, 180},       {"y range reversed", 350, 0, 0, 24, 70, 180},
               {"y maximum not a number", 0, nan, 0, 24, 70, 180}, {"x range empty", 0, 350, 24, 24, 70, 180},
               {"target not a number", 0, 350, 0, 24, nan, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlucoseGraph g;
    g.points({{8, 120}, {12, 400}, {18, 90}});
    g.graph.fnSetRangeforLineGraph(c.yMin, c.yMax, c.xMin, c.xMax, c.tMin, c.tMax);
    PictureProbe picture(700, 300);
    EXPECT_EQ(g.graph.fnDrawLnGrph(picture.cr()), DailyLineGraphComponent::kInvalidRange);
    EXPECT_EQ(cairo_status(picture.cr()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(inked(picture, 700, 300), 0);
  }
}

TEST(DailyLineGraph, HighMarksOnOneSpotKeepTheLineGoing) {
  // Two readings above the scale at the same minute: the second leaves the first mark's centre
  // in no direction at all. The line still reaches the reading after them.
  vantrel_test::useBuiltReportBundle();
  DeviceBuilder mgdl;
  GlucoseGraph g;
  g.points({{6, 120}, {12, 420}, {12, 450}, {18, 175}});
  PictureProbe picture(700, 300);
  ASSERT_EQ(g.graph.fnDrawLnGrph(picture.cr()), 0);
  EXPECT_EQ(cairo_status(picture.cr()), CAIRO_STATUS_SUCCESS);
  ASSERT_TRUE(picture.writePNG(vantrel_test::testArtefactFolder("DailyLineGraph") + "/marks.png"));
  const int x18 = 100 + 18 * 480 / 24, y175 = static_cast<int>(250 - 175 * 200.0 / 350);
  EXPECT_EQ(picture.pixel(x18, y175), 0x000000);
  // The mark at noon on the top edge: black disc with a white triangle in it.
  const int x12 = 100 + 12 * 480 / 24;
  EXPECT_EQ(picture.pixel(x12 - 4, 50), 0x000000);
  EXPECT_EQ(picture.pixel(x12, 50), kWhite);
  // The segment between 15:00 and the last reading lies on the straight line from the mark.
  const int x15 = 100 + 15 * 480 / 24;
  const int y15 = static_cast<int>(std::lround(50 + (y175 - 50) / 2.0));
  EXPECT_GT(picture.count(0x000000, x15 - 1, y15 - 3, 3, 7), 0);
}

TEST(DialyStatsRows, CountsBeyondTheDayArraysAreNotRead) {
  // The engine's count of points or notes is larger than what a day holds: only what the
  // arrays hold is drawn (the sanitizer build reads past nothing).
  DeviceBuilder builder;
  auto hours = std::make_unique<DailyStatDay::Points>();
  auto meal = std::make_unique<DailyStatDay::Points>();
  for (int i = 0; i < DailyStatDay::kMaxPoints; ++i) (*hours)[i] = i * 24.0 / DailyStatDay::kMaxPoints, (*meal)[i] = 1;
  auto notes = std::make_unique<stNotesData>();
  notes->noteCount = 100000;
  for (int k = 0; k < stNotesData::kMaxNotes; ++k) notes->noteTime[k] = k * 30;

  DialyStatsComponent rows;
  std::array<BarParams, 3> bands;
  rows.fnSetGrphDmnsns(100, 20, 480, 160);
  rows.fnSetGrphPrmtrs(true, 0, 3, 1.0, 1.0, bands.data(), 3002, DailyLineGraphComponent::kRowStrip);
  rows.fnSetRangeforLineGraph(-300, 400, 0, 24, 70, 160);
  rows.fnSetPathData(hours.get(), meal.get(), 100000);
  rows.setData(meal.get(), nullptr, nullptr, nullptr, nullptr);
  rows.setKetoneData(meal.get(), 100000);
  rows.setNotesData(notes.get());
  PictureProbe picture(700, 200);
  rows.insulinRender(picture.cr());
  rows.notesRender(picture.cr());
  EXPECT_EQ(cairo_status(picture.cr()), CAIRO_STATUS_SUCCESS);
  // Note markers in their colour over the whole day, insulin boxes up to its end.
  EXPECT_GT(picture.count(0xa60c67, 100, 20, 480, 160), 0);
  EXPECT_GT(picture.count(kWhite, 560, 20, 40, 160), 0);
  EXPECT_GT(inked(picture, 700, 200), 1000);
}

TEST(DailyStatisticsCaption, LongCaptionsAreCutToWholeCharacters) {
  DailyStatisticsReportModel page;
  std::string caption;
  for (int i = 0; i < 100; ++i) caption += "\xc3\xa9";  // 200 bytes of two-byte characters
  page.setToFromDateString(caption);
  EXPECT_LE(page.toFromDateString().size(), DailyStatisticsReportModel::kCaptionBytes);
  EXPECT_EQ(page.toFromDateString().size(), 126u);
  EXPECT_EQ(caption.compare(0, 126, page.toFromDateString()), 0);
  page.setToFromDateString("Nov 30, 2026 - Dec 13, 2026");
  EXPECT_EQ(page.toFromDateString(), "Nov 30, 2026 - Dec 13, 2026");
}

class DailyStatisticsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("DailyStatisticsPage");
    // One day: a reading, a calculator dose with 15 carbohydrate units, another reading.
    builder_.glucose(dayFromToday(-1), 7, 30, 142);
    builder_.calcDose(dayFromToday(-1), 7, 35, 8, 6, 2, 0, 0, 15);
    builder_.glucose(dayFromToday(-1), 19, 10, 97);
    page_.setTargets({70, 180, 70});
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    page_.setPeriod(reportDate(-1), reportDate(-1));
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  DeviceBuilder builder_;
  DailyStatisticsReportModel page_;
  std::string folder_;
};

TEST_F(DailyStatisticsPage, CarbohydrateEntryModesWriteTheirUnits) {
  // 15 on the meter: grams in mode 0, half servings in mode 1; a mode the meter does not define
  // brings no amounts from the engine, and its row stays blank under the servings label.
  struct Case {
    int mode;
    const char* label;  // as a pattern
    const char* cell;   // "" for a blank row
    const char* box;    // the strip's box, "" for none
  } cases[] = {{0, R"(Carbs \(g\))", "15", "15g"},
               {1, R"(Servings \(serv\))", "7.5", "7.5 serv"},
               {2, R"(Servings \(serv\))", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    builder_.device().nCalculateFoodEnter_$calfdent = c.mode;
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, "mode" + std::to_string(c.mode) + ".pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const std::string text = pdf.text(1);
    // The point's cell and the day's total (the totals block repeats the label).
    if (*c.cell) {
      EXPECT_TRUE(vantrel_test::showsRow(text, c.label, {c.cell, std::string(c.label), c.cell}));
    } else {
      EXPECT_TRUE(vantrel_test::showsRow(text, c.label, {std::string(c.label)}));
    }
    if (*c.box) {
      EXPECT_NE(text.find(c.box), std::string::npos) << text;
    } else {
      EXPECT_FALSE(std::regex_search(text, std::regex("[0-9](g| serv)\\b"))) << text;
    }
    EXPECT_EQ(text.find("ID:"), std::string::npos);
  }
}

TEST_F(DailyStatisticsPage, NotesShowWholeInsideTheirCells) {
  // Notes as long as the meter holds (20 characters): words that wrap, and one word wider than a
  // cell, which is broken between characters.
  struct Case {
    int hour;
    const char* note;
  } cases[] = {{12, "Hypo treated w juice"}, {15, "Carbohydratecounting"}};
  for (int k = 0; k < 2; ++k) {
    std::strncpy(builder_.device().szGetAllNotes_$gettags[2][k], cases[k].note, stDeviceObject::kNoteSize);
    builder_.glucose(dayFromToday(-1), cases[k].hour, 0, 65, 0, 1 << k, 2);
  }
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "notes.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/notes.png", 144));
  // The notes' columns, by the glucose values centred in them (the 65s of 12:00 and 3:00 pm).
  const auto& words = pdf.words();
  std::vector<vantrel_test::PdfWord> columns;
  std::copy_if(words.begin(), words.end(), std::back_inserter(columns),
               [](const vantrel_test::PdfWord& w) { return w.page == 1 && w.text == "65"; });
  ASSERT_EQ(columns.size(), 2u);
  const auto centre = [](const vantrel_test::PdfWord& w) { return (w.xMin + w.xMax) / 2; };
  const double cellWidth = centre(columns[1]) - centre(columns[0]);
  ASSERT_GT(cellWidth, 20);
  // The table's notes row (the graph above has a "Notes" label of its own).
  const auto label = std::find_if(words.begin(), words.end(), [&](const vantrel_test::PdfWord& w) {
    return w.page == 1 && w.text == "Notes" && w.yMin > columns[0].yMax;
  });
  ASSERT_NE(label, words.end());
  for (int k = 0; k < 2; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.note);
    const double left = centre(columns[k]) - cellWidth / 2, right = centre(columns[k]) + cellWidth / 2;
    // The words drawn in the note's cell of the notes row, in reading order.
    std::string shown;
    for (const vantrel_test::PdfWord& w : words) {
      if (w.page != 1 || w.yMin < label->yMin - 10 || w.yMax > label->yMax + 10) continue;
      if (centre(w) < left || centre(w) > right) continue;
      EXPECT_GE(w.xMin, left) << w.text;
      EXPECT_LE(w.xMax, right) << w.text;
      shown += w.text;
    }
    std::string whole = c.note;
    whole.erase(std::remove(whole.begin(), whole.end(), ' '), whole.end());
    EXPECT_EQ(shown, whole);
  }
}

TEST_F(DailyStatisticsPage, BlackAndWhitePageHasNoColour) {
  const PdfInspector pdf(write(PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/bw.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/bw.png");
  ASSERT_TRUE(colours.read);
  EXPECT_GT(colours.inkedPixels, 20000);
  // Only the time scale's hour texts keep their slate blue (rows 350 to 368).
  const std::string bw = folder_ + "/bw.png";
  EXPECT_EQ(vantrel_test::countPixels(bw, 0, 0, 843, 350, coloured) + vantrel_test::countPixels(bw, 0, 369, 843, 300, coloured), 0);
  // The same page in colour does have colour.
  const PdfInspector colour(write(PageOutput::SavedPdf, false, "colour.pdf"));
  ASSERT_TRUE(colour.renderPage(1, folder_ + "/colour.png"));
  EXPECT_GT(vantrel_test::pictureColours(folder_ + "/colour.png").colouredPixels, 1000);
  // The legend's heading is legible on both: dark pixels where it is written, left of the swatch.
  for (const std::string& png : {folder_ + "/bw.png", folder_ + "/colour.png"}) {
    EXPECT_GT(vantrel_test::countPixels(png, 100, 543, 35, 12, dark), 20) << png;
  }
}

TEST_F(DailyStatisticsPage, ScreenViewShowsTheDayFromItsTop) {
  page_.setPeriod(reportDate(-1), reportDate(-1));
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page_, [](ReportPageModel*) {}));
  const std::shared_ptr<kit::Image> picture = view->snapshot();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(view->lastDrawShowedPage());
  const std::string png = folder_ + "/screen.png";
  ASSERT_TRUE(picture->writePNG(png));
  const auto colours = vantrel_test::pictureColours(png);
  ASSERT_TRUE(colours.read);
  EXPECT_GT(colours.colouredPixels, 1000);
  EXPECT_EQ(vantrel_test::pixelAt(png, 2, 2), kWhite);
  // Below the page's 597 points (and the legend under them) the view stays white.
  EXPECT_EQ(vantrel_test::pixelAt(png, 500, 1050), kWhite);
  // A day has one page: there is no second.
  view->setPage(1);
  view->snapshot();
  EXPECT_FALSE(view->lastDrawShowedPage());
}

}  // namespace
