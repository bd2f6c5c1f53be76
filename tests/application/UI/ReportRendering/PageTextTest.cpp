// A page's drawing kept as text for assistive tools: texts drawn one after the other on one
// baseline are one line, lines come in the order drawn, places are in the recording's own
// coordinates whatever the page's scale, a grid's texts make a table whose columns are where
// its texts stand and whose headers are the texts drawn before its header ended, and nothing is
// kept outside a recording.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "PageText.h"
#include "ReportDrawing.h"
#include "textRenderer.h"

namespace {

class PageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
    cr_ = cairo_create(surface_);
    cairo_select_font_face(cr_, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, 10);
  }
  void TearDown() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  void show(double x, double y, const std::string& text) { reportdraw::showText(cr_, x, y, text); }

  static std::vector<std::string> rowOf(const PageText::Block& table, size_t row) {
    std::vector<std::string> texts;
    for (const PageText::Cell& cell : table.rows.at(row)) texts.push_back(cell.text);
    return texts;
  }

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

TEST_F(PageTextTest, TextsOfOneBaselineAreOneLineInTheOrderDrawn) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    show(20, 30, "Snapshot");
    show(20, 60, "Average");
    show(120, 60, "149");
    show(150, 60, "mg/dL");
    show(20, 80, "  ");  // nothing to read
    show(20, 90, "Highest");
    // A row of a label, a value and a unit drawn as the report sections draw it.
    textRenderer row;
    row.fnRenderText(cr_, 20, 120, 10, 9, 100, 130, Snapshot_Info("Lowest", "95", "mg/dL"), true, false);
    // Words drawn one by one (the side panel) make one line.
    show(20, 150, "Page");
    cairo_show_text(cr_, "");  // outside the helpers nothing is read
  }
  EXPECT_EQ(text.plainText(), "Snapshot\nAverage 149 mg/dL\nHighest\nLowest 95 mg/dL\nPage\n");
  ASSERT_EQ(text.blocks().size(), 5u);
  const PageText::Box& title = text.blocks()[0].box;
  EXPECT_NEAR(title.x, 20, 0.01);
  EXPECT_LT(title.y, 30);
  EXPECT_GT(title.y + title.height, 30) << "the box holds the baseline";
  EXPECT_GT(title.width, 30);
  // Text drawn outside a recording is not kept, and a new recording starts afresh.
  show(20, 200, "Outside");
  {
    PageText::Recording recording(text, cr_);
    show(20, 30, "Again");
  }
  EXPECT_EQ(text.plainText(), "Again\n");
}

TEST_F(PageTextTest, PlacesAreInTheRecordingsCoordinatesWhateverThePageScale) {
  PageText text;
  cairo_translate(cr_, 50, 10);
  {
    PageText::Recording recording(text, cr_);
    cairo_save(cr_);
    cairo_scale(cr_, 0.5, 0.5);  // a page drawn at half its size
    show(100, 100, "Half");
    cairo_restore(cr_);
    // An inner recording (a page drawn inside another) leaves the outer one collecting.
    PageText inner;
    PageText::Recording nested(inner, cr_);
    show(10, 80, "Whole");
  }
  ASSERT_EQ(text.blocks().size(), 2u);
  EXPECT_NEAR(text.blocks()[0].box.x, 50, 0.01);
  EXPECT_NEAR(text.blocks()[0].box.y + text.blocks()[0].box.height, 50, 2) << "the half-size text's foot is near (50, 50)";
  EXPECT_NEAR(text.blocks()[1].box.x, 10, 0.01);
  EXPECT_TRUE(text.blocks()[0].box.height < text.blocks()[1].box.height) << "half-size text is half as tall";
}

// A timeline table (the logbook's): hours as headers over their marks, values drawn after the
// mark of their hour, labels left of the hours and totals right of them.
TEST_F(PageTextTest, AGridsTextsMakeATableWithItsHeadersAndColumnsWhereTheyStand) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    show(20, 20, "Logbook");
    PageText::Grid grid;
    const char* hours[] = {"6a", "7a", "8a", "9a", "10a", "11a", "12p", "1p"};
    for (int h = 0; h < 8; ++h) show(100 + 40 * h - 5, 50, hours[h]);
    PageText::headerDone();
    show(20, 70, "Glucose (mg/dL)");
    show(104, 70, "95");      // 6 o'clock, after its mark at 100
    show(150, 70, "150");     // a quarter past 7
    show(440, 70, "Average");
    show(500, 70, "122");
    show(20, 90, "Carbs (g)");
    show(175, 90, "60");      // 8 o'clock, centred on its mark
    show(440, 90, "Carbs");
    show(500, 90, "60");
    PageText::Grid inner;     // a grid inside adds to this one
    show(20, 110, "Notes");
  }
  ASSERT_EQ(text.blocks().size(), 2u);
  EXPECT_EQ(text.blocks()[0].line, "Logbook");
  const PageText::Block& table = text.blocks()[1];
  ASSERT_TRUE(table.isTable());
  EXPECT_EQ(table.headerRows, 1);
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(rowOf(table, 0), (std::vector<std::string>{"", "6a", "7a", "8a", "9a", "10a", "11a", "12p", "1p", "", ""}));
  EXPECT_EQ(rowOf(table, 1), (std::vector<std::string>{"Glucose (mg/dL)", "95", "150", "", "", "", "", "", "", "Average", "122"}));
  EXPECT_EQ(rowOf(table, 2), (std::vector<std::string>{"Carbs (g)", "", "", "60", "", "", "", "", "", "Carbs", "60"}));
  EXPECT_EQ(rowOf(table, 3), (std::vector<std::string>{"Notes", "", "", "", "", "", "", "", "", "", ""}));
  // A cell's place is where its text is.
  EXPECT_NEAR(table.rows[1][1].box.x, 104, 0.01);
  EXPECT_EQ(table.rows[1][3].box.width, 0) << "an empty cell has no place";
  EXPECT_EQ(text.plainText().substr(0, 8), "Logbook\n");
  EXPECT_NE(text.plainText().find("Glucose (mg/dL) | 95 | 150 |  |  |  |  |  |  | Average | 122"), std::string::npos) << text.plainText();
}

// A table whose texts are centred under their headings (the meal averages'), a heading on two
// lines and one on three: each column has one header with its whole heading, its lines in order;
// a grid without a header has none.
TEST_F(PageTextTest, CentredColumnsTakeTheirHeadingsAndAGridWithoutHeaderHasNone) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    {
      PageText::Grid grid;
      show(95, 40, "Before");
      show(160, 40, "After");
      show(163, 52, "meal");
      show(158, 64, "(mg/dL)");
      show(96, 52, "meal");
      PageText::headerDone();
      for (int day = 0; day < 3; ++day) {
        const double y = 70 + 15 * day;
        show(20, y, "Day " + std::to_string(day + 1));
        show(100, y, std::to_string(90 + day));
        show(165, y, std::to_string(150 + day));
      }
    }
    PageText::Grid plain;
    show(20, 150, "A");
    show(60, 150, "B");
  }
  ASSERT_EQ(text.blocks().size(), 2u);
  const PageText::Block& meals = text.blocks()[0];
  EXPECT_EQ(meals.headerRows, 1);
  ASSERT_EQ(meals.rows.size(), 4u) << text.plainText();
  EXPECT_EQ(rowOf(meals, 0), (std::vector<std::string>{"", "Before meal", "After meal (mg/dL)"}));
  EXPECT_EQ(rowOf(meals, 3), (std::vector<std::string>{"Day 3", "92", "152"}));
  // The header cell is where its lines are, the first to the last.
  EXPECT_NEAR(meals.rows[0][2].box.x, 158, 0.01);
  EXPECT_LT(meals.rows[0][2].box.y, 40);
  EXPECT_GT(meals.rows[0][2].box.y + meals.rows[0][2].box.height, 64);
  EXPECT_EQ(text.blocks()[1].headerRows, 0);
  EXPECT_EQ(rowOf(text.blocks()[1], 0), (std::vector<std::string>{"A", "B"}));
}

// A heading drawn over several columns (the meal averages' "Before meal" over the reading, the
// carbohydrates and the insulin; "Insulin" over its two kinds) heads each column under its span,
// above the column's own heading; a column beside the span keeps only its own.
TEST_F(PageTextTest, AHeadingOverSeveralColumnsHeadsEachColumnUnderIt) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    cairo_translate(cr_, 10, 0);  // spans are in the drawing's user space, like the texts
    PageText::Grid grid;
    {
      PageText::Span span(cr_, 80, 280);
      show(150, 40, "Before meal");
    }
    show(100, 52, "mg/dL");
    show(150, 52, "g");
    {
      PageText::Span span(cr_, 190, 280);
      show(210, 52, "Insulin");
    }
    show(200, 64, "Meal");
    show(250, 64, "Correction");
    show(296, 52, "After");
    PageText::headerDone();
    show(20, 80, "Mon");
    for (double x : {100, 150, 200, 250, 310}) show(x, 80, "1");
  }
  ASSERT_EQ(text.blocks().size(), 1u);
  const PageText::Block& table = text.blocks()[0];
  EXPECT_EQ(table.headerRows, 1);
  EXPECT_EQ(rowOf(table, 0), (std::vector<std::string>{"", "Before meal mg/dL", "Before meal g", "Before meal Insulin Meal",
                                                       "Before meal Insulin Correction", "After"}));
  EXPECT_EQ(rowOf(table, 1), (std::vector<std::string>{"Mon", "1", "1", "1", "1", "1"}));
}

// Figures right-aligned under headings that stand left of them (the snapshot's periods): each
// heading heads the column nearest to it, though it stands short of its figures.
TEST_F(PageTextTest, AHeadingHeadsTheNearestColumnOfRightAlignedFigures) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    PageText::Grid grid;
    show(150, 40, "30 days");
    show(225, 40, "90 days");
    PageText::headerDone();
    show(20, 60, "Highest");
    show(200, 60, "201");
    show(250, 60, "201");
    show(20, 75, "Days without readings");
    show(206, 75, "25");
    show(256, 75, "85");
  }
  ASSERT_EQ(text.blocks().size(), 1u);
  const PageText::Block& table = text.blocks()[0];
  EXPECT_EQ(table.headerRows, 1);
  EXPECT_EQ(rowOf(table, 0), (std::vector<std::string>{"", "30 days", "90 days"}));
  EXPECT_EQ(rowOf(table, 2), (std::vector<std::string>{"Days without readings", "25", "85"}));
}

}  // namespace
