// The transformers that walk the range day by day (logbook, daily statistics, meal events) keep
// every figure they give, bit for bit, on realistic and on odd record stores. The digests below
// were taken from the transformers as they were before they were made to index the records by
// day; any change of a cell, a note, a day list or of the order of float additions shows here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "ReportTestSupport.h"
#include "VantrelBuildPaths.h"

using reporttest::Day;
using reporttest::DeviceBuilder;

namespace {

// Text form of every output, hashed (FNV-1a) so that a mismatch is one number to compare.
class Digest {
 public:
  void add(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g;", v);
    add(std::string(text));
  }
  void add(const std::string& text) {
    for (unsigned char c : text) {
      hash_ = (hash_ ^ c) * 1099511628211ULL;
    }
    hash_ = (hash_ ^ 0xFFu) * 1099511628211ULL;
  }
  void add(const CReportTable& table) {
    add(static_cast<double>(table.rowCount()));
    for (size_t r = 0; r < table.rowCount(); ++r) {
      add(static_cast<double>(table.rowWidth(r)));
      for (size_t c = 0; c < table.rowWidth(r); ++c) {
        add(table.at(r, c));
      }
    }
  }
  void add(const stNotesData* notes) {
    add(notes == nullptr ? -1.0 : notes->noteCount);
    for (int k = 0; notes != nullptr && k < notes->noteCount; ++k) {
      add(notes->noteTime[k]);
      add(notes->noteText[k]);
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ULL;
};

struct Range {
  CMRXDate start, end;
};

uint64_t logbookDigest(const Range& r) {
  const CLogBookTrnsFrmrRpt l(r.start, r.end, 70, 180, 60);
  Digest d;
  d.add(l.GetTotalDaysWithData());
  d.add(l.GetTotalWeeksWithData());
  d.add(l.GetMaxRows());
  d.add(l.m_ppdDayRows);
  d.add(l.m_ppdKetoneRows);
  for (int day = 0; day < l.GetTotalDaysWithData(); ++day) {
    d.add(l.DayNotes(day));
  }
  return d.value();
}

uint64_t dailyStatisticsDigest(const Range& r) {
  CDailyStatisticsTrnsFrmrRpt s(r.start, r.end);
  Digest d;
  d.add(s.GetNumberOfDays());
  d.add(s.m_bModerateKetone);
  d.add(s.m_bHighKetone);
  const std::vector<CDailyStatisticsTrnsFrmrRpt::Day> days = s.m_ppnDayList;
  for (const auto& day : days) {
    d.add(day.month);
    d.add(day.day);
    d.add(day.year);
    const CMRXDate date(day.month, day.day, day.year);
    d.add(s.containsValidData(date));
    s.GetDailyStatisticsDayAtrributes(date);
    d.add(s.m_ppdDayTable);
    d.add(s.m_pDayNotes.get());
    d.add(s.m_bDayModerateKetone);
    d.add(s.m_bDayHighKetone);
    for (const std::string& note : s.m_arrRowNotes) {
      d.add(note);
    }
    s.m_arrRowNotes.clear();
  }
  return d.value();
}

uint64_t mealEventDigest(const Range& r) {
  Digest d;
  // Breakfast (its first minute included), lunch and the evening window that reaches into the next day.
  for (const auto& [from, to] : {std::pair{300, 660}, std::pair{660, 1020}, std::pair{1020, 1380}}) {
    const CMealEventTrnsFrmrRpt m(r.start, r.end, from, to, 70, 130, 90, 180, 60);
    d.add(m.GetNumberOfDaysCount());
    d.add(m.m_dResultTable);
    for (const auto& day : m.m_days) {
      d.add(day.month);
      d.add(day.day);
      d.add(day.year);
    }
    std::vector<std::string> notes;
    m.GetRule2and3NotesInfo(notes);
    for (const std::string& note : notes) {
      d.add(note);
    }
  }
  return d.value();
}

// The records of the simulated meter's default scenario, oldest first.
nlohmann::json defaultScenario() {
  std::ifstream in(VANTREL_SOURCE_DIR "/resources/scenarios/dosalto-default.json");
  return nlohmann::json::parse(in);
}

Day shifted(const nlohmann::json& record, int days) {
  int year = 0, month = 0, day = 0;
  CMRXDate::civilFromDays(CMRXDate::civilDays(2000 + record["year"].get<int>(), record["month"].get<int>(),
                                              record["day"].get<int>()) +
                              days,
                          year, month, day);
  return Day{year, month, day};
}

int number(const nlohmann::json& rest, size_t k) {
  const std::string text = rest[k].get<std::string>();
  return text == "HI" ? 600 : text == "LO" ? 20 : std::stoi(text);
}

// Adds one scenario record, `days` days later than in the scenario.
void addRecord(DeviceBuilder& b, const nlohmann::json& record, int days) {
  const Day day = shifted(record, days);
  const int hour = record["hour"], minute = record["minute"];
  const nlohmann::json& rest = record["rest"];
  switch (record["type"].get<int>()) {
    case 0:
      b.glucose(day, hour, minute, number(rest, 5), number(rest, 3), number(rest, 6), number(rest, 7));
      break;
    case 1:
      b.calcDose(day, hour, minute, number(rest, 4), number(rest, 5), number(rest, 2), number(rest, 6),
                 number(rest, 3), number(rest, 7));
      break;
    default:
      b.logged(day, hour, minute, number(rest, 0), number(rest, 1));
      break;
  }
}

// Tag table 0 of the device: the texts of the scenario's first tag table.
void addTagTexts(DeviceBuilder& b, const nlohmann::json& scenario) {
  const nlohmann::json& tags = scenario["tagTables"][0][1]["tags"];
  for (size_t k = 0; k < tags.size() && k < stDeviceObject::kTagOrderCount; ++k) {
    const std::string text = tags[k]["text"];
    std::strncpy(b.device().szGetAllNotes_$gettags[0][k], text.c_str(), stDeviceObject::kNoteSize - 1);
  }
}

// `copies` runs of the scenario back to back, each 90 days before the next, newest record first as
// a meter sends them, as many as the meter holds.
Range fillScenario(DeviceBuilder& b, int copies) {
  const nlohmann::json scenario = defaultScenario();
  const nlohmann::json& records = scenario["results"];
  addTagTexts(b, scenario);
  for (int copy = 0; copy < copies; ++copy) {
    for (auto it = records.rbegin(); it != records.rend() && b.count() < stDeviceObject::kMaxRecords; ++it) {
      addRecord(b, *it, -90 * copy);
    }
  }
  const Day first = shifted(records.front(), -90 * copies - 1), last = shifted(records.back(), 1);
  return Range{CMRXDate(first.month, first.day, first.year), CMRXDate(last.month, last.day, last.year)};
}

// Odd stores: the same day in runs apart (an hour past 23 sorts it among the next day's records),
// minutes past 59, ketones with and without a value, tagged readings, an evening meal whose
// follow-up readings fall after midnight, records outside the range and kind-3 doses.
Range fillOddStore(DeviceBuilder& b) {
  const Day d1{2024, 2, 10}, d2{2024, 2, 11}, d3{2024, 2, 12}, before{2024, 1, 1};
  std::strncpy(b.device().szGetAllNotes_$gettags[3][0], "Exercise", stDeviceObject::kNoteSize - 1);
  std::strncpy(b.device().szGetAllNotes_$gettags[3][2], "A rather long note", stDeviceObject::kNoteSize - 1);
  b.glucose(d3, 0, 20, 140, 2).glucose(d2, 23, 50, 210, 2);
  b.glucose(d2, 2, 0, 160, 0);
  b.glucose(d1, 30, 0, 120, 1, 0b101, 3);  // hour 30 of d1 sorts between d2's 2:00 and 8:00
  b.glucose(d2, 8, 0, 95, 1, 0b100, 3).calcDose(d2, 8, 5, 10, 8, 2, 1, 0, 40);
  b.glucose(d2, 19, 0, 130, 1).calcDose(d2, 19, 5, 12, 10, 2, 0, 2, 60).glucose(d2, 20, 30, 250, 2);
  b.glucose(d2, 22, 10, 180, 2).ketone(d2, 22, 15, 0).ketone(d2, 22, 16, 30).ketone(d2, 22, 17, 9);
  b.glucose(d1, 7, 75, 88, 1).glucose(d1, 7, 0, 101, 1).glucose(d1, 7, 0, 102, 1).glucose(d1, 7, 0, 103, 1);
  b.logged(d1, 21, 0, 1, 30).logged(d1, 12, 0, 0, 7).kind3(d1, 12, 1, 5).calcDose(d1, 12, 0, 9, 6, 3, 0, 0, 50);
  b.glucose(d1, 12, 40, 170, 2).glucose(before, 9, 0, 77, 1).glucose(d1, -3, 0, 66, 1);
  b.glucose(d3, 40, 0, 99, 1).glucose(d1, 13, 0, 700, 2).glucose(d1, 13, 0, 0, 2);
  return Range{CMRXDate(2, 9, 2024), CMRXDate(2, 12, 2024)};
}

struct Case {
  const char* name;
  uint64_t logbook, daily, meal;
};

// The logbook's day blocks: every day with data, a day whose records lie apart counted again.
int logbookDays(const Range& r) { return CLogBookTrnsFrmrRpt(r.start, r.end, 70, 180, 60).GetTotalDaysWithData(); }

void expectDigests(const Case& expected, const Range& range) {
  EXPECT_EQ(logbookDigest(range), expected.logbook) << expected.name << " logbook";
  EXPECT_EQ(dailyStatisticsDigest(range), expected.daily) << expected.name << " daily statistics";
  EXPECT_EQ(mealEventDigest(range), expected.meal) << expected.name << " meal events";
}

TEST(DayTransformerDigestTest, DefaultScenario) {
  DeviceBuilder b;
  const Range range = fillScenario(b, 1);
  EXPECT_EQ(logbookDays(range), 90);
  expectDigests({"default", 4879524372683637976ULL, 17183615300412579314ULL, 6981733096055180055ULL}, range);
}

TEST(DayTransformerDigestTest, DefaultScenarioInServingsAndMmol) {
  DeviceBuilder b;
  b.device().nGluUnits_$gunits = 0;
  b.device().nCalculateFoodEnter_$calfdent = 1;
  const Range range = fillScenario(b, 1);
  expectDigests({"servings mmol", 6745508847218741964ULL, 16474499211709776628ULL, 5516423073140172512ULL}, range);
}

TEST(DayTransformerDigestTest, FourScenariosFillTheMeter) {
  DeviceBuilder b;
  const Range range = fillScenario(b, 4);
  ASSERT_EQ(b.count(), stDeviceObject::kMaxRecords);
  EXPECT_EQ(logbookDays(range), 119);
  expectDigests({"four", 13806782437827655065ULL, 2986834814930008360ULL, 114994778918632898ULL}, range);
}

TEST(DayTransformerDigestTest, OddStore) {
  DeviceBuilder b;
  const Range range = fillOddStore(b);
  EXPECT_EQ(logbookDays(range), 5) << "three dates, two of them in two runs each";
  expectDigests({"odd", 6282491802806887990ULL, 13480786253032303705ULL, 17063160052610208053ULL}, range);
}

}  // namespace
