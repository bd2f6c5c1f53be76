// The snapshot report of the simulated meter's default scenario (90 days of readings, doses and
// carbohydrates), read through the real device server into the application's device data and
// written as PDFs: what a person finds on the page, the print sheet and black and white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "CReportSettingVO.h"
#include "CSnapshotTransformer.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterRigStop.h"
#include "Notes.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ScenarioMeterReading.h"
#include "Snapshot_ReportModel.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::PdfInspector;
using vantrel_test::showsRow;

// The scenario's readings from 30 November to 13 December 2026 (its last 14 days), read from the
// scenario file itself: their count, mean, extremes and how many lie above and below 70-180
// (a reading below 70 is also under the hypo threshold of 70).
struct PeriodReadings {
  int count = 0;
  double mean = 0;
  long highest = 0, lowest = 0;
  int above = 0, below = 0;
  // A share of the readings in whole percent, a half rounded up.
  int percent(int part) const { return static_cast<int>(std::floor(part * 100.0 / count + 0.5)); }
};
PeriodReadings readingsOfTheLastFortnight(const DosaltoMeterModel& scenario) {
  const CMRXDate first(11, 30, 2026), last(12, 13, 2026);
  PeriodReadings out;
  double sum = 0;
  for (const DosaltoResult& r : scenario.results) {
    if (r.type != 0 || r.rest.size() < 6 || r.rest[0] != "0" || r.rest[4] != "0") continue;
    const CMRXDate date(r.month, r.day, r.year + 2000);
    if (date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    char* end = nullptr;
    const long value = std::strtol(r.rest[5].c_str(), &end, 10);
    if (*end != '\0' || value <= 0 || value > 600) continue;  // "HI", "LO"
    out.highest = out.count ? std::max(out.highest, value) : value;
    out.lowest = out.count ? std::min(out.lowest, value) : value;
    out.above += value > 180;
    out.below += value < 70;
    ++out.count;
    sum += value;
  }
  out.mean = out.count ? sum / out.count : 0;
  return out;
}

class SnapshotScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(2026, 12, 13);
    folder_ = PdfInspector::artefactFolder("SnapshotScenario");
  }

  // Reads the default scenario's meter through devhubd into the UI device data.
  void readTheMeter(DosaltoMeterModel& scenario) {
    const std::string scenarioFile = vantrel_test::defaultDosaltoScenario();
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(scenarioFile, scenario, error)) << error;
    ASSERT_TRUE(vantrel_test::readScenarioMeter(server_, sim_, scenarioFile));
  }

  void TearDown() override {
    vantrel_test::stopMeterRig(sim_, server_);
  }

  std::string write(Snapshot_ReportModel& page, PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page, folder_, name, output, blackAndWhite);
  }

  DevhubdServer server_;
  DosaltoSimMeter sim_;
  std::string folder_;
};

TEST_F(SnapshotScenario, DefaultScenarioSnapshotAsSavedPrintAndBlackAndWhitePdf) {
  DosaltoMeterModel scenario;
  ASSERT_NO_FATAL_FAILURE(readTheMeter(scenario));
  CReportSettingVO& settings = CReportSettingVO::Instance();
  auto name = std::make_shared<CNameVO>();
  name->setFirstName(scenario.firstName);
  name->setMiddleName(scenario.middleName);
  name->setLastName(scenario.lastName);
  name->setPatientID(scenario.patientId);
  settings.setName(name);
  settings.getGlucoseTargets()->setCustomRange(70, 180);
  settings.getGlucoseTargets()->setHypoThreshold(70);
  settings.getGlucoseTargets()->setTargetRangeType(0);
  GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);

  Snapshot_ReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));
  const auto& figures = page.transformer()->m_dResultTable;
  const auto number = [](double value, int decimals) { return GlobalVariableClass::convert(value, decimals); };

  const PdfInspector saved(write(page, PageOutput::SavedPdf, false, "snapshot.pdf"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.pageCount(), 1);
  EXPECT_DOUBLE_EQ(saved.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(saved.pageSize(1).height, 597);
  const std::string text = saved.text(1);
  EXPECT_NE(text.find("Snapshot"), std::string::npos);
  EXPECT_NE(text.find("Nov 30, 2026 - Dec 13, 2026 (14 days)"), std::string::npos) << text;

  // The readings of the scenario file reached the page: their number and their mean.
  const PeriodReadings expected = readingsOfTheLastFortnight(scenario);
  ASSERT_GT(expected.count, 40);
  EXPECT_EQ(figures.at(0, 10), expected.count);
  EXPECT_NEAR(figures.at(0, 6), expected.mean, 0.01);
  const std::string glucose = vantrel_test::snapshotGlucoseRows(text), trends = vantrel_test::snapshotTrendRows(text);
  EXPECT_TRUE(showsRow(glucose, "Number of readings", {std::to_string(expected.count)}));
  EXPECT_TRUE(showsRow(glucose, "Average", {number(expected.mean, 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Standard deviation", {number(figures.at(0, 9), 1)}));
  EXPECT_TRUE(showsRow(glucose, "Highest", {number(figures.at(0, 7), 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Lowest", {number(figures.at(0, 8), 0), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Highest", {std::to_string(expected.highest), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Lowest", {std::to_string(expected.lowest), "mg/dL"}));
  EXPECT_TRUE(showsRow(glucose, "Readings below hypo threshold", {std::to_string(expected.below)}));
  // The shares of the target-range bar: above and below rounded, inside what they leave.
  ASSERT_GT(expected.above + expected.below, 0);
  const int above = expected.percent(expected.above), below = expected.percent(expected.below);
  EXPECT_TRUE(vantrel_test::segmentShows(saved, std::to_string(above) + "%", "Above target"));
  EXPECT_TRUE(vantrel_test::segmentShows(saved, std::to_string(100 - above - below) + "%", "Within target"));
  EXPECT_TRUE(vantrel_test::segmentShows(saved, std::to_string(below) + "%", "Below target"));
  EXPECT_TRUE(showsRow(glucose, "Readings per day", {number(figures.at(0, 11), 1)}));
  // The trend figures, the last 30 days against the last 90.
  EXPECT_TRUE(showsRow(trends, "Average", {number(figures.at(4, 0), 0), number(figures.at(5, 0), 0)}));
  EXPECT_TRUE(showsRow(trends, "Number of readings", {number(figures.at(4, 4), 0), number(figures.at(5, 4), 0)}));
  EXPECT_TRUE(showsRow(trends, "Readings per day", {number(figures.at(4, 5), 1), number(figures.at(5, 5), 1)}));
  // The observations, as wrapped in the box.
  ASSERT_FALSE(page.notes().observations().empty());
  for (const std::string& note : page.notes().observations()) {
    for (const std::string& line : Notes::wrap(note, 40)) {
      EXPECT_NE(text.find(vantrel_test::asPdfText(line.substr(line.find_first_not_of(' ')))), std::string::npos) << line;
    }
  }
  // The side panel: the patient and the meter.
  EXPECT_NE(text.find("Maria E Lindqvist"), std::string::npos);
  EXPECT_NE(text.find(scenario.serialNumber), std::string::npos);
  // The title, the sections and the notes box at their places (0.91 of the page's own points).
  const auto title = saved.find("Snapshot", 1);
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->xMin, 81.9, 0.6);
  EXPECT_NEAR(title->baseline(), 0.91 * 61, 0.05);
  const auto notesHeading = saved.find("Notes", 1);
  ASSERT_TRUE(notesHeading);
  EXPECT_NEAR(notesHeading->xMin, 0.91 * 671.67, 0.6);
  EXPECT_NEAR(notesHeading->baseline(), 0.91 * (71.64 + 35), 0.05);
  ASSERT_TRUE(saved.renderPage(1, folder_ + "/snapshot.png"));
  EXPECT_GT(vantrel_test::pictureColours(folder_ + "/snapshot.png").colouredPixels, 5000);

  const PdfInspector print(write(page, PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_EQ(print.pageCount(), 1);
  EXPECT_DOUBLE_EQ(print.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(print.pageSize(1).height, 843);
  const auto turned = print.find("Snapshot", 1);
  ASSERT_TRUE(turned);
  EXPECT_GT(turned->yMax - turned->yMin, turned->xMax - turned->xMin);
  EXPECT_NEAR(turned->yMin, 81.9, 0.6);
  ASSERT_TRUE(print.renderPage(1, folder_ + "/print.png"));

  const PdfInspector grey(write(page, PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_TRUE(grey.renderPage(1, folder_ + "/bw.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/bw.png");
  EXPECT_EQ(colours.colouredPixels, 0);
  EXPECT_GT(colours.inkedPixels, 20000);

  for (const PdfInspector* pdf : {&saved, &print, &grey}) {
    EXPECT_EQ(pdf->text().find("ID:"), std::string::npos) << pdf->text();
  }
}

}  // namespace
