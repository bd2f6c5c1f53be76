// The cell grid and the header table: borders and their dashes, shading and its per-row
// overrides, fills, where each table ends, and where texts go (measured in the size drawn).
#include <gtest/gtest.h>

#include <string>

#include "BaseTable.h"
#include "CairoProbe.h"
#include "CustomTable.h"
#include "ReportRenderingTestStrings.h"
#include "TextMeasurer.h"

namespace {

using vantrel_test::PdfProbe;
using vantrel_test::PictureProbe;

constexpr long kBorderGrey = 0x4c4c4c;  // grey 0.3
constexpr long kShade = 0xededed;       // grey 0.929
constexpr long kWhite = 0xffffff;

template <typename T>
BaseTable::Cells<T> filled(T value) {
  BaseTable::Cells<T> cells{};
  for (auto& row : cells) row.fill(value);
  return cells;
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    renderingtest::useStrings();
    folder_ = vantrel_test::testArtefactFolder("Tables");
  }
  // A grid of rows x columns cells of 40 x 20 at (10.5, 10.5), every border drawn.
  static void grid(BaseTable& table, int rows, int columns) {
    table.setRows(rows);
    table.setColumns(columns);
    table.setCellWidth(40);
    table.setCellHeight(20);
    table.setCordinates({10.5, 10.5});
    table.setBorderState(filled(11));
    table.setFontSize(filled(8.0));
  }
  std::string folder_;
};

TEST_F(Tables, GridBordersAndTheDashedSideStyle) {
  PictureProbe probe(200, 100);
  BaseTable table;
  grid(table, 2, 3);
  auto styles = filled(0);
  styles[0][2] = 2;  // only the top of the last cell of row 0, dashed
  table.setBorderStyle(styles);
  table.Render(probe.cr());
  probe.writePNG(folder_ + "/grid.png");
  EXPECT_EQ(probe.pixel(10, 20), kBorderGrey);   // left edge
  EXPECT_EQ(probe.pixel(30, 10), kBorderGrey);   // top edge
  EXPECT_EQ(probe.pixel(50, 20), kBorderGrey);   // inner edge
  EXPECT_EQ(probe.pixel(30, 50), kBorderGrey);   // bottom of row 1, cell 0
  // The dashed cell: its top 2 on, 2 off, and no right side.
  const int on = probe.count(kBorderGrey, 92, 10, 36, 1);
  EXPECT_GT(on, 12);
  EXPECT_LT(on, 24);
  EXPECT_EQ(probe.pixel(130, 20), kWhite);
  EXPECT_EQ(probe.pixel(130, 40), kBorderGrey);  // row 1's last cell is whole
  // The dash does not outlive the table.
  EXPECT_EQ(cairo_get_dash_count(probe.cr()), 0);
}

TEST_F(Tables, ShadingFillsAndOverridesOfOneDrawing) {
  PictureProbe probe(200, 200);
  BaseTable table;
  grid(table, 6, 2);
  table.setAlternateColor(true);
  table.Render(probe.cr());
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(probe.pixel(30, 20 + 20 * row), row % 2 ? kShade : kWhite) << row;
  }
  // Overrides: row 0 shaded, row 3 plain; they hold for one drawing only.
  PictureProbe again(200, 200);
  table.setCordinates({10.5, 10.5});
  table.setRowColorManual(0, 1);
  table.setRowColorManual(3, 0);
  table.setRowColorManual(30, 1);  // no such row: ignored
  table.Render(again.cr());
  EXPECT_EQ(again.pixel(30, 20), kShade);
  EXPECT_EQ(again.pixel(30, 80), kWhite);
  PictureProbe third(200, 200);
  table.setCordinates({10.5, 10.5});
  table.Render(third.cr());
  EXPECT_EQ(third.pixel(30, 20), kWhite);
  EXPECT_EQ(third.pixel(30, 80), kShade);

  // A fill flag with a black colour fills nothing; another colour fills the cell.
  PictureProbe fills(200, 100);
  BaseTable filledTable;
  grid(filledTable, 1, 2);
  auto flags = filled(true);
  auto colours = filled(ReportColor{0, 0, 0});
  colours[0][1] = {1, 0, 0};
  filledTable.setBaseTbleFillColor(flags);
  filledTable.setCellColor(colours);
  filledTable.Render(fills.cr());
  EXPECT_EQ(fills.pixel(30, 20), kWhite);
  EXPECT_EQ(fills.pixel(70, 20), 0xff0000);
}

TEST_F(Tables, TheCornerMovesToTheBottomOfTheTableDrawn) {
  PictureProbe probe(10, 10);
  BaseTable table;
  table.setRows(3);
  table.setColumns(2);
  table.setCellWidth(30);
  table.setCellHeight(20);
  table.setCordinates({12, 100});
  table.Render(probe.cr());
  BaseTable::Point corner;
  table.getCordinates(&corner);
  EXPECT_EQ(corner.x, 12);
  EXPECT_EQ(corner.y, 160);
  // More than 25 rows are drawn as 25.
  BaseTable tall;
  tall.setRows(40);
  tall.setColumns(1);
  tall.setCellWidth(10);
  tall.setCellHeight(2);
  tall.setCordinates({0, 0});
  tall.Render(probe.cr());
  tall.getCordinates(&corner);
  EXPECT_EQ(corner.y, 50);
  EXPECT_EQ(cairo_status(probe.cr()), CAIRO_STATUS_SUCCESS);
}

TEST_F(Tables, TextsAreAlignedByTheirWidthAtTheSizeDrawn) {
  PdfProbe pdf(folder_ + "/texts.pdf");
  cairo_t* cr = pdf.cr();
  BaseTable right, centred, header;
  auto rightTexts = filled(std::string()), centredTexts = filled(std::string());
  rightTexts[0][0] = "Right";
  centredTexts[0][1] = "Centre";
  auto sizes = filled(7.0);  // small type: measured at 10 it would end far short of its edge
  for (BaseTable* table : {&right, &centred}) {
    table->setRows(1);
    table->setColumns(2);
    table->setCellWidth(80);
    table->setCellHeight(15);
    table->setFontSize(sizes);
  }
  right.setCellData(rightTexts);
  centred.setCellData(centredTexts);
  right.setCordinates({100.7, 100});
  right.setIsLeft(true);
  right.setWidth(7);
  right.Render(cr);
  centred.setCordinates({100, 200});
  centred.setIsCenter(true);
  centred.Render(cr);
  // The daily-statistics header: every text right-aligned but the two labels "  Time", "  Date".
  auto headerTexts = filled(std::string());
  headerTexts[0][0] = "  Date";
  headerTexts[0][1] = "08:00";
  header.setRows(1);
  header.setColumns(2);
  header.setCellWidth(80);
  header.setCellHeight(15);
  header.setFontSize(sizes);
  header.setCellData(headerTexts);
  header.setCordinates({100, 300});
  header.setBisHeaderDailyStat(true);
  header.Render(cr);
  const auto read = pdf.finish();
  ASSERT_TRUE(read.ok()) << read.error();

  const auto r = read.find("Right");
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->xMax, 100 + 80 - 7, 0.3);  // whole-point left edge 100, less the inset
  EXPECT_NEAR(r->baseline(), 100 + 15 / 1.5, 0.05);
  const auto c = read.find("Centre");
  ASSERT_TRUE(c);
  EXPECT_NEAR((c->xMin + c->xMax) / 2, 180 + 40, 0.3);
  const auto label = read.find("Date");
  ASSERT_TRUE(label);
  EXPECT_GT(label->xMin, 100);
  EXPECT_LT(label->xMin, 110);
  const auto time = read.find("08:00");
  ASSERT_TRUE(time);
  EXPECT_NEAR(time->xMax, 260, 0.3);
}

TEST_F(Tables, ModalDayNumbersAreBlackWhateverTheCellColour) {
  PictureProbe probe(300, 60);
  BaseTable table;
  grid(table, 1, 3);
  auto texts = filled(std::string());
  texts[0][0] = "188.8";  // a number: black
  texts[0][1] = "HHHH";   // a word: the cell's red
  texts[0][2] = "mmol";   // string 1211: small and grey
  table.setCellData(texts);
  table.setFontSize(filled(14.0));
  auto red = filled(ReportColor{1, 0, 0});
  table.setBaseTbleFontColor(red);
  table.setFillBaseTbleFontColor(filled(true));
  table.setModalReportFlag(true);
  table.Render(probe.cr());
  probe.writePNG(folder_ + "/modal.png");
  EXPECT_EQ(probe.count(0xff0000, 11, 11, 39, 19), 0);
  EXPECT_GT(probe.count(0x000000, 11, 11, 39, 19), 10);
  EXPECT_GT(probe.count(0xff0000, 51, 11, 39, 19), 10);
  EXPECT_EQ(probe.count(0xff0000, 91, 11, 39, 19), 0);
  EXPECT_GT(probe.count(0x6b6b6b, 91, 11, 39, 19), 3);  // grey 0.42
}

TEST_F(Tables, HeaderBlockPlacesTheBodyAndCentresByCharacters) {
  PdfProbe pdf(folder_ + "/header.pdf");
  CustomTable table;
  table.setFontSpcaefor0(6);
  table.setWidth(7);
  table.setCustomHdrMealEventReportFlag(true);
  table.setCustomHdrCordinates({100, 100});
  table.setCustomHdrRows(3);
  table.setCustomHdrColumns(4);
  table.setCustomHdrCellWidthVariable(true);
  table.setCustomHdrCellHeightVariable(true);
  auto widths = filled(47.6);
  auto heights = filled(28.0);
  heights[2].fill(14.0);
  table.setCustomHdrWidthArray(widths);
  table.setCustomHdrHeightArray(heights);
  table.setCustomHdrBorderState(filled(11));
  auto texts = filled(std::string());
  texts[2][0] = "ab";        // two characters: centred by count
  texts[2][1] = "αβ";        // two characters in four bytes: centred the same
  texts[2][3] = "eleventh";  // longer than the cell holds in digits
  table.setCustomHdrCellData(texts);
  table.setCustomHdrFillColor(true);
  table.setIsCenter(true);
  table.Renderer(pdf.cr());
  BaseTable::Point corner;
  table.getCordinates(&corner);
  // Row 0 from 100, row 1 from 128, row 2 (half of row 1's 28) from 142; its bottom 156.
  EXPECT_EQ(corner.x, 100 - 64);
  EXPECT_EQ(corner.y, 156 + 14);
  const auto read = pdf.finish();
  const auto ab = read.find("ab");
  ASSERT_TRUE(ab);
  EXPECT_NEAR(ab->xMin, 123 - 6, 0.3);  // trunc(100 + 23.8) less one digit
  const auto greek = read.find("αβ");
  ASSERT_TRUE(greek);
  EXPECT_NEAR(greek->xMin, 171 - 6, 0.3);  // trunc(147.6 + 23.8) less one digit
  const auto long_ = read.find("eleventh");
  ASSERT_TRUE(long_);
  EXPECT_NEAR(long_->xMin, 100 + 3 * 47.6 + 47.6 / 13 - 1.5, 0.3);

  // Without header rows nothing is drawn and the body's corner stays.
  CustomTable empty;
  empty.setCordinates({5, 6});
  PictureProbe probe(10, 10);
  empty.Renderer(probe.cr());
  empty.getCordinates(&corner);
  EXPECT_EQ(corner.x, 5);
  EXPECT_EQ(corner.y, 6);
}

}  // namespace
