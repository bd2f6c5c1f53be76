/*
 * Fills a simulated device with records and boils the results of the report transformers down to
 * one 64-bit hash per report. The fill functions put records and tag texts into a DeviceBuilder
 * and return the date range to report on. The digest functions take only that range, so the device
 * data must be in place before one is called. Each builds its transformers, reads their tables,
 * counts and notes in a fixed order and passes them to a Digest, which keeps one running hash.
 * Because the hash depends on order, moving, adding or dropping an add call changes the number
 * even when the report is the same.
 */
#include "ReportDigest.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CRuleEngine.h"
#include "CSnapshotTransformer.h"
#include "VantrelBuildPaths.h"

namespace reporttest {

// Nine significant digits tell any two different floats apart. Doubles that differ only beyond the
// ninth digit give the same text and so the same hash.
void Digest::add(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g;", v);
  add(std::string(text));
}

// The bytes are taken as unsigned, since a negative char would be sign-extended and flip the upper
// bits of the hash as well. The closing 0xFF marks the end of the text, so "ab" then "c" hashes
// differently from "a" then "bc".
void Digest::add(const std::string& text) {
  for (unsigned char c : text) {
    hash_ = (hash_ ^ c) * 1099511628211ULL;
  }
  hash_ = (hash_ ^ 0xFFu) * 1099511628211ULL;
}

// The row count and each row's width go in before the cells, so six equal cells laid out as two
// rows of three differ from three rows of two.
void Digest::add(const CReportTable& table) {
  add(static_cast<double>(table.rowCount()));
  for (size_t r = 0; r < table.rowCount(); ++r) {
    add(static_cast<double>(table.rowWidth(r)));
    for (size_t c = 0; c < table.rowWidth(r); ++c) {
      add(table.at(r, c));
    }
  }
}

// A null pointer counts as -1, which keeps it apart from a note list that is present but empty and
// counts as 0. The loop tests the pointer first because its condition reads the count on each
// pass.
void Digest::add(const stNotesData* notes) {
  add(notes == nullptr ? -1.0 : notes->noteCount);
  for (int k = 0; notes != nullptr && k < notes->noteCount; ++k) {
    add(notes->noteTime[k]);
    add(notes->noteText[k]);
  }
}

// The size comes first so that a value moving from the end of one list to the start of the next
// changes the hash.
void Digest::add(const std::vector<float>& values) {
  add(static_cast<double>(values.size()));
  for (float v : values) {
    add(v);
  }
}

void Digest::add(const std::vector<std::string>& texts) {
  add(static_cast<double>(texts.size()));
  for (const std::string& text : texts) {
    add(text);
  }
}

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
  // The list is copied because the loop calls methods that change the transformer.
  const std::vector<CDailyStatisticsTrnsFrmrRpt::Day> days = s.m_ppnDayList;
  for (const auto& day : days) {
    d.add(day.month);
    d.add(day.day);
    d.add(day.year);
    const CMRXDate date(day.month, day.day, day.year);
    d.add(s.containsValidData(date));
    // This call loads the day's table, notes and ketone flags into members of the transformer, so
    // it has to come before they are read below.
    s.GetDailyStatisticsDayAtrributes(date);
    d.add(s.m_ppdDayTable);
    d.add(s.m_pDayNotes.get());
    d.add(s.m_bDayModerateKetone);
    d.add(s.m_bDayHighKetone);
    for (const std::string& note : s.m_arrRowNotes) {
      d.add(note);
    }
    // Emptied after use so that the notes of one day are not hashed again with the next.
    s.m_arrRowNotes.clear();
  }
  return d.value();
}

uint64_t mealEventDigest(const Range& r) {
  Digest d;
  // The windows are in minutes after midnight and adjoin: 5:00 to 11:00, 11:00 to 17:00 and 17:00
  // to 23:00.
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

uint64_t snapshotDigest(const Range& r) {
  Digest d;
  // Without and with meal targets: they switch the before / after meal counts on.
  for (const float mealMin : {0.0f, 70.0f}) {
    // The second lower limit follows the first: the passes use 0 with 20, then 70 with 90.
    const CSnapshotTransformer s(r.start, r.end, 70, 180, 60, mealMin, 130, mealMin + 20, 180);
    d.add(s.m_dResultTable);
    d.add(s.GetDaysWithOutInsulin());
    std::vector<std::string> notes;
    s.GetRule2and3NotesInfo(notes);
    s.GetRule9NotesInfo(notes);
    s.GetRule10NotesInfo(notes);
    d.add(notes);
  }
  return d.value();
}

uint64_t modalDayDigest(const Range& r) {
  const CModalDayTrnsFrmrRpt m(r.start, r.end, 70, 180, 60);
  Digest d;
  d.add(m.m_dResultTable);
  // Each bucket adds three lists with their sizes, so a reading that moves to a neighbouring
  // bucket shows even if its value is unchanged.
  for (int b = 0; b < CModalDayTrnsFrmrRpt::kBuckets; ++b) {
    d.add(m.bucket(b).glucose);
    d.add(m.bucket(b).hour);
    d.add(m.bucket(b).minute);
  }
  std::vector<std::string> notes;
  m.GetRule1NotesInfo(notes);
  m.GetRule6NotesInfo(notes);
  m.GetRule7NotesInfo(notes);
  d.add(notes);
  return d.value();
}

uint64_t observationNotesDigest(const Range& r) {
  const CSnapshotTransformer snapshot(r.start, r.end, 70, 180, 60, 70, 130, 90, 180);
  const CModalDayTrnsFrmrRpt modalDay(r.start, r.end, 70, 180, 60);
  const CMealEventTrnsFrmrRpt mealEvent(r.start, r.end, 300, 660, 70, 130, 90, 180, 60);
  const CDailyStatisticsTrnsFrmrRpt daily(r.start, r.end);
  Digest d;
  // Both passes read the same four transformers. A new engine and an empty note list each time
  // keep the first pass from affecting the second.
  for (const float previous : {0.0f, 9.0f}) {
    std::vector<std::string> notes;
    CRuleEngine().ExecuteRules(snapshot, modalDay, mealEvent, true, previous, notes, daily);
    d.add(notes);
  }
  return d.value();
}

namespace {
// The records of the simulated meter's default scenario, oldest first.
nlohmann::json defaultScenario() {
  // The path starts at the source directory fixed at build time, so the working directory does not
  // matter. If the file cannot be opened, parse throws instead of giving an empty scenario.
  std::ifstream in(VANTREL_SOURCE_DIR "/resources/scenarios/dosalto-default.json");
  return nlohmann::json::parse(in);
}

// Goes through a running day number so that month ends and leap years come out right: 1 March 2024
// shifted by -1 is 29 February. The scenario stores years without the century.
Day shifted(const nlohmann::json& record, int days) {
  int year = 0, month = 0, day = 0;
  CMRXDate::civilFromDays(
      CMRXDate::civilDays(2000 + record["year"].get<int>(), record["month"].get<int>(), record["day"].get<int>()) +
          days,
      year, month, day);
  return Day{year, month, day};
}

// Readings outside the meter's range are stored as words and become 600 or 20. Other text must
// begin with a number or stoi throws, and k must exist, as the const index operator does not check
// it.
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
      // The columns are not in the builder's order: 5 is the meal insulin, 2 the correction, 6 the
      // insulin on board, 3 the override and 7 the carbohydrates.
      b.calcDose(day, hour, minute, number(rest, 4), number(rest, 5), number(rest, 2), number(rest, 6), number(rest, 3),
                 number(rest, 7));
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
    // Copies at most kNoteSize - 1 bytes, so a longer text is cut and its terminator is the zero
    // already in the last byte.
    std::strncpy(b.device().szGetAllNotes_$gettags[0][k], text.c_str(), stDeviceObject::kNoteSize - 1);
  }
}

}  // namespace

// `copies` runs of the scenario back to back, each 90 days before the next, newest record first as
// a meter sends them, as many as the meter holds.
Range fillScenario(DeviceBuilder& b, int copies) {
  const nlohmann::json scenario = defaultScenario();
  const nlohmann::json& records = scenario["results"];
  addTagTexts(b, scenario);
  for (int copy = 0; copy < copies; ++copy) {
    // Once the store is full, the remaining copies add nothing, so the oldest records are the ones
    // left out.
    for (auto it = records.rbegin(); it != records.rend() && b.count() < stDeviceObject::kMaxRecords; ++it) {
      addRecord(b, *it, -90 * copy);
    }
  }
  // For two copies the start is 181 days before the scenario's first record, while the older copy
  // is shifted by only 90, so its records lie inside the range.
  const Day first = shifted(records.front(), -90 * copies - 1), last = shifted(records.back(), 1);
  return Range{CMRXDate(first.month, first.day, first.year), CMRXDate(last.month, last.day, last.year)};
}

// Odd stores: the same day in runs apart (an hour past 23 sorts it among the next day's records),
// minutes past 59, ketones with and without a value, tagged readings, an evening meal whose follow-
// up readings fall after midnight, records outside the range and kind-3 doses.
Range fillOddStore(DeviceBuilder& b) {
  const Day d1{2024, 2, 10}, d2{2024, 2, 11}, d3{2024, 2, 12}, before{2024, 1, 1};
  std::strncpy(b.device().szGetAllNotes_$gettags[3][0], "Exercise", stDeviceObject::kNoteSize - 1);
  std::strncpy(b.device().szGetAllNotes_$gettags[3][2], "A rather long note", stDeviceObject::kNoteSize - 1);
  b.glucose(d3, 0, 20, 140, 2).glucose(d2, 23, 50, 210, 2);
  b.glucose(d2, 2, 0, 160, 0);
  // 0b101 sets bits 0 and 2, the positions of the two texts put in tag table 3 above.
  b.glucose(d1, 30, 0, 120, 1, 0b101,
            3);  // hour 30 of d1 sorts between d2's 2:00 and 8:00
  b.glucose(d2, 8, 0, 95, 1, 0b100, 3).calcDose(d2, 8, 5, 10, 8, 2, 1, 0, 40);
  b.glucose(d2, 19, 0, 130, 1).calcDose(d2, 19, 5, 12, 10, 2, 0, 2, 60).glucose(d2, 20, 30, 250, 2);
  b.glucose(d2, 22, 10, 180, 2).ketone(d2, 22, 15, 0).ketone(d2, 22, 16, 30).ketone(d2, 22, 17, 9);
  // Three readings share 7:00, so their order in a report depends on how equal times are handled.
  b.glucose(d1, 7, 75, 88, 1).glucose(d1, 7, 0, 101, 1).glucose(d1, 7, 0, 102, 1).glucose(d1, 7, 0, 103, 1);
  b.logged(d1, 21, 0, 1, 30).logged(d1, 12, 0, 0, 7).kind3(d1, 12, 1, 5).calcDose(d1, 12, 0, 9, 6, 3, 0, 0, 50);
  b.glucose(d1, 12, 40, 170, 2).glucose(before, 9, 0, 77, 1).glucose(d1, -3, 0, 66, 1);
  b.glucose(d3, 40, 0, 99, 1).glucose(d1, 13, 0, 700, 2).glucose(d1, 13, 0, 0, 2);
  // CMRXDate takes month, day, year, unlike Day, which starts with the year. The reading of 1
  // January falls before this range.
  return Range{CMRXDate(2, 9, 2024), CMRXDate(2, 12, 2024)};
}

Range fillTiedStore(DeviceBuilder& b, int records) {
  std::strncpy(b.device().szGetAllNotes_$gettags[1][0], "Sport", stDeviceObject::kNoteSize - 1);
  std::strncpy(b.device().szGetAllNotes_$gettags[1][1], "Ill", stDeviceObject::kNoteSize - 1);
  std::strncpy(b.device().szGetAllNotes_$gettags[1][4], "Stress", stDeviceObject::kNoteSize - 1);
  uint32_t state = 12345;
  auto next = [&state](int bound) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped
    // before the remainder is taken. The result runs from 0 to bound - 1.
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(bound));
  };
  constexpr int kHours[] = {7, 8, 12, 19, 23};
  for (int k = 0; k < records; ++k) {
    // Ten days, five hours and two minutes allow only 100 different times, so any store of more
    // than 100 records must contain ties.
    const Day day{2024, 2, 1 + next(10)};
    const int hour = kHours[next(5)], minute = 30 * next(2);
    switch (next(6)) {
      case 0:
        b.calcDose(day, hour, minute, 4 + next(20), 2 + next(10), next(6) - 2, next(3), next(3) - 1, 10 + next(80));
        break;
      case 1:
        b.logged(day, hour, minute, next(2), 1 + next(40));
        break;
      case 2:
        b.ketone(day, hour, minute, next(4) * 7);
        break;
      default:
        b.glucose(day, hour, minute, 40 + next(300), next(3), next(32), next(2));
        break;
    }
  }
  return Range{CMRXDate(1, 30, 2024), CMRXDate(2, 12, 2024)};
}

}  // namespace reporttest
