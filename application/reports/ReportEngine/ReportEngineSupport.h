#pragma once
// Small helpers shared by the report transformers: slot dates, unit conversion, number and note
// texts, bounded decoding of the meter's text fields. They wrap the application data model's
// services so that every transformer computes them the same way.
#include <compare>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "MRXDate.h"

class stDeviceObject;

namespace reportengine {

// Capacity of the device data's result arrays and of the ordered record arrays.
constexpr int kSlots = 1014;
// A ketone test whose value is 0 carries this marker (0xFEDA7654) so that it still reads as a test.
constexpr int kNoValueKetone = -19237292;
// The tag tables of the device data and the note texts of one table.
constexpr int kTagTables = 1024;
constexpr int kTagsPerTable = 11;
constexpr int kTagTextWidth = 21;

// A calendar date compared by year, then month, then day (like CMRXDate::Compare), also for
// values that are no valid date.
struct SlotDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const SlotDate&) const = default;
};
SlotDate slotDateOf(const CMRXDate& date);
CMRXDate toCMRXDate(const SlotDate& date);
// The date n days after `date` (n may be negative).
SlotDate addDays(const SlotDate& date, int n);
// Number of days from `start` to `end`, both counted.
int inclusiveDays(const SlotDate& start, const SlotDate& end);
// Today by the computer's clock plus n days.
SlotDate todayPlus(int n);

// The UI copy of the device data, which every report reads.
const stDeviceObject& uiDeviceData();

// The application language (1-18) of the string table in use.
int applicationLanguage();
// True when the attached meter belongs to a legacy meter family.
bool isLegacyMeter();

// Insulin-calculator information is hidden when the meter does not lock the calculator icon on.
// Asking never changes the device data.
bool insulinInfoHidden(const stDeviceObject& device);

// mg/dL -> mmol/L with one decimal, whatever the meter's unit.
float mmolOf(int mgdl);
// mg/dL -> display units: unchanged on a mg/dL meter (unit value not 0), else mmol/L.
float displayOf(int mgdl, int gluUnits);
// Rounds half away from zero to 0 or 1 decimals.
float roundDecimal(float value, int decimals);
// A number text of the user's locale with 0 (kind 0) or 1 (kind 1) decimals.
std::string numberText(double value, int kind);

// The localised text of a string id.
std::string text(int id);
// A meter text field of `width` bytes (Windows-1252, NUL-terminated within the field or not).
std::string meterText(const char* field, size_t width);
// The text with its first `search` replaced by "%@" (unchanged when absent).
std::string reformatFirst(const std::string& text, const std::string& search);
// The text with every `search` replaced by `replacement`.
std::string replaceAll(std::string text, const std::string& search, const std::string& replacement);

// Fills the placeholders of a string-table text (%d %i %@ %s %f %.Nf %%) from typed values. A text
// whose placeholders do not match the values is returned as it stands.
using FormatArg = std::variant<int, double, std::string>;
std::string formatText(const std::string& format, const std::vector<FormatArg>& args);

// The meter's clock date in words (weekday, month name, day and year).
std::string meterDateInWords();
// A value of the application configuration ("ID:" and the key when missing).
std::string configValue(const std::string& key);
// A diagnostic line of the program's detail log (it may hold the patient's settings).
void logLine(const std::string& line);

// The glucose targets of the reports (mg/dL): the report's range choice and custom range, and the
// meal ranges from the meal-event report of the set, else the last ones written, else the defaults.
struct ReportTargets {
  bool meterRange = false;
  double customMin = 0, customMax = 0;
  double beforeMealMin = 0, beforeMealMax = 0, afterMealMin = 0, afterMealMax = 0;
};
ReportTargets reportTargets();

}  // namespace reportengine

namespace reportengine {

// Counts the distinct dates on which something happens, records being walked in date order.
class DistinctDayCounter {
 public:
  // Counts `date` when it differs from the date counted last.
  void count(const SlotDate& date) {
    if (!has_ || date != last_) {
      ++count_;
      last_ = date;
      has_ = true;
    }
  }
  int value() const { return count_; }

 private:
  bool has_ = false;
  SlotDate last_;
  int count_ = 0;
};

// Whole per cent of part in all: floor(part x 100 / all + 0.5) in float division, 0 when all is 0.
int wholePercent(float part, float all);
// What is left of 100 after two shares; never below 0 when rounding pushed the shares above 100.
int remainderPercent(int first, int second);
// a / b in float, 0 when b is 0.
float perDivisor(float a, float b);

}  // namespace reportengine
