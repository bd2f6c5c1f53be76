// The logbook pages drawn from the report engine's figures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CLogBookTrnsFrmrRpt.h"
#include "GlobalVariableClass.h"
#include "LogBook_ReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;

void setTag(stDeviceObject& d, int table, int bit, const char* text) {
  std::strncpy(d.szGetAllNotes_$gettags[table - 1][bit], text, stDeviceObject::kNoteSize);
}

void buildWeek(DeviceBuilder& b) {
  setTag(b.device(), 1, 0, "Before meal");
  setTag(b.device(), 1, 1, "After meal");
  setTag(b.device(), 1, 3, "Exercise");
  for (int day = -6; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + 6;
    b.glucose(d, 7, 15, 95 + k * 9, 0, 1, 1)
        .calcDose(d, 7, 20, 16, 12, 4, 0, 0, 60)
        .glucose(d, 13, 5, 150 + k * 21, 0, k % 2 ? 2 : 0, 1)
        .glucose(d, 18, 30, k % 3 == 0 ? 62 : 118 + k * 4, 0, 8, 1)
        .calcDose(d, 18, 35, 14, 10, 2, 0, 2, 50)
        .glucose(d, 23, 10, 131 + k)
        .logged(d, 22, 0, 1, 36);
  }
}

class LogBookPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("LogBook");
  }
  void setPeriod(int fromDay = -6) {
    page_.setTargets({70, 180, 70});
    page_.setPeriod(reporttest::reportDate(fromDay), reporttest::reportDate(0));
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  DeviceBuilder builder_;
  LogBook_ReportModel page_;
  std::string folder_;
};

TEST_F(LogBookPageTest, Explore) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "logbook.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  std::cout << pdf.pageCount() << "\n" << pdf.text(1) << std::endl;
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/logbook1.png", 110));
  ASSERT_TRUE(pdf.renderPage(3, folder_ + "/logbook3.png", 110));
}

}  // namespace
