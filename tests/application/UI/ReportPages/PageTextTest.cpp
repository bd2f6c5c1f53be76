// The report pages on screen as assistive tools read them: the page view is a document whose
// parts are the lines the page draws, in order, and its tables with their column headers, each
// figure under the heading it stands under on the page (the logbook's hours, the daily
// statistics' times, the modal day's periods, the snapshot's 30 and 90 days).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DailyStatisticsReportModel.h"
#include "LogBook_ReportModel.h"
#include "ModalDay_ReportModel.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"
#include "Snapshot_ReportModel.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;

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

  // The parts of `model`'s first page as the viewer's page view hands them to assistive tools.
  std::vector<kit::AccessibilityElement> partsOf(std::shared_ptr<ReportPageModel> model) {
    model->setTargets({70, 180, 70, 70, 130, 90, 180, 70});
    model->setPeriod(reporttest::reportDate(-6), reporttest::reportDate(0));
    view_->setPageModel(std::move(model));
    view_->setPage(0);
    view_->snapshot();  // drawn as the screen draws it
    return view_->accessibilityElements();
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

TEST_F(PageTextTest, TheLogbookIsItsTitleThenATableOfTheDaysUnderTheHours) {
  const auto parts = partsOf(std::make_shared<LogBook_ReportModel>());
  EXPECT_EQ(view_->accessibilityRole(), kit::AccessibilityRole::Document);
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(parts[0].role, kit::AccessibilityRole::Label);
  EXPECT_EQ(parts[0].name, "Logbook");
  EXPECT_EQ(parts[0].parent, -1);
  const int table = tableHeadedBy(parts, "7a");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(parts[static_cast<size_t>(table)].role, kit::AccessibilityRole::Table);
  // The first day's first reading, 95 at 7:15, under 7a; its 18:30 reading under 6p; the totals.
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "7a"), "95") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "6p"), "62") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Basal", "10p"), "18.0") << view_->pageText().plainText();
  EXPECT_NE(view_->pageText().plainText().find("Average (3) | 102"), std::string::npos) << view_->pageText().plainText();
  // Each cell is where the page shows its text, inside the page.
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
  EXPECT_EQ(cellAt(parts, table, "Glucose (mg/dL)", "7:15am"), "95") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Carbs (g)", "7:20am"), "60") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Bolus", "7:20am"), "6.0") << view_->pageText().plainText();

  parts = partsOf(std::make_shared<ModalDay_ReportModel>());
  // Each hour's column is headed by its hour and the period over it.
  table = tableHeadedBy(parts, "8a Morning");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(tableHeadedBy(parts, "6p Evening"), table) << view_->pageText().plainText();
  EXPECT_EQ(parts[static_cast<size_t>(table)].name, "Modal Day: Time of day");
  // The week's lowest reading, 62 every evening at 18:30.
  EXPECT_NE(view_->pageText().plainText().find("Lowest | 62 |"), std::string::npos) << view_->pageText().plainText();
  // One header per column.
  int headers = 0, columns = 0;
  for (const auto& part : parts) {
    if (part.parent != table) continue;
    headers += part.role == kit::AccessibilityRole::ColumnHeader ? 1 : 0;
    columns = std::max(columns, part.column + 1);
  }
  EXPECT_EQ(headers, columns);
}

// The snapshot's historical figures: right-aligned under headings that stand to the left of their
// figures; each heading still heads its own column.
TEST_F(PageTextTest, TheSnapshotsHistoricalFiguresStandUnderTheirOwnPeriod) {
  const auto parts = partsOf(std::make_shared<Snapshot_ReportModel>());
  const int table = tableHeadedBy(parts, "90 days");
  ASSERT_GE(table, 0) << view_->pageText().plainText();
  EXPECT_EQ(tableHeadedBy(parts, "30 days"), table) << view_->pageText().plainText();
  // A reading on each of the week's seven days: 23 of the last 30 days and 83 of the last 90 without one.
  EXPECT_EQ(cellAt(parts, table, "Days without readings", "30 days"), "23") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Days without readings", "90 days"), "83") << view_->pageText().plainText();
  EXPECT_EQ(cellAt(parts, table, "Number of readings", "90 days"), "21") << view_->pageText().plainText();
}

}  // namespace
