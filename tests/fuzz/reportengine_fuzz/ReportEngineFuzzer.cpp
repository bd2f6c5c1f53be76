// Device data as a meter may send it, whatever the values: the input bytes fill the result
// arrays and the settings that the reports read, and every transformer is built over it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CRuleEngine.h"
#include "CSnapshotTransformer.h"
#include "stDeviceObject.h"

namespace {

// Reads little-endian 32-bit values from the input, then zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t next() {
    uint32_t value = 0;
    // Input may end inside a value: with only the bytes 01 02 left, the result is 0x0201, or 513,
    // and every later call returns 0.
    for (int k = 0; k < 4 && at_ < size_; ++k) {
      value |= static_cast<uint32_t>(data_[at_++]) << (8 * k);
    }
    return static_cast<int32_t>(value);
  }
  // A small value for fields whose few meaningful values matter (kinds, flags, dates).
  int32_t small(int range) { return static_cast<int32_t>(static_cast<uint32_t>(next()) % range) - 2; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

// The order of the reads is the layout of an input: settings, reminders, record count, then the
// records field by field. Moving or adding a read changes what existing inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  stDeviceObject& d = stDeviceObject::sharedDevObj();
  // The device object is shared by all runs, so it is reset first; otherwise values from an
  // earlier input could affect this one.
  d.Reset();
  // small(4) yields -2 to 1, so values below zero are tried too. Once the input is used up, it
  // yields -2.
  d.nGluUnits_$gunits = in.small(4);
  d.nStatusInsulinCalculator_$insenbl = in.small(6);
  d.nInsCalIconStatus_$inslock = in.small(4);
  d.nCalculateFoodEnter_$calfdent = in.small(5);
  d.nReminderCount$getrmndr = in.next();
  for (int i = 0; i < stDeviceObject::kReminderCount; ++i) {
    d.nReminderType_$rmndr[i] = in.small(7);
    d.nReminderStringIndex_$rmndr[i] = in.next();
    d.nHH_$rmndr[i] = in.next();
    d.nMM_$rmndr[i] = in.next();
  }
  // The remainder is taken unsigned, so the count lies between 0 and kMaxRecords, both included,
  // and the loop stays within that limit.
  const int records = static_cast<int>(static_cast<uint32_t>(in.next()) % (stDeviceObject::kMaxRecords + 1));
  for (int i = 0; i < records; ++i) {
    d.nRecordType_$result[i] = in.small(7);
    // Years come out as 22 to 24, months as 1 to 3 and days as 0 to 3, close to the report period
    // below but with days that do not exist.
    d.nYear_$result[i] = 24 + in.small(3);
    d.nMonth_$result[i] = 3 + in.small(3);
    d.nDate_$result[i] = 2 + in.small(4);
    // The remainder is signed here, so hours run from -29 to 29, beyond both ends of a real day.
    d.nHour_$result[i] = in.next() % 30;
    d.nMinute_$result[i] = in.next();
    d.nGlucoseResultVal_$result[i] = in.next();
    // small(5) is 0 for one remainder in five, and only then is another value taken from the
    // input; the other records get no ketone result.
    d.nKetoneResultVal_$result[i] = in.small(5) == 0 ? in.next() : 0;
    d.nMealTakenTime[i] = in.small(5);
    d.nSmartTagNumber_$result[i] = in.next();
    d.nTableNumber_$result[i] = in.next();
    d.nInsulinResult_$result[i] = in.next();
    d.nMealInsulin_$result[i] = in.next();
    d.nCorrVal_$result[i] = in.next();
    d.nIOB_$result[i] = in.next();
    d.nOverRideVal_$result[i] = in.next();
    d.nGB_$result[i] = in.next();
    d.nActingType[i] = in.small(4);
    d.nInsulinBasal_$result[i] = in.next();
    d.nInsulinBolus_$result[i] = in.next();
    d.nInsUnits_$result[i] = in.next();
  }
  // Fills the whole array, leaving no NUL in it, so code that reads a note cannot count on finding
  // a terminator there.
  std::memset(d.szGetAllNotes_$gettags, 'n', sizeof(d.szGetAllNotes_$gettags));

  const CMRXDate start(3, 1, 2024), end(3, 4, 2024);
  CSnapshotTransformer snapshot(start, end, 70, 180, 60, 70, 130, 90, 180);
  CModalDayTrnsFrmrRpt modal(start, end, 70, 180, 60);
  CMealEventTrnsFrmrRpt meal(start, end, 1020, 1380, 70, 130, 90, 180, 60);
  CLogBookTrnsFrmrRpt logbook(start, end, 70, 180, 60);
  CDailyStatisticsTrnsFrmrRpt daily(start, end);
  // Looks up every listed day again by its own date.
  for (int k = 0; k < daily.GetNumberOfDays(); ++k) {
    const CDailyStatisticsTrnsFrmrRpt::Day& day = daily.m_ppnDayList[k];
    daily.GetDailyStatisticsDayAtrributes(CMRXDate(day.month, day.day, day.year));
  }
  CMeterSettingsTrnsFrmrRpt settings(start, end);
  std::vector<std::string> notes;
  CRuleEngine().ExecuteRules(snapshot, modal, meal, true, 1.5f, notes, daily);
  return notes.size() <= 6 ? 0 : 1;
}
