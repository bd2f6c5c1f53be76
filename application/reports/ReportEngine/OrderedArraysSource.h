#pragma once
// The fields of the device data that a build of the ordered record arrays reads, kept as they were
// at the last shared build. A report then sees whether the arrays still show the device data by
// comparing these fields only (about half of the device data, which also holds events, texts and
// settings that no build reads).
#include <cstddef>
#include <vector>

#include "stDeviceObject.h"

class OrderedArraysSource {
 public:
  // Calls `visit(const void* bytes, size_t size)` for every field a build reads, always in the
  // same order. A build that comes to read another field must list it here.
  template <typename Visit>
  static void forEachField(const stDeviceObject& d, Visit visit) {
    const auto field = [&visit](const auto& member) { visit(static_cast<const void*>(&member), sizeof member); };
    field(d.nInsCalIconStatus_$inslock);
    field(d.nStatusInsulinCalculator_$insenbl);
    field(d.nCalculateFoodEnter_$calfdent);
    field(d.nGluUnits_$gunits);
    field(d.nRecordType_$result);
    field(d.nCtrlSolTst_$result);
    field(d.nKetoneResultVal_$result);
    field(d.nActingType);
    field(d.nDate_$result);
    field(d.nMonth_$result);
    field(d.nYear_$result);
    field(d.nHour_$result);
    field(d.nMinute_$result);
    field(d.nGlucoseResultVal_$result);
    field(d.nGB_$result);
    field(d.nInsulinStyle_$result);
    field(d.nInsulinStyleData);
    field(d.nMealInsulin_$result);
    field(d.nCorrVal_$result);
    field(d.nInsulinBasal_$result);
    field(d.nOverRideVal_$result);
    field(d.nMealTakenTime);
    field(d.nIOB_$result);
    field(d.nSmartTagNumber_$result);
    field(d.nTableNumber_$result);
    field(d.szGetAllNotes_$gettags);
    field(d.nInsulinBolus_$result);
    field(d.nInsUnits_$result);
    field(d.nInsulinResult_$result);
  }

  // True when the fields were kept and `device` holds them unchanged.
  bool matches(const stDeviceObject& device) const;
  // Keeps the fields of `device`.
  void keep(const stDeviceObject& device);
  // Nothing is kept: no device data matches until the next keep().
  void forget() { known_ = false; }

 private:
  std::vector<unsigned char> bytes_;
  bool known_ = false;
};
