/*
 * Turns the ordered records into per-day tables for the daily statistics. Construction first has
 * the shared arrays ready, then tests each day of the range without building its table, keeps
 * those with data, and computes the last day in full. For a full day, ComputeDay puts the records
 * into one queue per kind of value and lists a minute for each row wanted; WriteTable then sorts
 * those minutes and draws the queues down against them. This relies on slots running oldest first,
 * which leaves the queues in time order.
 */
#include "CDailyStatisticsTrnsFrmrRpt.h"

#include <algorithm>
#include <cmath>

#include "CTransformer.h"

using reportengine::SlotDate;

namespace {

float total(const std::vector<float>& values) {
  return static_cast<float>(CTransformer::FindTotal(values.data(), static_cast<int>(values.size())));
}

// Ketone in tenths of mmol/L, (10 x K + 9) / 18 cut to a whole number, without overflow.
int64_t ketoneTenths(int64_t k) { return (10 * k + 9) / 18; }

}  // namespace

CDailyStatisticsTrnsFrmrRpt::CDailyStatisticsTrnsFrmrRpt(CMRXDate start, CMRXDate end) {
  ShareOrderedDeviceData(reportengine::uiDeviceData());
  GetDailyStatisticsAttributes(reportengine::slotDateOf(start), reportengine::slotDateOf(end));
}

void CDailyStatisticsTrnsFrmrRpt::GetDailyStatisticsAttributes(const SlotDate& start, const SlotDate& end) {
  m_bModerateKetone = false;
  m_bHighKetone = false;
  m_ppnDayList.clear();
  const SlotsByDate& index = IndexSlotsByDate();
  // No day is current before the first slot, so the oldest day of a full record store is listed.
  bool haveDay = false;
  SlotDate current;
  for (const auto& [i, date] : index.counted) {
    if ((!haveDay || date != current) && date >= start && date <= end) {
      haveDay = true;
      current = date;
      // ComputeDay only raises these two flags, so they must be lowered before each day or one
      // day's ketones would show on the next.
      m_bDayModerateKetone = false;
      m_bDayHighKetone = false;
      if (!ComputeDay(index.dayOf(i), false)) {
        continue;
      }
      m_ppnDayList.push_back(Day{date.month, date.day, date.year});
      m_bModerateKetone = m_bModerateKetone || m_bDayModerateKetone;
      m_bHighKetone = m_bHighKetone || m_bDayHighKetone;
    }
    // With the oldest slot first, nothing after a date past the end can be in range. A slot whose
    // day is 0 or less ends the walk as well.
    if (date > end || m_fOrdered_Date_$result[i] <= 0.0f) {
      break;
    }
  }
  // The days above were only sorted into valid and not; the report is left holding the last of
  // them computed in full, as a caller may read it before computing a day of its own.
  if (haveDay) {
    m_bDayModerateKetone = false;
    m_bDayHighKetone = false;
    // The day used is the last one tried, even when it gave no rows. WriteTable appends to the row
    // texts, so they are emptied afterwards and the caller's first day starts at index 0.
    ComputeDay(index.of(current), true);
    m_arrRowNotes.clear();
  }
}

bool CDailyStatisticsTrnsFrmrRpt::containsValidData(CMRXDate day) {
  const bool valid = ComputeDay(reportengine::slotDateOf(day));
  m_arrRowNotes.clear();
  return valid;
}

void CDailyStatisticsTrnsFrmrRpt::GetDailyStatisticsDayAtrributes(CMRXDate day) {
  ComputeDay(reportengine::slotDateOf(day));
}

void CDailyStatisticsTrnsFrmrRpt::InitialiseToZero() {
  for (TimedValues* values : {&m_glucose, &m_ketone, &m_longActing, &m_rapid, &m_kind3, &m_carbs, &m_corrections,
                              &m_mealBolus, &m_overrides}) {
    values->clear();
  }
}

bool CDailyStatisticsTrnsFrmrRpt::ComputeDay(const SlotDate& day) {
  // The arrays may have been built again since this report was: the index is of them as they are now.
  const SlotsByDate& index = IndexSlotsByDate();
  return ComputeDay(index.of(day), true);
}

bool CDailyStatisticsTrnsFrmrRpt::ComputeDay(std::span<const int> slots, bool whole) {
  InitialiseToZero();
  m_pDayNotes.reset();
  std::vector<int>& rowTimes = m_rowTimes;
  rowTimes.clear();
  const float carbScale = m_nCalFoodType == 1 ? 0.5f : 1.0f;

  for (const int i : slots) {
    const int t = SlotMinuteOfDay(i);
    const int kind = SlotKind(i);
    const int ketone = IntOf(m_fOrdered_K_$result[i]);
    const float g = m_fGluValue[i];
    if (kind == 0 && ketone == 0 && g > 0.0f && g <= 600.0f) {
      m_glucose.add(g, t);
      rowTimes.push_back(t);
      if (whole) {
        AddNotes(i, t, rowTimes);
      }
    } else if (kind == 0 && (ketone == reportengine::kNoValueKetone || ketone > 0)) {
      m_ketone.add(m_fOrdered_K_$result[i], t);
      rowTimes.push_back(t);
      // Examples: 9 gives 99 / 18 = 5, neither flag; 10 gives 109 / 18 = 6 and 27 gives 279 / 18 =
      // 15, both moderate; 28 gives 289 / 18 = 16, high.
      const int64_t tenths = ketoneTenths(ketone);
      m_bDayModerateKetone = m_bDayModerateKetone || (tenths >= 6 && tenths <= 15);
      m_bDayHighKetone = m_bDayHighKetone || tenths > 15;
    } else if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      const float meal = m_fOrdered_MealInsulin_$result[i];
      const float c = m_fOrdered_CorrVal_$result[i];
      const float b = m_fOrdered_IOB_$result[i];
      const float carbs = m_fOrdered_GB_$result[i];
      const float correction = std::trunc(c - b);
      bool any = false;
      if (meal > 0.0f) {
        // A negative c - b is taken off the meal dose before halving: meal 10, c 2 and b 6 give
        // (10 - 4) x 0.5 = 3.
        m_mealBolus.add(c - b < 0.0f ? (meal + (c - b)) * 0.5f : meal * 0.5f, t);
        any = true;
      }
      // With m_nStatusInsCalc set, even 0 carbohydrate is entered, and that alone gives the record
      // a row.
      if (m_nStatusInsCalc != 0 || carbs > 0.0f) {
        m_carbs.add(carbs * carbScale, t);
        any = true;
      }
      // The difference was cut to a whole number first: c 5 and b 2.5 give 2, entered as 1. A c of
      // 127 with b at 0 gives no correction.
      if (((c > 0.0f && c != 127.0f) || b != 0.0f) && correction > 0.0f) {
        m_corrections.add(correction * 0.5f, t);
        any = true;
      }
      if (m_fOrdered_OverRideVal_$result[i] != 0.0f) {
        m_overrides.add(m_fOrdered_OverRideVal_$result[i] * 0.5f, t);
        any = true;
      }
      if (any) {
        rowTimes.push_back(t);
      }
    } else if (kind == 2) {
      const int acting = IntOf(m_fOrdered_ActingType[i]);
      if (acting == 1 && m_fOrdered_InsulinBasal_$result[i] > 0.0f) {
        m_longActing.add(m_fOrdered_InsulinBasal_$result[i] * 0.5f, t);
        rowTimes.push_back(t);
      } else if (acting == 0 && m_fOrdered_nInsulinBolus_$result[i] > 0.0f) {
        m_rapid.add(m_fOrdered_nInsulinBolus_$result[i] * 0.5f, t);
        rowTimes.push_back(t);
      }
    } else if (kind == 3 && m_fOrdered_nInsUnits_$result[i] > 0.0f) {
      m_kind3.add(m_fOrdered_nInsUnits_$result[i] * 0.5f, t);
      rowTimes.push_back(t);
    }
  }
  // Notes cannot change this answer: they come only with a glucose reading, which has already
  // listed its own time. So the short pass agrees with the full one.
  const bool valid = !rowTimes.empty();
  if (whole) {
    WriteTable(rowTimes);
  }
  return valid;
}

// Notes of a glucose reading; every note after the reading's first gets a table row of its own.
void CDailyStatisticsTrnsFrmrRpt::AddNotes(int slot, int t, std::vector<int>& rowTimes) {
  const int mask = IntOf(m_nSmartTagNumber_$result[slot]);
  const int table = IntOf(m_nTableNumber_$result[slot]);
  bool first = true;
  for (int bit = 0; bit < reportengine::kTagsPerTable; ++bit) {
    if ((mask & (1 << bit)) == 0) {
      continue;
    }
    const std::string note = TagText(table, bit);
    if (note.empty()) {
      continue;
    }
    if (!m_pDayNotes) {
      m_pDayNotes = std::make_unique<stNotesData>();
    }
    stNotesData& notes = *m_pDayNotes;
    if (notes.noteCount >= stNotesData::kMaxNotes) {
      return;
    }
    notes.noteTime[notes.noteCount] = t;
    notes.noteText[notes.noteCount] = note;  // whole: the page fits it to its cell
    ++notes.noteCount;
    // The first note shares the reading's own row: three notes add two more times, making three
    // rows for that minute.
    if (!first) {
      rowTimes.push_back(t);
    }
    first = false;
  }
}

void CDailyStatisticsTrnsFrmrRpt::WriteTable(std::vector<int>& rowTimes) {
  std::sort(rowTimes.begin(), rowTimes.end());
  CReportTable& table = m_ppdDayTable;
  table.reset(5, 7);
  table.set(0, 1, 24);
  table.set(0, 2, 2);
  const bool mgdl = m_nGluUnits == 1;
  table.set(1, 1, mgdl ? 350.0f : reportengine::displayOf(350, m_nGluUnits));
  table.set(1, 2, mgdl ? 70.0f : reportengine::displayOf(50, m_nGluUnits));
  int note = 0;
  const int noteCount = m_pDayNotes ? m_pDayNotes->noteCount : 0;
  size_t n = 0;
  // A minute may be listed more often than it needs rows. Glucose and carbohydrate records both at
  // 480 list it twice: the first pass takes both values, the second finds nothing and is skipped.
  // Two glucose readings at 480 fill two rows, as a queue gives one value per pass.
  for (int t : rowTimes) {
    std::string noteText = " ";
    bool found = false;
    if (note < noteCount && m_pDayNotes->noteTime[note] == t) {
      noteText = m_pDayNotes->noteText[note++];
      found = true;
    }
    float cells[6] = {};
    float value = 0.0f;
    TimedValues* const columns[] = {&m_glucose, &m_carbs, nullptr, &m_corrections, &m_longActing, &m_overrides};
    for (int c = 0; c < 6; ++c) {
      if (columns[c] != nullptr && columns[c]->take(t, value)) {
        cells[c] = value;
        found = true;
      }
    }
    for (TimedValues* rapid : {&m_mealBolus, &m_rapid, &m_kind3}) {
      if (rapid->take(t, value)) {
        cells[2] += value;
        found = true;
      }
    }
    // take stands left of || so that it runs even when a value was found; an untaken ketone would
    // hold up its queue for later minutes. The ketone makes a row, but its value goes into no
    // cell.
    found = m_ketone.take(t, value) || found;
    if (!found) {
      continue;
    }
    table.set(3, n, t);
    for (int c = 0; c < 6; ++c) {
      table.set(4 + n, c, cells[c]);
    }
    // A row without a note gets a single space, which keeps the texts in step with the table rows.
    m_arrRowNotes.push_back(noteText);
    ++n;
  }
  table.set(2, 0, static_cast<double>(n));
  const size_t summary = 4 + n;
  // Taking a value moves only the read position, so the vectors still hold the whole day here.
  table.set(summary, 0, CTransformer::FindAverage(m_glucose.value.data(), static_cast<int>(m_glucose.value.size())));
  table.set(summary, 1, total(m_carbs.value));
  table.set(summary, 2, total(m_rapid.value) + total(m_mealBolus.value) + total(m_kind3.value));
  table.set(summary, 3, total(m_corrections.value));
  table.set(summary, 4, total(m_longActing.value));
  table.set(summary, 5, total(m_overrides.value));
  table.set(summary, 6, noteCount);
}
