/*
 * Works out, day by day, what was measured and dosed around the meal of one time window, and lays
 * out the figures and their averages as a report table. The constructor runs it all: it walks the
 * counted slots in date order, finds the meal time of each day, gathers the day's figures relative
 * to that time, and fills the table once the number of days is known. The before-meal and
 * after-meal target counts build up during the day pass, so the percentage notes can be asked for
 * later without another pass.
 */
#include "CMealEventTrnsFrmrRpt.h"

#include <algorithm>
#include <cmath>

#include "CTransformer.h"
#include "GlobalVariableClass.h"

using reportengine::SlotDate;

namespace {

// The two ends, 17:00 and 23:00, together identify the evening window, for which readings after
// midnight are also taken in.
constexpr int kEveningStart = 1020;
constexpr int kEveningEnd = 1380;
constexpr int kMinutesPerDay = 1440;

// Plain mean in which every added value counts, even 0; callers filter first. With nothing added
// the average is 0, which the table averages later treat as no data.
struct Sum {
  float total = 0.0f;
  int count = 0;
  void add(float v) {
    total += v;
    ++count;
  }
  float average() const { return count > 0 ? total / static_cast<float>(count) : 0.0f; }
};

// Average of the entries that are not 0; 0 when all are 0.
struct NonZeroAverage {
  // A day or hour without data carries 0, so skipping zeros keeps it from pulling the average
  // down: 120, 0 and 180 give 150, not 100.
  float total = 0.0f;
  int count = 0;
  void add(float v) {
    if (v != 0.0f) {
      total += v;
      ++count;
    }
  }
  float value() const { return count > 0 ? total / static_cast<float>(count) : 0.0f; }
};

// The slots of two lists, each in slot order, merged into slot order in `slots`.
void mergeSlots(std::span<const int> a, std::span<const int> b, std::vector<int>& slots) {
  // The merge writes through a plain iterator and does not grow the vector, so the size must be
  // set first. Old contents are overwritten, and an empty second list gives a copy of the first.
  slots.resize(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), slots.begin());
}

}  // namespace

// The limits and the shared device data must be in place before the last call, because that call
// computes every day and compares readings with the limits.
CMealEventTrnsFrmrRpt::CMealEventTrnsFrmrRpt(CMRXDate start, CMRXDate end, int windowStart, int windowEnd,
                                             float beforeMealMin, float beforeMealMax, float afterMealMin,
                                             float afterMealMax, float hypoThreshold)
    : m_nWindowStart(windowStart),
      m_nWindowEnd(windowEnd),
      m_nAfterMealMin(static_cast<int>(afterMealMin)),
      m_nAfterMealMax(static_cast<int>(afterMealMax)) {
  m_fTargetMin = beforeMealMin;
  m_fTargetMax = beforeMealMax;
  m_fHypoThreshold = hypoThreshold;
  ShareOrderedDeviceData(reportengine::uiDeviceData());
  GetMealEventAttributes(reportengine::slotDateOf(start), reportengine::slotDateOf(end));
}

bool CMealEventTrnsFrmrRpt::InWindow(int t) const {
  // The breakfast window 05:00-11:00 takes its first minute; every other window starts after it.
  if (m_nWindowStart == 300 && m_nWindowEnd == 660) {
    return t >= m_nWindowStart && t <= m_nWindowEnd;
  }
  return t > m_nWindowStart && t <= m_nWindowEnd;
}

void CMealEventTrnsFrmrRpt::GetMealEventAttributes(const SlotDate& start, const SlotDate& end) {
  std::vector<DayFigures> figures;
  const SlotsByDate& index = IndexSlotsByDate();
  bool haveDay = false;
  SlotDate lastDay;
  for (const auto& [i, date] : index.counted) {
    // Slots come oldest first, so the first one past the range, or without a positive date value,
    // ends the walk.
    if (date > end || m_fOrdered_Date_$result[i] <= 0.0f) {
      break;
    }
    // Slots of one day lie together, so comparing with the last day taken is enough to handle each
    // day once. A day without a meal is still added, with zero figures, which keeps m_days and
    // figures parallel.
    if ((!haveDay || date != lastDay) && date >= start) {
      haveDay = true;
      lastDay = date;
      m_days.push_back(Day{date.month, date.day, date.year});
      figures.push_back(GetMealDayAttributes(date, index));
    }
  }
  m_nDays = static_cast<int>(figures.size());
  FillTable(figures);
}

// Returns the latest minute in the window that shows a meal, or 0 when there is none. A meal shows
// either as a positive glucose test marked 1, or as a kind 1 slot with a positive insulin result
// and either a positive meal dose or a positive GB value.
int CMealEventTrnsFrmrRpt::GetMealTime(std::span<const int> daySlots) const {
  int meal = 0;
  for (const int i : daySlots) {
    const int t = SlotMinuteOfDay(i);
    if (!InWindow(t)) {
      continue;
    }
    const int kind = SlotKind(i);
    bool candidate = false;
    if (kind == 0) {
      candidate = IntOf(m_fOrdered_K_$result[i]) == 0 &&
                  IntOf(m_fOrdered_MealTakenTime[i]) == 1 && m_fGluValue[i] > 0.0f;
    } else if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      candidate = m_fOrdered_MealInsulin_$result[i] + m_fOrdered_OverRideVal_$result[i] > 0.0f ||
                  m_fOrdered_GB_$result[i] > 0.0f;
    }
    if (candidate) {
      meal = std::max(meal, t);
    }
  }
  return meal;
}

// Computes one day's figures and adds to the target counts. A day without a meal returns early
// with zeros, so its marked readings are not counted either.
CMealEventTrnsFrmrRpt::DayFigures CMealEventTrnsFrmrRpt::GetMealDayAttributes(const SlotDate& day,
                                                                            const SlotsByDate& index) {
  DayFigures out;
  const int meal = GetMealTime(index.of(day));
  if (meal <= 0) {
    return out;
  }
  const bool evening = m_nWindowStart == kEveningStart && m_nWindowEnd == kEveningEnd;
  const SlotDate nextDay = reportengine::addDays(day, 1);
  bool nextDayAllowed = true;
  int latestPre = -1;
  float latestPreGlucose = 0.0f;
  Sum hourOffset[3], hourGlucose[3];
  float carbs = 0.0f, bolus = 0.0f, correction = 0.0f;
  // In this mode the stored carbohydrate values are halved, so a stored 7 adds 3.5.
  const float carbScale = (m_nStatusInsCalc == 2 && m_nCalFoodType == 1) ? 0.5f : 1.0f;

  // Only the day's slots and, after an evening meal, the next day's take part; in slot order, as
  // the sums below depend on the order of their additions.
  std::vector<int>& slots = m_daySlots;
  mergeSlots(index.of(day), evening ? index.of(nextDay) : std::span<const int>(), slots);
  for (const int i : slots) {
    const SlotDate date = SlotDateOf(i);
    const int kind = SlotKind(i);
    const bool glucoseTest = kind == 0 && IntOf(m_fOrdered_K_$result[i]) == 0;
    int t = SlotMinuteOfDay(i);
    if (date != day) {
      // After an evening meal the readings of the first hours of the next day still belong to it;
      // the next day's doses and meals never do.
      if (!evening || !nextDayAllowed || date != nextDay || !glucoseTest) {
        continue;
      }
      // The three hours after the meal reach the next day only from minute 1260 on. A meal at 1320
      // reaches minute 1500, which is minute 60 of the next day. The first test past that point
      // closes the next day for all later slots, which relies on slot order.
      if (meal + 180 < kMinutesPerDay || t > meal - 1260) {
        nextDayAllowed = false;
        continue;
      }
      // Puts the reading on the meal day's scale, so 00:30 becomes 1470 and the comparisons with
      // the meal time below work unchanged.
      t += kMinutesPerDay;
    }
    const float g = m_fGluValue[i];
    if (glucoseTest) {
      const int marking = IntOf(m_fOrdered_MealTakenTime[i]);
      // Marked readings count toward the targets wherever they lie in the day, not just near the
      // meal. The lower limit is exclusive and the upper one inclusive.
      if (marking == 1 && g != 0.0f) {
        ++m_nBeforeMeal;
        m_nBeforeMealInTarget += (g > m_fTargetMin && g <= m_fTargetMax) ? 1 : 0;
      } else if (marking == 2) {
        ++m_nAfterMeal;
        m_nAfterMealInTarget +=
            (g > static_cast<float>(m_nAfterMealMin) && g <= static_cast<float>(m_nAfterMealMax)) ? 1 : 0;
      }
      if (g > 0.0f) {
        // The latest reading of the 45 minutes up to the meal wins; of two in the same minute the
        // first stays.
        if (t >= meal - 45 && t <= meal) {
          if (t > latestPre) {
            latestPre = t;
            latestPreGlucose = g;
          }
        } else if (t > meal && t <= meal + 180) {
          // Subtracting 1 puts full hours in the earlier group: 60 minutes after the meal gives 0,
          // 61 gives 1 and 180 gives 2, so the index stays within the three sums.
          const int hour = (t - meal - 1) / 60;
          hourOffset[hour].add(static_cast<float>(t - meal));
          hourGlucose[hour].add(g);
        }
      }
    }
    // Carbohydrate and doses count from 45 minutes before the meal to 15 minutes after it, a
    // narrower span than the glucose readings have.
    if (t < meal - 45 || t > meal + 15) {
      continue;
    }
    if (kind == 1 && m_fOrdered_nInsulinResult_$result[i] > 0.0f) {
      if (m_fOrdered_GB_$result[i] > 0.0f) {
        carbs += m_fOrdered_GB_$result[i] * carbScale;
      }
      const float mealDose = m_fOrdered_MealInsulin_$result[i] + m_fOrdered_OverRideVal_$result[i];
      // A negative remainder lowers the meal dose and a positive one counts as correction. With
      // meal 10, correction 2 and IOB 6, c is -4 and the bolus grows by 3; with IOB 0, c is 2,
      // giving bolus 5 and correction 1.
      const float c = m_fOrdered_CorrVal_$result[i] - m_fOrdered_IOB_$result[i];
      if (mealDose > 0.0f) {
        bolus += (mealDose + std::min(c, 0.0f)) * 0.5f;
      }
      if (c > 0.0f) {
        // A negative meal dose is taken off the correction, and only what remains above 0 is
        // added.
        const float x = c + std::min(mealDose, 0.0f);
        if (x > 0.0f) {
          correction += x * 0.5f;
        }
      }
    } else if (kind == 2 && IntOf(m_fOrdered_ActingType[i]) == 0 &&
               m_fOrdered_nInsulinBolus_$result[i] > 0.0f) {
      bolus += m_fOrdered_nInsulinBolus_$result[i] * 0.5f;
    } else if (kind == 3 && m_fOrdered_nInsUnits_$result[i] > 0.0f) {
      bolus += m_fOrdered_nInsUnits_$result[i] * 0.5f;
    }
  }

  if (latestPre >= 0) {
    // The offset is 0 or negative, from -45 to 0 minutes; without a reading both figures stay 0.
    out.preOffset = static_cast<float>(latestPre - meal);
    out.preGlucose = latestPreGlucose;
  }
  // Drops the fraction only after the whole sum is made, so two halves still add up to 1.
  out.carbs = std::trunc(carbs);
  out.bolus = bolus;
  out.correction = correction;
  for (int h = 0; h < 3; ++h) {
    out.hourOffset[h] = hourOffset[h].average();
    out.hourGlucose[h] = hourGlucose[h].average();
  }
  return out;
}

// Needs m_days and figures to have the same length. Two days give 8 rows: axes in 0 and 1, days in
// 2 to 5 and averages in 6 and 7.
void CMealEventTrnsFrmrRpt::FillTable(const std::vector<DayFigures>& figures) {
  const size_t n = figures.size();
  CReportTable& t = m_dResultTable;
  t.reset(2 * n + 4, 20);
  t.set(0, 0, -60);
  t.set(0, 1, 180);
  t.set(0, 2, 60);
  const bool mmol = m_nGluUnits == 0;
  t.set(1, 0, 0);
  t.set(1, 1, mmol ? reportengine::mmolOf(350) : 350.0f);
  t.set(1, 2, mmol ? reportengine::mmolOf(50) : 50.0f);

  NonZeroAverage pre, carbs, bolus, correction, postOffset, postGlucose;
  for (size_t k = 0; k < n; ++k) {
    const DayFigures& f = figures[k];
    pre.add(f.preGlucose);
    carbs.add(f.carbs);
    bolus.add(f.bolus);
    correction.add(f.correction);
    for (int h = 0; h < 3; ++h) {
      // The three hourly averages of every day go into one average with equal weight, however many
      // readings each hour had.
      postOffset.add(f.hourOffset[h]);
      postGlucose.add(f.hourGlucose[h]);
    }
    const size_t dateRow = 2 * (k + 1);
    t.set(dateRow, 0, m_days[k].month);
    t.set(dateRow, 1, m_days[k].day);
    t.set(dateRow, 2, m_days[k].year);
    const bool preValid = f.preOffset >= -60.0f;
    const float cells[] = {preValid ? f.preOffset : 0.0f,
                           preValid ? std::max(f.preGlucose, 0.0f) : 0.0f,
                           f.carbs,
                           f.bolus,
                           f.correction,
                           f.hourOffset[0],
                           std::max(f.hourGlucose[0], 0.0f),
                           f.hourOffset[1],
                           std::max(f.hourGlucose[1], 0.0f),
                           f.hourOffset[2],
                           std::max(f.hourGlucose[2], 0.0f)};
    for (size_t c = 0; c < std::size(cells); ++c) {
      t.set(dateRow + 1, c, cells[c]);
    }
  }
  const size_t summary = 2 * n + 2;
  const float preAverage = std::max(pre.value(), 0.0f);
  t.set(summary, 0, preAverage);
  t.set(summary, 1, carbs.value());
  t.set(summary, 2, bolus.value());
  t.set(summary, 3, correction.value());
  t.set(summary, 4, postGlucose.value());
  // The last row holds two points, minutes from the meal followed by glucose: one at the meal
  // itself and one for the time after it.
  t.set(summary + 1, 0, 0);
  t.set(summary + 1, 1, preAverage);
  t.set(summary + 1, 2, postOffset.value());
  t.set(summary + 1, 3, postGlucose.value());
}

void CMealEventTrnsFrmrRpt::GetRule2and3NotesInfo(std::vector<std::string>& notes) const {
  const auto note = [&notes](int inTarget, int readings, int id) {
    if (readings <= 0) {
      return;
    }
    // Whole-number division drops the fraction, so 2 of 3 gives 66. A share below 1 percent
    // becomes 0 and yields no note.
    const int p = inTarget * 100 / readings;
    if (p != 0) {
      notes.push_back(
          reportengine::formatText(reportengine::text(id), {p, GlobalVariableClass::percentSign(), inTarget, readings}));
    }
  };
  note(m_nBeforeMealInTarget, m_nBeforeMeal, 1419);
  note(m_nAfterMealInTarget, m_nAfterMeal, 1420);
}
