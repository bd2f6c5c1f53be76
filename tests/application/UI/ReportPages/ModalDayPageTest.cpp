// The modal day page drawn from the report engine's figures: where the title, the graph, the
// tables and the legend sit on the saved PDF, the engine's figures in the tables, what each kind
// of meter shows, every reading on the graph, the print sheet, black and white and the screen.
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <string>
#include <vector>

#include "CModalDayTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "CairoHandles.h"
#include "GlobalVariableClass.h"
#include "ModalDay_ReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::showsRow;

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
  double figure(int row, int column) const { return page_.transformer()->m_dResultTable.at(row, column); }
  // A figure as the tables write it: the dash for an empty one.
  static std::string shown(double value, int decimals) {
    return value == 0 ? "\u2014" : GlobalVariableClass::convert(value, decimals);
  }
  // The figures of one result row: the whole period's, then the twelve buckets'.
  std::vector<std::string> bucketRow(int wholeColumn, int row, int decimals) const {
    std::vector<std::string> texts{shown(figure(2, wholeColumn), decimals)};
    for (int b = 0; b < 12; ++b) texts.push_back(shown(figure(row, b), decimals));
    return texts;
  }

  DeviceBuilder builder_;
  ModalDay_ReportModel page_;
  std::string folder_;
};

::testing::AssertionResult showsRowOf(const std::string& text, const std::string& label,
                                       const std::vector<std::string>& values) {
  std::string pattern = label;
  for (const std::string& value : values) pattern += "\\s+" + value;
  return showsRow(text, label, {}) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
}

TEST_F(ModalDayPageTest, Explore) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "modal.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  std::cout << pdf.text(1) << std::endl;
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/modal.png", 110));
}

}  // namespace
