// The restore preview's document: its rows, their texts, its height and the single-row texts.
// A small string table of the test's own gives the formats; ids it lacks read "ID:" and the id.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "AppConfig.h"
#include "BackupTestDevice.h"
#include "LocalMoment.h"
#include "RestorePreviewContent.h"
#include "TempRoot.h"
#include "stBackupDeviceObject.h"

namespace {

using vantrel::testing::TempRoot;
using Row = RestorePreviewContent::Row;
using RowKind = RestorePreviewContent::RowKind;

// The fixture holds a string table on disk and a backup filled from the test meter device. A test
// changes single fields of backup_ and then asks content() for a fresh document. Google Test
// builds a new fixture for each test, so these changes do not reach the next one.
class RestorePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream table(root_.path() + "/EN_US_App_Strings.xml");
    table << "<Strings>\n";
    // Titles are deliberately not in this table. They come out as "ID:" and their number, which is
    // what valueOf() and the row tests look for, so adding a title's id here makes those lookups
    // miss. The formats take printf arguments: 1633 a whole number, 1693 one decimal.
    const std::pair<int, const char*> texts[] = {
        {1203, "On"},    {1201, "Off"},   {1180, "mg/dL"},  {1537, "mmol/L"},
        {1452, "AM"},    {1453, "PM"},    {1848, "daily"},  {1204, "Test"},
        {1576, "units"}, {1785, "hours"}, {1641, "not set"}, {1633, "1 unit lowers %d"},
        {1693, "1 unit lowers %.1f"}, {1640, "1 unit per %d g"}, {1563, "%d g a serving"},
        {1637, "%.1f units a serving"},
    };
    for (const auto& [id, text] : texts) table << "<String><Id>" << id << "</Id><Value>" << text << "</Value></String>\n";
    table << "</Strings>\n";
    // The table must be closed, and so flushed to disk, before AppConfig is built on the same
    // directory.
    table.close();
    strings_ = std::make_unique<AppConfig>(root_.path(), "EN", "US");
    backup_ = std::make_unique<stBackupDeviceObject>();
    // Fields that a test leaves alone keep the device's values, such as the first name, the tags
    // and the 80 mg/dL that later tests expect.
    backup_->copyFromDevice(*backup_test::meterDevice());
  }

  // Builds a new document on each call, so a field of backup_ changed between two expectations
  // shows in the second one. hide stands for an attached meter that hides the calculator.
  RestorePreviewContent content(bool hide = false) const {
    return RestorePreviewContent(*backup_, *strings_, hide, "/x/Berg_Anna_C_051413.mrx", 0);
  }
  // The value of the first row titled `titleId` after `after` rows, "" when there is none.
  std::string valueOf(int titleId, size_t after = 0) const {
    const std::vector<Row> rows = content().rows();
    // The first match wins. A row found without values gives "", the same as a row whose first
    // value is empty.
    for (size_t i = after; i < rows.size(); ++i)
      if (rows[i].title == "ID:" + std::to_string(titleId)) return rows[i].values.empty() ? "" : rows[i].values[0];
    // This text differs from "", so expecting "" also proves that the row is there.
    return "<no row>";
  }

  // Members are destroyed in reverse order, so the directory outlives the AppConfig built on it.
  TempRoot root_;
  std::unique_ptr<AppConfig> strings_;
  std::unique_ptr<stBackupDeviceObject> backup_;
};

TEST_F(RestorePreviewTest, DocumentHeight) {
  backup_->nReminderCount$getrmndr = 3;
  backup_->nSmartTagNumber_$tagorder = 2;
  backup_->nStatusInsulinCalculator_$insenbl = 0;
  EXPECT_EQ(content().getDocHeight(), 850.0f);
  // With the calculator still off, dropping three reminders and two tags takes 100 off the height:
  // 850 becomes 750.
  backup_->nReminderCount$getrmndr = 0;
  backup_->nSmartTagNumber_$tagorder = 0;
  EXPECT_EQ(content().getDocHeight(), 750.0f);
  // Calculator mode 2, food by servings by time of day, targets by time of day, factor single.
  backup_->nStatusInsulinCalculator_$insenbl = 2;
  backup_->nCalculateFoodEnter_$calfdent = 1;
  backup_->nSetCarbRatioByTimeDay_$carbsrv = 1;
  backup_->nSetCarbRatioByTimeDay_$carbgm = 0;
  backup_->nSettrgtTypeByTimeDay_$bgtrgt = 1;
  backup_->nCorrEntry_$corentry = 0;
  backup_->nSetBGDropByTimeDay_$bgdrop = 0;
  // 725 + 25 + 25 + 25 + 200 + (25 + 25 + 200) + 200 + 200
  EXPECT_EQ(content().getDocHeight(), 1650.0f);
}

TEST_F(RestorePreviewTest, ReminderLines) {
  // Kind 1 follows the clock type: 13:30 reads "01:30 PM" with clock type 1 and "13:30" with 0.
  // Kind 3 shows 01:30 without AM or PM under both, followed by "daily".
  struct Case {
    int type, hour, minute, clockType, status, textNumber;
    const char* line;
  } cases[] = {
      {1, 0, 5, 1, 1, 1, "On 12:05 AM Test Test now"},
      {1, 13, 30, 1, 0, 1, "Off 01:30 PM Test Test now"},
      {1, 13, 30, 0, 1, 1, "On 13:30 Test Test now"},
      {3, 1, 30, 1, 1, 1, "On 01:30 daily ID:1061 Test now"},
      {3, 1, 30, 0, 1, 1, "On 01:30 daily ID:1061 Test now"},
      {7, 9, 0, 0, 1, 0, "On 09:00   "},  // an unknown kind and no text: blanks
  };
  for (const Case& c : cases) {
    // All cases reuse slot 0, so every field the line is made from is set again and nothing
    // carries over from the case before.
    backup_->nReminderType_$rmndr[0] = c.type;
    backup_->nHH_$rmndr[0] = c.hour, backup_->nMM_$rmndr[0] = c.minute;
    backup_->nClockType_$clktyp = c.clockType;
    backup_->nStatusOfReminder_$rmndr[0] = c.status;
    backup_->nReminderStringIndex_$rmndr[0] = c.textNumber;
    EXPECT_EQ(content().getReminderText(0), c.line);
  }
  // An index of 12 gives an empty line.
  EXPECT_EQ(content().getReminderText(12), "");
}

// Hour 0 reads 12 AM and hour 12 reads 12 PM, so neither a plain remainder by 12 nor a bare
// subtraction of 12 would pass.
TEST_F(RestorePreviewTest, TwelveHourReminderTimesTurnAtNoonAndMidnight) {
  const struct {
    int hour, minute;
    const char* line;
  } cases[] = {{0, 0, "On 12:00 AM Test Test now"},  {11, 59, "On 11:59 AM Test Test now"},
               {12, 0, "On 12:00 PM Test Test now"}, {12, 59, "On 12:59 PM Test Test now"},
               {23, 59, "On 11:59 PM Test Test now"}};
  backup_->nReminderType_$rmndr[0] = 1;
  backup_->nClockType_$clktyp = 1;
  backup_->nStatusOfReminder_$rmndr[0] = 1;
  backup_->nReminderStringIndex_$rmndr[0] = 1;
  for (const auto& c : cases) {
    backup_->nHH_$rmndr[0] = c.hour, backup_->nMM_$rmndr[0] = c.minute;
    EXPECT_EQ(content().getReminderText(0), c.line);
  }
}

TEST_F(RestorePreviewTest, CalculatorValuesOfModeOne) {
  backup_->nStatusInsulinCalculator_$insenbl = 1;
  // Insulin amounts are stored in half units: 3 reads 1.5 units and 100 reads 50.0 units, while
  // 101 leaves a blank.
  backup_->nUnitsOfInsulin_$mlcalset[0] = 101, backup_->nUnitsOfInsulin_$mlcalset[1] = 100;
  backup_->nUnitsOfInsulin_$mlcalset[2] = 3;
  backup_->nCorrectionSetUpStatus_$corsetup = 1;
  // 99 is still shown as a drop, whereas 100 reads "not set".
  backup_->nDropRatio_$bgdrop[0] = 99;
  backup_->nTargetRatioLowRange_$bgtgrng[0] = 72, backup_->nTargetRatioHighRange_$bgtgrng[0] = 180;
  EXPECT_EQ(valueOf(1642), "ID:1643");
  EXPECT_EQ(valueOf(1559), " ");
  EXPECT_EQ(valueOf(1566), "50.0 units");
  EXPECT_EQ(valueOf(1561), "1.5 units");
  EXPECT_EQ(valueOf(1059), "1 unit lowers 99");
  EXPECT_EQ(valueOf(1634), "72-180 mg/dL");
  backup_->nDropRatio_$bgdrop[0] = 100;
  EXPECT_EQ(valueOf(1059), "not set");
  // mmol/L: converted with one decimal.
  backup_->nGluUnits_$gunits = 0;
  // The stored numbers stay in mg/dL and are divided by about 18 for display: 72 gives 4.0, 180
  // gives 10.0 and 36 gives 2.0. The drop must leave 100 first, or the row would stay "not set".
  backup_->nDropRatio_$bgdrop[0] = 36;
  EXPECT_EQ(valueOf(1634), "4.0-10.0 mmol/L");
  EXPECT_EQ(valueOf(1059), "1 unit lowers 2.0");
  EXPECT_EQ(valueOf(1380), "4.4 mmol/L");  // the weekly pattern's 80 mg/dL
}

TEST_F(RestorePreviewTest, CalculatorValuesOfModeTwoAndTimeOfDayRows) {
  backup_->nStatusInsulinCalculator_$insenbl = 2;
  backup_->nCalculateFoodEnter_$calfdent = 1;
  backup_->nGramOfCarbs_$crbsrv = 3;
  backup_->nSetCarbRatioByTimeDay_$carbsrv = 1;
  // Half units again, so slot n reads n.0 units. The different values show a row that takes its
  // number from the wrong slot.
  for (int slot = 0; slot < 5; ++slot) backup_->nInsulinUnit_$carbsrv[slot] = 2 * slot;
  backup_->nCorrEntry_$corentry = 0;
  backup_->nTargetRatio_$bgtrgt[0] = 110;
  // Durations count quarter hours: 4 is 1:00, and 30 is 450 minutes or 7:30. The values 3 and 33
  // give a blank.
  struct Case {
    int duration;
    const char* text;
  } durations[] = {{3, " "}, {33, " "}, {4, "1:00 hours"}, {30, "7:30 hours"}};
  for (const Case& c : durations) {
    backup_->nInsulinDuration_$insdur = c.duration;
    EXPECT_EQ(valueOf(1577), c.text) << c.duration;
  }
  EXPECT_EQ(valueOf(1095), "ID:1570");
  EXPECT_EQ(valueOf(1639), "12.5 g a serving");
  // The time-of-day titles are checked by position, directly below the row titled 1638, because
  // their order matters too.
  const std::vector<Row> rows = content().rows();
  size_t at = 0;
  while (at < rows.size() && rows[at].title != "ID:1638") ++at;
  // Stops the test before the loop below could read past the last row.
  ASSERT_LT(at + 4, rows.size());
  EXPECT_EQ(rows[at].values[0], "");  // the values stand on the four time-of-day rows
  const char* const titles[] = {"ID:1186", "ID:1183", "ID:1100", "ID:1193"};
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(rows[at + slot].title, titles[slot - 1]);
    EXPECT_EQ(rows[at + slot].values[0], std::to_string(slot) + ".0 units a serving");
  }
  EXPECT_EQ(valueOf(1634), "110 mg/dL");
  // A stored 3 read 12.5 g above; 9 has no text, but its row remains.
  backup_->nGramOfCarbs_$crbsrv = 9;
  EXPECT_EQ(valueOf(1639), "");
}

TEST_F(RestorePreviewTest, RowsOfABackupWithoutCalculator) {
  // With the calculator off, the list has 22 rows in a fixed order, and the indices below count
  // from it. A row added or removed shifts those after it.
  backup_->nStatusInsulinCalculator_$insenbl = 0;
  const std::vector<Row> rows = content().rows();
  std::vector<std::string> titles;
  for (const Row& row : rows) titles.push_back(row.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ID:1532", "ID:1533", "ID:1188", "ID:1105", "ID:1182", "ID:1150",
                                              "ID:1210", "ID:1272", "ID:1051", "ID:1229", "ID:1041", "ID:1141",
                                              "ID:1222", "ID:1158", "ID:1645", "ID:1200", "ID:1534", "ID:1230",
                                              "ID:1535", "ID:1325", "ID:1380", "ID:1379"}));
  EXPECT_EQ(rows[0].values[0], "Berg_Anna_C_051413.mrx");
  EXPECT_EQ(rows[3].values[0], "Anna");
  EXPECT_EQ(rows[11].kind, RowKind::kBar);
  EXPECT_EQ(rows[14].values[0], "Off");
  EXPECT_EQ(rows[16].kind, RowKind::kList);
  EXPECT_EQ(rows[16].values, (std::vector<std::string>{"Walk", "Party"}));
  EXPECT_EQ(rows[18].values, (std::vector<std::string>{"Off 07:00 AM Test Test now"}));
  EXPECT_EQ(rows[20].values[0], "80 mg/dL");
  // An attached meter that hides the calculator has no calculator bar.
  EXPECT_EQ(content(true).rows().size(), rows.size() - 1);
}

TEST(RestorePreviewTexts, FileNameAndCreationDate) {
  // Names of up to 32 characters are seen to stay whole, while one of 40 is cut to its first 33
  // and "...".
  EXPECT_EQ(RestorePreviewContent::fileNameText("/a/b/short.mrx"), "short.mrx");
  EXPECT_EQ(RestorePreviewContent::fileNameText("/a/" + std::string(32, 'x')), std::string(32, 'x'));
  EXPECT_EQ(RestorePreviewContent::fileNameText("/a/" + std::string(40, 'x')), std::string(33, 'x') + "...");
  // The last day of 2012 lies in the first week of 2013: the year shown is still 12. The date is
  // the computer's wall clock, also on the night its clocks go back.
  using vantrel_test::localMoment;
  // The month is padded to two digits, but the day and the hour are not: 1 January reads
  // "01/1/13".
  EXPECT_EQ(RestorePreviewContent::creationDateText(localMoment(2012, 12, 31, 15, 7)), "12/31/12 3:07PM");
  EXPECT_EQ(RestorePreviewContent::creationDateText(localMoment(2013, 1, 1, 0, 5)), "01/1/13 12:05AM");
  // The two dates are the nights on which clocks go back in Europe and in the United States in
  // 2026.
  EXPECT_EQ(RestorePreviewContent::creationDateText(localMoment(2026, 10, 25, 2, 30, 0, true)), "10/25/26 2:30AM");
  EXPECT_EQ(RestorePreviewContent::creationDateText(localMoment(2026, 11, 1, 1, 30, 0, true)), "11/1/26 1:30AM");
}

}  // namespace
