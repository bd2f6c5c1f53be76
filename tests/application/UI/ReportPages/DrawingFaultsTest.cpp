// The check that holds a page's tables against the words its drawing shows, held itself against
// a made-up table: a drawing that matches its plan gives no fault, and each way a drawing can
// part from the plan is reported once, naming the word and where it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AccessibleTables.h"

namespace {

using kit::AccessibilityElement;
using kit::AccessibilityRole;
using vantrel_test::PdfWord;

// A table "Readings" at (0, 0), 200 x 60: headings "Time" and "Glucose" over one row, "7:15"
// and "95", each cell 100 x 20; the bottom 20 points of the table lie in none of its cells (a
// row the plan forgot).
std::vector<AccessibilityElement> readingsTable() {
  const auto part = [](AccessibilityRole role, const std::string& name, kit::Rect frame, int parent, int row, int column) {
    AccessibilityElement e;
    e.role = role;
    e.name = name;
    e.frame = frame;
    e.parent = parent;
    e.row = row;
    e.column = column;
    return e;
  };
  return {part(AccessibilityRole::Table, "Readings", {0, 0, 200, 60}, -1, -1, -1),
          part(AccessibilityRole::ColumnHeader, "Time", {0, 0, 100, 20}, 0, 0, 0),
          part(AccessibilityRole::ColumnHeader, "Glucose", {100, 0, 100, 20}, 0, 0, 1),
          part(AccessibilityRole::TableCell, "7:15", {0, 20, 100, 20}, 0, 1, 0),
          part(AccessibilityRole::TableCell, "95", {100, 20, 100, 20}, 0, 1, 1)};
}

// A word drawn with its box's top left corner at (x, y), 10 points high, 6 a character.
PdfWord drawnAt(const std::string& text, double x, double y) {
  PdfWord word;
  word.text = text;
  word.page = 1;
  word.xMin = x;
  word.yMin = y;
  word.xMax = x + 6.0 * static_cast<double>(text.size());
  word.yMax = y + 10;
  return word;
}

// The drawing that matches the plan: each cell's text inside it.
std::vector<PdfWord> matchingDrawing() {
  return {drawnAt("Time", 5, 5), drawnAt("Glucose", 105, 5), drawnAt("7:15", 5, 25), drawnAt("95", 105, 25)};
}

TEST(DrawingFaults, ADrawingThatMatchesItsTablesPlanHasNoFault) {
  EXPECT_EQ(vantrel_test::drawingFaults(readingsTable(), matchingDrawing()), std::vector<std::string>{});
}

struct Parting {
  const char* what;
  std::vector<PdfWord> added;     // drawn besides the matching drawing's words
  std::string leftOut;            // a word of the matching drawing not drawn ("" for none)
  std::vector<std::string> told;  // what the one fault's line must name
};

void PrintTo(const Parting& parting, std::ostream* out) { *out << parting.what; }

class DrawingFaultsParting : public ::testing::TestWithParam<Parting> {};

TEST_P(DrawingFaultsParting, IsReportedOnceNamingTheWordAndWhereItLies) {
  std::vector<PdfWord> drawn;
  for (const PdfWord& word : matchingDrawing()) {
    if (word.text != GetParam().leftOut) drawn.push_back(word);
  }
  drawn.insert(drawn.end(), GetParam().added.begin(), GetParam().added.end());
  const std::vector<std::string> faults = vantrel_test::drawingFaults(readingsTable(), drawn);
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  for (const std::string& piece : GetParam().told) EXPECT_NE(faults[0].find(piece), std::string::npos) << piece << " in: " << faults[0];
}

INSTANTIATE_TEST_SUITE_P(
    MadeUpTable, DrawingFaultsParting,
    ::testing::Values(
        // Drawn inside the table, below its one row: no cell holds it.
        Parting{"a word in none of the table's cells", {drawnAt("Stray", 20, 45)}, "",
                {"\"Stray\" drawn at (20, 45)", "inside table \"Readings\"", "lies in none of its cells"}},
        // Drawn in the glucose cell beside its figure: that cell reads "95" only.
        Parting{"a word in a cell that reads otherwise", {drawnAt("140", 140, 25)}, "",
                {"\"140\" drawn at (140, 25)", "the cell at row 1, column 1 of table \"Readings\"", "which reads \"95\""}},
        // Drawn beside the table, where no part stands.
        Parting{"a word outside every part", {drawnAt("Aside", 220, 25)}, "", {"\"Aside\" drawn at (220, 25)", "is read nowhere"}},
        // The glucose cell reads "95", but the drawing leaves it blank.
        Parting{"a cell's text not drawn", {}, "95",
                {"the cell at row 1, column 1 of table \"Readings\"", "reads \"95\"", "\"95\" is not drawn inside it"}}),
    [](const ::testing::TestParamInfo<Parting>& info) {
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
      return name;
    });

}  // namespace
