// The modal day and logbook reports of simulated meters read through the real device server into
// the application, written as PDFs the way a person gets them: the default scenario's week (the
// pages each report plans, every day once and in order, the engine's figures in the modal day
// tables, the readings of a day in the logbook) and the weekly logbook of an older
// meter, with and without ketone tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CLogBookTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "ChildProcess.h"
#include "DateFormatUtil.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "Eventually.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "LogBook_ReportModel.h"
#include "ModalDay_ReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPdfFile.h"
#include "VantrelBuildPaths.h"
#include "VantrelScenario.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::ChildProcess;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::PdfInspector;

constexpr const char* kDash = "\u2014";

std::string vantrelScenarioFile() { return VANTREL_SOURCE_DIR "/resources/scenarios/vantrel-default.json"; }

// True when a line of `text` holds `label` followed by `values`, each in a column of its own.
::testing::AssertionResult showsRow(const std::string& text, const std::string& label,
                                    const std::vector<std::string>& values) {
  std::string pattern = std::regex_replace(label, std::regex(R"([.()])"), "\\$&");
  for (const std::string& value : values) pattern += "\\s+" + std::regex_replace(value, std::regex(R"([.()])"), "\\$&");
  if (std::regex_search(text, std::regex(pattern + "(\\s|$)"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row /" << pattern << "/ in:\n" << text;
}

std::string number(double value, int decimals) { return GlobalVariableClass::convert(value, decimals); }

class ModalDayLogbookScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(2026, 12, 13);
    folder_ = vantrel_test::testArtefactFolder("ModalDayLogbookScenario");
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
  }
  void TearDown() override {
    dosalto_.quit();
    if (bridge_.pid() > 0) {
      bridge_.writeInput("quit\n");
      bridge_.wait(5000);
    }
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  // A Vantrel meter behind a serial bridge on the bus, playing `scenario`.
  void plugVantrel(const std::string& scenario) {
    ASSERT_TRUE(bridge_.start(VANTREL_BINARY_DIR "/bin/metersim",
                              {"--bus", bus_, "--name", "bridge1", "--bridge-pid", "0x3410", "--model", "vantrel",
                               "--scenario", scenario}));
    ASSERT_TRUE(bridge_.waitForOutput("ready ")) << bridge_.output();
  }
  std::string writeVantrel(const VantrelScenario& scenario, const std::string& name) {
    const std::string path = server_.root() + "/" + name;
    std::ofstream(path) << vantrelScenarioJson(scenario);
    return path;
  }

  // The application's meter link reads the meter; its data become the reports' device data.
  void readIntoApplication() {
    GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
    stDeviceObject* device = state.readMeterData();
    ASSERT_TRUE(vantrel_test::eventually(
        [&] {
          std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
          return device->m_nIsDeviceConnected == 1 && device->m_eFlag == kDevFlagFinished;
        },
        60000))
        << server_.log();
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*device);
  }

  std::string write(ReportPageModel& page, PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page, folder_, name, output, blackAndWhite);
  }

  DevhubdServer server_;
  DosaltoSimMeter dosalto_;
  ChildProcess bridge_;
  std::string bus_;
  std::string folder_;
};

std::string caption(const CMRXDate& date) { return DateFormatUtil().longDateFormatWithDayNameFirst(date); }

TEST_F(ModalDayLogbookScenario, DefaultScenarioWeekAsModalDayAndLogbook) {
  DosaltoMeterModel scenario;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), scenario, error)) << error;
  ASSERT_TRUE(dosalto_.start(bus_, "meter1", vantrel_test::defaultDosaltoScenario())) << dosalto_.output();
  ASSERT_NO_FATAL_FAILURE(readIntoApplication());
  ASSERT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());

  const CMRXDate first(12, 7, 2026), last(12, 13, 2026);
  ModalDay_ReportModel modal;
  LogBook_ReportModel logbook;
  for (ReportPageModel* page : {static_cast<ReportPageModel*>(&modal), static_cast<ReportPageModel*>(&logbook)}) {
    page->setTargets({70, 180, 70});
    page->setPeriod(first, last);
  }
  ASSERT_EQ(logbook.transformer()->GetTotalDaysWithData(), 7);
  ASSERT_EQ(modal.pagePlan().pageCount(), 1);
  ASSERT_EQ(logbook.pagePlan().pageCount(), 3);

  // One saved file of both reports, numbered through: the modal day page, then the logbook's.
  const std::string path = folder_ + "/week.pdf";
  {
    ReportPdfFile file(path, PageOutput::SavedPdf);
    ASSERT_TRUE(file.addReport(modal, false, 1, 4));
    ASSERT_TRUE(file.addReport(logbook, false, 2, 4));
    ASSERT_TRUE(file.finish()) << file.error();
  }
  const PdfInspector pdf(path);
  ASSERT_EQ(pdf.pageCount(), 4);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(pdf.pageSize(p).width, 843);
    EXPECT_NE(pdf.text(p).find("Page " + std::to_string(p) + " of 4"), std::string::npos) << pdf.text(p);
    ASSERT_TRUE(pdf.renderPage(p, folder_ + "/week-" + std::to_string(p) + ".png", 110));
  }
  EXPECT_NE(pdf.text(1).find("Modal Day"), std::string::npos);
  EXPECT_EQ(pdf.text().find("ID:"), std::string::npos) << pdf.text();

  // Each day's caption once, in order, on the page the logbook planned for it.
  const std::string all = pdf.text();
  size_t previous = 0;
  for (int day = 0; day < 7; ++day) {
    CMRXDate date;
    CMRXDate::AddDays(first, date, day);
    const std::string text = caption(date);
    const size_t at = all.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(all.find(text, at + 1), std::string::npos) << text << " twice";
    EXPECT_GT(at, previous) << text;
    previous = at;
    const auto word = pdf.findPhrase(text);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->page, 2 + day / 3) << text;
  }

  // The modal day tables show the engine's figures; its readings per day those of the file.
  const CReportTable& t = modal.transformer()->m_dResultTable;
  const auto shown = [](double v, int decimals) { return v == 0 ? std::string(kDash) : number(v, decimals); };
  const struct {
    const char* label;
    int row, decimals;
  } rows[] = {{"Average", 3, 0}, {"Highest", 4, 0}, {"Lowest", 5, 0}, {"Standard deviation", 6, 1},
              {"Readings per day", 7, 1}};
  for (const auto& r : rows) {
    std::vector<std::string> values{shown(t.at(2, r.row - 3), r.decimals)};
    for (int b = 0; b < 12; ++b) values.push_back(shown(t.at(r.row, b), r.decimals));
    EXPECT_TRUE(showsRow(pdf.text(1), r.label, values));
  }
  int readings = 0;
  for (const DosaltoResult& result : scenario.results) {
    const CMRXDate date(result.month, result.day, result.year + 2000);
    if (result.type != 0 || date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    if (result.rest.size() < 6 || result.rest[0] != "0" || result.rest[4] != "0") continue;
    const int value = std::atoi(result.rest[5].c_str());
    readings += value > 0 && value <= 600;
  }
  ASSERT_GT(readings, 14);
  EXPECT_NEAR(t.at(2, 4), readings / 7.0, 0.05);
  EXPECT_TRUE(showsRow(pdf.text(1), "Readings per day", {number(readings / 7.0, 1)}));

  // A day of the logbook: each of its readings, in its hour, in the day's glucose row.
  std::map<int, std::vector<std::string>> readingsOfDay;
  for (const DosaltoResult& result : scenario.results) {
    const CMRXDate date(result.month, result.day, result.year + 2000);
    if (result.type != 0 || date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    if (result.rest.size() < 6 || result.rest[0] != "0" || result.rest[4] != "0") continue;
    readingsOfDay[date - first].push_back(result.rest[5]);
  }
  auto sampleDay = std::find_if(readingsOfDay.begin(), readingsOfDay.end(),
                                [](const auto& day) { return day.second.size() >= 3; });
  ASSERT_NE(sampleDay, readingsOfDay.end()) << "a day of the week has three readings";
  CMRXDate sample;
  CMRXDate::AddDays(first, sample, sampleDay->first);
  const auto heading = pdf.findPhrase(caption(sample));
  ASSERT_TRUE(heading);
  const std::string page = pdf.text(heading->page);
  const size_t from = page.find(caption(sample));
  const std::string table = page.substr(from, page.find("Notes", from) - from);
  EXPECT_TRUE(showsRow(table, "Glucose (mg/dL)", sampleDay->second)) << table;

  // The print file: the same four pages turned onto portrait sheets.
  const std::string printPath = folder_ + "/print.pdf";
  {
    ReportPdfFile file(printPath, PageOutput::PrintPdf);
    ASSERT_TRUE(file.addReport(modal, true, 1, 4));
    ASSERT_TRUE(file.addReport(logbook, true, 2, 4));
    ASSERT_TRUE(file.finish()) << file.error();
  }
  const PdfInspector print(printPath);
  ASSERT_EQ(print.pageCount(), 4);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(print.pageSize(p).width, 597);
    EXPECT_DOUBLE_EQ(print.pageSize(p).height, 843);
    const std::string png = folder_ + "/print-" + std::to_string(p) + ".png";
    ASSERT_TRUE(print.renderPage(p, png));
    EXPECT_EQ(vantrel_test::pictureColours(png).colouredPixels, 0) << p;
  }
}

// Hour averages of the glucose readings of one day of a Vantrel scenario, rounded, by hour.
std::map<int, int> hourAverages(const VantrelScenario& scenario, const CMRXDate& day, int& count, double& sum) {
  std::map<int, std::pair<double, int>> hours;
  count = 0;
  sum = 0;
  for (const VantrelReading& r : scenario.results) {
    if (r.kind != "G" || CMRXDate(r.month, r.day, r.year).Compare(day) != 0) continue;
    const double v = std::atof(r.value.c_str());
    hours[r.hour].first += v;
    ++hours[r.hour].second;
    sum += v;
    ++count;
  }
  std::map<int, int> averages;
  for (const auto& [hour, total] : hours) averages[hour] = static_cast<int>(std::lround(total.first / total.second));
  return averages;
}

TEST_F(ModalDayLogbookScenario, VantrelScenarioShowsTheWeeklyLogbook) {
  VantrelScenario scenario;
  std::string error;
  ASSERT_TRUE(loadVantrelScenario(vantrelScenarioFile(), scenario, error)) << error;
  ASSERT_NO_FATAL_FAILURE(plugVantrel(vantrelScenarioFile()));
  ASSERT_NO_FATAL_FAILURE(readIntoApplication());
  ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());
  ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().supportsKetones());

  const CMRXDate first(11, 15, 2026), last(12, 13, 2026);  // four weeks and a day, from a Sunday
  LogBook_ReportModel logbook;
  logbook.setTargets({70, 180, 70});
  logbook.setPeriod(first, last);
  ASSERT_TRUE(logbook.showsWeeks());
  ASSERT_EQ(logbook.weeks().size(), 5u);
  const int perPage = logbook.tablesPerPage();
  const int pages = (5 + perPage - 1) / perPage;
  ASSERT_EQ(logbook.pagePlan().pageCount(), pages);

  const PdfInspector pdf(write(logbook, PageOutput::SavedPdf, false, "weekly.pdf"));
  ASSERT_EQ(pdf.pageCount(), pages);
  for (int p = 1; p <= pages; ++p) ASSERT_TRUE(pdf.renderPage(p, folder_ + "/weekly-" + std::to_string(p) + ".png", 110));
  const std::string all = pdf.text();
  EXPECT_EQ(all.find("ID:"), std::string::npos) << all;
  // Each week's caption once and in order, from Sunday to Saturday.
  size_t previous = 0;
  for (int w = 0; w < 5; ++w) {
    CMRXDate start, end;
    CMRXDate::AddDays(first, start, 7 * w);
    CMRXDate::AddDays(start, end, 6);
    const DateFormatUtil dates;
    const std::string text = "Week " + std::to_string(w + 1) + ": " + dates.longDateFormatWithDayNameFirstNoYear(start) +
                             " - " + dates.longDateFormatWithDayNameFirst(end);
    const size_t at = all.find(text);
    ASSERT_NE(at, std::string::npos) << text << "\n" << all;
    EXPECT_EQ(all.find(text, at + 1), std::string::npos) << text;
    EXPECT_GT(at, previous);
    previous = at;
  }
  // A day: the average of each hour, the number of readings and the day's average; a ketone row.
  const CMRXDate sample(11, 16, 2026);
  int count = 0;
  double sum = 0;
  const std::map<int, int> hours = hourAverages(scenario, sample, count, sum);
  std::vector<std::string> row;
  for (const auto& [hour, average] : hours) row.push_back(std::to_string(average));
  row.push_back("(" + std::to_string(count) + ")");
  row.push_back(number(sum / count, 0));
  EXPECT_TRUE(showsRow(all, sample.GetDayMonthName(), row));
  EXPECT_TRUE(showsRow(all, "Ketones (mmol/L)", {"0.5", "(1)"}));
  EXPECT_NE(all.find("Ketone averages in mmol/L"), std::string::npos);

  // The modal day page of an older meter: the glucose rows only.
  ModalDay_ReportModel modal;
  modal.setTargets({70, 180, 70});
  modal.setPeriod(first, last);
  const PdfInspector modalPdf(write(modal, PageOutput::SavedPdf, false, "modal.pdf"));
  const std::string text = modalPdf.text(1);
  ASSERT_TRUE(modalPdf.renderPage(1, folder_ + "/modal.png", 110));
  for (const char* shown : {"Glucose (mg/dL)", "Average", "Highest", "Lowest", "Standard deviation", "Readings per day"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char* absent : {"Insulin", "Carbs", "Calculator settings", "Overall", "ID:"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

// An older meter without ketone tests, its readings over weeks that start on a Wednesday, one
// week without readings, a day with thirty readings in one hour: the pages show whole weeks, each
// once, drawn in any order; changing the period and coming back shows the same pages.
TEST_F(ModalDayLogbookScenario, WeeklyPagesOfAMeterWithoutKetones) {
  VantrelScenario scenario;
  scenario.serial = "VT1000000042";
  scenario.clock = {2026, 12, 13, 10, 0, 0};
  const CMRXDate first(10, 7, 2026), last(12, 13, 2026);  // Wednesday 7 October
  for (int day = 0; day <= last - first; ++day) {
    CMRXDate date;
    CMRXDate::AddDays(first, date, day);
    if (day >= 14 && day < 21) continue;  // the third week without readings
    const int readings = day == 30 ? 30 : 3;
    for (int i = 0; i < readings; ++i) {
      VantrelReading r;
      r.value = std::to_string(90 + (day * 7 + i * 13) % 150);
      r.year = date.m_iyear, r.month = date.m_imonth, r.day = date.m_iday;
      r.hour = day == 30 ? 12 : 7 + 5 * i;
      r.minute = day == 30 ? i : 10;
      scenario.results.push_back(r);
    }
  }
  ASSERT_NO_FATAL_FAILURE(plugVantrel(writeVantrel(scenario, "weeks.json")));
  ASSERT_NO_FATAL_FAILURE(readIntoApplication());
  ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());
  ASSERT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().supportsKetones());

  LogBook_ReportModel logbook;
  logbook.setTargets({70, 180, 70});
  logbook.setPeriod(first, last);
  const std::vector<LogBookWeek>& weeks = logbook.weeks();
  ASSERT_EQ(weeks.size(), 9u);  // ten weeks, the third without readings
  EXPECT_EQ(weeks[2].number, 4);
  for (const LogBookWeek& week : weeks) EXPECT_EQ(week.start.DayOfWeek(), 4) << "from a Wednesday";
  const int pages = logbook.pagePlan().pageCount();
  ASSERT_EQ(pages, (9 + logbook.tablesPerPage() - 1) / logbook.tablesPerPage());
  ASSERT_GT(pages, 2);

  const PdfInspector inOrder(write(logbook, PageOutput::SavedPdf, false, "weeks.pdf"));
  ASSERT_EQ(inOrder.pageCount(), pages);
  const std::string all = inOrder.text();
  EXPECT_EQ(all.find("Week 3:"), std::string::npos);
  EXPECT_EQ(all.find("Ketones"), std::string::npos);
  EXPECT_EQ(all.find("ID:"), std::string::npos) << all;
  size_t previous = 0;
  for (const LogBookWeek& week : weeks) {
    const std::string text = "Week " + std::to_string(week.number) + ":";
    const size_t at = all.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(all.find(text, at + 1), std::string::npos) << text;
    EXPECT_GT(at, previous) << text;
    previous = at;
  }
  // The day with thirty readings at noon: every one counted.
  CMRXDate crowded;
  CMRXDate::AddDays(first, crowded, 30);
  const size_t at = all.find(crowded.GetDayMonthName());
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(all.substr(at, 400).find("(30)"), std::string::npos) << all.substr(at, 400);

  // Pages drawn out of order, and after another period, are the pages of the file.
  const auto pageText = [&](int page, const std::string& name) {
    const std::string path = folder_ + "/" + name;
    ReportPdfFile file(path, PageOutput::SavedPdf);
    EXPECT_TRUE(file.addPage(logbook, page, false, page + 1, pages));
    EXPECT_TRUE(file.finish());
    return PdfInspector(path).text(1);
  };
  EXPECT_EQ(pageText(pages - 1, "last.pdf"), inOrder.text(pages));
  EXPECT_EQ(pageText(1, "second.pdf"), inOrder.text(2));
  logbook.setPeriod(CMRXDate(11, 1, 2026), last);
  EXPECT_NE(pageText(0, "other.pdf"), inOrder.text(1));
  logbook.setPeriod(first, last);
  EXPECT_EQ(pageText(1, "second-again.pdf"), inOrder.text(2));
  EXPECT_EQ(pageText(0, "first.pdf"), inOrder.text(1));

  ModalDay_ReportModel modal;
  modal.setTargets({70, 180, 70});
  modal.setPeriod(first, last);
  const std::string modalText = PdfInspector(write(modal, PageOutput::SavedPdf, false, "modal.pdf")).text(1);
  EXPECT_NE(modalText.find("Glucose (mg/dL)"), std::string::npos);
  EXPECT_EQ(modalText.find("ID:"), std::string::npos) << modalText;
  EXPECT_EQ(modalText.find("Insulin"), std::string::npos);
}

}  // namespace
