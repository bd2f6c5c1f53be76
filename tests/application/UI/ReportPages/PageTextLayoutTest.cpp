// Report pages read on paper: no drawn text runs into another. Each case draws a page from a
// meter's data, reads every word's box back from the PDF (pdftotext -bbox) and checks that no
// two boxes of upright words cross. Pictures of the pages are kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CReportSettingVO.h"
#include "CairoProbe.h"
#include "DailyLineGraphComponent.h"
#include "DailyStatDay.h"
#include "DialyStatsComponent.h"
#include "GlobalVariableClass.h"
#include "MeterSettingsReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"
#include "Snapshot_ReportModel.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::PdfWord;

// A fortnight with readings of the given spread and doses of the given kinds.
struct SnapshotCase {
  const char* name;
  std::function<void(DeviceBuilder&)> build;
};

void steadyWithBolus(DeviceBuilder& b) {
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    b.glucose(d, 7, 30, 120 + day % 3, 1).glucose(d, 12, 0, 130).glucose(d, 19, 0, 125);
    b.calcDose(d, 7, 35, 12, 8, 4, 0, 0, 45).logged(d, 22, 0, 1, 14);
  }
}

void wideSpread(DeviceBuilder& b) {
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    b.glucose(d, 7, 30, 60 + (day + 13) * 20, 1).glucose(d, 13, 0, 300 - (day + 13) * 15).glucose(d, 20, 0, 90);
    b.calcDose(d, 8, 0, 10, 6, 4, 0, 0, 40).logged(d, 22, 0, 1, 20);
  }
}

// One reading above the range and one below among many inside it: the three shares' labels
// stand close together beside the bar.
void mostlyWithin(DeviceBuilder& b) {
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    b.glucose(d, 7, 30, day == -5 ? 240 : 110, 1).glucose(d, 12, 0, day == -2 ? 60 : 130).glucose(d, 19, 0, 125);
    b.calcDose(d, 7, 35, 12, 8, 4, 0, 0, 45).logged(d, 22, 0, 1, 14);
  }
}

void mostlyCorrections(DeviceBuilder& b) {
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    b.glucose(d, 7, 30, 200, 1).glucose(d, 12, 0, 110 + (day + 13) * 4);
    b.calcDose(d, 7, 35, 14, 2, 12, 0, 0, 20).logged(d, 22, 0, 1, 8);
  }
}

class PageTextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    CReportSettingVO& settings = CReportSettingVO::Instance();
    settings.getGlucoseTargets()->setCustomRange(70, 180);
    settings.getGlucoseTargets()->setHypoThreshold(70);
    settings.getGlucoseTargets()->setTargetRangeType(0);
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);
    folder_ = vantrel_test::testArtefactFolder("PageTextLayout");
  }

  // The snapshot page of the case, as a saved PDF and a picture; its crossing words.
  std::vector<std::string> snapshotCrossings(const SnapshotCase& c) {
    DeviceBuilder builder;
    c.build(builder);
    Snapshot_ReportModel page;
    page.setTargets({70, 180, 70});
    page.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0));
    const std::string name = std::string("snapshot-") + c.name;
    const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder_, name + ".pdf", PageOutput::SavedPdf, false));
    EXPECT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_TRUE(pdf.renderPage(1, folder_ + "/" + name + ".png", 144));
    return pdf.crossingWords(1);
  }

  std::string folder_;
};

TEST_F(PageTextLayoutTest, SnapshotTextsStayClearOfEachOther) {
  const SnapshotCase cases[] = {
      {"steady-with-bolus", steadyWithBolus},
      {"wide-spread", wideSpread},
      {"mostly-corrections", mostlyCorrections},
      {"mostly-within", mostlyWithin},
  };
  for (const SnapshotCase& c : cases) {
    EXPECT_EQ(snapshotCrossings(c), std::vector<std::string>{}) << c.name;
  }
}

// The banner is a coloured picture; the header texts along the page's edge are black or grey.
// A text the banner covers has coloured pixels inside its box.
TEST_F(PageTextLayoutTest, MeterSettingsBannerLeavesThePageNumberAndDateClear) {
  DeviceBuilder builder;
  std::strcpy(builder.device().sz_SerialNumber, "DX0042117");
  MeterSettingsReportModel page;
  page.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0));
  const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder_, "meter-settings.pdf", PageOutput::SavedPdf, false));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  constexpr int kDpi = 144;
  const std::string png = folder_ + "/meter-settings.png";
  ASSERT_TRUE(pdf.renderPage(1, png, kDpi));
  const double scale = kDpi / 72.0;
  int checked = 0;
  for (const PdfWord& w : pdf.words()) {
    // The header column along the left edge: page number, date printed, meter and serial number.
    if (w.page != 1 || w.xMax > 75) continue;
    checked += w.text == "Page" || w.text == "Printed:";
    const auto coloured = [](long c) {
      const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
      return std::max({r, g, b}) - std::min({r, g, b}) > 24;
    };
    const int x = static_cast<int>(std::floor(w.xMin * scale)), y = static_cast<int>(std::floor(w.yMin * scale));
    const int width = static_cast<int>(std::ceil((w.xMax - w.xMin) * scale)), height = static_cast<int>(std::ceil((w.yMax - w.yMin) * scale));
    EXPECT_EQ(vantrel_test::countPixels(png, x, y, width, height, coloured), 0) << "the banner covers \"" << w.text << "\"";
  }
  EXPECT_EQ(checked, 2) << "the page number and the date printed";
}

// The daily statistics insulin boxes, for doses from midnight to the day's last minute, stay
// inside the strip's frame, in colour and in black and white (the box's white edge included: the
// picture's ground is grey, so the edge shows).
TEST(DailyStatisticsInsulinBoxes, StayInsideTheStripsFrame) {
  vantrel_test::useBuiltReportBundle();
  DeviceBuilder builder;
  builder.device().nStatusInsulinCalculator_$insenbl = 2;
  constexpr double kLeft = 100, kWidth = 480, kFrameLine = 1.5;  // the frame's stroke, outside
  for (const bool blackAndWhite : {false, true}) {
    auto hours = std::make_unique<DailyStatDay::Points>();
    auto meal = std::make_unique<DailyStatDay::Points>();
    const double times[] = {0.0, 6.5, 12.0, 21.75, 23.5, 23.99};
    int count = 0;
    for (double t : times) (*hours)[count] = t, (*meal)[count++] = 4;
    DialyStatsComponent rows;
    std::array<BarParams, 3> bands;
    rows.fnSetGrphDmnsns(kLeft, 20, kWidth, 160);
    rows.fnSetGrphPrmtrs(true, 0, 3, 1.0, 1.0, bands.data(), 3002, DailyLineGraphComponent::kRowStrip);
    rows.fnSetRangeforLineGraph(-300, 400, 0, 24, 70, 160);
    rows.fnSetPathData(hours.get(), meal.get(), count);
    rows.setData(meal.get(), nullptr, nullptr, nullptr, nullptr);
    rows.getPDFflag(true);
    rows.getBlackAndWhiteFlag(blackAndWhite);
    vantrel_test::PictureProbe picture(700, 200);
    cairo_set_source_rgb(picture.cr(), 0.5, 0.5, 0.5);
    cairo_paint(picture.cr());
    const long ground = picture.pixel(0, 0);
    rows.insulinRender(picture.cr());
    ASSERT_TRUE(picture.writePNG(vantrel_test::testArtefactFolder("PageTextLayout") +
                                 (blackAndWhite ? "/insulin-boxes-bw.png" : "/insulin-boxes.png")));
    const int right = static_cast<int>(std::ceil(kLeft + kWidth + kFrameLine));
    EXPECT_EQ(picture.count(ground, right, 0, 700 - right, 200), (700 - right) * 200)
        << (blackAndWhite ? "black and white" : "colour") << ": a box reaches past the frame's right edge";
    const int left = static_cast<int>(std::floor(kLeft - kFrameLine));
    EXPECT_EQ(picture.count(ground, 0, 0, left, 200), left * 200)
        << (blackAndWhite ? "black and white" : "colour") << ": a box reaches past the frame's left edge";
    EXPECT_LT(picture.count(ground, left, 0, right - left, 200), (right - left) * 200) << "no box drawn";
  }
}

}  // namespace
