/*
 * Turns the meter's records and calculator settings into one table, and keeps the counts from
 * which the observation notes are written. The constructor does all the collecting: one walk over
 * the dated slots fills the buckets, period lists and day counters, and the averages are derived
 * from them afterwards. Rows 0 to 18 hold fixed figures, and the single readings follow from row
 * 19 on. The note methods only read what that walk has left. Some averages are per day and others
 * per record, so the divisor of each row matters.
 */
#include "CModalDayTrnsFrmrRpt.h"

#include <algorithm>
#include <array>
#include <utility>

#include "CTransformer.h"
#include "stDeviceObject.h"

using reportengine::DistinctDayCounter;
using reportengine::SlotDate;

namespace {

constexpr int kPeriodNameIds[CModalDayTrnsFrmrRpt::kPeriods] = {1193, 1186, 1183, 1100};
// The order in which the observation notes of the report name the periods.
constexpr int kNoteOrder[] = {CModalDayTrnsFrmrRpt::kMorning, CModalDayTrnsFrmrRpt::kMidday,
                              CModalDayTrnsFrmrRpt::kEvening, CModalDayTrnsFrmrRpt::kNight};

// Two-hour bucket of a reading; hour 24 still belongs to the last one. -1 for none.
int bucketOf(int hour, int minute) {
  if (minute < 0 || minute > 59 || hour < 0 || hour > 24) {
    return -1;
  }
  // Hour 13 gives bucket 6, and 24:00 gives 11 because 12 would lie past the end of m_buckets.
  // Callers have to test for -1 before they index.
  return hour == 24 ? 11 : hour / 2;
}

// Night wraps around midnight: buckets 11, 0, 1 and 2 cover 22:00 to 5:59. Morning runs from 6:00,
// midday from 10:00 and evening from 16:00. Pass a real bucket, as -1 would count as night.
int periodOfBucket(int b) {
  if (b <= 2 || b == 11) return CModalDayTrnsFrmrRpt::kNight;
  if (b <= 4) return CModalDayTrnsFrmrRpt::kMorning;
  if (b <= 7) return CModalDayTrnsFrmrRpt::kMidday;
  return CModalDayTrnsFrmrRpt::kEvening;
}

// Period of an insulin or carbohydrate record; -1 outside 0:00-23:59.
int periodOfTime(int hour, int minute) {
  if (minute < 0 || minute > 59 || hour < 0 || hour > 23) {
    return -1;
  }
  return periodOfBucket(hour / 2);
}

// A list over the whole range and one per period.
struct SplitList {
  std::vector<float> all;
  std::vector<float> period[CModalDayTrnsFrmrRpt::kPeriods];
  // A record without a valid time (p is -1) goes into the whole-range list alone, so the sums of
  // the periods can differ from the total.
  void add(float value, int p) {
    all.push_back(value);
    if (p >= 0) period[p].push_back(value);
  }
};

float total(const std::vector<float>& v) {
  return static_cast<float>(CTransformer::FindTotal(v.data(), static_cast<int>(v.size())));
}
float count(const std::vector<float>& v) { return static_cast<float>(v.size()); }

// Writes a per-period figure into columns night, morning, midday, evening, night again.
template <typename Figure>
void setPeriodColumns(CReportTable& table, int row, Figure figure) {
  for (int p = 0; p < CModalDayTrnsFrmrRpt::kPeriods; ++p) {
    table.set(row, p, figure(p));
  }
  table.set(row, 4, table.at(row, 0));
}

// Average, highest, lowest, standard deviation and readings per day with readings.
std::array<float, 5> readingStats(const std::vector<float>& values, float days) {
  const int n = static_cast<int>(values.size());
  return {CTransformer::FindAverage(values.data(), n), CTransformer::FindHighest(values.data(), n),
          CTransformer::FindLowest(values.data(), n), CTransformer::FindStddeviation(values.data(), n),
          reportengine::perDivisor(static_cast<float>(n), days)};
}

}  // namespace

CModalDayTrnsFrmrRpt::CModalDayTrnsFrmrRpt(CMRXDate start, CMRXDate end, float targetMin, float targetMax,
                                           float hypoThreshold)
    : m_dResultTable(19, 20) {
  // The limits have to be set before the walk, which compares readings with them. The device data
  // is shared next because the walk reads the ordered slot arrays.
  m_fTargetMin = targetMin;
  m_fTargetMax = targetMax;
  m_fHypoThreshold = hypoThreshold;
  ShareOrderedDeviceData(reportengine::uiDeviceData());
  GetModalDayRptAttributes(reportengine::slotDateOf(start), reportengine::slotDateOf(end));
}

void CModalDayTrnsFrmrRpt::SetPeriodRow(int row, const int* values, bool byTimeOfDay, bool glucose, float scale) {
  // Device entries 1-4 are morning, midday, evening and night.
  static constexpr int kEntryOfPeriod[kPeriods] = {4, 1, 2, 3};
  // Without settings by time of day, all four periods get entry 0. With them, night reads entry 4,
  // so values needs five entries. A glucose value ignores scale and is converted by displayOf.
  setPeriodColumns(m_dResultTable, row, [&](int p) {
    const int v = values[byTimeOfDay ? kEntryOfPeriod[p] : 0];
    return glucose ? reportengine::displayOf(v, m_nGluUnits) : static_cast<float>(v) * scale;
  });
}

// Fills rows 15 to 18; a row whose condition fails keeps its zeros. The order of the steps
// matters, since two of them can write row 16.
void CModalDayTrnsFrmrRpt::ReadSettings() {
  const stDeviceObject& d = reportengine::uiDeviceData();
  const int status = m_nStatusInsCalc;
  if (d.nCorrectionSetUpStatus_$corsetup == 1 && status == 2) {
    if (m_nCalFoodType == 1) {
      SetPeriodRow(15, d.nInsulinUnit_$carbsrv, d.nSetCarbRatioByTimeDay_$carbsrv != 0, false, 0.5f);
    } else if (m_nCalFoodType == 0) {
      SetPeriodRow(15, d.nCarbRatioPerGrams_$carbgm, d.nSetCarbRatioByTimeDay_$carbgm == 1, false);
    }
  }
  if (d.nCorrEntry_$corentry == 0 && status != 0) {
    SetPeriodRow(16, d.nTargetRatio_$bgtrgt, d.nSettrgtTypeByTimeDay_$bgtrgt != 0, true);
  }
  // With status 1 and nCorrEntry 0 the step above has run as well. The low limit then replaces the
  // single target in row 16, unless the range is refused below and the single target stays.
  if ((d.nCorrEntry_$corentry == 1 && status != 0) || status == 1) {
    const bool byTime = d.nSettrgtTypeByTimeDay_$bgtgrng != 0;
    const int low = d.nTargetRatioLowRange_$bgtgrng[0], high = d.nTargetRatioHighRange_$bgtgrng[0];
    // Tested on entry 0 as stored, before conversion to the display unit, and decisive only
    // without settings by time of day: 80 and 120 pass, 0 and 0 do not.
    const bool plausible = low >= 70 && low <= 180 && high >= 70 && high <= 180;
    if (byTime || plausible) {
      SetPeriodRow(16, d.nTargetRatioLowRange_$bgtgrng, byTime, true);
      SetPeriodRow(17, d.nTargetRatioHighRange_$bgtgrng, byTime, true);
    }
  }
  if (d.nCorrectionSetUpStatus_$corsetup == 1 && status != 0) {
    SetPeriodRow(18, d.nDropRatio_$bgdrop, d.nSetBGDropByTimeDay_$bgdrop != 0, true);
  }
}

void CModalDayTrnsFrmrRpt::GetModalDayRptAttributes(const SlotDate& start, const SlotDate& end) {
  ReadSettings();
  std::vector<float> readings;
  std::vector<std::pair<int, int>> readingTimes;  // hour and minute of each reading
  const size_t counted = IndexSlotsByDate().counted.size();
  readings.reserve(counted);
  readingTimes.reserve(counted);
  SplitList totals, mealBolus, carbs, corrections, longActing, rapid, kind3;
  DistinctDayCounter readingDays, carbDays, longDays, bolusDays, correctionDays, insulinDays;
  CReportTable& t = m_dResultTable;

  for (const auto& [i, date] : IndexSlotsByDate().counted) {
    if (date < start || date > end) {
      continue;
    }
    const int kind = SlotKind(i);
    const int ketone = IntOf(m_fOrdered_K_$result[i]);
    const int acting = IntOf(m_fOrdered_ActingType[i]);
    const int hour = IntOf(m_fOrdered_Hour_$result[i]);
    const int minute = IntOf(m_fOrdered_Minute_$result[i]);
    const int period = periodOfTime(hour, minute);
    const float g = m_fGluValue[i];
    // A reading with an impossible time still counts for the whole range and for its day, and gets
    // its own row later; it just enters no bucket and no period.
    if (kind == 0 && ketone == 0 && g > 0.0f && g <= 600.0f) {
      readingDays.count(date);
      readings.push_back(g);
      readingTimes.push_back({hour, minute});
      const int b = bucketOf(hour, minute);
      if (b >= 0) {
        m_buckets[b].glucose.push_back(g);
        m_buckets[b].hour.push_back(static_cast<float>(hour));
        m_buckets[b].minute.push_back(static_cast<float>(minute));
        m_periodGlucose[periodOfBucket(b)].push_back(g);
        // Both limits are strict: with an upper target of 180, a reading of 180 is not above it.
        m_nBucketHypos[b] += g < m_fHypoThreshold ? 1 : 0;
        m_nBucketAbove[b] += g > m_fTargetMax ? 1 : 0;
      }
    } else if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      insulinDays.count(date);
      totals.add(m_fOrdered_nInsulinResult_$result[i] * 0.5f, period);
      // A negative net correction lowers the meal part, but a positive one does not raise it. With
      // meal 10, correction 2 and IOB 6, c is -4 and the meal bolus becomes (10 - 4) * 0.5 = 3.
      const float meal = m_fOrdered_MealInsulin_$result[i] + m_fOrdered_OverRideVal_$result[i];
      const float c = m_fOrdered_CorrVal_$result[i] - m_fOrdered_IOB_$result[i];
      if (meal > 0.0f) {
        mealBolus.add((meal + std::min(c, 0.0f)) * 0.5f, period);
        bolusDays.count(date);
      }
      const float amount = m_fOrdered_GB_$result[i];
      if (amount > 0.0f && amount <= 550.0f) {
        carbs.add(amount, period);
        carbDays.count(date);
      }
      // The same holds the other way round: c 8 and meal -3 leave x 5, kept as 2.5. A correction
      // alone does not add its day to bolusDays.
      if (c > 0.0f) {
        const float x = c + std::min(meal, 0.0f);
        if (x > 0.0f) {
          corrections.add(x * 0.5f, period);
          correctionDays.count(date);
        }
      }
    } else if (kind == 2 && acting == 1 && m_fOrdered_InsulinBasal_$result[i] != 0.0f) {
      longActing.add(m_fOrdered_InsulinBasal_$result[i] * 0.5f, period);
      longDays.count(date);
      insulinDays.count(date);
    } else if (kind == 2 && acting == 0) {
      rapid.add(m_fOrdered_nInsulinBolus_$result[i] * 0.5f, period);
      bolusDays.count(date);
      insulinDays.count(date);
    } else if (kind == 3) {
      kind3.add(m_fOrdered_nInsUnits_$result[i] * 0.5f, period);
      bolusDays.count(date);
      insulinDays.count(date);
    }
  }

  // One row per reading after the fixed rows, added at once.
  t.ensureRows(19 + readings.size());
  for (size_t k = 0; k < readings.size(); ++k) {
    t.set(19 + k, 0, readings[k]);
    t.set(19 + k, 1, readingTimes[k].first);
    t.set(19 + k, 2, readingTimes[k].second);
  }

  const bool mmol = m_nGluUnits == 0;
  t.set(0, 0, 0);
  t.set(0, 1, mmol ? reportengine::mmolOf(350) : 350.0f);
  t.set(0, 2, mmol ? reportengine::mmolOf(50) : 50.0f);
  t.set(1, 0, 0);
  t.set(1, 1, 24);
  t.set(1, 2, 2);

  // One divisor serves the whole range and each bucket: 6 readings in a bucket over 12 days with
  // readings give 0.5 per day, even if they all fell on 3 of those days.
  const float days = static_cast<float>(readingDays.value());
  const std::array<float, 5> range = readingStats(readings, days);
  for (int k = 0; k < 5; ++k) {
    t.set(2, k, range[k]);
  }
  for (int b = 0; b < kBuckets; ++b) {
    const std::array<float, 5> figures = readingStats(m_buckets[b].glucose, days);
    for (int k = 0; k < 5; ++k) {
      t.set(3 + k, b, figures[k]);
    }
  }

  const float carbTotal = total(carbs.all);
  const bool halveCarbs = m_nStatusInsCalc == 2 && m_nCalFoodType == 1;
  const float carbScale = halveCarbs ? 0.5f : 1.0f;
  // Column 0 is an average per day, while the period columns are averages per record. Two unscaled
  // morning records of 60 and 40 on one day give 100 in column 0 and 50 for the morning.
  t.set(8, 0, reportengine::perDivisor(carbTotal * carbScale, static_cast<float>(carbDays.value())));
  for (int p = 0; p < kPeriods; ++p) {
    t.set(8, 1 + p, reportengine::perDivisor(total(carbs.period[p]) * carbScale, count(carbs.period[p])));
  }
  // The daily figure in column 0 shifts the periods by one column, so setPeriodColumns does not
  // fit here and the repeated night is copied separately.
  t.set(8, 5, t.at(8, 1));

  const float longTotal = total(longActing.all), rapidTotal = total(rapid.all), kind3Total = total(kind3.all);
  const float bolusTotal = rapidTotal + total(mealBolus.all) + kind3Total;
  const float correctionTotal = total(corrections.all);
  // The totals list holds the result of each kind 1 record, and mealBolus and corrections are
  // drawn from those same records. Adding them here too would count that insulin twice.
  const float allInsulin = total(totals.all) + kind3Total + longTotal + rapidTotal;
  t.set(9, 0, reportengine::perDivisor(longTotal, static_cast<float>(longDays.value())));
  t.set(9, 1, reportengine::perDivisor(bolusTotal, static_cast<float>(bolusDays.value())));
  t.set(9, 2, reportengine::perDivisor(correctionTotal, static_cast<float>(correctionDays.value())));
  t.set(9, 3, reportengine::perDivisor(allInsulin, static_cast<float>(insulinDays.value())));
  if (allInsulin > 0.0f) {
    const int longPct = reportengine::wholePercent(longTotal, allInsulin);
    const int correctionPct = reportengine::wholePercent(correctionTotal, allInsulin);
    t.set(10, 0, longPct);
    t.set(10, 1, reportengine::remainderPercent(longPct, correctionPct));
    t.set(10, 2, correctionPct);
  }

  setPeriodColumns(t, 11, [&](int p) { return reportengine::perDivisor(total(longActing.period[p]), count(longActing.period[p])); });
  // Sums and counts are pooled before dividing, so each record weighs the same: a rapid dose of 4
  // with meal boluses of 6 and 2 gives 12 / 3 = 4.
  setPeriodColumns(t, 12, [&](int p) {
    const float sum = total(rapid.period[p]) + total(mealBolus.period[p]) + total(kind3.period[p]);
    return reportengine::perDivisor(sum, count(rapid.period[p]) + count(mealBolus.period[p]) + count(kind3.period[p]));
  });
  setPeriodColumns(t, 13, [&](int p) { return reportengine::perDivisor(total(corrections.period[p]), count(corrections.period[p])); });
  setPeriodColumns(t, 14, [&](int p) {
    const float sum = total(totals.period[p]) + total(longActing.period[p]) + total(rapid.period[p]) +
                      total(kind3.period[p]);
    return reportengine::perDivisor(sum, count(totals.period[p]) + count(longActing.period[p]) +
                                             count(rapid.period[p]) + count(kind3.period[p]));
  });
}

std::string CModalDayTrnsFrmrRpt::lowReadingsNote(int period, int count, double threshold, bool mgdl) {
  const std::string format = reportengine::reformatFirst(reportengine::text(mgdl ? 1496 : 1691), "%s");
  // The order of the arguments has to match the text of the language; language 18 takes the name
  // first, the others last.
  const bool nameFirst = reportengine::applicationLanguage() == 18;
  const std::string name = reportengine::text(period);
  // The threshold goes into the arguments as the number it is (whole in mg/dL): each argument
  // is made in place from a value of a known kind. (An argument picked by a condition and then
  // copied leaves GCC 12 unsure which kind it holds, and it warns of an unset text.)
  const auto note = [&](auto limit) {
    return nameFirst ? reportengine::formatText(format, {name, count, limit})
                     : reportengine::formatText(format, {count, limit, name});
  };
  return mgdl ? note(static_cast<int>(threshold)) : note(threshold);
}

// Adds up the lows of a period's buckets and writes a note from two on. One low at 23:00 and one
// at 5:00 fall in buckets 11 and 2, both night, and together make a note.
void CModalDayTrnsFrmrRpt::GetRule1NotesInfo(std::vector<std::string>& notes) const {
  int hypos[kPeriods] = {};
  for (int b = 0; b < kBuckets; ++b) {
    hypos[periodOfBucket(b)] += m_nBucketHypos[b];
  }
  const bool mgdl = m_nGluUnits == 1;
  for (int p : kNoteOrder) {
    if (hypos[p] < 2) {
      continue;
    }
    const double threshold = mgdl ? IntOf(m_fHypoThreshold) : static_cast<double>(m_fHypoThreshold);
    notes.push_back(lowReadingsNote(kPeriodNameIds[p], hypos[p], threshold, mgdl));
  }
}

// Notes a period whose readings deviate by more than half their average: with an average of 150, a
// deviation of 80 exceeds 75. The list size is tested per period because each pass can add a note,
// and the rule stops at six.
void CModalDayTrnsFrmrRpt::GetRule6NotesInfo(std::vector<std::string>& notes) const {
  const std::string format = reportengine::reformatFirst(reportengine::text(1423), "%s");
  for (int p : kNoteOrder) {
    const std::vector<float>& values = m_periodGlucose[p];
    const int n = static_cast<int>(values.size());
    const float deviation = CTransformer::FindStddeviation(values.data(), n);
    const float average = CTransformer::FindAverage(values.data(), n);
    if (deviation > average / 2.0f && notes.size() <= 5) {
      notes.push_back(reportengine::formatText(format, {reportengine::text(kPeriodNameIds[p])}));
    }
  }
}

void CModalDayTrnsFrmrRpt::GetRule7NotesInfo(std::vector<std::string>& notes) const {
  int above[kPeriods] = {};
  for (int b = 0; b < kBuckets; ++b) {
    above[periodOfBucket(b)] += m_nBucketAbove[b];
  }
  const bool mgdl = m_nGluUnits == 1;
  for (int p : kNoteOrder) {
    const int n = static_cast<int>(m_periodGlucose[p].size());
    if (n == 0) {
      continue;
    }
    // The base n fits the count because the walk fills both under the same test. The rounded share
    // decides: 63 of 125 is 50.4 %, becomes 50 and gives no note, while 5 of 9 becomes 56 and
    // does.
    const float pct = reportengine::roundDecimal(static_cast<float>(above[p] * 100) / static_cast<float>(n), 0);
    if (pct <= 50.0f || notes.size() > 5) {
      continue;
    }
    const std::string name = reportengine::text(kPeriodNameIds[p]);
    if (mgdl) {
      const std::string format = reportengine::replaceAll(reportengine::text(1500), "%s", name);
      notes.push_back(reportengine::formatText(
          format, {static_cast<int>(pct), IntOf(m_fTargetMin), IntOf(m_fTargetMax)}));
    } else {
      // Every period writes its limits as locale number texts, the night as well.
      std::string format = reportengine::replaceAll(reportengine::text(1501), "%s", name);
      // The limits are passed as finished texts, which a number placeholder such as %.1f cannot
      // take.
      format = reportengine::replaceAll(format, "%.1f", "%@");
      notes.push_back(reportengine::formatText(
          format, {reportengine::numberText(m_fTargetMin, 1), reportengine::numberText(m_fTargetMax, 1)}));
    }
  }
}
