/*
 * Checks a Dosalto scenario in both directions: a meter model is written to JSON, or JSON text is
 * given directly, and parseDosaltoScenario fills a model from it or refuses it with an error. The
 * refusal tests put a known value in the model first, so they also show that a failed parse leaves
 * that value alone. One test loads the default scenario from the source tree and measures whether
 * its records are varied and few enough to use. The clock test compares the parsed fields with the
 * computer's own clock, read just before and just after the parse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "DosaltoScenario.h"
#include "VantrelBuildPaths.h"

namespace {

TEST(DosaltoScenarioTest, ModelRoundTripsThroughJson) {
  DosaltoMeterModel model;
  model.serialNumber = "DOS777";
  model.firstName = "Åsa";
  model.tagTables[3].tags[10] = {1, "Late"};
  model.carbRatio.values[2] = 17;
  // Eight numbers come first, then the texts that land in `rest`; the "-2" at index 2 is the one
  // read back below, which shows that a signed text survives the trip.
  model.results.push_back({1, 9, 4, 1, 26, 8, 0, 1, {"0", "0", "-2", "0", "7", "9", "0", "45"}});
  DosaltoMeterModel back;
  std::string error;
  ASSERT_TRUE(parseDosaltoScenario(dosaltoScenarioJson(model), back, error)) << error;
  EXPECT_EQ(back.serialNumber, "DOS777");
  EXPECT_EQ(back.firstName, "Åsa");
  EXPECT_EQ(back.tagTables[3].tags[10].text, "Late");
  EXPECT_EQ(back.carbRatio.values[2], 17);
  ASSERT_EQ(back.results.size(), 1u);
  EXPECT_EQ(back.results[0].rest[2], "-2");
}

TEST(DosaltoScenarioTest, MissingKeysKeepDefaultsAndBadFilesAreRefused) {
  DosaltoMeterModel model;
  std::string error;
  ASSERT_TRUE(parseDosaltoScenario(R"({"serialNumber":"X1"})", model, error)) << error;
  EXPECT_EQ(model.serialNumber, "X1");
  EXPECT_EQ(model.doseIncrement, 1);

  model.serialNumber = "KEEP";
  // In order: JSON cut short, a number where a text belongs, a text where a number belongs inside
  // a nested record, and a valid document whose root is an array instead of an object.
  for (const char* bad : {"{", R"({"serialNumber": 5})", R"({"results": [{"type": "x"}]})", "[]"}) {
    EXPECT_FALSE(parseDosaltoScenario(bad, model, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(model.serialNumber, "KEEP") << "a refused file changes nothing";
  }
  std::string tooMany = R"({"results": [)";
  // Builds 1025 empty records, with a comma before each one except the first, so the text is
  // well-formed JSON and its length is what stands out.
  for (int i = 0; i < 1025; ++i) tooMany += std::string(i ? "," : "") + "{}";
  tooMany += "]}";
  EXPECT_FALSE(parseDosaltoScenario(tooMany, model, error));
  EXPECT_FALSE(loadDosaltoScenario("/nonexistent/scenario.json", model, error));
}

TEST(DosaltoScenarioTest, DefaultScenarioHoldsNinetyDaysOfUsableRecords) {
  DosaltoMeterModel model;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(VANTREL_SOURCE_DIR "/resources/scenarios/dosalto-default.json", model, error))
      << error;
  ASSERT_GT(model.results.size(), 500u);
  ASSERT_LE(model.results.size(), 1014u) << "all results fit the application's arrays";
  std::set<int> numbers, days;
  int lows = 0, highs = 0, doses = 0, basal = 0;
  for (const DosaltoResult& r : model.results) {
    EXPECT_TRUE(numbers.insert(r.recordNumber).second) << "record numbers are unique";
    // Gives each calendar day its own number: month * 32 + day runs from 33 to 415, so one year's
    // highest key stays below the next year's lowest, 400 + 33. For example, 4 January of year 26
    // gives 10400 + 32 + 4 = 10436.
    days.insert(r.year * 400 + r.month * 32 + r.day);
    // "HI" and "LO" stand in the value's place without being numbers, and std::stoi would throw on
    // them, so they are left out of the low and high counts.
    if (r.type == 0 && r.rest[5] != "HI" && r.rest[5] != "LO") {
      int value = std::stoi(r.rest[5]);
      lows += value < 70;
      highs += value > 250;
    }
    doses += r.type == 1;
    basal += r.type == 2 && r.rest[0] == "1";
  }
  EXPECT_EQ(days.size(), 90u);
  EXPECT_GT(lows, 0);
  EXPECT_GT(highs, 0);
  EXPECT_GT(doses, 200);
  EXPECT_GT(basal, 80);
  EXPECT_FALSE(model.firstName.empty());
  // The table the model selects must exist among its tables; count() looks it up without adding an
  // entry, as operator[] would.
  EXPECT_EQ(model.tagTables.count(model.tagTable), 1u);
}

// A scenario file whose texts are all the meter can hold, but for the one `change` sets.
std::string withText(void (*change)(DosaltoMeterModel&)) {
  DosaltoMeterModel model;
  model.lastName = "M\xC3\xA4kinen";
  model.tagTables[1].tags[0] = {1, "Caf\xC3\xA9"};
  // Runs last, so that `change` can also overwrite the two texts set above.
  change(model);
  return dosaltoScenarioJson(model);
}

TEST(DosaltoScenarioTest, TextsTheMeterCannotHoldAreRefusedNamingTheField) {
  struct Case {
    std::string json;
    // Each part must occur somewhere in the error; the wording around it is left open.
    std::vector<std::string> inError;
  } cases[] = {
      {R"({"lastName": "Łukasz"})", {"lastName", "U+0141"}},
      {R"({"firstName": "Anna,Maria"})", {"firstName", "\",\""}},
      {R"({"patientId": "A\u0081"})", {"patientId", "U+0081"}},
      {withText([](DosaltoMeterModel& m) { m.reminderTexts[1].text = "Walk\n"; }), {"reminderTexts[1].text", "U+000A"}},
      {withText([](DosaltoMeterModel& m) { m.tagTables[4].tags[1].text = "\xCE\xA3"; }),
       {"tagTables[4].tags[1].text", "U+03A3"}},
      {R"({"serialNumber": "DOS☃"})", {"serialNumber", "U+2603"}},
      // A scenario file is UTF-8: a raw Windows-1252 byte is no text of it.
      {"{\"lastName\": \"M\xE4kinen\"}", {"UTF-8"}},
  };
  for (const Case& c : cases) {
    DosaltoMeterModel model;
    model.lastName = "untouched";
    std::string error;
    EXPECT_FALSE(parseDosaltoScenario(c.json, model, error)) << c.json;
    for (const std::string& part : c.inError) EXPECT_NE(error.find(part), std::string::npos) << c.json << ": " << error;
    EXPECT_EQ(model.lastName, "untouched") << "a refused file changes nothing";
  }
  DosaltoMeterModel model;
  std::string error;
  // The euro sign lies outside Latin-1 but has a place in Windows-1252, so this text is accepted,
  // together with the two accented ones that withText sets.
  ASSERT_TRUE(parseDosaltoScenario(withText([](DosaltoMeterModel& m) { m.patientId = "\xE2\x82\xAC-12"; }), model, error))
      << error;
  EXPECT_EQ(model.lastName, "M\xC3\xA4kinen");
  EXPECT_EQ(model.tagTables[1].tags[0].text, "Caf\xC3\xA9");
  EXPECT_EQ(model.patientId, "\xE2\x82\xAC-12");
}

}  // namespace

namespace {

// The computer's local time, as the meter shows it, moved by `minutes`.
std::string localClock(time_t at, int minutes) {
  // The moment is moved before it is split into fields, so the offset carries over hours, days and
  // months, and the zone's rules for the new moment apply.
  at += static_cast<time_t>(minutes) * 60;
  struct tm f = {};
  localtime_r(&at, &f);
  char text[40];
  // tm_mon counts from 0 and tm_year from 1900, so 2026 is held as 126 and shown as 26. Nothing is
  // padded with zeros, just as in the text this is compared with.
  snprintf(text, sizeof text, "%d/%d/%d %d:%d", f.tm_mon + 1, f.tm_mday, f.tm_year % 100, f.tm_hour, f.tm_min);
  return text;
}

}  // namespace

// A scenario may start the meter's clock at the computer's time set off by a given amount; the
// clock fields then give way. An offset beyond any meter's reach is refused.
TEST(DosaltoScenarioTest, ClockOffsetStartsTheClockFromTheComputersTime) {
  // No offset, one that goes back over at least one hour boundary, and one of 1447 minutes, which
  // always lands on a later date.
  for (int offset : {0, -90, 24 * 60 + 7}) {
    DosaltoMeterModel model;
    std::string error;
    const time_t before = time(nullptr);
    ASSERT_TRUE(parseDosaltoScenario(
        "{\"month\": 2, \"day\": 3, \"year\": 20, \"hour\": 4, \"minute\": 5, \"clockOffsetMinutes\": " +
            std::to_string(offset) + "}",
        model, error))
        << error;
    const time_t after = time(nullptr);
    char got[40];
    snprintf(got, sizeof got, "%d/%d/%d %d:%d", model.month, model.day, model.year, model.hour, model.minute);
    // The minute may turn between the two readings of the computer's clock.
    EXPECT_TRUE(got == localClock(before, offset) || got == localClock(after, offset))
        << got << " for offset " << offset << ", expected " << localClock(before, offset);
  }
  DosaltoMeterModel model;
  std::string error;
  EXPECT_FALSE(parseDosaltoScenario("{\"clockOffsetMinutes\": 999999999}", model, error));
  EXPECT_NE(error.find("clockOffsetMinutes"), std::string::npos) << error;
}
