/*
 * Lays the records of a date range out as one fixed-height block of rows per day with data, in a
 * day table and a ketone table that share row numbers. Construction has the ordered arrays ready,
 * then walks the counted slots. For each new date in range GetDayDetails collects the values by
 * hour and for the whole day, and WriteDayBlock writes them below the previous block. The
 * collecting buffers are reused, so each day starts by clearing them. The walk also finds the
 * largest number of reading rows in a week.
 */
#include "CLogBookTrnsFrmrRpt.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "CTransformer.h"

using reportengine::SlotDate;

namespace {

// Hour cell of a record: its hour when the time is a real time of day, else -1.
int hourCellOf(int hour, int minute) {
  return (hour >= 0 && hour < 24 && minute >= 0 && minute < 60) ? hour : -1;
}

}  // namespace

// Cell -1 marks a time that is no real time of day: the value then counts in the day figures but
// in no hour. Bit h of hoursUsed must be set whenever hour[h] holds values, as clear and the block
// writer visit only those hours.
void CLogBookTrnsFrmrRpt::DayValues::add(float value, int hourCell) {
  day.push_back(value);
  dayTotal += static_cast<double>(value);
  if (hourCell >= 0) {
    hour[hourCell].push_back(value);
    hourTotal[hourCell] += static_cast<double>(value);
    hoursUsed |= 1u << hourCell;
  }
}

void CLogBookTrnsFrmrRpt::DayValues::clear() {
  day.clear();
  dayTotal = 0.0;
  // The step used &= used - 1 drops the lowest set bit, so the loop runs once per used hour: for
  // hours 1 and 3 the mask goes from binary 1010 to 1000 to 0.
  for (uint32_t used = hoursUsed; used != 0; used &= used - 1) {
    const int h = std::countr_zero(used);
    hour[h].clear();
    hourTotal[h] = 0.0;
  }
  hoursUsed = 0;
}

CLogBookTrnsFrmrRpt::CLogBookTrnsFrmrRpt(CMRXDate start, CMRXDate end, float targetMin, float targetMax,
                                         float hypoThreshold)
    : m_ppdDayRows(1, 3), m_ppdKetoneRows(1, 1) {
  m_fTargetMin = targetMin;
  m_fTargetMax = targetMax;
  m_fHypoThreshold = hypoThreshold;
  ShareOrderedDeviceData(reportengine::uiDeviceData());
  GetLogBookAttributes(reportengine::slotDateOf(start), reportengine::slotDateOf(end));
}

// `day` counts the blocks written, not calendar days. Null means either no such block or a day
// without notes; the report keeps ownership.
const stNotesData* CLogBookTrnsFrmrRpt::DayNotes(int day) const {
  if (day < 0 || day >= static_cast<int>(m_pDayNotes.size())) {
    return nullptr;
  }
  return m_pDayNotes[day].get();
}

void CLogBookTrnsFrmrRpt::GetLogBookAttributes(const SlotDate& start, const SlotDate& end) {
  SlotDate weekEnd = reportengine::addDays(start, 6);
  int weekRows = 0;
  const SlotsByDate& index = IndexSlotsByDate();
  // Each day of the range with records may make a block: the table is sized for all at once.
  size_t days = 0;
  for (size_t k = 0; k < index.dates.size(); ++k) {
    const SlotDate& date = index.dates[k];
    days += (k == 0 || date != index.dates[k - 1]) && !(date < start) && !(end < date) ? 1 : 0;
  }
  m_ppdDayRows.reserve(1 + kDayBlockRows * days);
  m_ppdKetoneRows.reserve(1 + kDayBlockRows * days);
  // No day is current before the first slot, so the oldest day of a full record store counts too.
  bool haveDay = false;
  SlotDate current;
  for (const auto& [i, date] : index.counted) {
    if ((haveDay && date == current) || date < start || date > end) {
      continue;
    }
    haveDay = true;
    current = date;
    if (!GetDayDetails(date, index.dayOf(i))) {
      continue;
    }
    if (date <= weekEnd) {
      weekRows += m_nDayRowCount;
    } else {
      m_nMaxWeekRows = std::max(m_nMaxWeekRows, weekRows);
      weekRows = m_nDayRowCount;
      // Weeks run in sevens from the start date. With a start on the 1st the first ends on the
      // 7th; if the next day with data is the 16th, the end moves to the 21st, and the empty week
      // between is not counted.
      while (date > weekEnd) {
        weekEnd = reportengine::addDays(weekEnd, 7);
      }
      ++m_nWeeksWithData;
    }
  }
  // No later day closes the last week, so it is compared here.
  m_nMaxWeekRows = std::max(m_nMaxWeekRows, weekRows);
  m_ppdDayRows.set(0, 0, 1);
  m_ppdDayRows.set(0, 1, 24);
  m_ppdDayRows.set(0, 2, 1);
}

// `slots` are the day's counted slots in slot order.
bool CLogBookTrnsFrmrRpt::GetDayDetails(const SlotDate& day, std::span<const int> slots) {
  for (DayValues* values : {&m_glucose, &m_carbs, &m_mealBolus, &m_corrections, &m_longActing, &m_rapid, &m_kind3,
                            &m_overrides, &m_ketones}) {
    values->clear();
  }
  stNotesData* notes = nullptr;
  const float carbScale = m_nCalFoodType == 1 ? 0.5f : 1.0f;

  for (const int i : slots) {
    const int kind = SlotKind(i);
    const int acting = IntOf(m_fOrdered_ActingType[i]);
    // A ketone test without a value shows as 65535 here only: the arrays are shared with the other
    // reports of the set, which must still see the marker.
    float ketoneValue = m_fOrdered_K_$result[i];
    int ketone = IntOf(ketoneValue);
    if (ketone == reportengine::kNoValueKetone) {
      ketone = 65535;
      ketoneValue = 65535.0f;
    }
    const int cell = hourCellOf(IntOf(m_fOrdered_Hour_$result[i]),
                                IntOf(m_fOrdered_Minute_$result[i]));
    const float g = m_fGluValue[i];
    if (kind == 0 && ketone == 0 && g > 0.0f && g <= 600.0f) {
      AddNotes(i, notes);
      m_glucose.add(g, cell);
    } else if (kind == 0 && ketone > 0 && ketoneValue > 0.0f) {
      m_ketones.add(ketoneValue, cell);
    } else if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      const float carbs = m_fOrdered_GB_$result[i];
      if (carbs > 0.0f) {
        m_carbs.add(carbs * carbScale, cell);
      }
      const float meal = m_fOrdered_MealInsulin_$result[i];
      const float c = m_fOrdered_CorrVal_$result[i];
      const float b = m_fOrdered_IOB_$result[i];
      // A negative c - b lowers the meal dose instead of giving a correction: meal 8, c 1 and b 3
      // enter (8 - 2) x 0.5 = 3.
      if (meal > 0.0f) {
        m_mealBolus.add(c - b < 0.0f ? (meal + (c - b)) * 0.5f : meal * 0.5f, cell);
      }
      // Unlike in the daily statistics, the difference is not cut to a whole number: c 5 and b 2.5
      // enter 1.25.
      if (((c > 0.0f && c != 127.0f) || b != 0.0f) && (c - b) * 0.5f > 0.0f) {
        m_corrections.add((c - b) * 0.5f, cell);
      }
      if (m_fOrdered_OverRideVal_$result[i] != 0.0f) {
        m_overrides.add(m_fOrdered_OverRideVal_$result[i] * 0.5f, cell);
      }
    } else if (kind == 2 && acting == 1 && m_fOrdered_InsulinBasal_$result[i] > 0.0f) {
      m_longActing.add(m_fOrdered_InsulinBasal_$result[i] * 0.5f, cell);
    } else if (kind == 2 && acting == 0 && m_fOrdered_nInsulinBolus_$result[i] > 0.0f) {
      m_rapid.add(m_fOrdered_nInsulinBolus_$result[i] * 0.5f, cell);
    } else if (kind == 3 && m_fOrdered_nInsUnits_$result[i] > 0.0f) {
      m_kind3.add(m_fOrdered_nInsUnits_$result[i] * 0.5f, cell);
    }
  }

  // Only readings with a real hour count here, at most one row for glucose and one for ketones; a
  // day with insulin alone adds 0 to its week.
  m_nDayRowCount = (m_glucose.hoursUsed != 0 ? 1 : 0) + (m_ketones.hoursUsed != 0 ? 1 : 0);

  bool empty = true;
  for (const DayValues* values : {&m_glucose, &m_carbs, &m_mealBolus, &m_corrections, &m_longActing, &m_rapid,
                                  &m_kind3, &m_overrides, &m_ketones}) {
    // Tested on the day lists, not the hours, so a day whose records all lack a real time still
    // gets a block.
    empty = empty && values->day.empty();
  }
  if (empty) {
    delete notes;
    return false;
  }
  WriteDayBlock(day);
  // The list takes over the notes, null included, so its entries stay matched to the blocks.
  m_pDayNotes.emplace_back(notes);
  ++m_nDaysWithData;
  return true;
}

// Notes of a glucose reading: the texts of the set tag bits of its tag table, at most 48 a day.
void CLogBookTrnsFrmrRpt::AddNotes(int slot, stNotesData*& notes) {
  const int mask = IntOf(m_nSmartTagNumber_$result[slot]);
  const int table = IntOf(m_nTableNumber_$result[slot]);
  for (int bit = 0; bit < reportengine::kTagsPerTable; ++bit) {
    if ((mask & (1 << bit)) == 0) {
      continue;
    }
    std::string note = TagText(table, bit);
    if (note.empty()) {
      continue;
    }
    // Made at the first text found, so a day without notes keeps its null pointer.
    if (notes == nullptr) {
      notes = new stNotesData();
    }
    if (notes->noteCount >= stNotesData::kMaxNotes) {
      return;
    }
    notes->noteTime[notes->noteCount] = SlotMinuteOfDay(slot);
    notes->noteText[notes->noteCount] = std::move(note);
    ++notes->noteCount;
  }
}

// The block's rows are new and hold zeros: only the cells of hours with values are written.
void CLogBookTrnsFrmrRpt::WriteDayBlock(const SlotDate& day) {
  // After a block m_nRowsUsed is that block's last row, so the blocks stand back to back.
  const int d = m_nRowsUsed + 1;
  CReportTable& rows = m_ppdDayRows;
  rows.ensureRows(d + kDayBlockRows);
  m_ppdKetoneRows.ensureRows(d + kDayBlockRows);
  rows.set(d, 0, day.month);
  rows.set(d, 1, day.day);
  rows.set(d, 2, day.year);
  // Hour rows of readings: the values, then an end element.
  auto writeReadings = [d](CReportTable& table, const DayValues& values) {
    for (uint32_t used = values.hoursUsed; used != 0; used &= used - 1) {
      const int h = std::countr_zero(used);
      const std::vector<float>& cell = values.hour[h];
      for (size_t k = 0; k < cell.size(); ++k) {
        table.set(d + 1 + h, k, cell[k]);
      }
      table.set(d + 1 + h, cell.size(), 0.0);
    }
  };
  writeReadings(rows, m_glucose);
  rows.set(d + 25, 0, CTransformer::FindAverage(m_glucose.day.data(), static_cast<int>(m_glucose.day.size())));

  // Hour sums start at row d + first, and the day total stands kHours rows further on.
  // Carbohydrate of 20 at hour 7 goes to row d + 33. The used hours of the groups are merged, so
  // an hour filled by one group alone is still written.
  auto writeSums = [&rows, d](int first, std::initializer_list<const DayValues*> groups) {
    uint32_t used = 0;
    float dayTotal = 0.0f;
    for (const DayValues* group : groups) {
      used |= group->hoursUsed;
      dayTotal += static_cast<float>(group->dayTotal);
    }
    for (; used != 0; used &= used - 1) {
      const int h = std::countr_zero(used);
      float sum = 0.0f;
      for (const DayValues* group : groups) {
        sum += group->hourSum(h);
      }
      rows.set(d + first + h, 0, sum);
    }
    rows.set(d + first + kHours, 0, dayTotal);
  };
  writeSums(26, {&m_carbs});
  writeSums(51, {&m_mealBolus, &m_rapid, &m_kind3});
  writeSums(76, {&m_corrections});
  writeSums(101, {&m_longActing});
  writeSums(126, {&m_overrides});

  writeReadings(m_ppdKetoneRows, m_ketones);
  m_ppdKetoneRows.set(d + 25, 0, static_cast<double>(static_cast<int64_t>(static_cast<float>(m_ketones.dayTotal))));
  m_ppdKetoneRows.set(d + kDayBlockRows - 1, 0, 0.0);
  m_nRowsUsed = d + kDayBlockRows - 1;
}
