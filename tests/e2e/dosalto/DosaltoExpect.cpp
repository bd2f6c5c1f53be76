/*
 * Copies what a MALClient holds for one meter slot into a Received value, then checks it against a
 * DosaltoMeterModel with GoogleTest. receive() does the copying and needs a slot that already
 * holds a collection; expectCollection() then hands each part of the copy to its own checker.
 * Numeric fields are gathered as got/want pairs and compared together under a name, while texts
 * are compared directly as the meter's bytes. Values the model does not store outright, such as
 * the tag count and the tag tables in use, are worked out from it by small helpers that more than
 * one checker shares.
 */
#include "DosaltoExpect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "MalClientTestKit.h"
#include "MeterText.h"

namespace dosalto_e2e {

namespace {

// One stored value beside what the meter holds; the meter's numbers travel as bytes unless
// the record's field is wider.
struct Field {
  std::string name;
  // Both sides are long, so record fields of different widths compare as plain numbers. Counts of
  // type size_t need a static_cast before they go into a braced Field, because that conversion
  // narrows.
  long got;
  long want;
};

// EXPECT_EQ does not stop the test, so one call reports every mismatching field by name.
void expectFields(const std::vector<Field>& fields) {
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
}

// A record's text field holds the meter's Windows-1252 bytes (meterBytes of the model's text).
std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
// The field must be a real array, since sizeof supplies the width. Through strnlen, a field filled
// to its last byte with no terminator still gives its full text and no more.
#define TEXT_OF(field) text(field, sizeof(field))

// Keeps the low eight bits, as a one-byte record field does: -1 becomes 255 and 300 becomes 44.
// The string form does the same after std::stoi, which throws on text that is not a number.
long byte(int value) { return static_cast<uint8_t>(value); }
long byte(const std::string& value) { return static_cast<uint8_t>(std::stoi(value)); }

// A glucose or ketone value as the meter sends it: a number, or HI / LO.
long reading(const std::string& value, bool ketone) {
  // The ketone flag matters only for HI, which has a different stored value for each kind of
  // reading; LO is one value for both. Other text is narrowed to 16 bits, not to a byte.
  if (value == "HI") return ketone ? kKetoneHighValue : kGlucoseHighValue;
  if (value == "LO") return kGlucoseLowValue;
  return static_cast<uint16_t>(std::stoi(value));
}

// N is deduced from both arrays, so a record field and a model array of different lengths fail to
// compile rather than being compared in part.
template <size_t N>
void addIndexed(std::vector<Field>& fields, const std::string& name, const uint8_t (&got)[N],
                const std::array<int, N>& want) {
  for (size_t i = 0; i < N; ++i) fields.push_back({name + "[" + std::to_string(i) + "]", got[i], byte(want[i])});
}

// The tag number of the main table's last present tag.
int tagCountOf(const DosaltoMeterModel& meter) {
  // A model whose tagTable names no existing table counts as having no tags.
  auto table = meter.tagTables.find(meter.tagTable);
  if (table == meter.tagTables.end()) return 0;
  int count = 0;
  for (size_t n = 0; n < table->second.tags.size(); ++n) {
    // Keeps the last position found rather than adding up matches, so gaps count too: flags 1, 0,
    // 1, 0 give 3. expectTags relies on this, because a tag's place in the list is its number.
    if (table->second.tags[n].k == 1) count = static_cast<int>(n) + 1;
  }
  return count;
}

// The tag tables the results refer to (table index + 1) with the union of their tag masks.
std::map<int, int> resultTagTables(const DosaltoMeterModel& meter) {
  // The map is ordered by table number, and expectTagTables walks it in that order. Its size is
  // also the table count that expectTop expects.
  std::map<int, int> tables;
  for (const DosaltoResult& r : meter.results) {
    // Only these types are read as test results here; for the others, positions 6 and 7 of rest do
    // not mean a tag mask and table.
    bool test = r.type == 0 || r.type >= 7;
    // The size check must come first, as it guards both indexes. A new entry starts at 0, so masks
    // simply accumulate: two results with table index 2 and masks 1 and 4 give entry 3 with mask
    // 5. A result with mask 0 adds no table.
    if (test && r.rest.size() >= 8 && std::stoi(r.rest[6]) != 0) tables[std::stoi(r.rest[7]) + 1] |= std::stoi(r.rest[6]);
  }
  return tables;
}

// The wanted type, not the received one, decides which view of the record's data is read. A record
// of another kind therefore fails on "kind" and may fail on further fields as well.
void expectResult(const MeterResult& got, const DosaltoResult& want) {
  std::vector<Field> f = {{"record number", got.recordNumber, want.recordNumber}, {"kind", got.kind, want.type},
                          {"valid", got.dateTimeValid, want.valid}};
  const std::vector<std::string>& rest = want.rest;
  // A value missing from the model's line becomes "-1", so a short line does not index past the
  // end. It then compares as 255 in a byte field and as 65535 in a 16-bit one.
  auto restAt = [&rest](size_t i) { return i < rest.size() ? rest[i] : std::string("-1"); };
  // Captures f by reference, so each case adds its date and time to the same list before its own
  // fields. These values are compared at full width, without byte().
  auto stamp = [&f, &got](int month, int day, int year, int hour, int minute) {
    f.insert(f.end(), {{"month", got.month, month}, {"day", got.day, day}, {"year", got.year, year},
                       {"hour", got.hour, hour}, {"minute", got.minute, minute}});
  };
  switch (want.type) {
    case kResultKindCalculator: {
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      const uint8_t* b = got.data.bytes;
      // The calculator's eight values are compared as raw bytes, in the order they stand in rest.
      for (size_t i = 0; i < 8; ++i) f.push_back({"calculator value " + std::to_string(i), b[i], byte(restAt(i))});
      break;
    }
    case kResultKindManualInsulin:
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      f.push_back({"acting type", got.data.manualInsulin.actingType, byte(restAt(0))});
      f.push_back({"insulin amount", got.data.manualInsulin.insulinAmount, byte(restAt(1))});
      break;
    case kResultKindTimedInsulin: {
      // The line's time is when the dose was logged; the time that follows it is the record's.
      stamp(std::stoi(restAt(0)), std::stoi(restAt(1)), std::stoi(restAt(2)), std::stoi(restAt(3)),
            std::stoi(restAt(4)));
      const MeterResultTimedInsulin& t = got.data.timedInsulin;
      // The model line's own time is checked against the effective fields here. The effective year
      // goes through byte(), unlike the year in stamp(), so 2024 would compare as 232.
      f.insert(f.end(), {{"effective month", t.effectiveMonth, want.month},
                         {"effective day", t.effectiveDay, want.day},
                         {"effective year", t.effectiveYear, byte(want.year)},
                         {"effective hour", t.effectiveHour, want.hour},
                         {"effective minute", t.effectiveMinute, want.minute},
                         {"units", t.insulinUnits, byte(restAt(5))}});
      break;
    }
    case kResultKindWeeklyPattern: {
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      const MeterResultWeeklyPattern& w = got.data.weeklyPattern;
      f.insert(f.end(), {{"message", w.messageData, byte(restAt(0))},
                         {"records", w.recordCount, static_cast<uint16_t>(std::stoi(restAt(1)))},
                         {"range low", w.rangeLow, byte(restAt(2))},
                         {"range high", w.rangeHigh, byte(restAt(3))},
                         {"test result", w.testResult, byte(restAt(4))},
                         {"test low", w.testLow, byte(restAt(5))},
                         {"test high", w.testHigh, byte(restAt(6))}});
      break;
    }
    case kResultKindKetone: {
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      const MeterResultKetone& k = got.data.ketone;
      f.insert(f.end(), {{"ketone flag", k.ketoneFlag, byte(restAt(0))},
                         {"temperature", k.temperature, byte(restAt(1))},
                         {"battery", k.battery, byte(restAt(2))},
                         {"value", k.value, reading(restAt(3), std::stoi(restAt(0)) != 0)}});
      break;
    }
    case kResultKindTimeChange: {
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      const uint8_t* b = got.data.bytes;
      for (size_t i = 0; i < 5; ++i) f.push_back({"clock before " + std::to_string(i), b[i], byte(restAt(i))});
      break;
    }
    // Types without a case of their own also land here and are checked with the test layout.
    default: {  // a test result (kind 0, and the kinds the meter may add later)
      stamp(want.month, want.day, want.year, want.hour, want.minute);
      const MeterResultTest& t = got.data.test;
      f.insert(f.end(), {{"ketone flag", t.ketoneFlag, byte(restAt(0))},
                         {"temperature", t.temperature, byte(restAt(1))},
                         {"battery", t.battery, byte(restAt(2))},
                         {"meal marker", t.mealMarker, byte(restAt(3))},
                         {"control solution", t.controlSolution, byte(restAt(4))},
                         {"value", t.value, reading(restAt(5), std::stoi(restAt(0)) != 0)},
                         {"tag mask", t.tagMask, static_cast<uint16_t>(std::stoi(restAt(6)))},
                         {"tag table", t.tagTable, static_cast<uint16_t>(std::stoi(restAt(7)))}});
      break;
    }
  }
  // Reached from each case through its break, so the common fields and those of the kind are
  // reported together.
  expectFields(f);
}

}  // namespace

// Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions need a function returning
// void. After a failed copy the rest is still collected, and the failed part keeps its initial
// contents.
Received receive(MALClient& client, int slot) {
  Received got;
  got.top = maltest::makeTop("", 0, 0, 0, 0);
  EXPECT_EQ(0, client.copyOutMeterTop(slot, &got.top));
  got.second = std::make_unique<MeterSecond>(maltest::makeSecond(""));
  EXPECT_EQ(0, client.copyOutMeterSecond(slot, got.second.get()));
  MeterResult result = maltest::makeResult(0, 0);
  // The First call starts the walk and the Next calls continue it on the same slot. Any non-zero
  // return ends it, so a walk that stops early shows up later as a size mismatch. The one buffer
  // is reused, and push_back stores a copy each time.
  for (int rc = client.copyOutFirstResult(slot, &result); rc == 0; rc = client.copyOutNextResult(slot, &result)) {
    got.results.push_back(result);
  }
  MeterTag tag = maltest::makeTag(0, "");
  for (int rc = client.copyOutFirstTag(slot, &tag); rc == 0; rc = client.copyOutNextTag(slot, &tag)) {
    got.tags.push_back(tag);
  }
  MeterReminder reminder = maltest::makeReminder(0, "");
  for (int rc = client.copyOutFirstReminder(slot, &reminder); rc == 0;
       rc = client.copyOutNextReminder(slot, &reminder)) {
    got.reminders.push_back(reminder);
  }
  // Tag tables have no copy-out; the slot's collection does not change until the next read.
  if (MALClientDevice* device = client.getClientDevice(slot); device != nullptr && device->collection != nullptr) {
    // Borrowed from the client's device; the tables are copied out, so Received does not depend on
    // this pointer afterwards.
    const MeterCollection* c = device->collection;
    for (int i = 0; i < meterRecordsHeld(c, kMeterTagTableRecord); ++i) got.tagTables.push_back(c->tagTables[i]);
  } else {
    // Records a failure but lets receive() return, with the tag table list left empty.
    ADD_FAILURE() << "slot " << slot << " holds no collection";
  }
  return got;
}

void expectTop(const MeterTop& top, const DosaltoMeterModel& m) {
  EXPECT_EQ(TEXT_OF(top.serialNumber), meterBytes(m.serialNumber));
  EXPECT_EQ(TEXT_OF(top.softwareVersion), meterBytes(m.softwareVersion));
  int reminders = 0;
  // A reminder of type 0 is an unused entry and is not counted; expectReminders filters by the
  // same test.
  for (const DosaltoReminder& r : m.reminders) reminders += r.type != 0;
  expectFields({{"meter type", top.meterType, kMeterTypeDosalto},
                {"recovery", top.recoveryNeeded, byte(m.recoveryFlag)},
                {"month", top.month, m.month},
                {"day", top.day, m.day},
                {"year", top.year, m.year},
                {"hour", top.hour, m.hour},
                {"minute", top.minute, m.minute},
                {"clock type", top.clockType, m.clockType},
                {"results", top.resultCount, static_cast<long>(m.results.size())},
                {"events", top.eventCount, 0},
                {"reminders", top.reminderCount, reminders},
                {"tags", top.tagCount, tagCountOf(m)},
                {"tag tables", top.tagTableCount, static_cast<long>(resultTagTables(m).size())},
                {"change mask", top.changeMask, 0}});
}

void expectSecond(const MeterSecond& s, const DosaltoMeterModel& m) {
  EXPECT_EQ(TEXT_OF(s.firstName), meterBytes(m.firstName));
  EXPECT_EQ(TEXT_OF(s.lastName), meterBytes(m.lastName));
  EXPECT_EQ(TEXT_OF(s.middleName), meterBytes(m.middleName));
  EXPECT_EQ(TEXT_OF(s.patientId), meterBytes(m.patientId));
  std::vector<Field> f = {
      {"language count", s.languageCount, static_cast<long>(m.languages.size())},
      {"language", s.language, byte(m.language)},
      {"active theme", s.activeTheme, byte(m.activeTheme)},
      {"custom theme size", s.customThemeSize, static_cast<long>(m.customTheme.size())},
      {"weekly status", s.weeklyTrendStatus, byte(m.weeklyTrend[0])},
      {"weekly low", s.weeklyTrendLow, byte(m.weeklyTrend[1])},
      {"weekly high", s.weeklyTrendHigh, byte(m.weeklyTrend[2])},
      {"weekly month", s.weeklyTrendMonth, byte(m.weeklyTrend[3])},
      {"weekly day", s.weeklyTrendDay, byte(m.weeklyTrend[4])},
      {"weekly year", s.weeklyTrendYear, m.weeklyTrend[5]},
      {"weekly hour", s.weeklyTrendHour, byte(m.weeklyTrend[6])},
      {"weekly minute", s.weeklyTrendMinute, byte(m.weeklyTrend[7])},
      {"weekly second", s.weeklyTrendSecond, byte(m.weeklyTrend[8])},
      {"glucose units", s.glucoseUnits, byte(m.glucoseUnits)},
      {"calculator lock", s.calculatorLock, byte(m.insulinLock[0])},
      {"calculator icon", s.calculatorIcon, byte(m.insulinLock[1])},
      {"calculator active", s.calculatorActive, byte(m.calculatorActive)},
      {"insulin on board", s.insulinOnBoard, byte(m.insulinOnBoard[0])},
      {"insulin duration", s.insulinDuration, byte(m.insulinOnBoard[1])},
      {"food units", s.foodUnits, byte(m.foodUnits)},
      {"serving definition", s.servingDefinition, byte(m.servingsDefinition)},
      {"correction set-up", s.correctionSetup, byte(m.correctionSetup)},
      {"dose increment", s.doseIncrement, byte(m.doseIncrement)},
      {"insulin logging", s.insulinLogging, byte(m.insulinLogging[0])},
      {"long-acting logging", s.longActingLogging, byte(m.insulinLogging[1])},
      {"calculator set-up", s.calculatorSetup, byte(m.calculatorSetup[0])},
      {"calculator set-up status", s.calculatorSetupStatus, byte(m.calculatorSetup[1])},
      {"carb ratio by time", s.carbRatioByTime, byte(m.carbRatio.last)},
      {"serving ratio by time", s.servingRatioByTime, byte(m.servingsRatio.last)},
      {"glucose drop by time", s.glucoseDropByTime, byte(m.bgDrop.last)},
      {"target by time", s.targetByTime, byte(m.bgTarget.last)},
      {"target range by time", s.targetRangeByTime, byte(m.bgTargetRange.last)},
      {"correction type", s.correctionType, byte(m.correctionType)},
      {"notification sound", s.notificationSound, byte(m.notificationSound)},
      {"button sound", s.buttonSound, byte(m.buttonSound)},
      {"tag table", s.tagTable, m.tagTable},
      {"tag language", s.tagLanguage, byte(m.tagLanguage)},
      {"tags enabled", s.tagsEnabled, byte(m.tagsEnabled)},
      {"tag order count", s.tagOrderCount, static_cast<long>(m.tagOrder.size())},
      {"reminder order count", s.reminderOrderCount, static_cast<long>(m.reminderOrder.size())},
      {"first start", s.firstStartDone, byte(m.firstStart)},
      {"change mask", s.changeMask, 0},
  };
  // The loop stops at the record's capacity as well as the model's size. The count checked above
  // is still the model's full number of languages.
  for (size_t i = 0; i < m.languages.size() && i < kMeterMaxLanguages; ++i) {
    f.push_back({"language id " + std::to_string(i), s.languageIds[i], byte(m.languages[i].first)});
    f.push_back({"language status " + std::to_string(i), s.languageStatus[i], byte(m.languages[i].second)});
  }
  for (size_t i = 0; i < m.customTheme.size() && i < kMeterCustomThemeMax; ++i) {
    f.push_back({"theme byte " + std::to_string(i), s.customTheme[i], m.customTheme[i]});
  }
  addIndexed(f, "carb ratio", s.carbRatios, m.carbRatio.values);
  addIndexed(f, "serving ratio", s.servingRatios, m.servingsRatio.values);
  addIndexed(f, "glucose drop", s.glucoseDrops, m.bgDrop.values);
  addIndexed(f, "target", s.targets, m.bgTarget.values);
  addIndexed(f, "target low", s.targetRangeLow, m.bgTargetRange.low);
  addIndexed(f, "target high", s.targetRangeHigh, m.bgTargetRange.high);
  addIndexed(f, "meal dose", s.mealDoses, m.mealDoses);
  for (size_t i = 0; i < m.tagOrder.size() && i < kMeterMaxTags; ++i) {
    f.push_back({"tag order " + std::to_string(i), s.tagOrder[i], byte(m.tagOrder[i])});
  }
  for (size_t i = 0; i < m.reminderOrder.size() && i < kMeterMaxReminders; ++i) {
    f.push_back({"reminder order " + std::to_string(i), s.reminderOrder[i], byte(m.reminderOrder[i])});
  }
  for (size_t i = 0; i < m.reminderTexts.size(); ++i) {
    f.push_back({"reminder text number " + std::to_string(i), s.reminderStringLanguage[i],
                 byte(m.reminderTexts[i].number)});
    EXPECT_EQ(TEXT_OF(s.reminderStrings[i]), meterBytes(m.reminderTexts[i].text, 20)) << "reminder text " << i;
  }
  expectFields(f);
}

void expectResults(const std::vector<MeterResult>& results, const DosaltoMeterModel& m) {
  // Must hold before the loop, which uses one index for both lists. Order counts too: result i is
  // compared with the model's result i.
  ASSERT_EQ(results.size(), m.results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("result " + std::to_string(i));
    expectResult(results[i], m.results[i]);
  }
}

void expectReminders(const std::vector<MeterReminder>& reminders, const DosaltoMeterModel& m) {
  // Drops the unused entries so that positions line up with the received list. With model types 1,
  // 0, 2, the second received reminder is compared with the model's third.
  std::vector<DosaltoReminder> set;
  for (const DosaltoReminder& r : m.reminders) {
    if (r.type != 0) set.push_back(r);
  }
  ASSERT_EQ(reminders.size(), set.size());
  for (size_t i = 0; i < set.size(); ++i) {
    SCOPED_TRACE("reminder " + std::to_string(i));
    const MeterReminder& got = reminders[i];
    const DosaltoReminder& want = set[i];
    expectFields({{"type", got.reminderType, byte(want.type)},
                  {"text index", got.stringIndex, want.textIndex},
                  {"status", got.status, byte(want.status)},
                  {"hour", got.hour, byte(want.hour)},
                  {"minute", got.minute, byte(want.minute)},
                  {"changed", got.changed, 0}});
    // Text numbers start at 1, so index 3 reads reminderTexts[2]. For 0 or a number above the
    // maximum there is no text to look up, and only the numeric fields are checked.
    if (want.textIndex >= 1 && want.textIndex <= kMeterMaxReminders) {
      const DosaltoReminderText& t = m.reminderTexts[static_cast<size_t>(want.textIndex - 1)];
      EXPECT_EQ(TEXT_OF(got.text), meterBytes(t.text, 20));
      EXPECT_EQ(got.stringLanguage, byte(t.number));
    }
  }
}

void expectTags(const std::vector<MeterTag>& tags, const DosaltoMeterModel& m) {
  int count = tagCountOf(m);
  // The received list includes gaps, so its size is the last present tag's number, not the number
  // of present tags.
  ASSERT_EQ(tags.size(), static_cast<size_t>(count));
  const DosaltoTagTable& table = m.tagTables.at(m.tagTable);
  for (int n = 0; n < count; ++n) {
    SCOPED_TRACE("tag " + std::to_string(n + 1));
    if (table.tags[static_cast<size_t>(n)].k != 1) continue;  // a gap in the table: nothing stored
    EXPECT_EQ(TEXT_OF(tags[static_cast<size_t>(n)].text), meterBytes(table.tags[static_cast<size_t>(n)].text, 20));
    EXPECT_EQ(tags[static_cast<size_t>(n)].tagTable, m.tagTable);
    EXPECT_EQ(tags[static_cast<size_t>(n)].changed, 0);
  }
}

void expectTagTables(const std::vector<MeterTagTable>& tables, const DosaltoMeterModel& m) {
  std::map<int, int> wanted = resultTagTables(m);
  ASSERT_EQ(tables.size(), wanted.size());
  size_t i = 0;
  for (const auto& [number, mask] : wanted) {
    SCOPED_TRACE("tag table " + std::to_string(number));
    // Received tables must come in ascending table number, matching the map's order; the size
    // check above keeps i in range.
    const MeterTagTable& got = tables[i++];
    // at() throws if a result refers to a table the model does not define, which ends the test
    // instead of comparing against an empty table.
    const DosaltoTagTable& want = m.tagTables.at(number);
    expectFields({{"number", got.tableNumber, number}, {"mask", got.requestMask, mask}, {"info", got.answerValue, byte(want.info)}});
    for (size_t n = 0; n < want.tags.size(); ++n) {
      // Flags and names are checked for absent tags too, unlike in expectTags, which skips them.
      EXPECT_EQ(got.tagFlags[n], byte(want.tags[n].k)) << "tag " << n + 1;
      EXPECT_EQ(TEXT_OF(got.names[n]), meterBytes(want.tags[n].text, 20)) << "tag " << n + 1;
    }
  }
}

void expectCollection(const Received& got, const DosaltoMeterModel& m) {
  {
    SCOPED_TRACE("MeterTop");
    expectTop(got.top, m);
  }
  {
    SCOPED_TRACE("MeterSecond");
    // A failure here returns from expectCollection, so the lists below are not checked. The size
    // assertions inside the list checkers leave only their own function, and the remaining lists
    // are still compared.
    ASSERT_NE(got.second, nullptr);
    expectSecond(*got.second, m);
  }
  expectResults(got.results, m);
  expectReminders(got.reminders, m);
  expectTags(got.tags, m);
  expectTagTables(got.tagTables, m);
}

}  // namespace dosalto_e2e
