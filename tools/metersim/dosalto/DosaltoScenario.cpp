/*
 * Loads a meter model from scenario JSON and writes one back. Parsing fills a separate model,
 * places its clock and moves its stored results along, then checks sizes and texts; the caller's
 * model is replaced only when all of that succeeds. Failures come back as false with a message in
 * `error`, including those the JSON library throws.
 */
#include "DosaltoScenario.h"

#include <nlohmann/json.hpp>

#include "MeterText.h"
#include "ScenarioClock.h"
#include "VantrelPath.h"

// These lists are the file format: the JSON keys are the field names, a missing key keeps the
// struct's default, and a field not listed is neither loaded nor saved. Renaming a field therefore
// changes which files load. tagTables has number keys, so it is stored as an array of [number,
// table] pairs.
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
// The error messages below repeat this limit and the theme limit as text, so change both together.
constexpr size_t kMaxResults = 1024;
constexpr size_t kMaxThemeBytes = 13328;

// Every text must be one the meter can hold. The names and the patient ID travel between the
// commas of one command line, so they cannot hold a comma.
bool checkTexts(const DosaltoMeterModel& m, std::string& error) {
  struct Field {
    std::string name;
    // Refers to the text inside the model, so the list must not outlive it.
    const std::string& text;
    // Characters this text may not hold; empty when there is no such limit. Tag and reminder texts
    // may have commas, because the command layer takes the rest of the line as their text.
    const char* refused;
  };
  std::vector<Field> fields = {{"serialNumber", m.serialNumber, ""}, {"softwareVersion", m.softwareVersion, ""},
                               {"firstName", m.firstName, ","},      {"lastName", m.lastName, ","},
                               {"middleName", m.middleName, ","},    {"patientId", m.patientId, ","}};
  for (size_t i = 0; i < m.reminderTexts.size(); ++i)
    fields.push_back({"reminderTexts[" + std::to_string(i) + "].text", m.reminderTexts[i].text, ""});
  for (const auto& [number, table] : m.tagTables) {
    for (size_t n = 0; n < table.tags.size(); ++n) {
      fields.push_back(
          {"tagTables[" + std::to_string(number) + "].tags[" + std::to_string(n) + "].text", table.tags[n].text, ""});
    }
  }
  for (const Field& field : fields)
    if (!checkMeterText(field.name, field.text, error, field.refused)) return false;
  return true;
}
// The meter's clock where the scenario puts it, and its results moved with it (ScenarioClock.h).
bool placeOnClock(const nlohmann::json& parsed, DosaltoMeterModel& m, std::string& error) {
  ScenarioClock clock;
  if (!clock.read(parsed, {2000 + m.year, m.month, m.day, m.hour, m.minute, 0}, error)) return false;
  const MeterDateTime& at = clock.start();
  // Back to the model's two-digit year: 2026 becomes 26.
  m.month = at.month, m.day = at.day, m.year = at.year % 100, m.hour = at.hour, m.minute = at.minute;
  return moveDosaltoResults(m, clock, error);
}
}  // namespace

// Moves each result by the scenario's clock and names the one that fails by its index, as in
// "results[3]". It stops there with the earlier results already moved, so after false the model
// should be dropped, as the parser does with its own copy.
bool moveDosaltoResults(DosaltoMeterModel& model, const ScenarioClock& clock, std::string& error) {
  for (size_t i = 0; i < model.results.size(); ++i) {
    DosaltoResult& r = model.results[i];
    MeterDateTime at{2000 + r.year, r.month, r.day, r.hour, r.minute, 0};
    if (!clock.move(at, "results[" + std::to_string(i) + "]", error)) return false;
    r.month = at.month, r.day = at.day, r.year = at.year % 100, r.hour = at.hour, r.minute = at.minute;
  }
  return true;
}

bool parseDosaltoScenario(const std::string& json, DosaltoMeterModel& model, std::string& error) {
  try {
    const nlohmann::json parsed = nlohmann::json::parse(json);
    // A value of the wrong type throws here and ends in the catch below, before anything reaches
    // `model`.
    DosaltoMeterModel loaded = parsed.get<DosaltoMeterModel>();
    if (!placeOnClock(parsed, loaded, error)) return false;
    if (loaded.results.size() > kMaxResults) {
      error = "more than 1024 results";
      return false;
    }
    if (loaded.customTheme.size() > kMaxThemeBytes) {
      error = "custom theme larger than 13328 bytes";
      return false;
    }
    // Texts are checked here so that the command layer can later send them without meeting one the
    // meter cannot hold.
    if (!checkTexts(loaded, error)) return false;
    model = std::move(loaded);
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
}

bool loadDosaltoScenario(const std::string& path, DosaltoMeterModel& model, std::string& error) {
  std::string text;
  // The size limit is passed to the read itself, so it applies before any JSON is parsed.
  if (!vantrel::readSmallFile(path, text, kMaxScenarioBytes)) {
    error = "cannot read " + path;
    return false;
  }
  return parseDosaltoScenario(text, model, error);
}

// Writes the clock fields as they were last set, not the running time, in a form
// parseDosaltoScenario() reads back. The library throws if a text is not valid UTF-8.
std::string dosaltoScenarioJson(const DosaltoMeterModel& model) {
  return nlohmann::json(model).dump(1);
}
