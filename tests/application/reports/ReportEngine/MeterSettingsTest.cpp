// The meter-settings transformer.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "CGlucoseTargetsVO.h"
#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CNameVO.h"
#include "CReportSetVO.h"
#include "CReportSettingVO.h"
#include "CReportVO.h"
#include "CommaLocale.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::reportDate;

namespace {

using Rows = std::vector<std::string>;

// GoogleTest makes a new fixture, and so a new builder, for each test, but CReportSettingVO and
// GlobalVariableClass are singletons whose values pass from one test to the next. SetUp therefore
// writes a known base state, and a test then changes only the fields it is about.
class MeterSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stDeviceObject& d = b.device();
    d.nStatusInsulinCalculator_$insenbl = 0;
    d.nStatus_$wktrend = 2;
    d.nDoseIncRate_$insdose = 2;
    d.nReminderSoundStatus_$rmndrsnd = 2;
    d.nStatusBtnSound = 2;
    d.nLanguageID_$lang = 9;
    CReportSettingVO& settings = CReportSettingVO::Instance();
    // Range type 0 makes the first target row use this custom range; type 1 takes the meter's
    // weekly-pattern range instead. The default report set and meal-event status 0 leave the meal
    // targets at 70 - 130 and 90 - 180 mg/dL.
    settings.getGlucoseTargets()->setCustomRange(70, 140);
    settings.getGlucoseTargets()->setTargetRangeType(0);
    settings.getReportSet()->setReportDefault();
    GlobalVariableClass::sharedGlobalVariableClass().setMealEventStatus(0);
  }

  // The rows of section `index`.
  Rows section(const CMeterSettingsTrnsFrmrRpt& s, int index) const {
    // The rows of all sections lie in one flat list and m_nSectionRows holds only their counts, so
    // a section starts at the sum of the counts before it: with counts 2 and 1, section 2 starts
    // at row 3. One wrong count shifts the sections after it. The result is a copy, so it may
    // outlive a temporary transformer.
    const int first = std::accumulate(s.m_nSectionRows, s.m_nSectionRows + index, 0);
    return Rows(s.m_arrRowText.begin() + first, s.m_arrRowText.begin() + first + s.m_nSectionRows[index]);
  }
  CMeterSettingsTrnsFrmrRpt build() const { return CMeterSettingsTrnsFrmrRpt(reportDate(0), reportDate(0)); }
  // A meter in mmol/L whose advanced calculator takes the food in servings of 12.5 g.
  stDeviceObject& servingsInMmol() {
    // Unit 0 selects mmol/L, calculator status 2 the advanced mode, food entry 1 servings instead
    // of grams, and serving size 3 the text for 12.5 g.
    stDeviceObject& d = b.device();
    d.nGluUnits_$gunits = 0;
    d.nStatusInsulinCalculator_$insenbl = 2;
    d.nCalculateFoodEnter_$calfdent = 1;
    d.nGramOfCarbs_$crbsrv = 3;
    return d;
  }

  DeviceBuilder b;
};

TEST_F(MeterSettingsTest, SectionsWithTheCalculatorHiddenOrShown) {
  std::strcpy(b.device().sz_FirstName_$ptname, "Ann");
  std::strcpy(b.device().sz_SecondName_$ptname, "Lee");
  std::strcpy(b.device().sz_PatientID_$ptid, "P-7");
  // Lock status 0 leaves the calculator section out altogether, so the sections after it move down
  // by one index: the weekly pattern stands at 4 and the targets at 7, where the other tests find
  // them at 5 and 8.
  b.device().nInsCalIconStatus_$inslock = 0;
  const CMeterSettingsTrnsFrmrRpt hidden = build();
  EXPECT_EQ(hidden.m_strGlucoseUnit, "mg/dL");
  EXPECT_EQ(section(hidden, 0), (Rows{"Ann  Lee", "P-7"}));
  EXPECT_EQ(section(hidden, 1), (Rows{"Off"})) << "insulin logging takes index 1";
  EXPECT_EQ(section(hidden, 7), (Rows{"70 - 140 mg/dL", "70 - 130 mg/dL", "90 - 180 mg/dL"}));
  EXPECT_EQ(hidden.m_nSectionRows[8], 0);
  EXPECT_EQ(hidden.m_nSectionRows[4], 0) << "weekly pattern 2: no row";
  EXPECT_EQ(hidden.m_nSectionRows[5], 0) << "dose increment 2: no row";

  b.device().nInsCalIconStatus_$inslock = 1;
  const CMeterSettingsTrnsFrmrRpt shown = build();
  EXPECT_EQ(section(shown, 1), (Rows{"Off"})) << "calculator status 0";
  EXPECT_EQ(shown.m_nInsCalMode, 0);
  EXPECT_EQ(section(shown, 8).size(), 3u);
  // Status 3 is neither basic (1) nor advanced (2): the section says "On" but has no mode or
  // detail rows.
  b.device().nStatusInsulinCalculator_$insenbl = 3;
  EXPECT_EQ(section(build(), 1), (Rows{"On"}));
}

// The hide box of the report settings: the patient section shows the meter's name's initials and
// has no ID row; cleared, the whole name and the ID.
TEST_F(MeterSettingsTest, AHiddenNameShowsOnlyTheInitialsAndNoId) {
  std::strcpy(b.device().sz_FirstName_$ptname, "\xC9lise");  // Windows-1252 E-acute
  std::strcpy(b.device().sz_MiddleName_$ptname, "E");
  std::strcpy(b.device().sz_SecondName_$ptname, "Lindqvist");
  std::strcpy(b.device().sz_PatientID_$ptid, "PT-20451");
  struct Case {
    unsigned char hide;
    Rows patient;
  };
  const Case cases[] = {{0, {"\xC3\x89lise E Lindqvist", "PT-20451"}}, {1, {"\xC3\x89 E L"}}};
  CNameVO& name = *CReportSettingVO::Instance().getName();
  for (const Case& c : cases) {
    name.setHideName(c.hide);
    const CMeterSettingsTrnsFrmrRpt s = build();
    EXPECT_EQ(section(s, 0), c.patient) << "hide " << int(c.hide);
    EXPECT_EQ(section(s, 1), (Rows{"Off"})) << "the next section follows the patient's";
  }
  // SetUp does not reset the hide flag, so a 1 left in the singleton would turn the names of later
  // tests into initials.
  name.setHideName(0);
}

TEST_F(MeterSettingsTest, BasicCalculator) {
  stDeviceObject& d = b.device();
  d.nStatusInsulinCalculator_$insenbl = 1;
  // Doses are in half units: 100 gives 50.0 U and 3 gives 1.5 U. 101 is past the largest dose with
  // a text, yet it keeps an empty row, so the rows after it hold their places.
  const int doses[] = {100, 101, 3};
  std::copy(doses, doses + 3, d.nUnitsOfInsulin_$mlcalset);
  d.nTargetRatioLowRange_$bgtgrng[0] = 80;
  d.nTargetRatioHighRange_$bgtgrng[0] = 140;
  d.nCorrectionSetUpStatus_$corsetup = 1;
  d.nDropRatio_$bgdrop[0] = 40;
  // The duration counts quarter hours: 13 of them make 3:15.
  d.nInsulinDuration_$insdur = 13;
  const CMeterSettingsTrnsFrmrRpt s = build();
  EXPECT_EQ(s.m_nInsCalMode, 1);
  EXPECT_EQ(section(s, 1), (Rows{"On", "Basic", "50.0 U", "", "1.5 U", "80 - 140 mg/dL", "1 U per 40", "3:15 hours"}));
  struct Case {
    int factor, duration;
    std::string factorText, durationText;
  };
  // Both sides of each limit: factors 1 and 99 are written, while 0 and 100 read "no correction";
  // durations 12 and 32 give 3:00 and 8:00, while 11 and 33 leave a blank. The rows stay at 6 and
  // 7 in each case.
  for (const Case& c : {Case{0, 12, "no correction", "3:00 hours"}, Case{100, 32, "no correction", "8:00 hours"},
                        Case{99, 11, "1 U per 99", " "}, Case{1, 33, "1 U per 1", " "}}) {
    d.nDropRatio_$bgdrop[0] = c.factor;
    d.nInsulinDuration_$insdur = c.duration;
    const Rows rows = section(build(), 1);
    EXPECT_EQ(rows[6], c.factorText);
    EXPECT_EQ(rows[7], c.durationText);
  }
}

TEST_F(MeterSettingsTest, AdvancedCalculatorMmol) {
  stDeviceObject& d = servingsInMmol();
  d.nSetCarbRatioByTimeDay_$carbsrv = 1;
  // Half units again. By time of day element 0 gives no figure: its row is blank, and elements 1
  // to 4 follow as 1.5, 2.0, 2.5 and 3.0 U.
  const int perServing[] = {2, 3, 4, 5, 6};
  std::copy(perServing, perServing + 5, d.nInsulinUnit_$carbsrv);
  d.nCorrEntry_$corentry = 1;
  d.nTargetRatioLowRange_$bgtgrng[0] = 90;
  d.nTargetRatioHighRange_$bgtgrng[0] = 126;
  d.nSetBGDropByTimeDay_$bgdrop = 1;
  // Drops are held in mg/dL and divided by 18 for mmol/L: 36 becomes 2.0 and 54 becomes 3.0, just
  // as 90 and 126 become the range 5.0 - 7.0. Here a drop of 0 or 100 gives a blank row, not the
  // "no correction" of the basic mode.
  const int drops[] = {0, 36, 0, 54, 100};
  std::copy(drops, drops + 5, d.nDropRatio_$bgdrop);
  d.nInsulinDuration_$insdur = 16;
  d.nEnableDisableInsulinInBody_$insdur = 1;
  const CMeterSettingsTrnsFrmrRpt s = build();
  EXPECT_EQ(s.m_strGlucoseUnit, "mmol/L");
  EXPECT_EQ(s.m_nInsCalMode, 2);
  EXPECT_EQ(s.m_nCarbInputMode, 2);
  EXPECT_EQ(s.m_nServingInsulinMode, 2);
  EXPECT_EQ(s.m_nTargetMode, 1);
  EXPECT_EQ(s.m_nBGDropMode, 2);
  EXPECT_EQ(section(s, 1),
            (Rows{"On", "Advanced", "Servings", "12.5 g a serving", " ", "1.5 U a serving", "2.0 U a serving",
                  "2.5 U a serving", "3.0 U a serving", "Range", "5.0 - 7.0 mmol/L", " ", "1 U per 2.0", " ",
                  "1 U per 3.0", " ", "4:00 hours", "IOB on"}));
  EXPECT_EQ(section(s, 8), (Rows{"3.9 - 7.8 mmol/L", "3.9 - 7.2 mmol/L", "5.0 - 10.0 mmol/L"}));
}

// A serving of 12.5 g is written with the user's decimal character, whatever the process's
// numeric locale (the toolkit sets it from the environment): here a real decimal comma.
TEST_F(MeterSettingsTest, AServingOfTwelveAndAHalfGramsTakesTheUsersDecimalCharacter) {
  stDeviceObject& d = servingsInMmol();
  d.nSetCarbRatioByTimeDay_$carbsrv = 0;
  d.nInsulinUnit_$carbsrv[0] = 3;
  vantrel_test::CommaLocaleScope comma;
  // Without a decimal comma in force the checks below would prove nothing, so the test stops here.
  ASSERT_EQ(comma.error(), "");
  EXPECT_EQ(section(build(), 1)[3], "12,5 g a serving") << "a German user";
  UErrorCode status = U_ZERO_ERROR;
  // This changes ICU's default locale only; the process's numeric locale keeps its comma. A number
  // written by printf would still come out as "12,5", which tells the two sources apart.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  EXPECT_EQ(section(build(), 1)[3], "12.5 g a serving") << "a US user whose process has a decimal comma";
  EXPECT_EQ(section(build(), 1)[4], "1.5 U a serving");
}

TEST_F(MeterSettingsTest, AdvancedCalculatorGramsAndSingleTarget) {
  stDeviceObject& d = b.device();
  d.nStatusInsulinCalculator_$insenbl = 2;
  d.nCarbRatioPerGrams_$carbgm[0] = 12;
  d.nTargetRatio_$bgtrgt[0] = 110;
  d.nDropRatio_$bgdrop[0] = 50;
  d.nGramOfCarbs_$crbsrv = 4;
  const CMeterSettingsTrnsFrmrRpt s = build();
  EXPECT_EQ(s.m_nCarbInputMode, 1);
  EXPECT_EQ(s.m_nCarbRatioMode, 1);
  EXPECT_EQ(section(s, 1), (Rows{"On", "Advanced", "Grams", "1 U per 12 g", "Single", "110 mg/dL", "1 U per 50", " ",
                                 "IOB off"}));
  d.nCalculateFoodEnter_$calfdent = 1;
  d.nSetCarbRatioByTimeDay_$carbsrv = 0;
  d.nInsulinUnit_$carbsrv[0] = 3;
  EXPECT_EQ(section(build(), 1)[3], " ") << "serving size 4 has no text";
}

TEST_F(MeterSettingsTest, LoggingNotesWeeklyPatternAndDoseIncrement) {
  stDeviceObject& d = b.device();
  d.nStatusOfLogInsulinButton$inslog = 1;
  d.nLogLongActingInsulin$inslog = 1;
  d.nTagStatus_$tagsenbl = 1;
  d.nStatus_$wktrend = 1;
  d.nTargetRangeLow_$wktrend = 80;
  d.nTargetRangeHigh_$wktrend = 150;
  d.nDoseIncRate_$insdose = 1;
  const CMeterSettingsTrnsFrmrRpt empty = build();
  EXPECT_EQ(section(empty, 2), (Rows{"On", "Rapid", "Long"}));
  EXPECT_EQ(empty.m_nLongActingLog, 1);
  EXPECT_EQ(section(empty, 3), (Rows{"On", "No notes"}));
  EXPECT_EQ(empty.m_nNotesCount, 0);
  EXPECT_EQ(section(empty, 5), (Rows{"On", "80 - 150 mg/dL"}));
  EXPECT_EQ(section(empty, 6), (Rows{"Half"}));
  std::strcpy(d.szNotes[1], "Breakfast");
  // The reader has to stop at the field's 21 bytes instead of looking for an end byte, or the text
  // of element 11 would run into this note. Element 11 itself is not listed, so two notes are
  // counted.
  std::memset(d.szNotes[10], 'x', sizeof(d.szNotes[10]));  // a full field without its end byte
  std::strcpy(d.szNotes[11], "Not a note");
  const CMeterSettingsTrnsFrmrRpt notes = build();
  EXPECT_EQ(section(notes, 3), (Rows{"On", "Breakfast", std::string(21, 'x')}));
  EXPECT_EQ(notes.m_nNotesCount, 2);
  // The report's range can be the meter's weekly-pattern range.
  CReportSettingVO::Instance().getGlucoseTargets()->setTargetRangeType(1);
  EXPECT_EQ(section(build(), 8)[0], "80 - 150 mg/dL");
}

TEST_F(MeterSettingsTest, Reminders) {
  stDeviceObject& d = b.device();
  struct Reminder {
    int type, index, status, hour, minute;
  };
  // Types 0 and 4 give no row, which leaves 10 rows from these 12 entries. For types 2 and 3 the
  // index is a one-based place among the meter's own strings, so 2 reads element 1, "Walk". For
  // type 1 the indexes 10 to 12 have fixed texts, while 0, 13 and -4 leave the text empty. Type 3
  // is written in hrs on either clock, without AM or PM.
  const Reminder reminders[] = {{1, 10, 1, 0, 5},  {2, 2, 0, 9, 7},   {1, 12, 1, 12, 30}, {1, 11, 1, 21, 0},
                                {3, 1, 1, 1, 30},  {0, 1, 1, 8, 0},   {4, 1, 1, 8, 0},    {1, 0, 1, 23, 59},
                                {1, 13, 1, 6, 0},  {1, -4, 1, 6, 1},  {2, 1, 1, 6, 2},    {2, 1, 1, 6, 3}};
  for (int i = 0; i < 12; ++i) {
    d.nReminderType_$rmndr[i] = reminders[i].type;
    d.nReminderStringIndex_$rmndr[i] = reminders[i].index;
    d.nStatusOfReminder_$rmndr[i] = reminders[i].status;
    d.nHH_$rmndr[i] = reminders[i].hour;
    d.nMM_$rmndr[i] = reminders[i].minute;
  }
  std::strcpy(d.sz_str_$rmndrstr[0], "Pills");
  std::strcpy(d.sz_str_$rmndrstr[1], "Walk");
  d.nReminderCount$getrmndr = 40;  // more than the meter can hold
  d.nClockType_$clktyp = 1;
  const Rows rows = section(build(), 4);
  EXPECT_EQ(rows, (Rows{"On - 12:05 AM - Alarm -   Text10", "Off - 09:07 AM - Test -   Walk",
                        "On - 12:30 PM - Alarm -   Text12", "On - 09:00 PM - Alarm -   Text11",
                        "On - 01:30 hrs - Other -   Pills", "On - 11:59 PM - Alarm -   ",
                        "On - 06:00 AM - Alarm -   ", "On - 06:01 AM - Alarm -   ",
                        "On - 06:02 AM - Test -   Pills", "On - 06:03 AM - Test -   Pills"}));
  d.nClockType_$clktyp = 0;
  d.nReminderCount$getrmndr = 5;
  EXPECT_EQ(section(build(), 4)[0], "On - 00:05 - Alarm -   Text10");
  EXPECT_EQ(section(build(), 4)[4], "On - 01:30 hrs - Other -   Pills");
  // No reminders still give one empty row, so the section's count is 1, not 0.
  d.nReminderCount$getrmndr = 0;
  EXPECT_EQ(section(build(), 4), (Rows{""}));
}

// On a 12-hour clock the hour turns to PM at noon and back to AM at midnight, in the reminders
// and in the meter's clock.
TEST_F(MeterSettingsTest, TwelveHourTimesTurnAtNoonAndMidnight) {
  stDeviceObject& d = b.device();
  d.nClockType_$clktyp = 1;
  // Hour 0 is written as 12 AM, hour 12 keeps its number but turns to PM, and later hours lose 12,
  // so 13:00 is 01:00 PM.
  const std::pair<int, int> times[] = {{0, 0}, {0, 59}, {1, 0}, {11, 59}, {12, 0}, {12, 59}, {13, 0}, {23, 59}};
  const Rows expected = {"12:00 AM", "12:59 AM", "01:00 AM", "11:59 AM", "12:00 PM", "12:59 PM", "01:00 PM", "11:59 PM"};
  d.nReminderCount$getrmndr = 8;
  for (int i = 0; i < 8; ++i) {
    d.nReminderType_$rmndr[i] = 1;
    d.nReminderStringIndex_$rmndr[i] = 10;
    d.nStatusOfReminder_$rmndr[i] = 1;
    d.nHH_$rmndr[i] = times[i].first;
    d.nMM_$rmndr[i] = times[i].second;
  }
  const Rows reminders = section(build(), 4);
  ASSERT_EQ(reminders.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(reminders[i], "On - " + expected[i] + " - Alarm -   Text10") << i;
  for (int i = 0; i < 8; ++i) {
    d.nHour_$time = times[i].first;
    d.nMinutes_$time = times[i].second;
    const std::string clock = section(build(), 7).at(0);
    // The text starts with the date, so only its tail is compared: for "12:00 AM" the last 9
    // characters, which include the space between date and time.
    EXPECT_EQ(clock.substr(clock.size() - expected[i].size() - 1), " " + expected[i]) << clock;
  }
}

TEST_F(MeterSettingsTest, GeneralSettings) {
  stDeviceObject& d = b.device();
  d.nYear_$date = 24;
  d.nMonth_$date = 3;
  d.nDate_$date = 2;
  d.nHour_$time = 7;
  d.nMinutes_$time = 5;
  d.nLanguageID_$lang = 3;
  d.nReminderSoundStatus_$rmndrsnd = 1;
  d.nStatusBtnSound = 0;
  const Rows rows = section(build(), 7);
  // The date comes from DateFormatUtil instead of being written out, so the test fixes only its
  // place before the time.
  const std::string date = DateFormatUtil().longDateFormatWithDayNameFirstAsPerLocale();
  EXPECT_EQ(rows, (Rows{date + " 07:05", "24 hour", "Language three", "On", "Off"}));
  d.nLanguageID_$lang = 9;
  d.nClockType_$clktyp = 1;
  EXPECT_EQ(section(build(), 7), (Rows{date + " 07:05 AM", "12 hour", "", "On", "Off"}));
}

TEST_F(MeterSettingsTest, MealTargetsFromTheMealEventReport) {
  auto meal = std::make_shared<CReportVO>();
  meal->setReportType(6114);
  meal->setBeforeMealTargets(80, 120);
  meal->setAfterMealGlucoseTargets(100, 160);
  CReportSettingVO::Instance().getReportSet()->setReportSet(meal, 1);
  const CMeterSettingsTrnsFrmrRpt s = build();
  EXPECT_EQ(section(s, 8), (Rows{"70 - 140 mg/dL", "80 - 120 mg/dL", "100 - 160 mg/dL"}));
  // With the report set back at its default, status 1 makes the limits in GlobalVariableClass
  // count. They stay in that singleton after the test; SetUp puts only the status back to 0.
  CReportSettingVO::Instance().getReportSet()->setReportDefault();
  GlobalVariableClass::sharedGlobalVariableClass().setMealEventStatus(1);
  GlobalVariableClass::sharedGlobalVariableClass().setMinBeforeMeal(75);
  GlobalVariableClass::sharedGlobalVariableClass().setMaxBeforeMeal(125);
  GlobalVariableClass::sharedGlobalVariableClass().setMinAfterMeal(95);
  GlobalVariableClass::sharedGlobalVariableClass().setMaxAfterMeal(175);
  EXPECT_EQ(section(build(), 8), (Rows{"70 - 140 mg/dL", "75 - 125 mg/dL", "95 - 175 mg/dL"}));
}

}  // namespace
