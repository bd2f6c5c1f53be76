#pragma once
// Base of the record transformers of the reports. It turns the results of the UI device data into
// one set of class-wide parallel arrays, the ordered record arrays: one slot per record, oldest
// first, every field of a record at the same index in every array. Every transformer has them
// built (or finds them built from the same device data) in its constructor and reads them only
// there, so transformers are built one at a time on the main thread.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ReportEngineSupport.h"

class AppConfig;
class stDeviceObject;

class CBaseTransfrmr {
 public:
  static constexpr int kSlots = reportengine::kSlots;

  CBaseTransfrmr();
  ~CBaseTransfrmr() = default;
  CBaseTransfrmr(const CBaseTransfrmr&) = delete;
  CBaseTransfrmr& operator=(const CBaseTransfrmr&) = delete;

  // Refills every ordered array from `device` and orders them by date and time. The device data
  // is only read: out-of-range corrections are cleared in the engine's own arrays.
  static void SetOrderedDeviceData(const stDeviceObject& device);
  // What every transformer calls: the same as SetOrderedDeviceData, but the arrays are built only
  // when they were not last built from device data equal to `device` in every field a build reads
  // (a new read, an edit or another setting builds them afresh), so the reports of one set share
  // one build. Nothing but a build writes the arrays.
  static void ShareOrderedDeviceData(const stDeviceObject& device);
  // The next ShareOrderedDeviceData builds afresh.
  static void ForgetOrderedDeviceData();
  // The mmol/L copy of the glucose values (device order); refilled by SetOrderedDeviceData too.
  static void FillGluValue(const stDeviceObject& device);

  // Class-wide settings copied from the UI device data; the report pages read them.
  static int m_bAdvanceCarbsCal;
  static int m_bCarbsPresent;
  static int m_nStatusInsCalc;
  static int m_nCalFoodType;
  static int m_nGluUnits;

  static float m_GluValue_$result[kSlots];

  // The ordered record arrays; slot 0 is the oldest after ordering.
  static float m_fOrdered_RecordType_$result[kSlots];
  static float m_fOrdered_K_$result[kSlots];
  static float m_fOrdered_ActingType[kSlots];
  static float m_fOrdered_Date_$result[kSlots];
  static float m_fOrdered_Month_$result[kSlots];
  static float m_fOrdered_Year_$result[kSlots];
  static float m_fOrdered_Hour_$result[kSlots];
  static float m_fOrdered_Minute_$result[kSlots];
  static float m_fGluValue[kSlots];
  static float m_fOrdered_GB_$result[kSlots];
  static float m_fOrdered_MealInsulin_$result[kSlots];
  static float m_fOrdered_CorrVal_$result[kSlots];
  static float m_fOrdered_InsulinBasal_$result[kSlots];
  static float m_fOrdered_OverRideVal_$result[kSlots];
  static float m_fOrdered_MealTakenTime[kSlots];
  static float m_fOrdered_IOB_$result[kSlots];
  static float m_nSmartTagNumber_$result[kSlots];
  static float m_nTableNumber_$result[kSlots];
  static float m_fOrdered_nInsulinBolus_$result[kSlots];
  static float m_fOrdered_nInsUnits_$result[kSlots];
  static float m_fOrdered_nInsulinResult_$result[kSlots];
  // Sort key of each slot (minutes, a month counted as 31 days); 64-bit so that no year read from
  // a meter can overflow it.
  static int64_t m_lOrdered_DateTimeId[kSlots];
  // The tag tables, in the device data's own order (indexed by tag-table number, not by record).
  static unsigned char m_szGetAllNotes_$gettags[reportengine::kTagTables][reportengine::kTagsPerTable]
                                               [reportengine::kTagTextWidth];

 protected:
  // A value of the arrays as a whole number; values read from a meter may lie outside int.
  static int IntOf(float value) {
    if (!(value > -2147483648.0f)) {
      return value != value ? 0 : std::numeric_limits<int>::min();
    }
    if (value >= 2147483648.0f) {
      return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
  }
  // A slot takes part unless it is empty (kind at most 2 on day 0) or of an unknown kind.
  static bool SlotCounts(int i);
  // (month, day, year + 2000) of a slot; a year of 0 or less stays as held.
  static reportengine::SlotDate SlotDateOf(int i) {
    // No meaningful year is that large; the bound keeps year + 2000 inside int.
    const int year = std::min(IntOf(m_fOrdered_Year_$result[i]), 1000000);
    return reportengine::SlotDate{year >= 1 ? year + 2000 : year, IntOf(m_fOrdered_Month_$result[i]),
                                  IntOf(m_fOrdered_Date_$result[i])};
  }
  static int SlotKind(int i) { return IntOf(m_fOrdered_RecordType_$result[i]); }
  static int SlotMinuteOfDay(int i) {
    // Hours and minutes from a meter can be anything: bound them so that the minute count and the
    // offsets added to it stay inside int.
    const int hour = std::clamp(IntOf(m_fOrdered_Hour_$result[i]), -1000000, 1000000);
    const int minute = std::clamp(IntOf(m_fOrdered_Minute_$result[i]), -1000000, 1000000);
    return hour * 60 + minute;
  }
  // The text of tag `bit` of the tag table at index `tableNumber` (0-1023), "" for any other.
  static std::string TagText(int tableNumber, int bit);

  // The counted slots grouped by date, so that a day's records are found without walking every
  // slot again for each day: `slots` ordered by date and, within a date, by slot; `dates[k]` is
  // the date of `slots[k]`.
  struct SlotsByDate {
    std::vector<int> slots;
    std::vector<reportengine::SlotDate> dates;
    // The counted slots in slot order, each with its date: what a walk over every slot that
    // skips the others and asks each one's date would see.
    struct DatedSlot {
      int slot;
      reportengine::SlotDate date;
    };
    std::vector<DatedSlot> counted;
    // The slots of `date` in slot order; empty when it has none.
    std::span<const int> of(const reportengine::SlotDate& date) const;
    // The slots of the date of counted slot `slot` in slot order, found without a search.
    std::span<const int> dayOf(int slot) const {
      const auto [first, last] = dayOfSlot[static_cast<size_t>(slot)];
      return std::span<const int>(slots.data() + first, static_cast<size_t>(last - first));
    }
    // For each counted slot, where the slots of its date lie in `slots`.
    std::vector<std::pair<int, int>> dayOfSlot;
  };
  // The index of the ordered record arrays as they are now: made once per build of the arrays
  // and shared by every report until the next build, which makes it again.
  static const SlotsByDate& IndexSlotsByDate();

  float m_fTargetMin = 0.0f;
  float m_fTargetMax = 0.0f;
  float m_fHypoThreshold = 0.0f;
  AppConfig* m_pAppConfig = nullptr;

 private:
  static void SortArraysOnDate(int n);
  static void CalculateDateTimeId(int n);
  static void ReverseSameTimeElements(int n);
  static void ApplyOrder(const int* order, int n);
};
