// Scenarios that keep their history up to the meter's clock: every family's file may start its
// clock at the computer's time and move its records with it, by whole days or exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "DosaltoScenario.h"
#include "VantrelScenario.h"
#include "ZentryScenario.h"

namespace {

namespace chr = std::chrono;

// A record's or clock's fields, as the test reads them back from each family's model.
struct Stamp {
  int year, month, day, hour, minute;
  bool operator==(const Stamp&) const = default;
};

std::string show(const Stamp& s) {
  char text[40];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", s.year, s.month, s.day, s.hour, s.minute);
  return text;
}

// The computer's wall clock `offsetMinutes` from now, read apart from the code under test: the
// moment moved, then shown in the computer's zone (across a change of the clocks the wall clock
// moves by an hour more or less).
Stamp computerNow(int offsetMinutes = 0) {
  const time_t now = time(nullptr) + static_cast<time_t>(offsetMinutes) * 60;
  struct tm t {};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

// `s` moved by `days` calendar days (std::chrono's civil calendar), its time of day kept.
Stamp plusDays(const Stamp& s, long days) {
  const chr::year_month_day moved{chr::sys_days{chr::year{s.year} / s.month / s.day} + chr::days{days}};
  return {int(moved.year()), int(unsigned(moved.month())), int(unsigned(moved.day())), s.hour, s.minute};
}

long daysFrom(const Stamp& from, const Stamp& to) {
  const auto day = [](const Stamp& s) { return chr::sys_days{chr::year{s.year} / s.month / s.day}; };
  return (day(to) - day(from)).count();
}

long minutesOf(const Stamp& s) {
  return long(chr::sys_days{chr::year{s.year} / s.month / s.day}.time_since_epoch().count()) * 1440 + s.hour * 60 +
         s.minute;
}

// One family: writes a scenario with its clock at `clock`, records at `records` and the extra keys;
// reads back the clock and the records its parser made, or the parser's error.
struct Family {
  const char* name;
  std::string (*write)(const Stamp& clock, const std::vector<Stamp>& records, const std::string& keys);
  bool (*read)(const std::string& json, Stamp& clock, std::vector<Stamp>& records, std::string& error);
};

std::string dosaltoJson(const Stamp& c, const std::vector<Stamp>& records, const std::string& keys) {
  char head[160];
  snprintf(head, sizeof head, "{%s\"month\": %d, \"day\": %d, \"year\": %d, \"hour\": %d, \"minute\": %d, \"results\": [",
           keys.c_str(), c.month, c.day, c.year - 2000, c.hour, c.minute);
  std::string json = head;
  for (size_t i = 0; i < records.size(); ++i) {
    const Stamp& r = records[i];
    char row[160];
    snprintf(row, sizeof row, "%s{\"type\": 1, \"recordNumber\": %zu, \"month\": %d, \"day\": %d, \"year\": %d, "
             "\"hour\": %d, \"minute\": %d}", i ? ", " : "", i + 1, r.month, r.day, r.year - 2000, r.hour, r.minute);
    json += row;
  }
  return json + "]}";
}

bool dosaltoRead(const std::string& json, Stamp& clock, std::vector<Stamp>& records, std::string& error) {
  DosaltoMeterModel m;
  if (!parseDosaltoScenario(json, m, error)) return false;
  clock = {2000 + m.year, m.month, m.day, m.hour, m.minute};
  for (const DosaltoResult& r : m.results) records.push_back({2000 + r.year, r.month, r.day, r.hour, r.minute});
  return true;
}

std::string vantrelJson(const Stamp& c, const std::vector<Stamp>& records, const std::string& keys) {
  char head[200];
  snprintf(head, sizeof head, "{%s\"clock\": {\"year\": %d, \"month\": %d, \"day\": %d, \"hour\": %d, \"minute\": %d}, "
           "\"results\": [", keys.c_str(), c.year, c.month, c.day, c.hour, c.minute);
  std::string json = head;
  for (size_t i = 0; i < records.size(); ++i) {
    const Stamp& r = records[i];
    char row[160];
    snprintf(row, sizeof row, "%s{\"value\": \"120\", \"year\": %d, \"month\": %d, \"day\": %d, \"hour\": %d, "
             "\"minute\": %d}", i ? ", " : "", r.year, r.month, r.day, r.hour, r.minute);
    json += row;
  }
  return json + "]}";
}

bool vantrelRead(const std::string& json, Stamp& clock, std::vector<Stamp>& records, std::string& error) {
  VantrelScenario s;
  if (!parseVantrelScenario(json, s, error)) return false;
  clock = {s.clock.year, s.clock.month, s.clock.day, s.clock.hour, s.clock.minute};
  for (const VantrelReading& r : s.results) records.push_back({r.year, r.month, r.day, r.hour, r.minute});
  return true;
}

std::string zentryJson(const Stamp& c, const std::vector<Stamp>& records, const std::string& keys) {
  const auto date = [](const Stamp& s) { return show(s).substr(0, 10); };
  const auto time = [](const Stamp& s) { return show(s).substr(11); };
  std::string json = "{" + keys + "\"clock\": \"" + date(c) + " " + time(c) + ":00\", \"events\": [";
  for (size_t i = 0; i < records.size(); ++i) {
    json += std::string(i ? ", " : "") + "{\"date\": \"" + date(records[i]) + "\", \"time\": \"" + time(records[i]) +
            "\"}";
  }
  return json + "]}";
}

bool zentryRead(const std::string& json, Stamp& clock, std::vector<Stamp>& records, std::string& error) {
  ZentryScenario s;
  if (!parseZentryScenario(json, s, error)) return false;
  int second = 0;
  parseZentryDateTime(s.clock.substr(0, 10), s.clock.substr(11), &clock.year, &clock.month, &clock.day, &clock.hour,
                      &clock.minute, &second);
  for (const ZentryEvent& e : s.events) {
    Stamp r{};
    parseZentryDateTime(e.date, e.time, &r.year, &r.month, &r.day, &r.hour, &r.minute, &second);
    records.push_back(r);
  }
  return true;
}

const Family kFamilies[] = {{"dosalto", dosaltoJson, dosaltoRead},
                            {"vantrel", vantrelJson, vantrelRead},
                            {"zentry", zentryJson, zentryRead}};

// The scenario's own clock and records: the last reading two hours before it, one at a quarter
// past midnight, one on a leap day and one across the turn of the year.
const Stamp kWritten{2026, 12, 13, 10, 15};
const std::vector<Stamp> kRecords = {
    {2026, 12, 13, 8, 15}, {2026, 12, 1, 0, 15}, {2024, 2, 29, 23, 45}, {2025, 12, 31, 23, 59}};

}  // namespace

// Moved by whole days, every record keeps its time of day and stands as many days before the
// meter's clock as before the scenario's: the clock is the computer's, whatever the day.
TEST(ScenarioClockTest, RecordsMoveByWholeDaysToTheComputersClock) {
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    Stamp clock{};
    std::vector<Stamp> records;
    std::string error;
    const Stamp before = computerNow();
    ASSERT_TRUE(family.read(family.write(kWritten, kRecords, "\"clockOffsetMinutes\": 0, \"moveRecords\": \"days\", "),
                            clock, records, error))
        << error;
    const Stamp after = computerNow();
    ASSERT_TRUE(clock == before || clock == after) << show(clock) << " is not the computer's " << show(before);
    const long days = daysFrom(kWritten, clock);
    ASSERT_EQ(records.size(), kRecords.size());
    for (size_t i = 0; i < kRecords.size(); ++i) {
      EXPECT_EQ(show(records[i]), show(plusDays(kRecords[i], days))) << "record " << i << " moved " << days << " days";
    }
  }
}

// Moved exactly, the last reading stands as many minutes before the meter's clock as it stood
// before the scenario's; an offset clock takes its records along.
TEST(ScenarioClockTest, RecordsMoveExactlyWithAClockSetOff) {
  for (const Family& family : kFamilies) {
    for (int offset : {0, -90}) {
      SCOPED_TRACE(std::string(family.name) + " offset " + std::to_string(offset));
      Stamp clock{};
      std::vector<Stamp> records;
      std::string error;
      const std::string keys =
          "\"clockOffsetMinutes\": " + std::to_string(offset) + ", \"moveRecords\": \"exact\", ";
      ASSERT_TRUE(family.read(family.write(kWritten, kRecords, keys), clock, records, error)) << error;
      const long now = minutesOf(computerNow(offset));
      EXPECT_LE(std::labs(minutesOf(clock) - now), 1) << show(clock);
      for (size_t i = 0; i < kRecords.size(); ++i) {
        EXPECT_EQ(minutesOf(clock) - minutesOf(records[i]), minutesOf(kWritten) - minutesOf(kRecords[i]))
            << "record " << i << ": " << show(records[i]);
      }
    }
  }
}

// Without "moveRecords" (or with "none") a test's fixed dates stay where it put them, also with
// the clock at the computer's time; a clock given by its fields moves nothing.
TEST(ScenarioClockTest, FixedDatesStayFixed) {
  for (const Family& family : kFamilies) {
    for (const std::string keys : {"", "\"clockOffsetMinutes\": 0, ", "\"moveRecords\": \"none\", ",
                                   "\"moveRecords\": \"days\", "}) {
      SCOPED_TRACE(std::string(family.name) + " with " + keys);
      Stamp clock{};
      std::vector<Stamp> records;
      std::string error;
      ASSERT_TRUE(family.read(family.write(kWritten, kRecords, keys), clock, records, error)) << error;
      ASSERT_EQ(records.size(), kRecords.size());
      for (size_t i = 0; i < kRecords.size(); ++i) EXPECT_EQ(show(records[i]), show(kRecords[i]));
      if (keys.find("clockOffsetMinutes") == std::string::npos) {
        EXPECT_EQ(show(clock), show(kWritten));
      }
    }
  }
}

// A malformed key is refused by name, and so is a move that would carry a record past the years
// a meter shows; nothing is half-moved.
TEST(ScenarioClockTest, BadKeysAndMovesBeyondTheMetersYearsAreRefused) {
  struct Case {
    std::string keys;
    Stamp clock;
    std::vector<Stamp> records;
    const char* named;
  };
  const std::vector<Case> cases = {
      {"\"moveRecords\": \"weeks\", ", kWritten, kRecords, "moveRecords"},
      {"\"moveRecords\": 1, ", kWritten, kRecords, "moveRecords"},
      {"\"clockOffsetMinutes\": \"soon\", ", kWritten, kRecords, "clockOffsetMinutes"},
      {"\"clockOffsetMinutes\": 99999999, ", kWritten, kRecords, "clockOffsetMinutes"},
      // Written in 2000 with a record at the end of 2099: moved up to today it leaves the century.
      {"\"clockOffsetMinutes\": 0, \"moveRecords\": \"days\", ", {2000, 1, 1, 0, 0}, {{2099, 12, 31, 12, 0}}, "2000-2099"},
  };
  for (const Family& family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family.name) + " with " + c.keys);
      Stamp clock{};
      std::vector<Stamp> records;
      std::string error;
      EXPECT_FALSE(family.read(family.write(c.clock, c.records, c.keys), clock, records, error));
      EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
  }
}
