/*
 * Copies the device's result entries into static per-slot arrays, last entry first, puts them in
 * time order and indexes the slots that count by date. ShareOrderedDeviceData skips the work when
 * the device data matches the last build, while SetOrderedDeviceData always rebuilds. During a
 * build the sorting steps move only the date-time ids and an order list; ApplyOrder then
 * rearranges the value arrays in one pass. A rebuild also marks the date index stale, so
 * IndexSlotsByDate makes it anew when next called. This state is shared by all instances and has
 * no lock, so builds and reads must not overlap.
 */
#include "CBaseTransfrmr.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "AppConfig.h"
#include "ExchangeSortOrder.h"
#include "OrderedArraysSource.h"
#include "stDeviceObject.h"

using reportengine::SlotDate;

int CBaseTransfrmr::m_bAdvanceCarbsCal = 0;
int CBaseTransfrmr::m_bCarbsPresent = 0;
int CBaseTransfrmr::m_nStatusInsCalc = 0;
int CBaseTransfrmr::m_nCalFoodType = 0;
int CBaseTransfrmr::m_nGluUnits = 0;

// Stays in the device's entry order, unlike the ordered arrays, so it must be read with a device
// entry number and not with a slot number.
float CBaseTransfrmr::m_GluValue_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_RecordType_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_K_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_ActingType[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_Date_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_Month_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_Year_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_Hour_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_Minute_$result[kSlots] = {};
float CBaseTransfrmr::m_fGluValue[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_GB_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_MealInsulin_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_CorrVal_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_InsulinBasal_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_OverRideVal_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_MealTakenTime[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_IOB_$result[kSlots] = {};
float CBaseTransfrmr::m_nSmartTagNumber_$result[kSlots] = {};
float CBaseTransfrmr::m_nTableNumber_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_nInsulinBolus_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_nInsUnits_$result[kSlots] = {};
float CBaseTransfrmr::m_fOrdered_nInsulinResult_$result[kSlots] = {};
// Needs 64-bit integers: ids of present-day dates exceed a thousand million, where a float would
// round neighbouring minutes to the same value.
int64_t CBaseTransfrmr::m_lOrdered_DateTimeId[kSlots] = {};
unsigned char CBaseTransfrmr::m_szGetAllNotes_$gettags[reportengine::kTagTables][reportengine::kTagsPerTable]
                                                      [reportengine::kTagTextWidth] = {};

namespace {

// The value arrays in the order in which a slot exchange moves them.
float* const kValueArrays[] = {
    CBaseTransfrmr::m_fOrdered_RecordType_$result, CBaseTransfrmr::m_fOrdered_K_$result,
    CBaseTransfrmr::m_fOrdered_ActingType,         CBaseTransfrmr::m_fOrdered_Date_$result,
    CBaseTransfrmr::m_fOrdered_Month_$result,      CBaseTransfrmr::m_fOrdered_Year_$result,
    CBaseTransfrmr::m_fOrdered_Hour_$result,       CBaseTransfrmr::m_fOrdered_Minute_$result,
    CBaseTransfrmr::m_fGluValue,                   CBaseTransfrmr::m_fOrdered_GB_$result,
    CBaseTransfrmr::m_fOrdered_MealInsulin_$result, CBaseTransfrmr::m_fOrdered_CorrVal_$result,
    CBaseTransfrmr::m_fOrdered_InsulinBasal_$result, CBaseTransfrmr::m_fOrdered_OverRideVal_$result,
    CBaseTransfrmr::m_fOrdered_MealTakenTime,      CBaseTransfrmr::m_fOrdered_IOB_$result,
    CBaseTransfrmr::m_nSmartTagNumber_$result,     CBaseTransfrmr::m_nTableNumber_$result,
    CBaseTransfrmr::m_fOrdered_nInsulinBolus_$result, CBaseTransfrmr::m_fOrdered_nInsUnits_$result,
    CBaseTransfrmr::m_fOrdered_nInsulinResult_$result,
};
// ApplyOrder moves only the arrays listed above. A new per-slot array must be added there and
// counted here, or its values would stay in unsorted slots beside other records' dates.
static_assert(sizeof(kValueArrays) / sizeof(kValueArrays[0]) == 21);

constexpr int kLast = CBaseTransfrmr::kSlots - 1;

// destination[k] = source[n-1-k], or 0 where `cleared` says so for that device entry.
template <typename Keep>
void reverseCopy(const int* source, float* destination, Keep keep) {
  for (int k = 0; k < CBaseTransfrmr::kSlots; ++k) {
    const int entry = kLast - k;
    destination[k] = keep(entry) ? static_cast<float>(source[entry]) : 0.0f;
  }
}

void reverseCopy(const int* source, float* destination) {
  reverseCopy(source, destination, [](int) { return true; });
}

// The fields of the device data the arrays were last built from by ShareOrderedDeviceData.
OrderedArraysSource gBuiltFrom;
// Whether the slots-by-date index was made from the arrays as they are.
bool gIndexKnown = false;

// Order state of one build: the ids being sorted and, for each slot, the slot it came from.
int gOrder[CBaseTransfrmr::kSlots];

// Swaps an id together with its origin, so that gOrder keeps naming the slot whose values belong
// to that id. The value arrays themselves are not touched until ApplyOrder.
void exchange(int i, int k) {
  std::swap(CBaseTransfrmr::m_lOrdered_DateTimeId[i], CBaseTransfrmr::m_lOrdered_DateTimeId[k]);
  std::swap(gOrder[i], gOrder[k]);
}

}  // namespace

// Constructing an object refreshes these static settings for all instances, but does not build the
// ordered arrays.
CBaseTransfrmr::CBaseTransfrmr() : m_pAppConfig(&AppConfig::sharedConfigFile()) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const bool hidden = reportengine::insulinInfoHidden(device);
  m_bAdvanceCarbsCal = hidden ? 0 : device.nStatusInsulinCalculator_$insenbl;
  m_bCarbsPresent = device.nCalculateFoodEnter_$calfdent;
}

void CBaseTransfrmr::FillGluValue(const stDeviceObject& device) {
  for (int i = 0; i < kSlots; ++i) {
    m_GluValue_$result[i] = reportengine::mmolOf(device.nGlucoseResultVal_$result[i]);
  }
}

void CBaseTransfrmr::ShareOrderedDeviceData(const stDeviceObject& device) {
  if (gBuiltFrom.matches(device)) {
    return;
  }
  SetOrderedDeviceData(device);
  // Must follow the build, because SetOrderedDeviceData begins by forgetting the source.
  gBuiltFrom.keep(device);
}

// Leaves gIndexKnown alone, because the arrays have not changed and an index made from them still
// fits.
void CBaseTransfrmr::ForgetOrderedDeviceData() { gBuiltFrom.forget(); }

void CBaseTransfrmr::SetOrderedDeviceData(const stDeviceObject& device) {
  // Forgotten at the start, so that a direct call does not leave the arrays credited to the device
  // data of an earlier shared build.
  gBuiltFrom.forget();
  gIndexKnown = false;
  const bool hidden = reportengine::insulinInfoHidden(device);
  const int status = device.nStatusInsulinCalculator_$insenbl;
  const int food = device.nCalculateFoodEnter_$calfdent;
  m_nStatusInsCalc = hidden ? 0 : status;
  m_nCalFoodType = food;
  m_nGluUnits = device.nGluUnits_$gunits;
  std::fill(std::begin(m_lOrdered_DateTimeId), std::end(m_lOrdered_DateTimeId), 0);

  const int* control = device.nCtrlSolTst_$result;
  // A control entry loses its ketone and glucose values but keeps its date, time and other fields,
  // so it still occupies a slot.
  auto notControl = [control](int entry) { return control[entry] == 0; };
  auto always = [](int) { return true; };
  auto shown = [hidden](int) { return !hidden; };

  reverseCopy(device.nRecordType_$result, m_fOrdered_RecordType_$result);
  reverseCopy(device.nKetoneResultVal_$result, m_fOrdered_K_$result, notControl);
  reverseCopy(device.nActingType, m_fOrdered_ActingType);
  reverseCopy(device.nDate_$result, m_fOrdered_Date_$result);
  reverseCopy(device.nMonth_$result, m_fOrdered_Month_$result);
  reverseCopy(device.nYear_$result, m_fOrdered_Year_$result);
  reverseCopy(device.nHour_$result, m_fOrdered_Hour_$result);
  reverseCopy(device.nMinute_$result, m_fOrdered_Minute_$result);

  // mmol/L meters show the one-decimal values; they are made here from the device data itself so
  // that a restored or replaced device data never shows stale values.
  if (m_nGluUnits == 0) {
    FillGluValue(device);
  }
  for (int k = 0; k < kSlots; ++k) {
    // Both glucose sources are in device order, so the mirrored entry number is used for the value
    // and for the control check alike.
    const int entry = kLast - k;
    const float value = m_nGluUnits != 0 ? static_cast<float>(device.nGlucoseResultVal_$result[entry])
                                         : m_GluValue_$result[entry];
    m_fGluValue[k] = control[entry] == 0 ? value : 0.0f;
  }

  // The source of this array depends on two settings. With status 2 and food 0 every nGB entry is
  // taken; with food 1 only the nInsulinStyleData entries whose style is 1. In all other cases it
  // is zeroed, since the static array would otherwise keep values of the previous build.
  if (status == 2 && food == 0 && !hidden) {
    reverseCopy(device.nGB_$result, m_fOrdered_GB_$result);
  } else if (status == 2 && food == 1 && !hidden) {
    const int* style = device.nInsulinStyle_$result;
    reverseCopy(device.nInsulinStyleData, m_fOrdered_GB_$result, [style](int e) { return style[e] == 1; });
  } else {
    std::fill(std::begin(m_fOrdered_GB_$result), std::end(m_fOrdered_GB_$result), 0.0f);
  }

  reverseCopy(device.nMealInsulin_$result, m_fOrdered_MealInsulin_$result, always);
  // Corrections outside -100..100 are not plausible doses; they are left out of the reports.
  const int* correction = device.nCorrVal_$result;
  // Both limits are included: 100 is kept, while 101 becomes 0. The slot itself remains.
  reverseCopy(correction, m_fOrdered_CorrVal_$result,
              [hidden, correction](int e) { return !hidden && correction[e] >= -100 && correction[e] <= 100; });
  reverseCopy(device.nInsulinBasal_$result, m_fOrdered_InsulinBasal_$result);
  reverseCopy(device.nOverRideVal_$result, m_fOrdered_OverRideVal_$result, shown);
  reverseCopy(device.nMealTakenTime, m_fOrdered_MealTakenTime);
  reverseCopy(device.nIOB_$result, m_fOrdered_IOB_$result, shown);
  reverseCopy(device.nSmartTagNumber_$result, m_nSmartTagNumber_$result);
  reverseCopy(device.nTableNumber_$result, m_nTableNumber_$result);
  static_assert(sizeof(m_szGetAllNotes_$gettags) == sizeof(device.szGetAllNotes_$gettags));
  // The tag texts are addressed by table number and not by slot, so they are copied as they stand
  // and take no part in the reversing or sorting.
  std::memcpy(m_szGetAllNotes_$gettags, device.szGetAllNotes_$gettags, sizeof(m_szGetAllNotes_$gettags));
  reverseCopy(device.nInsulinBolus_$result, m_fOrdered_nInsulinBolus_$result);
  reverseCopy(device.nInsUnits_$result, m_fOrdered_nInsUnits_$result);
  reverseCopy(device.nInsulinResult_$result, m_fOrdered_nInsulinResult_$result);

  for (int i = 0; i < kSlots; ++i) {
    // Starts as the identity, so that after the sort gOrder[k] names the slot of the unsorted
    // arrays that belongs at k.
    gOrder[i] = i;
  }
  // The order of these three steps matters. Sorting reads the date fields from the unsorted arrays
  // and brings equal ids together, the reversal relies on those runs, and ApplyOrder must come
  // last and run once, since a second pass would shuffle the arrays again.
  SortArraysOnDate(kSlots);
  ReverseSameTimeElements(kSlots);
  ApplyOrder(gOrder, kSlots);
}

// Packs each slot's date and time into one number that grows with time, given months 1-12 and days
// 1-31. It is a sort key and not a count of elapsed minutes, because every month takes 31 days.
// For 5 March 2024, 14:30, the steps give 24291, 753026, 18072638 and finally 1084358310. A slot
// whose date and time fields are all zero gets id 0.
void CBaseTransfrmr::CalculateDateTimeId(int n) {
  for (int i = 0; i < n; ++i) {
    // The fields are whole numbers stored as floats, exact up to 16,777,216, so the casts bring
    // real dates back unchanged.
    const int64_t year = static_cast<int64_t>(m_fOrdered_Year_$result[i]);
    const int64_t month = static_cast<int64_t>(m_fOrdered_Month_$result[i]);
    const int64_t day = static_cast<int64_t>(m_fOrdered_Date_$result[i]);
    const int64_t hour = static_cast<int64_t>(m_fOrdered_Hour_$result[i]);
    const int64_t minute = static_cast<int64_t>(m_fOrdered_Minute_$result[i]);
    m_lOrdered_DateTimeId[i] = ((((year * 12 + month) * 31 + day) * 24 + hour) * 60) + minute;
  }
}

// Ordered as an exchange sort orders them: which of two records with the same minute ends up first
// is part of the reports' look (hour cells, table rows). The slots are moved through an order list
// and the arrays rearranged once at the end.
void CBaseTransfrmr::SortArraysOnDate(int n) {
  CalculateDateTimeId(n);
  const std::vector<int> order = reportengine::exchangeSortOrder(std::span<const int64_t>(m_lOrdered_DateTimeId, n));
  static int64_t ids[kSlots];
  static int slots[kSlots];
  for (int k = 0; k < n; ++k) {
    // Collected in separate buffers, because writing straight into the id array would overwrite
    // entries that later steps still have to read.
    ids[k] = m_lOrdered_DateTimeId[order[k]];
    slots[k] = gOrder[order[k]];
  }
  std::copy(ids, ids + n, m_lOrdered_DateTimeId);
  std::copy(slots, slots + n, gOrder);
}

// Reverses each run of equal, non-zero ids that ends before the last two slots.
void CBaseTransfrmr::ReverseSameTimeElements(int n) {
  int start = -1;
  // The limit means a run is closed only by a differing id at n-2 or before. A run that reaches
  // slot n-2 or n-1 therefore keeps its sorted order.
  for (int i = 0; i <= n - 3; ++i) {
    const bool same = m_lOrdered_DateTimeId[i] == m_lOrdered_DateTimeId[i + 1];
    if (start < 0) {
      // Zero ids never start a run, so slots without a date and time are left as they are.
      if (m_lOrdered_DateTimeId[i] != 0 && same) {
        start = i;
      }
    } else if (!same) {
      const int end = i;
      // Swaps from both ends towards the middle. A run in slots 1 to 3 swaps 1 with 3 and then 2
      // with itself; one in slots 1 to 4 swaps 1 with 4 and 2 with 3. Going further would undo the
      // swaps.
      for (int t = start; t <= start + (end - start) / 2; ++t) {
        exchange(t, end - (t - start));
      }
      start = -1;
    }
  }
}

// Expects order to hold each slot number below n once; a repeated number would duplicate one
// record and lose another. The one scratch buffer serves every array in turn.
void CBaseTransfrmr::ApplyOrder(const int* order, int n) {
  static float scratch[kSlots];
  for (float* values : kValueArrays) {
    for (int k = 0; k < n; ++k) {
      scratch[k] = values[order[k]];
    }
    std::copy(scratch, scratch + n, values);
  }
}

// Decides from record type and day whether a slot is indexed. Type 3 counts even with day 0, types
// up to 2 need a non-zero day, and anything above 3 is left out.
bool CBaseTransfrmr::SlotCounts(int i) {
  const float kind = m_fOrdered_RecordType_$result[i];
  if (kind > 3.0f) {
    return false;
  }
  return kind > 2.0f || m_fOrdered_Date_$result[i] != 0.0f;
}

// Numbers outside the tables give an empty text instead of a read past the array. The field's
// width is passed along, so the reading does not rest on a terminator alone.
std::string CBaseTransfrmr::TagText(int tableNumber, int bit) {
  // A result names its tag table by index (0-1023): the row of the device data that holds it.
  if (tableNumber < 0 || tableNumber >= reportengine::kTagTables || bit < 0 || bit >= reportengine::kTagsPerTable) {
    return std::string();
  }
  const unsigned char* field = m_szGetAllNotes_$gettags[tableNumber][bit];
  return reportengine::meterText(reinterpret_cast<const char*>(field), reportengine::kTagTextWidth);
}

// Returns a reference to one static index that is reused until the arrays are rebuilt. The next
// call after a rebuild refills the same object, so spans and references taken from it earlier must
// not be kept.
const CBaseTransfrmr::SlotsByDate& CBaseTransfrmr::IndexSlotsByDate() {
  static SlotsByDate index;
  if (gIndexKnown) {
    return index;
  }
  index.counted.clear();
  for (int i = 0; i < kSlots; ++i) {
    if (SlotCounts(i)) {
      index.counted.push_back({i, SlotDateOf(i)});
    }
  }
  // The slots are in date order already but for odd times; only then is a sorted copy made (a
  // stable sort keeps slot order per day).
  const auto byDate = [](const auto& a, const auto& b) { return a.date < b.date; };
  // Points at whichever list is in date order, so that counted itself stays in slot order for its
  // readers.
  const std::vector<SlotsByDate::DatedSlot>* dated = &index.counted;
  if (!std::is_sorted(index.counted.begin(), index.counted.end(), byDate)) {
    static std::vector<SlotsByDate::DatedSlot> sorted;
    sorted = index.counted;
    std::stable_sort(sorted.begin(), sorted.end(), byDate);
    dated = &sorted;
  }
  index.slots.clear();
  index.dates.clear();
  for (const auto& [slot, date] : *dated) {
    index.dates.push_back(date);
    index.slots.push_back(slot);
  }
  // Slots that do not count keep the empty range 0,0.
  index.dayOfSlot.assign(kSlots, {0, 0});
  // Gives every slot of a day the same half-open range of positions in index.slots. If slots 4 and
  // 5 share a date and slot 6 has the next one, 4 and 5 get 0,2 and 6 gets 2,3.
  for (int first = 0, n = static_cast<int>(dated->size()); first < n;) {
    int last = first + 1;
    while (last < n && index.dates[last] == index.dates[first]) {
      ++last;
    }
    for (int k = first; k < last; ++k) {
      index.dayOfSlot[static_cast<size_t>(index.slots[k])] = {first, last};
    }
    first = last;
  }
  gIndexKnown = true;
  return index;
}

// The binary search relies on dates being in ascending order, and dates and slots run in step, so
// a position found in one is valid in the other. A date without slots gives an empty span.
std::span<const int> CBaseTransfrmr::SlotsByDate::of(const SlotDate& date) const {
  const auto [first, last] = std::equal_range(dates.begin(), dates.end(), date);
  return std::span<const int>(slots.data() + (first - dates.begin()), static_cast<size_t>(last - first));
}
