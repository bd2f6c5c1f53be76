// The daily statistics report of simulated meters read into the application through devhubd:
// two weeks of the default scenario as saved and print PDFs (one list item and its pages per
// day, each reading and note in its day's tables), and a legacy Vantrel meter's pages, two days
// a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DailyStatDay.h"
#include "DailyStatTableView.h"
#include "DailyStatisticsReportModel.h"
#include "DateFormatUtil.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterRigStop.h"
#include "PdfInspector.h"
#include "ReportMeterRig.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ScenarioMeterReading.h"
#include "VantrelBuildPaths.h"
#include "VantrelScenario.h"

namespace {

using vantrel_test::PdfInspector;

struct Reading {
  int minutes;
  int value;
};

// The scenario's glucose readings (0 < value <= 600, no control solution) by day.
std::map<int, std::vector<Reading>> dosaltoReadings(const DosaltoMeterModel& scenario, const CMRXDate& first,
                                                    const CMRXDate& last) {
  std::map<int, std::vector<Reading>> days;
  for (const DosaltoResult& r : scenario.results) {
    if (r.type != 0 || r.rest.size() < 6 || r.rest[0] != "0" || r.rest[4] != "0") continue;
    const CMRXDate date(r.month, r.day, r.year + 2000);
    if (date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    char* end = nullptr;
    const long value = std::strtol(r.rest[5].c_str(), &end, 10);
    if (*end != '\0' || value <= 0 || value > 600) continue;
    days[date - first].push_back({r.hour * 60 + r.minute, static_cast<int>(value)});
  }
  return days;
}

std::string pagesText(const PdfInspector& pdf, const PagePlan& plan, int item) {
  std::string text;
  for (int p = 0; p < plan.pageCount(); ++p)
    if (plan.pages[p].item == item) text += pdf.text(p + 1);
  return text;
}

class DailyStatisticsScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(2026, 12, 13);
    folder_ = vantrel_test::testArtefactFolder("DailyStatisticsScenario");
  }
  void TearDown() override {
    vantrel_test::stopMeterRig(sim_, server_);
  }
  std::string write(DailyStatisticsReportModel& page, PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page, folder_, name, output, blackAndWhite);
  }

  vantrel_test::DevhubdServer server_;
  vantrel_test::DosaltoSimMeter sim_;
  vantrel_test::ReportMeterRig rig_;
  std::string folder_;
};

TEST_F(DailyStatisticsScenario, DefaultScenarioFortnightDayByDay) {
  DosaltoMeterModel scenario;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), scenario, error)) << error;
  ASSERT_TRUE(vantrel_test::readScenarioMeter(server_, sim_, vantrel_test::defaultDosaltoScenario()));
  ASSERT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());

  const CMRXDate first(11, 30, 2026), last(12, 13, 2026);
  DailyStatisticsReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(first, last);
  const PagePlan& plan = page.pagePlan();
  const auto readings = dosaltoReadings(scenario, first, last);
  ASSERT_EQ(readings.size(), 14u);

  // One list item per day; each day takes the pages its time points call for.
  ASSERT_EQ(plan.items.size(), 14u);
  int pages = 0;
  for (int d = 0; d < 14; ++d) {
    CMRXDate day;
    CMRXDate::AddDays(first, day, d);
    EXPECT_EQ(plan.items[d].label, "Daily Statistics : " + std::to_string(day.m_imonth) + "/" +
                                       std::to_string(day.m_iday) + "/2026");
    EXPECT_EQ(plan.items[d].firstPage, pages);
    pages += DailyStatisticsReportModel::pagesForDay(DailyStatDay(day).count, false);
  }
  ASSERT_EQ(plan.pageCount(), pages);

  const PdfInspector saved(write(page, PageOutput::SavedPdf, false, "fortnight.pdf"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.pageCount(), plan.pageCount());
  for (int p = 1; p <= saved.pageCount(); ++p)
    EXPECT_TRUE(saved.renderPage(p, folder_ + "/fortnight-" + std::to_string(p) + ".png", 100));
  EXPECT_EQ(saved.text().find("ID:"), std::string::npos);
  // The side panel numbers the pages of the file.
  EXPECT_NE(saved.text(plan.pageCount()).find("Page " + std::to_string(plan.pageCount()) + " of " +
                                              std::to_string(plan.pageCount())),
            std::string::npos)
      << saved.text(plan.pageCount());

  for (int d = 0; d < 14; ++d) {
    SCOPED_TRACE(plan.items[d].label);
    CMRXDate day;
    CMRXDate::AddDays(first, day, d);
    const std::string text = pagesText(saved, plan, d);
    EXPECT_NE(text.find(DateFormatUtil().longDateFormatWithMonthShortNameFirst(day)), std::string::npos);
    // Each reading of the day in its table: its time and its value.
    for (const Reading& r : readings.at(d)) {
      EXPECT_NE(text.find(DailyStatTableView::formatTime(r.minutes)), std::string::npos) << r.minutes;
      EXPECT_NE(text.find(std::to_string(r.value)), std::string::npos) << r.value;
    }
    // Each note the engine found for the day, in the notes row.
    const DailyStatDay figures(day);
    for (const std::string& note : figures.rowNotes)
      if (note != " ") { EXPECT_NE(text.find(note), std::string::npos) << note; }
  }

  // The print file has the same pages, turned onto portrait sheets.
  const PdfInspector print(write(page, PageOutput::PrintPdf, false, "fortnight-print.pdf"));
  ASSERT_EQ(print.pageCount(), plan.pageCount());
  EXPECT_DOUBLE_EQ(print.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(print.pageSize(1).height, 843);
  EXPECT_TRUE(print.renderPage(1, folder_ + "/fortnight-print-1.png", 100));
  const PdfInspector grey(write(page, PageOutput::SavedPdf, true, "fortnight-bw.pdf"));
  ASSERT_EQ(grey.pageCount(), plan.pageCount());
  EXPECT_TRUE(grey.renderPage(1, folder_ + "/fortnight-bw-1.png", 100));
}

TEST_F(DailyStatisticsScenario, LegacyMeterPutsTwoDaysOnAPage) {
  VantrelScenario scenario;
  std::string error;
  const std::string file = VANTREL_SOURCE_DIR "/resources/scenarios/vantrel-default.json";
  ASSERT_TRUE(loadVantrelScenario(file, scenario, error)) << error;
  ASSERT_TRUE(rig_.start(error)) << error;
  ASSERT_TRUE(rig_.plugVantrel(file, error)) << error;
  ASSERT_TRUE(rig_.readIntoApplication(error)) << error;
  ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());

  const CMRXDate first(11, 30, 2026), last(12, 13, 2026);
  // Glucose readings by day of the period; control-solution tests (a status bit set) are not listed.
  std::map<int, std::vector<Reading>> days;
  for (const VantrelReading& r : scenario.results) {
    const CMRXDate date(r.month, r.day, r.year);
    if (r.kind != "G" || r.status != 0 || date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    days[date - first].push_back({r.hour * 60 + r.minute, std::atoi(r.value.c_str())});
  }
  ASSERT_GE(days.size(), 3u);

  DailyStatisticsReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(first, last);
  const PagePlan& plan = page.pagePlan();
  ASSERT_TRUE(page.legacyPlan());
  ASSERT_EQ(plan.items.size(), days.size());
  ASSERT_EQ(plan.pageCount(), static_cast<int>((days.size() + 1) / 2));

  const PdfInspector pdf(write(page, PageOutput::SavedPdf, false, "legacy.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), plan.pageCount());
  for (int p = 1; p <= pdf.pageCount(); ++p)
    EXPECT_TRUE(pdf.renderPage(p, folder_ + "/legacy-" + std::to_string(p) + ".png", 100));
  EXPECT_EQ(pdf.text().find("ID:"), std::string::npos);
  // The glucose list of page 2's first day (three readings) is ruled in grey (178, 178, 178)
  // under its first two readings, between the times and the values.
  EXPECT_EQ(vantrel_test::countPixels(folder_ + "/legacy-2.png", 825, 178, 1, 32,
                                      [](long colour) { return colour == 0xb2b2b2; }),
            2);

  // On screen the title sits 27 points in; the legend's heading starts at the left edge on the
  // baseline at 772 (its "g" reaching below), under the second day block.
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page, [](ReportPageModel*) {}));
  const std::shared_ptr<kit::Image> screen = view->snapshot();
  ASSERT_TRUE(screen);
  const std::string png = folder_ + "/legacy-screen.png";
  ASSERT_TRUE(screen->writePNG(png));
  const auto inked = [](long colour) { return colour != 0xffffff; };
  EXPECT_EQ(vantrel_test::countPixels(png, 0, 0, 27, 45, inked), 0);
  EXPECT_GT(vantrel_test::countPixels(png, 27, 0, 200, 45, inked), 200);
  EXPECT_GT(vantrel_test::countPixels(png, 0, 760, 60, 14, inked), 20);
  EXPECT_EQ(vantrel_test::countPixels(png, 0, 778, 60, 30, inked), 0);

  // Page k carries days 2k and 2k + 1 of those with readings: both date captions, the range of
  // the report in the title, and the days' readings in their lists (the first 11 of a day).
  std::vector<int> dayNumbers;
  for (const auto& [d, list] : days) dayNumbers.push_back(d);
  for (int p = 0; p < plan.pageCount(); ++p) {
    SCOPED_TRACE(p + 1);
    const std::string text = pdf.text(p + 1);
    EXPECT_NE(text.find(DailyStatisticsReportModel::periodLine(first, last)), std::string::npos) << text;
    for (size_t i = 2 * p; i < dayNumbers.size() && i < 2 * static_cast<size_t>(p) + 2; ++i) {
      CMRXDate day;
      CMRXDate::AddDays(first, day, dayNumbers[i]);
      EXPECT_EQ(plan.items[i].firstPage, p);
      EXPECT_NE(text.find(DateFormatUtil().longDateFormatWithDayNameFirst(day)), std::string::npos) << text;
      const std::vector<Reading>& list = days.at(dayNumbers[i]);
      for (size_t r = 0; r < list.size() && r < 11; ++r)
        EXPECT_NE(text.find(std::to_string(list[r].value)), std::string::npos) << list[r].value;
    }
  }
}

}  // namespace
