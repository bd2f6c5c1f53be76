/*
 * Sets up the process for the report tests and fills the one device data object they read. Before
 * the first test, a global environment writes a string table and a config into a temporary bundle,
 * names that folder in VANTREL_BUNDLE, and fixes locale and clock. In each test a builder resets
 * the shared device object and appends records to its parallel arrays, and the ready-made
 * scenarios are chains of builder calls. Because the object is shared, a new builder wipes what an
 * earlier one wrote.
 */
#include "ReportTestSupport.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "MRXDate.h"
#include "WallClock.h"

namespace reporttest {
namespace {

// Texts whose placeholders are easy to see in a result.
const std::vector<std::pair<int, std::string>> kStrings = {
    {1419, "before %d%@ %d of %d"}, {1420, "after %d%@ %d of %d"}, {1427, "corr %d%@"}, {1505, "overrides %d"},
    {1496, "hypo %d below %d in %s"}, {1691, "hypo %d below %.1f in %s"}, {1423, "varies in %s"},
    {1500, "high %s %d%% of %d-%d %s"}, {1501, "high %s %.1f-%.1f %s"}, {1421, "average out"},
    {1558, "average out mmol"}, {1422, "few 100%%"}, {1425, "no insulin %d days"},
    {2705, "no insulin %d day"},
    {1430, "testing %d%s %s"}, {1792, "more"}, {1793, "less"}, {2058, "ketone moderate"},
    {2059, "ketone high"}, {1429, "closing"}, {1193, "Night"}, {1186, "Morning"}, {1183, "Midday"},
    {1100, "Evening"}, {1180, "mg/dL"}, {1537, "mmol/L"}, {1201, "Off"}, {1203, "On"}, {1643, "Basic"},
    {1644, "Advanced"}, {1576, "U"}, {1641, "no correction"}, {1777, "Grams"}, {1570, "Servings"},
    {1640, "1 U per %d g"}, {1563, "%d g a serving"}, {1637, "%.1f U a serving"}, {1693, "1 U per %.1f"},
    {1633, "1 U per %d"}, {1636, "Single"}, {1283, "Range"}, {1575, "IOB on"}, {1567, "IOB off"},
    {1785, "hours"}, {1222, "Rapid"}, {1158, "Long"}, {1198, "No notes"}, {1204, "Alarm"}, {1233, "Test"},
    {1061, "Other"}, {1848, "hrs"}, {1582, "Text10"}, {1583, "Text11"}, {1584, "Text12"}, {1452, "AM"},
    {1453, "PM"}, {1440, "Half"}, {1441, "Whole"}, {1006, "12 hour"}, {1007, "24 hour"},
};

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/reportengine-test-XXXXXX";
    folder_ = mkdtemp(pattern);
    const std::filesystem::path resources = folder_ / "Contents" / "Resources";
    std::filesystem::create_directories(resources / "lang");
    std::ofstream strings(resources / "lang" / "EN_US_App_Strings.xml");
    strings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n";
    // Texts go into the XML unescaped, so an entry of kStrings must not contain "<" or "&".
    for (const auto& [id, text] : kStrings) {
      strings << "<Item><Id>" << id << "</Id><Value>" << text << "</Value></Item>\n";
    }
    strings << "</Strings>\n";
    std::ofstream config(resources / "App_Config.xml");
    config << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
              "<Item><Id>beforeMealTargetMin</Id><Value>70</Value></Item>\n"
              "<Item><Id>beforeMealTargetMax</Id><Value>130</Value></Item>\n"
              "<Item><Id>afterMealTargetMin</Id><Value>90</Value></Item>\n"
              "<Item><Id>afterMealTargetMax</Id><Value>180</Value></Item>\n"
              "<Item><Id>3</Id><Value>Language three</Value></Item>\n</Config>\n";
    // Closing flushes both files before the environment variable points anyone at their folder.
    strings.close();
    config.close();
    setenv("VANTREL_BUNDLE", folder_.c_str(), 1);
    setenv("LANGUAGE", "en_US", 1);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // std::tm counts years from 1900 and months from 0, so 3 March 2024 is stored as 124, 2, 3.
    std::tm noon{};
    noon.tm_year = kTodayYear - 1900;
    noon.tm_mon = kTodayMonth - 1;
    noon.tm_mday = kTodayDay;
    noon.tm_hour = 12;
    // A negative value lets mktime work out daylight saving itself; noon keeps the date well away
    // from midnight.
    noon.tm_isdst = -1;
    setWallClockForTesting(std::mktime(&noon));
  }
  void TearDown() override {
    setWallClockForTesting(std::nullopt);
    // With an error_code, remove_all reports a failed removal instead of throwing, so a leftover
    // folder cannot break the end of the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

// The initializer runs before main, which registers the environment without any test naming it.
// googletest owns the object from then on, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

// Goes through a running day number, so month and leap-year ends need no special case: n = -3
// gives 29 February 2024.
Day dayFromToday(int n) {
  int year = 0, month = 0, day = 0;
  CMRXDate::civilFromDays(CMRXDate::civilDays(kTodayYear, kTodayMonth, kTodayDay) + n, year, month, day);
  return Day{year, month, day};
}

// The settings have to follow Reset, which would otherwise clear them. For the same reason a test
// changes units or calculator settings after making its builder.
DeviceBuilder::DeviceBuilder() : d_(stDeviceObject::sharedDevObj()) {
  d_.Reset();
  d_.nGluUnits_$gunits = 1;
  d_.nStatusInsulinCalculator_$insenbl = 2;
  d_.nInsCalIconStatus_$inslock = 1;
  d_.nCalculateFoodEnter_$calfdent = 0;
}

// Claims the next entry and fills the kind and time every record has; the caller adds its own
// fields at the returned index. Years are stored as an offset from 2000, so 2024 becomes 24.
int DeviceBuilder::slot(int kind, Day day, int hour, int minute) {
  const int i = next_++;
  d_.nRecordType_$result[i] = kind;
  d_.nYear_$result[i] = day.year - 2000;
  d_.nMonth_$result[i] = day.month;
  d_.nDate_$result[i] = day.day;
  d_.nHour_$result[i] = hour;
  d_.nMinute_$result[i] = minute;
  // Updated with each record, so the device data can be read between two additions.
  d_.nRecordCnt = next_;
  return i;
}

DeviceBuilder& DeviceBuilder::glucose(Day day, int hour, int minute, int mgdl, int marking, int tagMask, int table) {
  const int i = slot(0, day, hour, minute);
  d_.nGlucoseResultVal_$result[i] = mgdl;
  d_.nMealTakenTime[i] = marking;
  d_.nSmartTagNumber_$result[i] = tagMask;
  d_.nTableNumber_$result[i] = table;
  return *this;
}

// Has the same record kind as a glucose reading; the nK flag tells them apart.
DeviceBuilder& DeviceBuilder::ketone(Day day, int hour, int minute, int value) {
  const int i = slot(0, day, hour, minute);
  d_.nK_$result[i] = 1;
  d_.nKetoneResultVal_$result[i] = stDeviceObject::storedKetoneValue(value);
  return *this;
}

// Fills the same value field as a glucose reading, so the control-solution mark is the one
// difference between the two.
DeviceBuilder& DeviceBuilder::controlSolution(Day day, int hour, int minute, int mgdl) {
  const int i = slot(0, day, hour, minute);
  d_.nGlucoseResultVal_$result[i] = mgdl;
  d_.nCtrlSolTst_$result[i] = 1;
  return *this;
}

// The total is stored as given and not summed from its parts, so the caller keeps them consistent:
// buildF1 passes 12 for 8 meal plus 4 correction, which is 6.0 units.
DeviceBuilder& DeviceBuilder::calcDose(Day day, int hour, int minute, int total, int meal, int correction, int iob,
                                       int override, int carbs) {
  const int i = slot(1, day, hour, minute);
  d_.nInsulinResult_$result[i] = total;
  d_.nMealInsulin_$result[i] = meal;
  d_.nCorrVal_$result[i] = correction;
  d_.nIOB_$result[i] = iob;
  d_.nOverRideVal_$result[i] = override;
  d_.nGB_$result[i] = carbs;
  d_.nInsulinStyle_$result[i] = 1;
  d_.nInsulinStyleData[i] = carbs;
  return *this;
}

DeviceBuilder& DeviceBuilder::logged(Day day, int hour, int minute, int acting, int halfUnits) {
  const int i = slot(2, day, hour, minute);
  d_.nActingType[i] = acting;
  (acting == 1 ? d_.nInsulinBasal_$result : d_.nInsulinBolus_$result)[i] = halfUnits;
  return *this;
}

DeviceBuilder& DeviceBuilder::kind3(Day day, int hour, int minute, int halfUnits) {
  const int i = slot(3, day, hour, minute);
  d_.nInsUnits_$result[i] = halfUnits;
  return *this;
}

// The insulin comes to 12 + 18 + 6 = 36 half units, 18.0 units over two days, of which 2.0 are
// correction. The readings 100, 200 and 50 average 116.67. Many expected figures rest on these
// sums, so a changed record here shifts them.
void buildF1(DeviceBuilder& b) {
  const Day first = dayFromToday(-2), second = dayFromToday(-1);
  b.glucose(first, 7, 30, 100, 1)
      .calcDose(first, 8, 0, 12, 8, 4, 0, 0, 45)
      .glucose(first, 9, 15, 200, 2)
      .logged(first, 22, 0, 1, 18)
      .glucose(second, 12, 0, 50)
      .logged(second, 12, 30, 0, 6);
  b.device().nTargetRatio_$bgtrgt[0] = 120;
}

// Readings at 08:00 and 08:01, and at 10:00 and 10:01, sit on both sides of an hour's edge. An
// edge off by one minute shows in the means: with 08:01 in the first hour, its mean would be 170
// instead of 160.
void buildBreakfastOnTheHours(DeviceBuilder& b, Day day) {
  b.glucose(day, 6, 30, 110, 1)
      .calcDose(day, 7, 0, 10, 8, 2, 0, 0, 50)
      .logged(day, 7, 10, 0, 5)
      .logged(day, 7, 15, 0, 1)
      .logged(day, 7, 16, 0, 3)
      .glucose(day, 7, 30, 150)
      .glucose(day, 8, 0, 170)
      .glucose(day, 8, 1, 190)
      .glucose(day, 9, 0, 160)
      .glucose(day, 10, 0, 140)
      .glucose(day, 10, 1, 300);
}

}  // namespace reporttest

namespace reporttest {
// Checks just the leading cells it is given; a longer row still passes. A cell past the row reads
// as 0, so an expected 0 does not prove that the cell exists.
void expectRow(const CReportTable& table, size_t row, std::initializer_list<double> cells, double tolerance) {
  size_t col = 0;
  for (double expected : cells) {
    EXPECT_NEAR(table.at(row, col), expected, tolerance) << "row " << row << " column " << col;
    ++col;
  }
}
}  // namespace reporttest
