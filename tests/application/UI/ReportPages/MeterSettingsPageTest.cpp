// The meter settings report: its sections and labels beside the meter's values, pages split at
// whole sections with every setting on exactly one page, long values wrapped inside their band,
// the title block, the print sheet, black and white and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "CairoProbe.h"
#include "Image.h"
#include "MSTableView.h"
#include "MSTitleNDateView.h"
#include "MeterSettingsReportModel.h"
#include "MeterSettingsReportCheck.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPageView.h"
#include "ReportTestSupport.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

using reporttest::DeviceBuilder;
using vantrel_test::PdfInspector;

// Clears the whole field first, so nothing of a longer earlier value stays behind the new one. At
// most size - 1 bytes are then copied, which keeps the last byte zero: a 10-byte field takes 9
// bytes of a longer value. The size must be at least 1, because size - 1 on an unsigned zero wraps
// round to a huge number.
void text(char* field, size_t size, const std::string& value) {
  std::memset(field, 0, size);
  std::memcpy(field, value.data(), std::min(value.size(), size - 1));
}

// A meter set up with everything a report can list: the advanced calculator with servings
// and per-time-of-day settings, insulin logging with long-acting insulin, eleven notes, twelve
// reminders, the weekly pattern, the dose increment and both sounds.
void setUpEverything(stDeviceObject& d) {
  text(d.sz_FirstName_$ptname, sizeof d.sz_FirstName_$ptname, "Maren");
  text(d.sz_MiddleName_$ptname, sizeof d.sz_MiddleName_$ptname, "J");
  text(d.sz_SecondName_$ptname, sizeof d.sz_SecondName_$ptname, "Okafor");
  text(d.sz_PatientID_$ptid, sizeof d.sz_PatientID_$ptid, "PT-7781");
  // With 2 the report lists carbohydrate entry and serving rows; the three fields below decide
  // which of them appear and whether the insulin per serving is split by time of day.
  d.nStatusInsulinCalculator_$insenbl = 2;
  d.nCalculateFoodEnter_$calfdent = 1;
  d.nGramOfCarbs_$crbsrv = 2;
  d.nSetCarbRatioByTimeDay_$carbsrv = 1;
  // Each slot gets its own number, here 2 to 6, so values that change places would differ. The
  // report lists four times of day under each such setting.
  for (int k = 0; k < 5; ++k) d.nInsulinUnit_$carbsrv[k] = 2 + k;
  d.nCorrEntry_$corentry = 1;
  d.nSettrgtTypeByTimeDay_$bgtgrng = 1;
  for (int k = 0; k < 5; ++k) d.nTargetRatioLowRange_$bgtgrng[k] = 90 + k, d.nTargetRatioHighRange_$bgtgrng[k] = 140 + k;
  d.nSetBGDropByTimeDay_$bgdrop = 1;
  for (int k = 0; k < 5; ++k) d.nDropRatio_$bgdrop[k] = 30 + k;
  d.nInsulinDuration_$insdur = 14;
  d.nEnableDisableInsulinInBody_$insdur = 1;
  d.nStatusOfLogInsulinButton$inslog = 1;
  d.nLogLongActingInsulin$inslog = 1;
  d.nTagStatus_$tagsenbl = 1;
  // The texts run from "Note1-walk" to "Note11-walk". With the on/off row in front they make the
  // 12 rows the tests expect under "Notes".
  for (int k = 0; k < 11; ++k) text(d.szNotes[k], sizeof d.szNotes[k], "Note" + std::to_string(k + 1) + "-walk");
  d.nReminderCount$getrmndr = 12;
  // The reminders differ in every field that can vary: the types cycle through 1, 2 and 3, the
  // times step from 6:00 to 17:55 and the status alternates between 0 and 1, starting at 0.
  for (int k = 0; k < 12; ++k) {
    d.nReminderType_$rmndr[k] = 1 + k % 3;
    d.nHH_$rmndr[k] = 6 + k;
    d.nMM_$rmndr[k] = k * 5;
    d.nStatusOfReminder_$rmndr[k] = k % 2;
    d.nReminderStringIndex_$rmndr[k] = k + 1;  // 10-12: the built-in texts
    text(d.sz_str_$rmndrstr[k], sizeof d.sz_str_$rmndrstr[k], "Text" + std::to_string(k + 1));
  }
  d.nStatus_$wktrend = 1;
  d.nTargetRangeLow_$wktrend = 75;
  d.nTargetRangeHigh_$wktrend = 165;
  // 1 is shown as a step of one unit, 0 as half a unit.
  d.nDoseIncRate_$insdose = 1;
  d.nHour_$time = 14, d.nMinutes_$time = 7;
  d.nMonth_$date = 3, d.nDate_$date = 3, d.nYear_$date = 24;
  d.nClockType_$clktyp = 1;
  d.nLanguageID_$lang = 0;
  // The two sounds are set differently, on for the reminder and off for the button, so that a
  // value beside the wrong label can be told apart.
  d.nReminderSoundStatus_$rmndrsnd = 1;
  d.nStatusBtnSound = 0;
  text(d.sz_SerialNumber, sizeof d.sz_SerialNumber, "DX0042117");
}

// Googletest builds a new fixture for each test, so the report model starts fresh every time. The
// settings behind CReportSettingVO::Instance() are shared by the whole process instead, and a test
// that changes the name there puts an empty one back at its end.
class MeterSettingsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("MeterSettings");
    // The targets live in the shared settings, so a range set by another test would carry over if
    // it were not set again here.
    CReportSettingVO::Instance().getGlucoseTargets()->setCustomRange(70, 180);
  }
  // Sets a period of fourteen days ending on the tests' today. The tests call it after filling the
  // device, and again after changing a field, before they read the sections.
  void setPeriod() { page_.setPeriod(reporttest::reportDate(-13), reporttest::reportDate(0)); }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  MeterSettingsReportModel page_;
  std::string folder_;
};

// The results are page numbers counted from 0, one for each section height. The cases sit on both
// sides of the limit: a section stays while the position after it and its gap of 5 is at most
// 1154, and moves to the next page at 1155.
TEST_F(MeterSettingsPageTest, SectionsBreakBeforeTheyReachThePageEnd) {
  using Pages = std::vector<int>;
  // From 82: 100 + 5 brings the position to 187; 962 more and 5 to 1154, 963 to 1155.
  EXPECT_EQ(MSTableView::sectionPages({100, 962}), (Pages{0, 0}));
  // 187 + 963 + 5 = 1155, one too many, so the second section opens page 1.
  EXPECT_EQ(MSTableView::sectionPages({100, 963}), (Pages{0, 1}));
  // On the new page the section starts at 82 again: 963 + 82 = 1045; 104 + 5 more make 1154.
  EXPECT_EQ(MSTableView::sectionPages({100, 963, 104}), (Pages{0, 1, 1}));
  // The section that opened the page leaves the position at 1045, without a gap of 5 of its own.
  // Here 1045 + 105 + 5 = 1155 and the third section moves on; had the gap been counted, the 104
  // of the case above would have moved as well.
  EXPECT_EQ(MSTableView::sectionPages({100, 963, 105}), (Pages{0, 1, 2}));
  // A section taller than a page still goes on a page of its own, never leaving one empty.
  EXPECT_EQ(MSTableView::sectionPages({2000, 10}), (Pages{0, 1}));
  // Sections without height still get an entry, so the result keeps one page number per section in
  // the same order.
  EXPECT_EQ(MSTableView::sectionPages({0, 0, 10}), (Pages{0, 0, 0}));
}

TEST_F(MeterSettingsPageTest, LongValuesWrapAndLongWordsSplitOnCharacters) {
  vantrel_test::PictureProbe probe(200, 200);
  cairo_t* cr = probe.cr();
  const double x = 310, limit = 567;
  // A line fits when its width at size 14 plus a margin of 5 stays within the limit: 567 - 310 - 5
  // leaves 252 for the text.
  const auto fits = [&](const std::string& line) { return x + TextMeasurer::advance(cr, line, 14) + 5 <= limit; };

  const std::string words = "Take the long-acting insulin with the evening meal and test again two hours later";
  const std::vector<std::string> lines = MSTableView::wrapValue(cr, words, x, limit);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_TRUE(fits(line)) << line;
    // Joining with a single blank must give back the input, which shows that a break takes up just
    // the blank between two words and that no word is lost or repeated.
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, words);

  std::string word;
  // Sixty letters without a blank force a split inside the word. A cut between the two bytes of a
  // letter would leave a piece that is not valid UTF-8.
  for (int k = 0; k < 60; ++k) word += "é";  // two bytes a letter
  const std::vector<std::string> pieces = MSTableView::wrapValue(cr, word, x, limit);
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(utf8text::isValid(piece));
    EXPECT_TRUE(fits(piece)) << piece;
    // No blank is added here, since a split inside a word must not swallow or insert anything.
    whole += piece;
  }
  EXPECT_EQ(whole, word);
  // An empty value still gives one line, an empty one, rather than an empty list.
  EXPECT_EQ(MSTableView::wrapValue(cr, "", x, limit), std::vector<std::string>{""});
}

TEST_F(MeterSettingsPageTest, EveryRowHasItsLabelAndHiddenCalculatorLeavesItsSectionOut) {
  DeviceBuilder builder;
  setUpEverything(builder.device());
  setPeriod();
  const std::vector<MSTableView::Section>& sections = page_.sections();
  // Stops the test on another count, because the loop and the fixed indexes below rely on nine
  // sections.
  ASSERT_EQ(sections.size(), 9u);
  const char* headings[] = {"Patient", "Insulin Calculator", "Insulin Logging", "Notes", "Reminders",
                            "Weekly Pattern", "Dose Increment", "General", "Report Targets"};
  size_t values = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    EXPECT_EQ(sections[s].heading, headings[s]);
    values += sections[s].rows.size();
  }
  // The rows spread over the sections must add up to the texts the transformer produced; one label
  // too many or too few would move the later labels against their values.
  EXPECT_EQ(values, page_.transformer()->m_arrRowText.size());
  // Servings, per time of day: the blank row of each setting, then the four times.
  std::vector<std::string> calculator;
  for (const auto& row : sections[1].rows) calculator.push_back(row.label);
  const std::vector<std::string> expected = {
      "Insulin calculator", "Calculator type",   "Carbohydrate entry", "Serving size", "Insulin per serving",
      "Morning",            "Midday",            "Evening",            "Night",        "Correct to",
      "Correction target",  "Morning",           "Midday",             "Evening",      "Night",
      "Correction factor",  "Morning",           "Midday",             "Evening",      "Night",
      "Insulin action time", "Active insulin"};
  EXPECT_EQ(calculator, expected);
  // The label is a single blank, not an empty string.
  EXPECT_EQ(sections[2].rows.back().label, " ");  // long-acting insulin under "Insulin logged"
  // One row for the on/off state and one for each of the eleven notes.
  EXPECT_EQ(sections[3].rows.size(), 12u);
  EXPECT_EQ(sections[4].rows.size(), 12u);
  // Three general rows come first, then the reminder sound and the button sound.
  EXPECT_EQ(sections[7].rows.size(), 5u);
  EXPECT_EQ(sections[7].rows[4].label, "Button sound");

  // Calculator information hidden: no calculator section, and no sound row for a value the
  // meter does not use: the labels still match their rows.
  builder.device().nInsCalIconStatus_$inslock = 0;
  // The sounds are shown for 0 (off) and 1 (on); 7 is neither, so the row goes away.
  builder.device().nReminderSoundStatus_$rmndrsnd = 7;
  setPeriod();
  // Without the calculator the sections after it move up by one: "General" was at index 7 and is
  // now at 6, with four rows instead of five.
  ASSERT_EQ(page_.sections().size(), 8u);
  EXPECT_EQ(page_.sections()[1].heading, "Insulin Logging");
  EXPECT_EQ(page_.sections()[6].rows.back().label, "Button sound");
  EXPECT_EQ(page_.sections()[6].rows.size(), 4u);
}

// Each setting of a meter field that changes the report's rows: every row keeps its own label
// beside its value, whatever rows the other settings leave out.
TEST_F(MeterSettingsPageTest, EachSettingOfAFieldShowsItsRowsUnderTheirOwnLabels) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // One change to the fully set up meter and the rows it must give. The comparison runs from
  // firstRow to the end of the section, so a surplus row fails as well as a missing one.
  struct Case {
    const char* name;
    std::function<void(stDeviceObject&)> set;
    const char* section;
    size_t firstRow;  // rows before it do not depend on the field
    Pairs rows;
  };
  // Returns a setter for the two sound fields. It captures the numbers by value, because the
  // parameters are gone by the time the setter is called.
  const auto sounds = [](int reminder, int button) {
    return [reminder, button](stDeviceObject& d) {
      d.nReminderSoundStatus_$rmndrsnd = reminder;
      d.nStatusBtnSound = button;
    };
  };
  const Case cases[] = {
      {"sounds off, off", sounds(0, 0), "General", 3, {{"Reminder sound", "Off"}, {"Button sound", "Off"}}},
      {"sounds off, on", sounds(0, 1), "General", 3, {{"Reminder sound", "Off"}, {"Button sound", "On"}}},
      {"sounds on, off", sounds(1, 0), "General", 3, {{"Reminder sound", "On"}, {"Button sound", "Off"}}},
      {"sounds on, on", sounds(1, 1), "General", 3, {{"Reminder sound", "On"}, {"Button sound", "On"}}},
      {"reminder sound unused", sounds(2, 0), "General", 3, {{"Button sound", "Off"}}},
      {"button sound unused", sounds(0, 2), "General", 3, {{"Reminder sound", "Off"}}},
      {"both sounds unused", sounds(2, 2), "General", 3, {}},
      {"weekly pattern off", [](stDeviceObject& d) { d.nStatus_$wktrend = 0; }, "Weekly Pattern", 0,
       {{"Weekly pattern", "Off"}}},
      {"weekly pattern on", [](stDeviceObject& d) { d.nStatus_$wktrend = 1; }, "Weekly Pattern", 0,
       {{"Weekly pattern", "On"}, {"Weekly target range", "75 - 165 mg/dL"}}},
      {"dose step of one unit", [](stDeviceObject& d) { d.nDoseIncRate_$insdose = 1; }, "Dose Increment", 0,
       {{"Insulin dose step", "One unit"}}},
      {"dose step of half a unit", [](stDeviceObject& d) { d.nDoseIncRate_$insdose = 0; }, "Dose Increment", 0,
       {{"Insulin dose step", "Half unit"}}},
      {"insulin logging off", [](stDeviceObject& d) { d.nStatusOfLogInsulinButton$inslog = 0; }, "Insulin Logging", 0,
       {{"Log insulin", "Off"}}},
      {"rapid-acting insulin logged",
       [](stDeviceObject& d) {
         d.nStatusOfLogInsulinButton$inslog = 1;
         d.nLogLongActingInsulin$inslog = 0;
       },
       "Insulin Logging", 0, {{"Log insulin", "On"}, {"Insulin logged", "Rapid-acting insulin"}}},
      {"long-acting insulin logged too",
       [](stDeviceObject& d) {
         d.nStatusOfLogInsulinButton$inslog = 1;
         d.nLogLongActingInsulin$inslog = 1;
       },
       "Insulin Logging", 0,
       {{"Log insulin", "On"}, {"Insulin logged", "Rapid-acting insulin"}, {" ", "Long-acting insulin"}}},
      {"notes off", [](stDeviceObject& d) { d.nTagStatus_$tagsenbl = 0; }, "Notes", 0, {{"Notes on the meter", "Off"}}},
      {"notes on without texts",
       [](stDeviceObject& d) {
         d.nTagStatus_$tagsenbl = 1;
         for (auto& note : d.szNotes) note[0] = 0;
       },
       "Notes", 0, {{"Notes on the meter", "On"}, {"Note texts", "None"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceBuilder builder;
    setUpEverything(builder.device());
    // 1 selects mg/dL, the unit the expected weekly target range is written in.
    builder.device().nGluUnits_$gunits = 1;
    // Runs after the full setup, so the case's values replace the ones set there.
    c.set(builder.device());
    setPeriod();
    const MSTableView::Section* section = nullptr;
    for (const auto& s : page_.sections()) {
      if (s.heading == c.section) section = &s;
    }
    ASSERT_NE(section, nullptr);
    // Equality is allowed: with both sounds unused the section has just its first three rows, the
    // loop below adds nothing, and the empty list matches the case.
    ASSERT_GE(section->rows.size(), c.firstRow);
    Pairs shown;
    for (size_t r = c.firstRow; r < section->rows.size(); ++r) shown.emplace_back(section->rows[r].label, section->rows[r].value);
    EXPECT_EQ(shown, c.rows);
  }
  // The page as printed: the reminder sound's label beside "Off".
  DeviceBuilder builder;
  setUpEverything(builder.device());
  sounds(0, 1)(builder.device());
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "sounds.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  std::string all;
  // The texts of all pages are joined, so the check does not depend on which page the sounds land
  // on. The line break keeps the last row of one page apart from the first of the next.
  for (int p = 1; p <= pdf.pageCount(); ++p) all += pdf.text(p) + "\n";
  EXPECT_TRUE(vantrel_test::showsRow(all, "Reminder sound", {"Off"})) << all;
  EXPECT_TRUE(vantrel_test::showsRow(all, "Button sound", {"On"})) << all;
  ASSERT_TRUE(pdf.renderPage(pdf.pageCount(), folder_ + "/sounds.png"));
}

TEST_F(MeterSettingsPageTest, AFullMeterFillsPagesWithEverySettingOnce) {
  DeviceBuilder builder;
  setUpEverything(builder.device());
  setPeriod();
  const int pages = page_.pagePlan().pageCount();
  // A single page would leave the split between pages untested.
  ASSERT_GE(pages, 2);
  // The pages hold the sections in order, each exactly once.
  int next = 0;
  // first and last are section indexes with both ends included. If nine sections were split as 0-4
  // and 5-8, next would go from 0 to 5 and then to 9, the section count. A gap, an overlap or an
  // empty page breaks one of the checks.
  for (const auto& page : page_.pageSections()) {
    EXPECT_EQ(page.first, next);
    EXPECT_GE(page.last, page.first);
    next = page.last + 1;
  }
  EXPECT_EQ(next, static_cast<int>(page_.sections().size()));

  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "full.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), pages);
  EXPECT_TRUE(vantrel_test::listsEverySettingOnce(pdf, page_));
  for (int p = 1; p <= pages; ++p) {
    EXPECT_NE(pdf.text(p).find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos);
    ASSERT_TRUE(pdf.renderPage(p, folder_ + "/full-" + std::to_string(p) + ".png"));
  }
  const PdfInspector print(write(PageOutput::PrintPdf, false, "full-print.pdf"));
  // The print sheet follows the same page plan as the saved PDF.
  ASSERT_EQ(print.pageCount(), pages);
  EXPECT_EQ(print.pageSize(1).width, 597);
  EXPECT_TRUE(vantrel_test::listsEverySettingOnce(print, page_));
  ASSERT_TRUE(print.renderPage(1, folder_ + "/full-print-1.png"));

  const PdfInspector bw(write(PageOutput::SavedPdf, true, "full-bw.pdf"));
  ASSERT_TRUE(bw.renderPage(1, folder_ + "/full-bw-1.png"));
  const auto colours = vantrel_test::pictureColours(folder_ + "/full-bw-1.png");
  EXPECT_EQ(colours.colouredPixels, 0);
  // A blank page has no coloured pixels either, so the ink count shows that the page was really
  // drawn.
  EXPECT_GT(colours.inkedPixels, 20000);
}

TEST_F(MeterSettingsPageTest, HeaderShortensPatientNamesLongerThan32Characters) {
  DeviceBuilder builder;
  setUpEverything(builder.device());
  setPeriod();
  // "Alexandrina Jo " and a last name of 17 letters make 32 characters; one more makes 33.
  for (const std::string last : {"Vanderbergh-Lindq", "Vanderbergh-Lindqv"}) {
    SCOPED_TRACE(last);
    auto name = std::make_shared<CNameVO>();
    name->setFirstName("Alexandrina");
    name->setMiddleName("Jo");
    name->setLastName(last);
    // The name changes after the period was set, and each file written next must already show the
    // new one.
    CReportSettingVO::Instance().setName(name);
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, "name-" + std::to_string(last.size()) + ".pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const std::string header = pdf.text(1);
    // 15 is the length of "Alexandrina Jo " with both blanks: 15 + 17 = 32 keeps the full name,
    // while 15 + 18 = 33 cuts the first name to "A" and leaves the middle and last names whole.
    const bool full = 15 + last.size() <= 32;
    EXPECT_EQ(header.find("Alexandrina Jo " + last) != std::string::npos, full) << header;
    EXPECT_EQ(header.find("A Jo " + last) != std::string::npos, !full) << header;
  }
  CReportSettingVO::Instance().setName(std::make_shared<CNameVO>());
}

// With the hide box ticked the page holds the initials, in the header and in the patient section,
// and neither the name nor the ID, saved and printed; the patient section then has one row.
TEST_F(MeterSettingsPageTest, AHiddenNameLeavesOnlyTheInitialsOnThePage) {
  DeviceBuilder builder;
  setUpEverything(builder.device());
  auto name = std::make_shared<CNameVO>();
  name->setFirstName("Maren");
  name->setMiddleName("J");
  name->setLastName("Okafor");
  name->setPatientID("PT-7781");
  name->setHideName(1);
  // The hidden name is in place before the period is set and the sections are read. The device
  // holds the same name and ID, so the search below also notices a text that comes from the meter
  // instead of from this object.
  CReportSettingVO::Instance().setName(name);
  setPeriod();
  ASSERT_EQ(page_.sections().at(0).rows.size(), 1u);
  EXPECT_EQ(page_.sections()[0].rows[0].label, "Name");
  for (PageOutput output : {PageOutput::SavedPdf, PageOutput::PrintPdf}) {
    const std::string file = output == PageOutput::SavedPdf ? "hidden-name.pdf" : "hidden-name-print.pdf";
    const PdfInspector pdf(write(output, false, file));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_TRUE(pdf.renderPage(1, folder_ + "/" + file + ".png", 100));
    std::string all;
    for (const std::string& page : pdf.pageTexts()) all += page;
    // The label "Patient ID" must be gone too, not just its value.
    for (const char* shown : {"Maren", "Okafor", "PT-7781", "Patient ID"}) EXPECT_EQ(all.find(shown), std::string::npos) << shown << " in:\n" << all;
    // The first page's header and patient section show the initials (poppler joins the letters).
    std::string first = pdf.text(1);
    // Taking out every blank lets the search find the initials whether they were extracted as "M J
    // O" or "MJO".
    std::erase(first, ' ');
    int initials = 0;
    for (size_t at = first.find("MJO"); at != std::string::npos; at = first.find("MJO", at + 1)) ++initials;
    EXPECT_EQ(initials, 2) << first;
  }
  CReportSettingVO::Instance().setName(std::make_shared<CNameVO>());
}

TEST_F(MeterSettingsPageTest, TitleBlockLeavesItsPlaceEvenWhenEmpty) {
  vantrel_test::PictureProbe probe(100, 100);
  for (bool pdf : {true, false}) {
    MSTitleNDateView title;
    title.setM_bPDFFlag(pdf);
    title.setM_dbStartY(77);
    title.render(probe.cr());
    // The title has been given no text, yet it moves the position on from 77: to 169 in a PDF and
    // to 146 on the screen, so what follows keeps its place.
    EXPECT_DOUBLE_EQ(title.startY(), pdf ? 169 : 77 + 69);
  }
  // A cairo context keeps its first error, so one check at the end covers both drawings.
  EXPECT_EQ(cairo_status(probe.cr()), CAIRO_STATUS_SUCCESS);
}

TEST_F(MeterSettingsPageTest, ScreenShowsThePlannedPagesUpright) {
  DeviceBuilder builder;
  setUpEverything(builder.device());
  setPeriod();
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 1004, 1100});
  // The empty deleter lets the view share page_ without owning it; the fixture member would
  // otherwise be deleted when the last pointer goes.
  view->setPageModel(std::shared_ptr<ReportPageModel>(&page_, [](ReportPageModel*) {}));
  for (int p = 0; p < page_.pagePlan().pageCount(); ++p) {
    // The view counts pages from 0, the picture files from 1.
    view->setPage(p);
    const std::shared_ptr<kit::Image> picture = view->snapshot();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(view->lastDrawShowedPage());
    const std::string png = folder_ + "/screen-" + std::to_string(p + 1) + ".png";
    ASSERT_TRUE(picture->writePNG(png));
    // The first section's heading strip right under the title block (from y 69 + 15).
    EXPECT_EQ(vantrel_test::pixelAt(png, 100, 85), 0x357db3) << p;
  }
}

}  // namespace
