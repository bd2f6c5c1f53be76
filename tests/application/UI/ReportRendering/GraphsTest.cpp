// The bar, line and pie graphs of the report pages: segment heights and labels, the target band
// and the trend graph's axis, readings above the scale, ranges that cannot be drawn, and the
// placement of pie labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BarComponent.h"
#include "CairoProbe.h"
#include "LineGraphComponent.h"
#include "PieChartComponent.h"
#include "ReportRenderingTestStrings.h"
#include "TextMeasurer.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::PdfProbe;
using vantrel_test::PictureProbe;

constexpr long kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

class Graphs : public ::testing::Test {
 protected:
  void SetUp() override {
    renderingtest::useStrings();
    stDeviceObject::sharedDevObj().Reset();
    stDeviceObject::sharedDevObj().nGluUnits_$gunits = 1;  // mg/dL
    folder_ = vantrel_test::testArtefactFolder("Graphs");
  }
  // Three plain segments red, green and blue with the given shares.
  static void segments(BarParams (&records)[3], double a, double b, double c) {
    const double shares[3] = {a, b, c};
    const long colours[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      records[i].dbPercentage = shares[i];
      for (int k = 0; k < 3; ++k) records[i].dbArrClr[k] = ((colours[i] >> (16 - 8 * k)) & 0xff) / 255.0;
    }
  }
  std::string folder_;
};

TEST_F(Graphs, BarSegmentsTakeTheirRoundedSharesAndTheLastTheRest) {
  EXPECT_EQ(BarComponent::fnRoundOff(2.5), 2);
  EXPECT_EQ(BarComponent::fnRoundOff(2.51), 3);
  EXPECT_EQ(BarComponent::fnRoundOff(29.4), 29);

  PictureProbe probe(100, 150);
  BarComponent bar;
  BarParams records[3];
  segments(records, 30, 30, 40);
  bar.fnSetGrphDmnsns(20, 10, 30, 100);
  bar.fnSetGrphPrmtrs(false, 0, 3, 1, 1, records);
  bar.fnDrawBarGrph(probe.cr());
  probe.writePNG(folder_ + "/bar.png");
  // 29, 29 and 100 - 29 - 1 - 29 - 1 = 40 points, one point apart.
  EXPECT_EQ(probe.pixel(30, 10), kRed);
  EXPECT_EQ(probe.pixel(30, 38), kRed);
  EXPECT_EQ(probe.pixel(30, 39), kWhite);
  EXPECT_EQ(probe.pixel(30, 40), kGreen);
  EXPECT_EQ(probe.pixel(30, 68), kGreen);
  EXPECT_EQ(probe.pixel(30, 69), kWhite);
  EXPECT_EQ(probe.pixel(30, 70), kBlue);
  EXPECT_EQ(probe.pixel(30, 109), kBlue);
  EXPECT_EQ(probe.pixel(30, 110), kWhite);

  // The records are used once: a second draw without new ones draws no segment.
  PictureProbe again(100, 150);
  bar.fnDrawBarGrph(again.cr());
  EXPECT_EQ(again.pixel(30, 20), kWhite);
}

TEST_F(Graphs, ALastSegmentWithNoRoomLeftIsNotDrawnOverTheOthers) {
  PictureProbe probe(100, 200);
  BarComponent bar;
  BarParams records[3];
  segments(records, 80, 80, 30);  // the first two already overrun the column
  bar.fnSetGrphDmnsns(20, 10, 30, 100);
  bar.fnSetGrphPrmtrs(false, 0, 3, 1, 1, records);
  bar.fnDrawBarGrph(probe.cr());
  EXPECT_EQ(probe.count(kBlue, 0, 0, 100, 200), 0);
  EXPECT_EQ(probe.pixel(30, 150), kGreen);
}

TEST_F(Graphs, SegmentLabelsKeepTheirDistance) {
  PdfProbe pdf(folder_ + "/labels.pdf");
  BarComponent bar;
  BarParams records[4];
  const double shares[4] = {30, 10, 60, 0};
  const char* names[4] = {"Alpha", "Beta", "Gamma", "Delta"};
  for (int i = 0; i < 4; ++i) {
    records[i].dbPercentage = shares[i];
    records[i].bShowLabel = true;
    records[i].szLabel[0].chText = names[i];
    records[i].szLabel[1].chText = std::string(names[i]) + "-small";
  }
  bar.fnSetGrphDmnsns(20, 10, 30, 100);
  bar.fnSetGrphPrmtrs(false, 0, 4, 1, 1, records);
  bar.fnDrawBarGrph(pdf.cr());
  const auto read = pdf.finish();
  // Alpha's segment tops at 10 (a share above 12 anchors 8 lower: 18, label 15 above it: 3);
  // Beta's at 40 anchors at its top (10 per cent), less than 45 below Alpha's label: 22 lower,
  // past Alpha's two lines with a gap; Gamma's the same again. A share of 0 gets no label.
  const double expected[3] = {3, 25, 47};
  for (int i = 0; i < 3; ++i) {
    const auto label = read.find(names[i]);
    ASSERT_TRUE(label) << names[i];
    EXPECT_NEAR(label->baseline(), expected[i], 0.05) << names[i];
    EXPECT_NEAR(label->xMin, 20 + 1.1 * 30 + 12, 0.3) << names[i];
    EXPECT_NEAR(label->fontSize(), 10, 0.05);
    const auto small = read.find(std::string(names[i]) + "-small");
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->baseline(), expected[i] + 10, 0.05);
    EXPECT_NEAR(small->fontSize(), 8, 0.05);
    if (i > 0) {
      const auto above = read.find(std::string(names[i - 1]) + "-small");
      ASSERT_TRUE(above);
      EXPECT_GE(label->yMin - above->yMax, 1) << names[i] << " sits on the line above it";
    }
  }
  EXPECT_FALSE(read.find("Delta"));
}

TEST_F(Graphs, ShadowStripsFollowTheSideCode) {
  PictureProbe probe(200, 200);
  BarComponent bar;
  BarParams record;
  record.dbPercentage = 100;
  bar.fnSetGrphDmnsns(50, 50, 60, 60);
  bar.fnSetGrphPrmtrs(true, 1001, 1, 2, 0, &record);  // left and bottom
  bar.fnDrawBarGrph(probe.cr());
  EXPECT_NE(probe.pixel(45, 80), kWhite);   // left strip
  EXPECT_NE(probe.pixel(80, 115), kWhite);  // bottom strip
  EXPECT_EQ(probe.pixel(80, 44), kWhite);   // no top strip
  EXPECT_EQ(probe.pixel(115, 80), kWhite);  // no right strip
}

// A trend graph of 0 to 350 with the target 70 to 180, 100 points high, at (100, 50).
class TrendGraph : public Graphs {
 protected:
  void configure(LineGraphComponent& graph, BarParams (&bands)[3], int type) {
    segments(bands, 0, 0, 0);
    graph.fnSetGrphDmnsns(100, 50, 300, 100);
    graph.fnSetGrphPrmtrs(false, 0, 3, 1, 1, bands, type);
    graph.fnSetRangeforLineGraph(0, 350, 0, 90, 70, 180);
    graph.fnSetPDF(true);
  }
};

TEST_F(TrendGraph, BandsAndAxisOfTheTrendGraph) {
  PdfProbe pdf(folder_ + "/trend.pdf");
  LineGraphComponent graph;
  BarParams bands[3];
  configure(graph, bands, 3001);
  const double x[2] = {7.5, 82.5}, y[2] = {120, 140};
  graph.fnSetPathData(x, y, 2);
  graph.fnSetPathProperties(0, 0, 0, 2, 1, 1, 1, 3.5);
  EXPECT_EQ(graph.fnDrawLnGrph(pdf.cr()), 0);
  EXPECT_NEAR(bands[0].dbPercentage, 48.571, 0.001);
  EXPECT_NEAR(bands[1].dbPercentage, 31.429, 0.001);
  EXPECT_NEAR(bands[2].dbPercentage, 20, 0.001);
  const auto read = pdf.finish();
  ASSERT_TRUE(read.ok()) << read.error();
  // Ticks at the top, at T + 49 (48 + 1) and T + 81 (49 + 31 + 1); labels 4 below each.
  struct Label {
    const char* text;
    double x, baseline;
  } labels[] = {{"350", 100 - 23, 50 + 4}, {"180", 100 - 23, 50 + 49 + 4}, {"70", 100 - 18, 50 + 81 + 4},
                {"mg/dL", 100 - 27, 150 + 4}};
  for (const Label& label : labels) {
    const auto word = read.find(label.text);
    ASSERT_TRUE(word) << label.text;
    EXPECT_NEAR(word->xMin, label.x, 0.3) << label.text;
    EXPECT_NEAR(word->baseline(), label.baseline, 0.05) << label.text;
    EXPECT_NEAR(word->fontSize(), 6, 0.05) << label.text;
  }
  // "90 days" over the first period's middle, 20 to the left and 10 above the graph, size 8.
  const auto period = read.findPhrase("90 days");
  ASSERT_TRUE(period);
  EXPECT_NEAR(period->xMin, 100 + 50 - 20, 0.3);
  EXPECT_NEAR(period->baseline(), 40, 0.05);
  EXPECT_NEAR(period->fontSize(), 8, 0.05);
}

TEST_F(TrendGraph, RangesThatCannotBeMappedDrawNothingAndHarmNothing) {
  struct Case {
    double yMin, yMax, xMin, xMax;
  } cases[] = {{0, 0, 0, 90}, {350, 350, 0, 90}, {0, 350, 5, 5}, {0, std::nan(""), 0, 90}, {-10, -5, 0, 90}};
  for (const Case& c : cases) {
    PictureProbe probe(500, 200);
    LineGraphComponent graph;
    BarParams bands[3];
    configure(graph, bands, 3001);
    graph.fnSetRangeforLineGraph(c.yMin, c.yMax, c.xMin, c.xMax, 70, 180);
    EXPECT_EQ(graph.fnDrawLnGrph(probe.cr()), LineGraphComponent::kInvalidRange) << c.yMax;
    EXPECT_EQ(cairo_status(probe.cr()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(probe.count(kWhite, 0, 0, 500, 200), 500 * 200);
    // The page goes on: the context still draws.
    cairo_rectangle(probe.cr(), 0, 0, 10, 10);
    cairo_fill(probe.cr());
    EXPECT_EQ(probe.pixel(5, 5), 0x000000);
  }
  // Fewer than three bands: nothing either.
  PictureProbe probe(500, 200);
  LineGraphComponent graph;
  BarParams bands[3];
  configure(graph, bands, 3001);
  graph.fnSetGrphPrmtrs(false, 0, 2, 1, 1, bands, 3001);
  EXPECT_EQ(graph.fnDrawLnGrph(probe.cr()), LineGraphComponent::kTooFewBands);
  EXPECT_EQ(probe.count(kWhite, 0, 0, 500, 200), 500 * 200);
}

TEST_F(TrendGraph, EveryReadingIsPlottedAndOnesAboveTheScaleAreMarked) {
  PictureProbe probe(500, 200);
  LineGraphComponent graph;
  BarParams bands[3];
  configure(graph, bands, 3003);
  graph.fnSetReadingsProperties(0, 0, 1, 5);  // blue dots
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double x[4] = {15, 30, nan, 60}, y[4] = {400, 100, 100, 200};
  graph.fnSetReadings(x, y, 4);
  EXPECT_EQ(graph.fnDrawLnGrph(probe.cr()), 0);
  probe.writePNG(folder_ + "/readings.png");
  // 400 is drawn at the top edge with a white triangle in its dot.
  EXPECT_EQ(probe.pixel(150, 50), kWhite);
  EXPECT_EQ(probe.pixel(150, 46), kBlue);
  // The readings after it keep their own colour, and one without a place is left out.
  const int x100 = 100 + 30 * 300 / 90, y100 = static_cast<int>(150 - 100 * 100 / 350.0);
  EXPECT_EQ(probe.pixel(x100, y100), kBlue);
  const int x200 = 100 + 60 * 300 / 90, y200 = static_cast<int>(150 - 200 * 100 / 350.0);
  EXPECT_EQ(probe.pixel(x200, y200), kBlue);
  EXPECT_EQ(cairo_status(probe.cr()), CAIRO_STATUS_SUCCESS);
}

TEST_F(TrendGraph, DayGraphScaleLabelsEndAtTheScale) {
  PdfProbe pdf(folder_ + "/day.pdf");
  LineGraphComponent graph;
  BarParams bands[3];
  configure(graph, bands, 3002);
  graph.fnSetRangeforLineGraph(0, 350, 0, 24, 70, 180);
  EXPECT_EQ(graph.fnDrawLnGrph(pdf.cr()), 0);
  const auto read = pdf.finish();
  // 350, 300 ... 50 down the scale, each ending 13 points left of the graph's 1-point border
  // (measured at the 8.2 points drawn, with no picture needed for it).
  for (int v = 350; v >= 50; v -= 50) {
    const auto label = read.find(std::to_string(v));
    ASSERT_TRUE(label) << v;
    EXPECT_NEAR(label->xMax, 100 - 1 - 13, 0.3) << v;
    EXPECT_NEAR(label->fontSize(), 8.2, 0.05) << v;
    EXPECT_NEAR(label->baseline(), 50 + 100.0 * (350 - v) / 350 + 3, 0.05) << v;
  }
  EXPECT_FALSE(read.find("0"));
}

TEST(PieLabels, MiddleAngleAndQuarter) {
  using Quarter = PieChartComponent::Quarter;
  struct Case {
    double start, end, middle;
    Quarter quarter;
  } cases[] = {
      {1.5825, 7.8675, 4.725, Quarter::UpperRight},          // one slice of 100 per cent
      {3.939375, 5.510625, 4.725, Quarter::UpperRight},      // 25 per cent, first
      {5.510625, 10.224375, 1.5675, Quarter::LowerRight},    // 75 per cent, across 2 pi
      {M_PI / 2 - 0.5, M_PI / 2 + 0.5, M_PI / 2, Quarter::LowerRight},
      {M_PI - 0.5, M_PI + 0.5, M_PI, Quarter::UpperLeft},
      {2.0, 2.5, 2.25, Quarter::LowerLeft},
  };
  for (const Case& c : cases) {
    const auto angle = PieChartComponent::labelAngle(c.start, c.end);
    EXPECT_NEAR(angle.middle, c.middle, 1e-4) << c.start << " " << c.end;
    EXPECT_EQ(angle.quarter, c.quarter) << c.start << " " << c.end;
  }
}

TEST_F(Graphs, PieRimsOnlyWithoutShadow) {
  for (bool shadow : {false, true}) {
    PictureProbe probe(300, 300);
    PieChartComponent pie;
    PieParams slices[2];
    slices[0].dbPercentage = 40;
    slices[1].dbPercentage = 60;
    for (PieParams& slice : slices) {
      const double stop[5] = {0, 1, 0, 0, 1};
      std::copy(std::begin(stop), std::end(stop), slice.dbArrStop1);
    }
    pie.fnSetPieDimensions(150, 150, 60);
    pie.fnSetPieLineClr(1, 1, 1, shadow);
    pie.fnSetPieParams(slices, 2);
    pie.fnDrawPieChart(probe.cr(), 1);
    // The rim, 2 wide in grey 0.878 along the circle, straight below the centre.
    EXPECT_EQ(probe.pixel(150, 210) == 0xe0e0e0, !shadow) << shadow;
    EXPECT_EQ(probe.pixel(150, 120), kRed);
  }
}

}  // namespace
