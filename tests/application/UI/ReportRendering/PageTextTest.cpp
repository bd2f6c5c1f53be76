// A page's drawing kept as text for assistive tools: texts drawn one after the other on one
// baseline are one line, lines come in the order drawn, places are in the recording's own
// coordinates whatever the page's scale, a table has the columns its page plans and a row for
// every place its page draws into (blank ones too), each text in the cell its page puts it in
// wherever it stands, and nothing is kept outside a recording.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "BaseTable.h"
#include "BaseTableCells.h"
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

// A day of the logbook as its page plans it: the caption heads the labels, the hours head their
// columns though drawn once above, the totals' heading stands over two columns; each figure goes
// under the hour its cell starts at, wherever its text stands in the cell; a row of blank cells
// is a row; texts outside the table stay lines around it.
TEST_F(PageTextTest, ATableHasThePlannedColumnsAndARowForEveryPlaceItsPageDrawsInto) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    show(20, 20, "Logbook");
    PageText::Table day("Logbook: Friday", 5);
    for (int h = 0; h < 2; ++h) day.setHeading(1 + h, h == 0 ? "6a" : "7a");
    {
      PageText::Place caption(day, 0, 0);
      show(20, 40, "Friday");
    }
    {
      PageText::Place totals(day, [](int, int) { return PageText::Place::Spots{{0, 3}, {0, 4}}; });
      show(300, 40, "Totals");
    }
    {
      // Two rows of figures as a grid draws them: hour 6 holds 95 drawn far right in its cell,
      // the second row is blank.
      PageText::Place figures(day, 1, 1);
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          PageText::GridCell cell(cr_, r, c, 100 + 40 * c, 50 + 15 * r, 40, 15);
          if (r == 0 && c == 0) show(134, 60, "95");
        }
      }
    }
    {
      PageText::Place label(day, 1, 0);
      show(20, 60, "Glucose (mg/dL)");
    }
    {
      PageText::Place figure(day, 1, 4);
      show(330, 60, "95");
    }
    {
      PageText::Place outside(day, 1, 5);  // no column of the table
      show(400, 60, "lost");
    }
    show(20, 200, "Legend");
  }
  ASSERT_EQ(text.blocks().size(), 3u) << text.plainText();
  EXPECT_EQ(text.blocks()[0].line, "Logbook");
  EXPECT_EQ(text.blocks()[2].line, "Legend");
  const PageText::Block& table = text.blocks()[1];
  ASSERT_TRUE(table.isTable());
  EXPECT_EQ(table.caption, "Logbook: Friday");
  ASSERT_EQ(table.rows.size(), 3u) << text.plainText();
  EXPECT_EQ(rowOf(table, 0), (std::vector<std::string>{"Friday", "6a", "7a", "Totals", "Totals"}));
  EXPECT_EQ(rowOf(table, 1), (std::vector<std::string>{"Glucose (mg/dL)", "95", "", "", "95"}));
  EXPECT_EQ(rowOf(table, 2), (std::vector<std::string>{"", "", "", "", ""}));
  // A grid cell is where the grid draws it, with a text (as far as the text reaches) or without.
  EXPECT_NEAR(table.rows[1][1].box.x, 100, 0.01);
  EXPECT_GE(table.rows[1][1].box.width, 40);
  EXPECT_NEAR(table.rows[2][2].box.x, 140, 0.01);
  EXPECT_NEAR(table.rows[2][2].box.y, 65, 0.01);
  // A heading drawn elsewhere, or a cell without a place, takes its column's and its row's.
  EXPECT_NEAR(table.rows[0][1].box.x, 100, 0.01);
  EXPECT_GT(table.rows[0][1].box.height, 0);
  EXPECT_NEAR(table.rows[2][0].box.x, table.rows[1][0].box.x, 0.01);
  EXPECT_NE(text.plainText().find("Glucose (mg/dL) | 95 |  |  | 95\n |  |  |  | \n"), std::string::npos) << text.plainText();
}

// Tables drawn in turns (the modal day's parts: each drawing pass adds to several) take their
// places among the lines where they are opened; a text of a decoration is not kept; a cell's text
// given by the page replaces what was drawn; outside a recording a table keeps nothing.
TEST_F(PageTextTest, TablesOpenAtOnceEachTakeTheirOwnCells) {
  PageText text;
  {
    PageText::Recording recording(text, cr_);
    PageText::Table glucose("Glucose", 2), insulin("Insulin", 3);
    {
      PageText::Place headings(glucose, 0, 1);
      show(100, 40, "12a");
    }
    {
      PageText::Unread band;
      show(100, 50, "Time of day");
    }
    {
      PageText::Place headings(insulin, 0, 1);
      show(100, 80, "Night");
      show(150, 80, "Morning");  // a second text of one place goes into the same cell
    }
    {
      PageText::Place labels(glucose, 0, 0);
      PageText::GridCell title(0, 0);
      show(20, 40, "Glucose");
    }
    {
      PageText::Place labels(insulin, 0, 0);
      show(20, 80, "Insulin");
    }
    {
      PageText::Place day(insulin, 1, 0);
      show(20, 95, "Wrong");
    }
    insulin.setText(1, 0, "Bolus");
  }
  ASSERT_EQ(text.blocks().size(), 2u) << text.plainText();
  EXPECT_EQ(text.blocks()[0].caption, "Glucose");
  EXPECT_EQ(rowOf(text.blocks()[0], 0), (std::vector<std::string>{"Glucose", "12a"}));
  EXPECT_EQ(text.blocks()[0].rows.size(), 1u);
  EXPECT_EQ(rowOf(text.blocks()[1], 0), (std::vector<std::string>{"Insulin", "Night Morning", ""}));
  EXPECT_EQ(rowOf(text.blocks()[1], 1), (std::vector<std::string>{"Bolus", "", ""}));
  EXPECT_EQ(text.plainText().find("Time of day"), std::string::npos) << text.plainText();
  // No recording: nothing kept, no harm.
  PageText::Table loose("Loose", 2);
  PageText::Place place(loose, 1, 1);
  show(20, 20, "Nowhere");
  loose.setHeading(0, "Heading");
  EXPECT_EQ(text.blocks().size(), 2u);
}

// A grid drawn through BaseTable inside a place: each of its cells goes to the place's row and
// column on, the blank ones too; a map sends a heading cell over several columns to each and a
// cell of no column nowhere (a page's row of the notes' label under the first).
TEST_F(PageTextTest, AGridsCellsGoWhereThePlaceOrItsMapPutsThem) {
  PageText text;
  BaseTable grid;
  {
    PageText::Recording recording(text, cr_);
    PageText::Table table("Meal", 4);
    BaseTableCells header(1, 2);
    header.setWidth(60);
    header.setHeight(15);
    header.setFontSize(9);
    header.setText(0, 0, "Before meal");
    header.setText(0, 1, "After");
    {
      PageText::Place headings(table, [](int, int c) {
        return c == 0 ? PageText::Place::Spots{{0, 1}, {0, 2}} : PageText::Place::Spots{{0, 3}};
      });
      header.drawAt(cr_, grid, 100, 30);
    }
    BaseTableCells body(2, 3);
    body.setWidth(40);
    body.setHeight(15);
    body.setFontSize(9);
    body.setText(0, 0, "119");
    body.setText(0, 2, "143");
    body.setText(1, 1, " ");
    {
      PageText::Place rows(table, 1, 1);
      body.drawAt(cr_, grid, 100, 45);
    }
    BaseTableCells labels(2, 1);
    labels.setWidth(60);
    labels.setHeight(15);
    labels.setText(0, 0, "Fri");
    labels.setText(1, 0, "blank line");
    {
      PageText::Place day(table, [](int r, int) { return r == 0 ? PageText::Place::Spots{{1, 0}} : PageText::Place::Spots{}; });
      labels.drawAt(cr_, grid, 20, 45);
    }
  }
  ASSERT_EQ(text.blocks().size(), 1u) << text.plainText();
  const PageText::Block& table = text.blocks()[0];
  ASSERT_EQ(table.rows.size(), 3u) << text.plainText();
  EXPECT_EQ(rowOf(table, 0), (std::vector<std::string>{"", "Before meal", "Before meal", "After"}));
  EXPECT_EQ(rowOf(table, 1), (std::vector<std::string>{"Fri", "119", "", "143"}));
  EXPECT_EQ(rowOf(table, 2), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_NEAR(table.rows[2][3].box.x, 180, 0.01) << "a blank cell is where the grid drew it";
  EXPECT_EQ(text.plainText().find("blank line"), std::string::npos);
}

}  // namespace
