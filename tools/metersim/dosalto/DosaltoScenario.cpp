#include "DosaltoScenario.h"

#include <nlohmann/json.hpp>

#include "VantrelPath.h"

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoIndexed, values, last)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoTargetRanges, low, high, last)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoReminderText, number, text)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoReminder, type, textIndex, status, hour, minute)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoTag, k, text)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoTagTable, info, tags)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoResult, type, recordNumber, month, day, year, hour,
                                                minute, valid, rest)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DosaltoMeterModel, serialNumber, softwareVersion, recoveryFlag,
                                                month, day, year, hour, minute, clockType, firstName, lastName,
                                                middleName, patientId, reminderTexts, reminders, reminderOrder,
                                                activeTheme, customTheme, weeklyTrend, glucoseUnits, languages,
                                                language, insulinLock, calculatorActive, insulinOnBoard, foodUnits,
                                                servingsDefinition, correctionSetup, doseIncrement, insulinLogging,
                                                calculatorSetup, carbRatio, servingsRatio, bgDrop, bgTarget,
                                                bgTargetRange, mealDoses, correctionType, notificationSound,
                                                buttonSound, tagTable, tagLanguage, tagsEnabled, tagOrder, tagTables,
                                                firstStart, results)

namespace {
constexpr size_t kMaxScenarioBytes = 16 * 1024 * 1024;
constexpr size_t kMaxResults = 1024;
constexpr size_t kMaxThemeBytes = 13328;
}  // namespace

bool parseDosaltoScenario(const std::string& json, DosaltoMeterModel& model, std::string& error) {
  try {
    DosaltoMeterModel loaded = nlohmann::json::parse(json).get<DosaltoMeterModel>();
    if (loaded.results.size() > kMaxResults) {
      error = "more than 1024 results";
      return false;
    }
    if (loaded.customTheme.size() > kMaxThemeBytes) {
      error = "custom theme larger than 13328 bytes";
      return false;
    }
    model = std::move(loaded);
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
}

bool loadDosaltoScenario(const std::string& path, DosaltoMeterModel& model, std::string& error) {
  std::string text;
  if (!vantrel::readSmallFile(path, text, kMaxScenarioBytes)) {
    error = "cannot read " + path;
    return false;
  }
  return parseDosaltoScenario(text, model, error);
}

std::string dosaltoScenarioJson(const DosaltoMeterModel& model) {
  return nlohmann::json(model).dump(1);
}
