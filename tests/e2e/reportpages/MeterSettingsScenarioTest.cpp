// The meter settings and meal-event reports of the simulated meter's default scenario, read
// through the real device server into the application's device data and written as PDFs: every
// setting of the meter listed exactly once across the pages, and the meal events' pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "MealEventAverages_ReportModel.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "MeterRigStop.h"
#include "MeterSettingsReportCheck.h"
#include "MeterSettingsReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ScenarioMeterReading.h"

namespace {

using vantrel_test::PdfInspector;

class ReportPagesScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(2026, 12, 13);
    folder_ = PdfInspector::artefactFolder("ReportPagesScenario");
    ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), scenario_, error_)) << error_;
    ASSERT_TRUE(vantrel_test::readScenarioMeter(server_, sim_, vantrel_test::defaultDosaltoScenario()));
    CReportSettingVO& settings = CReportSettingVO::Instance();
    auto name = std::make_shared<CNameVO>();
    name->setFirstName(scenario_.firstName);
    name->setMiddleName(scenario_.middleName);
    name->setLastName(scenario_.lastName);
    name->setPatientID(scenario_.patientId);
    settings.setName(name);
    settings.getGlucoseTargets()->setCustomRange(70, 180);
    settings.getGlucoseTargets()->setTargetRangeType(0);
  }
  void TearDown() override {
    vantrel_test::stopMeterRig(sim_, server_);
  }
  std::string write(ReportPageModel& page, PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page, folder_, name, output, blackAndWhite);
  }

  DosaltoMeterModel scenario_;
  std::string error_;
  vantrel_test::DevhubdServer server_;
  vantrel_test::DosaltoSimMeter sim_;
  std::string folder_;
};

TEST_F(ReportPagesScenario, MeterSettingsListEverySettingOnceAcrossThePages) {
  MeterSettingsReportModel page;
  page.setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));
  const CMeterSettingsTrnsFrmrRpt& settings = *page.transformer();
  // Every section the meter has is there: patient, calculator, logging, notes, reminders,
  // weekly pattern, dose increment, general settings and the report targets.
  ASSERT_EQ(page.sections().size(), 9u);
  for (const auto& section : page.sections()) EXPECT_FALSE(section.rows.empty()) << section.heading;
  EXPECT_EQ(settings.m_arrRowText.front(),
            scenario_.firstName + " " + scenario_.middleName + " " + scenario_.lastName);

  // The meter's own words: its patient ID, the name of every reminder set and every note text
  // of the table in use are each the value of exactly one row (the PDFs below show every row's
  // value exactly once).
  std::vector<std::string> meterWords = {scenario_.patientId};
  for (const DosaltoReminder& reminder : scenario_.reminders) {
    if (reminder.type < 1 || reminder.type > 3) continue;
    for (const DosaltoReminderText& text : scenario_.reminderTexts) {
      if (text.number == reminder.textIndex) meterWords.push_back(text.text);
    }
  }
  for (const DosaltoTag& tag : scenario_.tagTables.at(scenario_.tagTable).tags) {
    if (tag.k == 1 && !tag.text.empty()) meterWords.push_back(tag.text);
  }
  ASSERT_GT(meterWords.size(), 10u);
  for (const std::string& word : meterWords) {
    const auto endsWithWord = [&word](const std::string& value) {
      return value.size() >= word.size() && value.compare(value.size() - word.size(), word.size(), word) == 0;
    };
    int rows = 0;
    for (const auto& section : page.sections()) {
      for (const auto& row : section.rows) rows += endsWithWord(row.value);
    }
    EXPECT_EQ(rows, 1) << word;
  }

  const int pages = page.pagePlan().pageCount();
  for (bool print : {false, true}) {
    for (bool bw : {false, true}) {
      SCOPED_TRACE(std::string(print ? "print" : "saved") + (bw ? " black and white" : " colour"));
      const std::string name = std::string("meter-settings") + (print ? "-print" : "") + (bw ? "-bw" : "") + ".pdf";
      const PdfInspector pdf(write(page, print ? PageOutput::PrintPdf : PageOutput::SavedPdf, bw, name));
      ASSERT_TRUE(pdf.ok()) << pdf.error();
      ASSERT_EQ(pdf.pageCount(), pages);
      EXPECT_TRUE(vantrel_test::listsEverySettingOnce(pdf, page));
      // The patient's ID and the meter's reminder texts are the meter's own words.
      EXPECT_NE(pdf.text().find(scenario_.patientId), std::string::npos);
      EXPECT_EQ(pdf.text().find("ID:"), std::string::npos);
      for (int p = 1; p <= pages; ++p) {
        ASSERT_TRUE(pdf.renderPage(p, folder_ + "/" + name + "-" + std::to_string(p) + ".png"));
      }
      if (bw) {
        EXPECT_EQ(vantrel_test::pictureColours(folder_ + "/" + name + "-1.png").colouredPixels, 0);
      }
    }
  }
}

TEST_F(ReportPagesScenario, MealEventsOfTheWholeScenarioPageByTheDays) {
  MealEventAverages_ReportModel page;
  PageTargets targets;
  targets.low = 70, targets.high = 180, targets.hypo = 70, targets.hypoMgdl = 70;
  targets.beforeMealLow = 70, targets.beforeMealHigh = 130, targets.afterMealLow = 90, targets.afterMealHigh = 180;
  page.setTargets(targets);
  page.setPeriod(CMRXDate(9, 15, 2026), CMRXDate(12, 13, 2026));
  const int days = page.transformer(0)->GetNumberOfDaysCount();
  ASSERT_GT(days, 40);
  const int pages = MealEventAverages_ReportModel::pageCount(days);
  ASSERT_EQ(page.pagePlan().pageCount(), pages);
  const PdfInspector pdf(write(page, PageOutput::SavedPdf, false, "meal-events.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), pages);
  EXPECT_NE(pdf.text(pages).find("Averages"), std::string::npos);
  EXPECT_EQ(pdf.text(1).find("ID:"), std::string::npos);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/meal-events-1.png"));
  ASSERT_TRUE(pdf.renderPage(pages, folder_ + "/meal-events-last.png"));
}

}  // namespace
