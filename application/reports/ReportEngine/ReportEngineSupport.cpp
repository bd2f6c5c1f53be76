/*
 * Gives the report transformers one way to do date arithmetic, convert units, round shares, pick
 * the meal targets and fill text placeholders. Most functions pass straight through to the
 * application's shared objects. Placeholder filling takes three steps: the format is scanned for
 * its conversions, each value is written as its conversion asks, and the finished texts are handed
 * to the localised formatter.
 */
#include "ReportEngineSupport.h"

#include <cmath>
#include <cstring>

#include "AppConfig.h"
#include "AppConfiguration.h"
#include "CGlucoseTargetsVO.h"
#include "CReportSetVO.h"
#include "CReportSettingVO.h"
#include "CReportVO.h"
#include "DateFormatUtil.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace reportengine {

SlotDate slotDateOf(const CMRXDate& date) { return SlotDate{date.m_iyear, date.m_imonth, date.m_iday}; }

// The constructor takes month, day and year in that order, unlike the fields of SlotDate.
CMRXDate toCMRXDate(const SlotDate& date) { return CMRXDate(date.month, date.day, date.year); }

SlotDate addDays(const SlotDate& date, int n) {
  SlotDate out;
  // Going through a day number carries over month and year ends: 31 January plus 1 gives 1
  // February.
  CMRXDate::civilFromDays(CMRXDate::civilDays(date.year, date.month, date.day) + n, out.year, out.month, out.day);
  return out;
}

int inclusiveDays(const SlotDate& start, const SlotDate& end) {
  // The added 1 counts the start day too, so a range that starts and ends on the same day has
  // length 1.
  return static_cast<int>(CMRXDate::civilDays(end.year, end.month, end.day) -
                          CMRXDate::civilDays(start.year, start.month, start.day)) +
         1;
}

SlotDate todayPlus(int n) { return addDays(slotDateOf(CMRXDate::today()), n); }

const stDeviceObject& uiDeviceData() { return stDeviceObject::sharedDevObj(); }

bool insulinInfoHidden(const stDeviceObject& device) { return device.nInsCalIconStatus_$inslock == 0; }

int applicationLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iRealApplicationLanguage(); }

bool isLegacyMeter() { return GlobalVariableClass::sharedGlobalVariableClass().isLegacy(); }

float mmolOf(int mgdl) { return GlobalVariableClass::sharedGlobalVariableClass().convertMgdl_Mmol(mgdl); }

float displayOf(int mgdl, int gluUnits) { return gluUnits != 0 ? static_cast<float>(mgdl) : mmolOf(mgdl); }

float roundDecimal(float value, int decimals) { return GlobalVariableClass::RoundDecimalNumber(value, decimals); }

std::string numberText(double value, int kind) { return GlobalVariableClass::convert(value, kind); }

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

std::string meterText(const char* field, size_t width) {
  return GlobalVariableClass::convertCharToString(field, width);
}

std::string reformatFirst(const std::string& text, const std::string& search) {
  return GlobalVariableClass::stringReformat(text, search);
}

std::string replaceAll(std::string text, const std::string& search, const std::string& replacement) {
  // An empty search text is found at every position, so the loop below would not end.
  if (search.empty()) {
    return text;
  }
  // The search resumes behind the inserted text, so a replacement that contains the search text is
  // not replaced again.
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
  return text;
}

namespace {

// The conversion and precision of each placeholder of a text, in order ("%%" is none).
struct Conversion {
  char type = '@';
  // A precision of -1 means that the placeholder names none; the number is then written with 6
  // decimals for 'f'.
  int precision = -1;
  int width = 0;
  bool zeroPad = false;
};

std::vector<Conversion> conversionsOf(const std::string& format) {
  std::vector<Conversion> out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    size_t k = i + 1;
    // Flags, width and a position such as "1$" are read in one loop. In "%1$02d" the 1 is first
    // taken as a width, the $ discards it, and 02 then gives zero padding to width 2.
    while (k < format.size() && std::strchr("-+ #0123456789$", format[k]) != nullptr) {
      // A 0 is a padding flag only before other digits; in "%10d" it belongs to the width.
      if (format[k] == '0' && c.width == 0) {
        c.zeroPad = true;
      } else if (std::isdigit(static_cast<unsigned char>(format[k]))) {
        c.width = c.width * 10 + (format[k] - '0');
      } else if (format[k] == '$') {
        c.width = 0;
        c.zeroPad = false;
      }
      ++k;
    }
    if (k < format.size() && format[k] == '.') {
      c.precision = 0;
      for (++k; k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])); ++k) {
        c.precision = c.precision * 10 + (format[k] - '0');
      }
    }
    // Length modifiers are skipped because the value's own type is known from the argument.
    while (k < format.size() && (format[k] == 'l' || format[k] == 'h')) {
      ++k;
    }
    if (k < format.size()) {
      c.type = format[k];
    }
    out.push_back(c);
    // The index stays on the type character, and the loop's increment moves past it.
    i = k;
  }
  return out;
}

// A number the page shows: its decimal character is the user's.
std::string fixed(double value, int precision) { return DecimalText::shown(value, precision < 0 ? 6 : std::min(precision, 10)); }

// A value written the way the placeholder asks for it.
std::string argumentText(const FormatArg& arg, const Conversion& c) {
  // A string is used unchanged, whatever conversion the placeholder names.
  if (const std::string* s = std::get_if<std::string>(&arg)) {
    return *s;
  }
  const double value = std::holds_alternative<int>(arg) ? std::get<int>(arg) : std::get<double>(arg);
  if (c.type == 'f') {
    return fixed(value, c.precision);
  }
  if (c.type == 'd' || c.type == 'i' || c.type == 'u') {
    // The cast drops decimals, so 3.9 is written as 3. A width takes effect only together with
    // zero padding.
    return c.zeroPad ? paddedNumber(static_cast<long>(value), c.width) : std::to_string(static_cast<long>(value));
  }
  // Other conversions, "%@" among them, write an int as it is and a double with one decimal.
  return std::holds_alternative<int>(arg) ? std::to_string(std::get<int>(arg)) : fixed(value, 1);
}

}  // namespace

std::string formatText(const std::string& format, const std::vector<FormatArg>& args) {
  const std::vector<Conversion> conversions = conversionsOf(format);
  std::vector<std::string> texts;
  for (size_t i = 0; i < args.size(); ++i) {
    // A value without a matching placeholder gets the default conversion, so the list of texts
    // stays as long as the list of values.
    texts.push_back(argumentText(args[i], i < conversions.size() ? conversions[i] : Conversion{}));
  }
  return localizedFormat(format, texts);
}

std::string meterDateInWords() { return DateFormatUtil().longDateFormatWithDayNameFirstAsPerLocale(); }

std::string configValue(const std::string& key) { return AppConfiguration::sharedConfigFile().getValueOfKey(key); }

void logLine(const std::string& line) { eprintf(0, "%s\n", line.c_str()); }

ReportTargets reportTargets() {
  ReportTargets out;
  CReportSettingVO& settings = CReportSettingVO::Instance();
  // Without stored glucose targets the range choice and custom limits keep their defaults, false
  // and 0.
  if (const auto& targets = settings.getGlucoseTargets()) {
    out.meterRange = targets->getTargetRangeType() != 0;
    out.customMin = targets->getCustomRangeMin();
    out.customMax = targets->getCustomRangeMax();
  }
  const std::shared_ptr<CReportVO> mealReport =
      settings.getReportSet() ? settings.getReportSet()->getReportSet(6114u, true) : nullptr;
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  // The four meal limits come from a single source, so a minimum is not paired with a maximum from
  // elsewhere.
  if (mealReport) {
    out.beforeMealMin = mealReport->beforeMealMin;
    out.beforeMealMax = mealReport->beforeMealMax;
    out.afterMealMin = mealReport->afterMealMin;
    out.afterMealMax = mealReport->afterMealMax;
  } else if (state.mealEventStatus() != 0) {
    out.beforeMealMin = state.minBeforeMeal();
    out.beforeMealMax = state.maxBeforeMeal();
    out.afterMealMin = state.minAfterMeal();
    out.afterMealMax = state.maxAfterMeal();
  } else {
    const AppConfiguration& config = AppConfiguration::sharedConfigFile();
    out.beforeMealMin = config.getIntValueOfKey("beforeMealTargetMin");
    out.beforeMealMax = config.getIntValueOfKey("beforeMealTargetMax");
    out.afterMealMin = config.getIntValueOfKey("afterMealTargetMin");
    out.afterMealMax = config.getIntValueOfKey("afterMealTargetMax");
  }
  return out;
}

int wholePercent(float part, float all) {
  if (all == 0.0f) {
    return 0;
  }
  // Adding 0.5 before the floor rounds halves up: 1 of 8 is 12.5 and gives 13.
  return static_cast<int>(std::floor(static_cast<double>(part * 100.0f / all) + 0.5));
}

// Shares of 0.5 and 99.5 round to 1 and 100, which would leave -1; the lower limit turns that into
// 0.
int remainderPercent(int first, int second) { return std::max(0, 100 - first - second); }

float perDivisor(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace reportengine
