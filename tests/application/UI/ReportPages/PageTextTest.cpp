// The report pages on screen as assistive tools read them: the page view is a document whose
// parts are the lines the page draws, in order, and its tables as the page plans them: every row
// and column the page draws (blank rows too), each column under the heading the page shows
// (a column of labels under what it names), each figure under its heading (the logbook's hours,
// the daily statistics' times, the modal day's hours and periods, the meal windows' figures, the
// snapshot's 30 and 90 days), each table named by its report, its part and its day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AccessibleTables.h"
#include "CairoProbe.h"
#include "DailyStatisticsReportModel.h"
#include "LogBook_ReportModel.h"
#include "MealEventAverages_ReportModel.h"
#include "MeterSettingsReportModel.h"
#include "ModalDay_ReportModel.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"
#include "Snapshot_ReportModel.h"
#include "stDeviceObject.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::AccessibleTable;
using vantrel_test::accessibleTables;

// A week up to today: a reading at 7:15, a dose at 7:20, readings at 9:15 and 18:30, basal at 22:00.
void buildWeek(DeviceBuilder& b) {
  for (int day = -6; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + 6;
    b.glucose(d, 7, 15, 95 + k * 9, 1).calcDose(d, 7, 20, 16, 12, 4, 0, 0, 60).glucose(d, 9, 15, 150 + k * 21).glucose(d, 18, 30, 62).logged(d, 22, 0, 1, 36);
  }
}

class PageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    buildWeek(builder_);
  }

  // The parts of `model`'s page `page` as the viewer's page view hands them to assistive tools.
  std::vector<kit::AccessibilityElement> partsOf(std::shared_ptr<ReportPageModel> model, int page = 0) {
    model->setTargets({70, 180, 70, 70, 130, 90, 180, 70});
    model->setPeriod(reporttest::reportDate(-6), reporttest::reportDate(0));
    view_->setPageModel(std::move(model));
    view_->setPage(page);
    view_->snapshot();  // drawn as the screen draws it
    return view_->accessibilityElements();
  }

  // The faults of every table of every page of `model`.
  std::vector<std::string> tableFaultsOf(std::shared_ptr<ReportPageModel> model) {
    std::vector<std::string> faults;
    partsOf(model);
    for (int page = 0; page < model->pagePlan().pageCount(); ++page) {
      for (const AccessibleTable& table : accessibleTables(partsOf(model, page))) {
        for (const std::string& fault : vantrel_test::tableFaults(table)) {
          faults.push_back("page " + std::to_string(page + 1) + ": " + fault);
        }
      }
    }
    return faults;
  }

  // Every page of `model` drawn by the page view onto a PDF: the faults of its tables and lines
  // against the words poppler reads back from that drawing (each PDF kept as an artefact).
  std::vector<std::string> drawingFaultsOf(std::shared_ptr<ReportPageModel> model, const std::string& name,
                                           const std::vector<std::string>& decorations = {}) {
    std::vector<std::string> faults;
    partsOf(model);
    const std::string folder = vantrel_test::testArtefactFolder("PageText-");
    for (int page = 0; page < model->pagePlan().pageCount(); ++page) {
      view_->setPage(page);
      const std::string where = name + " page " + std::to_string(page + 1);
      vantrel_test::PdfProbe pdf(folder + "/" + name + "-" + std::to_string(page + 1) + ".pdf", view_->bounds().width,
                                 view_->bounds().height);
      kit::Graphics g(pdf.cr(), true);
      view_->draw(g, view_->bounds());
      const std::vector<kit::AccessibilityElement> parts = view_->accessibilityElements();
      const vantrel_test::PdfInspector drawn = pdf.finish();
      EXPECT_TRUE(drawn.ok()) << where << ": " << drawn.error();
      for (const std::string& fault : vantrel_test::drawingFaults(parts, drawn.words(), decorations)) faults.push_back(where + ": " + fault);
    }
    return faults;
  }

  // The table among `parts` whose header row holds `heading`; -1 for none.
  static int tableHeadedBy(const std::vector<kit::AccessibilityElement>& parts, const std::string& heading) {
    for (const auto& part : parts) {
      if (part.role == kit::AccessibilityRole::ColumnHeader && part.name == heading) return part.parent;
    }
    return -1;
  }

  // The text of the cell of `table` in the row that starts with `rowLabel` and the column headed
  // by `heading`.
  static std::string cellAt(const std::vector<kit::AccessibilityElement>& parts, int table, const std::string& rowLabel,
                            const std::string& heading) {
    int row = -1, column = -1;
    for (const auto& part : parts) {
      if (part.parent != table) continue;
      if (part.role == kit::AccessibilityRole::ColumnHeader && part.name == heading) column = part.column;
      if (row < 0 && part.column == 0 && part.name == rowLabel) row = part.row;
    }
    for (const auto& part : parts) {
      if (part.parent == table && part.row == row && part.column == column) return part.name;
    }
    return "(no cell at row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
  }

  DeviceBuilder builder_;
  std::shared_ptr<ReportPageView> view_ = std::make_shared<ReportPageView>(kit::Rect(0, 0, 969, kReportViewHeight));
};

// The logbook: a table per day, called by the report and the day, its caption heading the
// labels, the hours (the hour each cell starts at) and "Totals" over the totals' labels and
// figures: 27 columns, no end mark of the hour scale among them.
TEST_F(PageTextTest, TheLogbookIsItsTitleThenATableADayUnderTheHours) {
  const auto parts = partsOf(std::make_shared<LogBook_ReportModel>());
  EXPECT_EQ(view_->accessibilityRole(), kit::AccessibilityRole::Document);
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(parts[0].role, kit::AccessibilityRole::Label);
  EXPECT_EQ(parts[0].name, "Logbook");
  EXPECT_EQ(parts[0].parent, -1);
  const std::vector<AccessibleTable> days = accessibleTables(parts);
  ASSERT_GE(days.size(), 2u) << view_->pageText().plainText();
  for (const AccessibleTable& day : days) {
    ASSERT_EQ(day.columns(), 27u) << day.name;
    EXPECT_EQ(day.name, "Logbook: " + day.rows[0][0]);
    EXPECT_FALSE(day.rows[0][0].empty()) << "the caption's day heads the labels";
    EXPECT_EQ(day.rows[0][1], "12a");
    EXPECT_EQ(day.rows[0][8], "7a");
    EXPECT_EQ(day.rows[0][24], "11p");
    EXPECT_EQ(day.rows[0][25], "Totals");
    EXPECT_EQ(day.rows[0][26], "Totals");
    EXPECT_EQ(vantrel_test::tableFaults(day), std::vector<std::string>{}) << view_->pageText().plainText();
  }
  EXPECT_NE(days[0].name, days[1].name);
  const int table = tableHeadedBy(parts, "7a");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(parts[static_cast<size_t>(table)].role, kit::AccessibilityRole::Table);
  // The first day's first reading, 95 at 7:15, under 7a; its 18:30 reading under 6p; the totals.
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "7a"), "95") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "6p"), "62") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Basal", "10p"), "18.0") << view_->pageText().plainText();
  EXPECT_NE(view_->pageText().plainText().find("Average (3) | 102"), std::string::npos) << view_->pageText().plainText();
  // The hours are the tables' headings, not a line of their own.
  EXPECT_EQ(view_->pageText().plainText().find("12a 1a 2a"), std::string::npos) << view_->pageText().plainText();
  // Each cell is where the page shows it, inside the page.
  for (const auto& part : parts) {
    if (part.parent != table || part.name.empty()) continue;
    EXPECT_GT(part.frame.width, 0) << part.name;
    EXPECT_TRUE(view_->bounds().contains({part.frame.midX(), part.frame.midY()})) << part.name;
  }
  // A page that shows nothing has no parts.
  view_->setPageModel(nullptr);
  view_->snapshot();
  EXPECT_TRUE(view_->accessibilityElements().empty());
}

TEST_F(PageTextTest, TheDailyStatisticsAndTheModalDayKeepTheirFiguresUnderTheirHeadings) {
  auto parts = partsOf(std::make_shared<DailyStatisticsReportModel>());
  int table = tableHeadedBy(parts, "7:15am");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  // Called by the report and its day, the page's own.
  const std::string& name = parts[static_cast<size_t>(table)].name;
  EXPECT_EQ(name.rfind("Daily Statistics: ", 0), 0u) << name;
  EXPECT_NE(view_->pageText().plainText().find(name.substr(std::string("Daily Statistics: ").size())), std::string::npos)
      << name << "\n" << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "7:15am"), "95") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Carbs (g)", "7:20am"), "60") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Bolus", "7:20am"), "6.0") << view_->pageText().plainText();

  parts = partsOf(std::make_shared<ModalDay_ReportModel>());
  // A table per part, each called by it; the glucose figures by the hour and the period over it.
  const std::vector<AccessibleTable> tables = accessibleTables(parts);
  std::vector<std::string> names;
  for (const AccessibleTable& t : tables) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Modal Day: Glucose (mg/dL)", "Modal Day: Carbs (g)", "Modal Day: Insulin (units)",
                                             "Modal Day: Calculator settings"}));
  table = tableHeadedBy(parts, "8a Morning");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(tableHeadedBy(parts, "6p Evening"), table) << view_->pageText().plainText();
  EXPECT_EQ(parts[static_cast<size_t>(table)].name, "Modal Day: Glucose (mg/dL)");
  // The week's lowest reading, 62 every evening at 18:30, overall and under 6p.
  EXPECT_EQ(cellAt(parts, table, "Lowest", "Overall"), "62") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Lowest", "6p Evening"), "62") << view_->pageText().plainText();
  // The insulin by period, the whole period's amount and share each in its own column under
  // "Overall", the labels in theirs.
  ASSERT_GE(tables.size(), 3u);
  const AccessibleTable& insulin = tables[2];
  EXPECT_EQ(insulin.rows[0], (std::vector<std::string>{"Insulin (units)", "Overall", "Overall", "Night", "Morning", "Midday",
                                                       "Evening", "Night"}));
  for (const auto& row : insulin.rows) EXPECT_EQ(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
  for (const AccessibleTable& t : tables) EXPECT_EQ(vantrel_test::tableFaults(t), std::vector<std::string>{}) << t.name;
}

// The meal windows' tables: each has the page's day column (the breakfast table draws the days
// at the left of the rows of all three) and every day row the page draws, a window without a
// reading that day a blank row of its own, then the averages.
TEST_F(PageTextTest, EachMealWindowsTableHasTheDayColumnAndEveryDayRow) {
  const auto parts = partsOf(std::make_shared<MealEventAverages_ReportModel>());
  const std::vector<AccessibleTable> tables = accessibleTables(parts);
  ASSERT_EQ(tables.size(), 3u) << view_->pageText().plainText();
  EXPECT_EQ(tables[0].name, "Meal Event Averages: Breakfast");
  EXPECT_EQ(tables[1].name, "Meal Event Averages: Lunch");
  EXPECT_EQ(tables[2].name, "Meal Event Averages: Dinner");
  const std::vector<std::string> days = tables[0].column(0);
  ASSERT_EQ(days.size(), 8u) << "seven days and the averages\n" << view_->pageText().plainText();
  EXPECT_EQ(days.back(), "Averages");
  for (const AccessibleTable& t : tables) {
    EXPECT_EQ(t.rows[0][0], "Day") << t.name;
    EXPECT_EQ(t.columns(), tables[0].columns()) << t.name;
    EXPECT_EQ(t.column(0), days) << t.name;
    EXPECT_EQ(vantrel_test::tableFaults(t), std::vector<std::string>{}) << t.name;
  }
  // No reading at lunch: its day rows are blank but for their days.
  const AccessibleTable& lunch = tables[1];
  for (size_t r = 1; r + 1 < lunch.rows.size(); ++r) {
    for (size_t c = 1; c < lunch.columns(); ++c) EXPECT_EQ(lunch.rows[r][c], "") << "row " << r << " column " << c;
  }
  // The headings as the page draws them, each over its column.
  EXPECT_EQ(lunch.rows[0].back(), "After meal (mg/dL)");
  EXPECT_EQ(lunch.rows[0][1], "Before meal mg/dL");
}

// The snapshot's historical figures: each heading heads its own column, the figures' names theirs.
TEST_F(PageTextTest, TheSnapshotsHistoricalFiguresStandUnderTheirOwnPeriod) {
  const auto parts = partsOf(std::make_shared<Snapshot_ReportModel>());
  const int table = tableHeadedBy(parts, "90 days");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(tableHeadedBy(parts, "30 days"), table) << view_->pageText().plainText();
  EXPECT_EQ(tableHeadedBy(parts, "Statistic"), table) << view_->pageText().plainText();
  // A reading on each of the week's seven days: 23 of the last 30 days and 83 of the last 90 without one.
  EXPECT_EQ(cellAt(parts, table, "Days without readings", "30 days"), "23") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Days without readings", "90 days"), "83") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Number of readings", "90 days"), "21") << view_->pageText().plainText();
}

// Every table of every page of the six reports reads whole: a cell in every row and column, a
// heading over every column that holds one.
TEST_F(PageTextTest, EveryTableOfEveryReportPageHasEveryCellAndAHeadingOverEachColumn) {
  const std::vector<std::shared_ptr<ReportPageModel>> models = {
      std::make_shared<Snapshot_ReportModel>(), std::make_shared<ModalDay_ReportModel>(), std::make_shared<LogBook_ReportModel>(),
      std::make_shared<DailyStatisticsReportModel>(), std::make_shared<MealEventAverages_ReportModel>()};
  for (const auto& model : models) EXPECT_EQ(tableFaultsOf(model), std::vector<std::string>{});
}

// Every text a report page draws is read where it is drawn: inside a table in the cell it stands
// in (the totals' figures, a note in the notes' row), elsewhere in its line; and every cell's text
// is drawn inside that cell. The witness is the drawing itself (a PDF of it read back by poppler),
// not the plan the tables are built from. Today has a noted reading at noon, so the daily
// statistics' notes row holds a note beside the totals.
struct DrawnReport {
  const char* name;
  std::shared_ptr<ReportPageModel> (*make)();
  // Drawn for the eye alone, read by no part: the modal day's "Time of day" captions the period
  // bands' axis and "mg/dL" its graph's axis (the tables' headings and names say both); the
  // logbook's hour scale ends on a second "12a", an edge rather than an hour of the day.
  std::vector<std::string> decorations;
};

void PrintTo(const DrawnReport& report, std::ostream* out) { *out << report.name; }

class PageTextDrawingTest : public PageTextTest, public ::testing::WithParamInterface<DrawnReport> {};

TEST_P(PageTextDrawingTest, EveryTextItDrawsIsReadInTheCellOrLineWhereItStands) {
  std::strncpy(stDeviceObject::sharedDevObj().szGetAllNotes_$gettags[1][0], "Cycled", stDeviceObject::kNoteSize);
  builder_.glucose(dayFromToday(0), 12, 0, 133, 0, 1, 1);
  EXPECT_EQ(drawingFaultsOf(GetParam().make(), GetParam().name, GetParam().decorations), std::vector<std::string>{});
}

template <typename Model>
std::shared_ptr<ReportPageModel> make() {
  return std::make_shared<Model>();
}

INSTANTIATE_TEST_SUITE_P(EveryReport, PageTextDrawingTest,
                         ::testing::Values(DrawnReport{"daily_statistics", make<DailyStatisticsReportModel>, {}},
                                           DrawnReport{"snapshot", make<Snapshot_ReportModel>, {}},
                                           DrawnReport{"modal_day", make<ModalDay_ReportModel>, {"Time of day", "mg/dL"}},
                                           DrawnReport{"logbook", make<LogBook_ReportModel>, {"12a"}},
                                           DrawnReport{"meal_event_averages", make<MealEventAverages_ReportModel>, {}},
                                           DrawnReport{"meter_settings", make<MeterSettingsReportModel>, {}}),
                         [](const ::testing::TestParamInfo<DrawnReport>& info) { return std::string(info.param.name); });

}  // namespace
