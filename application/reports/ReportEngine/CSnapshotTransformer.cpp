/*
 * Computes the report's figures while the object is constructed: one walk over the dated record
 * slots sorts the records of the chosen range into glucose, insulin and carbohydrate lists, and
 * their totals, averages and shares go into the result table. A second walk then fills the trend
 * rows for the 90 days up to today, whatever range was chosen. The first walk also leaves counters
 * and averages in members, from which the note methods later build their texts. Those counters are
 * added to and never reset, so the first walk must run once per object.
 */
#include "CSnapshotTransformer.h"

#include <algorithm>
#include <cmath>

#include "CTransformer.h"
#include "GlobalVariableClass.h"

using reportengine::DistinctDayCounter;
using reportengine::SlotDate;

namespace {

int size(const std::vector<float>& values) { return static_cast<int>(values.size()); }
float total(const std::vector<float>& values) {
  // The sum is kept in double and narrowed to float once, at the end.
  return static_cast<float>(CTransformer::FindTotal(values.data(), size(values)));
}

// Average, highest, lowest, standard deviation, readings, readings per day with readings, days
// without readings and hypoglycaemia readings of one trend window, into one row.
void fillTrendRow(CReportTable& table, int row, const std::vector<float>& readings, int daysWithReadings,
                  int windowDays, int hypos) {
  const int n = size(readings);
  table.set(row, 0, CTransformer::FindAverage(readings.data(), n));
  table.set(row, 1, CTransformer::FindHighest(readings.data(), n));
  table.set(row, 2, CTransformer::FindLowest(readings.data(), n));
  table.set(row, 3, CTransformer::FindStddeviation(readings.data(), n));
  table.set(row, 4, n);
  // Without a day with readings the plain count is used, which avoids a division by zero.
  table.set(row, 5, daysWithReadings > 0 ? static_cast<float>(n) / static_cast<float>(daysWithReadings)
                                         : static_cast<float>(n));
  table.set(row, 6, windowDays - daysWithReadings);
  table.set(row, 7, hypos);
}

// Zero and negative values count as no reading; 600 itself is still accepted.
bool validGlucose(float g) { return g > 0.0f && g <= 600.0f; }

}  // namespace

CSnapshotTransformer::CSnapshotTransformer(CMRXDate start, CMRXDate end, float targetMin, float targetMax,
                                           float hypoThreshold, float beforeMealMin, float beforeMealMax,
                                           float afterMealMin, float afterMealMax)
    : m_dResultTable(20, 20),
      m_fBeforeMealMin(beforeMealMin),
      m_fBeforeMealMax(beforeMealMax),
      m_fAfterMealMin(afterMealMin),
      m_fAfterMealMax(afterMealMax) {
  m_fTargetMin = targetMin;
  m_fTargetMax = targetMax;
  m_fHypoThreshold = hypoThreshold;
  // The targets above and the ordered arrays have to be in place before the walk below reads them.
  ShareOrderedDeviceData(reportengine::uiDeviceData());
  GetGlucoseAttributes(reportengine::slotDateOf(start), reportengine::slotDateOf(end));
}

void CSnapshotTransformer::GetGlucoseAttributes(const SlotDate& start, const SlotDate& end) {
  std::vector<float> glucose, mealBolus, totalDoses, longActing, carbs, corrections, rapid, kind3;
  int above = 0, below = 0, hypos = 0;
  DistinctDayCounter readingDays, carbDays, longDays, insulinDays, bolusDays, correctionDays;
  // One missing limit switches off both meal counts, so the meal notes then find no readings.
  const bool mealTargets = m_fBeforeMealMin > 0.0f && m_fBeforeMealMax > 0.0f && m_fAfterMealMin > 0.0f &&
                           m_fAfterMealMax > 0.0f;

  // The day counters compare a date only with the one counted last, so this walk has to meet the
  // dates in order, or a day would count twice.
  for (const auto& [i, date] : IndexSlotsByDate().counted) {
    if (date < start || date > end) {
      continue;
    }
    const int kind = SlotKind(i);
    const int ketone = IntOf(m_fOrdered_K_$result[i]);
    const int acting = IntOf(m_fOrdered_ActingType[i]);
    const float g = m_fGluValue[i];
    if (kind == 0 && ketone == 0 && validGlucose(g)) {
      glucose.push_back(g);
      readingDays.count(date);
      above += g > m_fTargetMax ? 1 : 0;
      if (g < m_fTargetMin) {
        ++below;
        // A hypo must lie below the target minimum as well: with a minimum of 70 and a threshold
        // of 80, a reading of 75 is not counted.
        hypos += g < m_fHypoThreshold ? 1 : 0;
      }
      if (mealTargets) {
        const int marking = IntOf(m_fOrdered_MealTakenTime[i]);
        if (marking == 1) {
          ++m_nBeforeMeal;
          m_nBeforeMealInTarget += (g >= m_fBeforeMealMin && g <= m_fBeforeMealMax) ? 1 : 0;
        } else if (marking == 2) {
          ++m_nAfterMeal;
          m_nAfterMealInTarget += (g >= m_fAfterMealMin && g <= m_fAfterMealMax) ? 1 : 0;
        }
      }
    } else if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      insulinDays.count(date);
      // Stored insulin amounts are halved wherever they are collected, so a stored 7 counts as
      // 3.5.
      totalDoses.push_back(m_fOrdered_nInsulinResult_$result[i] * 0.5f);
      const float meal = m_fOrdered_MealInsulin_$result[i] + m_fOrdered_OverRideVal_$result[i];
      // The correction less the insulin on board may be negative, and then it reduces the meal
      // part instead of counting as a correction.
      const float c = m_fOrdered_CorrVal_$result[i] - m_fOrdered_IOB_$result[i];
      if (meal > 0.0f) {
        // With meal 10, correction 2 and insulin on board 6, c is -4 and the meal bolus becomes
        // (10 - 4) * 0.5 = 3.
        mealBolus.push_back((meal + std::min(c, 0.0f)) * 0.5f);
        bolusDays.count(date);
      }
      if (c > 0.0f) {
        // A negative override can make the meal part negative, and that is taken off the
        // correction: c = 6 and meal = -2 leave 4, stored as 2. If nothing is left, the day is no
        // correction day.
        const float x = c + std::min(meal, 0.0f);
        if (x > 0.0f) {
          corrections.push_back(x * 0.5f);
          correctionDays.count(date);
        }
      }
      if (m_fOrdered_GB_$result[i] > 0.0f) {
        carbs.push_back(m_fOrdered_GB_$result[i]);
        carbDays.count(date);
      }
      // Overrides in both directions count, so the test is for any value other than 0.
      if (m_fOrdered_OverRideVal_$result[i] != 0.0f) {
        ++m_nOverrides;
      }
    } else if (kind == 2 && acting == 1 && m_fOrdered_InsulinBasal_$result[i] > 0.0f) {
      longActing.push_back(m_fOrdered_InsulinBasal_$result[i] * 0.5f);
      longDays.count(date);
      insulinDays.count(date);
    } else if (kind == 2 && acting == 0) {
      rapid.push_back(m_fOrdered_nInsulinBolus_$result[i] * 0.5f);
      // These doses count towards both the insulin days and the bolus days, the divisors of the
      // two daily averages below.
      insulinDays.count(date);
      bolusDays.count(date);
    } else if (kind == 3) {
      kind3.push_back(m_fOrdered_nInsUnits_$result[i] * 0.5f);
      insulinDays.count(date);
      bolusDays.count(date);
    }
  }

  const int days = reportengine::inclusiveDays(start, end);
  const int n = size(glucose);
  const float average = CTransformer::FindAverage(glucose.data(), n);
  const float deviation = CTransformer::FindStddeviation(glucose.data(), n);
  const int abovePct = reportengine::wholePercent(static_cast<float>(above), static_cast<float>(n));
  const int belowPct = reportengine::wholePercent(static_cast<float>(below), static_cast<float>(n));
  CReportTable& t = m_dResultTable;
  t.set(0, 0, abovePct);
  // The middle share takes the rest, so that rounding cannot push the sum past 100 in the usual
  // case: 1 above and 1 below of 8 readings give 13, 13 and 74. Without readings the rest would be
  // 100, hence the explicit 0.
  t.set(0, 1, n > 0 ? reportengine::remainderPercent(abovePct, belowPct) : 0);
  t.set(0, 2, belowPct);
  t.set(0, 3, average / 2.0f);
  t.set(0, 4, deviation);
  t.set(0, 5, average);
  t.set(0, 6, average);
  t.set(0, 7, CTransformer::FindHighest(glucose.data(), n));
  t.set(0, 8, CTransformer::FindLowest(glucose.data(), n));
  t.set(0, 9, deviation);
  t.set(0, 10, n);
  t.set(0, 11, readingDays.value() > 0 ? static_cast<float>(n) / static_cast<float>(readingDays.value())
                                       : static_cast<float>(n));
  t.set(0, 12, days - readingDays.value());
  t.set(0, 13, hypos);
  t.set(0, 14, 0);

  t.set(1, 0, 0);
  // The fixed limits are in mg/dL and are converted when the unit value is 0, to match the
  // displayed glucose values.
  t.set(1, 1, m_nGluUnits == 0 ? reportengine::mmolOf(350) : 350.0f);
  t.set(1, 2, m_nGluUnits == 0 ? reportengine::mmolOf(70) : 70.0f);
  t.set(2, 0, 1);
  t.set(2, 1, 90);
  t.set(2, 2, 15);

  const float totalDose = total(totalDoses), longTotal = total(longActing), rapidTotal = total(rapid);
  const float kind3Total = total(kind3), mealBolusTotal = total(mealBolus);
  m_fCorrectionTotal = total(corrections);
  m_nCorrectionDays = correctionDays.value();
  float carbTotal = total(carbs);
  // With this pair of settings the carbohydrate total is halved before the daily average is taken,
  // so 45 becomes 22.5.
  if (m_nStatusInsCalc == 2 && m_nCalFoodType == 1) {
    carbTotal /= 2.0f;
  }
  // The meal and correction lists are parts of the doses already in totalDose; adding them here
  // would count them twice.
  const float allInsulin = totalDose + longTotal + rapidTotal + kind3Total;
  // The divisor is the number of days with insulin, not the length of the range. The correction
  // note uses this average again.
  m_fAverageDailyInsulin = reportengine::perDivisor(allInsulin, static_cast<float>(insulinDays.value()));
  t.set(6, 0, m_fAverageDailyInsulin);
  t.set(6, 1, reportengine::perDivisor(mealBolusTotal + rapidTotal + kind3Total,
                                       static_cast<float>(bolusDays.value())));
  t.set(6, 2, reportengine::perDivisor(m_fCorrectionTotal, static_cast<float>(m_nCorrectionDays)));
  t.set(6, 3, reportengine::perDivisor(longTotal, static_cast<float>(longDays.value())));
  t.set(6, 4, reportengine::perDivisor(carbTotal, static_cast<float>(carbDays.value())));
  // Without insulin there is nothing to share out, and cells 5 to 7 are left untouched.
  if (allInsulin != 0.0f) {
    const int longPct = reportengine::wholePercent(longTotal, allInsulin);
    const int correctionPct = reportengine::wholePercent(m_fCorrectionTotal, allInsulin);
    t.set(6, 5, reportengine::remainderPercent(longPct, correctionPct));
    t.set(6, 6, longPct);
    t.set(6, 7, correctionPct);
  }
  m_nDaysWithoutInsulin = days - insulinDays.value();

  GetHistoricalTrends();
}

void CSnapshotTransformer::GetHistoricalTrends() {
  // Each bound is the first day of a 15-day period counted back from today: period 0 runs from 14
  // days ago to today, period 1 from 29 to 15 days ago, and the sixth begins 89 days ago.
  static constexpr int kBounds[] = {-14, -29, -44, -59, -74, -89};
  SlotDate bounds[6];
  for (int p = 0; p < 6; ++p) {
    bounds[p] = reportengine::todayPlus(kBounds[p]);
  }
  const SlotDate today = reportengine::todayPlus(0);
  const SlotDate first = bounds[5];
  // The second bound, 29 days ago, also opens the 30-day window, as today is its thirtieth day.
  const SlotDate first30 = bounds[1];

  std::vector<float> periods[6], last30, last90;
  int hypos30 = 0, hypos90 = 0;
  DistinctDayCounter days30, days90;
  for (const auto& [i, date] : IndexSlotsByDate().counted) {
    if (date < first || date > today || SlotKind(i) != 0 || IntOf(m_fOrdered_K_$result[i]) != 0) {
      continue;
    }
    const float g = m_fGluValue[i];
    const bool valid = validGlucose(g);
    // The positive check keeps an empty value of 0 from counting as a hypo.
    const bool hypo = g > 0.0f && g < m_fTargetMin && g < m_fHypoThreshold;
    const bool in30 = date >= first30;
    if (valid) {
      last90.push_back(g);
      days90.count(date);
      int p = 0;
      // The periods run from newest to oldest: a date 20 days ago lies before bound 0 but not
      // before bound 1, so it lands in period 1.
      while (p < 5 && date < bounds[p]) {
        ++p;
      }
      periods[p].push_back(g);
      if (in30) {
        last30.push_back(g);
        days30.count(date);
      }
    }
    hypos90 += hypo ? 1 : 0;
    hypos30 += (hypo && in30) ? 1 : 0;
  }

  const int decimals = m_nGluUnits == 1 ? 0 : 1;
  for (int p = 0; p < 6; ++p) {
    const float average = CTransformer::FindAverage(periods[p].data(), size(periods[p]));
    m_dResultTable.set(3, p, reportengine::roundDecimal(average, decimals));
  }
  fillTrendRow(m_dResultTable, 4, last30, days30.value(), 30, hypos30);
  fillTrendRow(m_dResultTable, 5, last90, days90.value(), 90, hypos90);
}

void CSnapshotTransformer::GetRule2and3NotesInfo(std::vector<std::string>& notes) const {
  const auto note = [&notes](int inTarget, int readings, int id) {
    if (readings <= 0) {
      return;
    }
    const float share = static_cast<float>(inTarget * 100) / static_cast<float>(readings);
    // Exact halves round down here, unlike in wholePercent: 1 of 8 is 12.5 and gives 12. A share
    // of 0.5 or less becomes 0 and yields no note.
    const int p = static_cast<int>(std::ceil(static_cast<double>(share) - 0.5));
    if (p != 0) {
      notes.push_back(reportengine::formatText(reportengine::text(id),
                                               {p, GlobalVariableClass::percentSign(), inTarget, readings}));
    }
  };
  note(m_nBeforeMealInTarget, m_nBeforeMeal, 1419);
  note(m_nAfterMealInTarget, m_nAfterMeal, 1420);
}

void CSnapshotTransformer::GetRule9NotesInfo(std::vector<std::string>& notes) const {
  const float a = reportengine::perDivisor(m_fCorrectionTotal, static_cast<float>(m_nCorrectionDays));
  const float u = m_fAverageDailyInsulin;
  // The size check keeps the list at six notes at most. With a correction average of 6 and a daily
  // average of 24, the limit is 4.8, so the note appears with a share of 25.
  if (a > 20.0f * u / 100.0f && notes.size() <= 5 && u != 0.0f) {
    const int share = static_cast<int>(std::floor(static_cast<double>(a / u * 100.0f) + 0.5));
    notes.push_back(reportengine::formatText(reportengine::text(1427), {share, GlobalVariableClass::percentSign()}));
  }
}

void CSnapshotTransformer::GetRule10NotesInfo(std::vector<std::string>& notes) const {
  // This rule respects the same limit of six notes, so it is dropped when earlier rules have
  // filled the list.
  if (m_nOverrides > 0 && notes.size() <= 5) {
    notes.push_back(reportengine::formatText(reportengine::text(1505), {m_nOverrides}));
  }
}
