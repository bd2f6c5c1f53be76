// The reports of one set share one build of the ordered record arrays. Whatever changes the device
// data between two reports (a new read, an edited record, another unit or calculator setting, an
// edited note) must be seen by the next report exactly as a fresh build would show it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "ReportDigest.h"
#include "ReportTestSupport.h"
#include "stDeviceObject.h"

using namespace reporttest;

namespace {

// Figures of three reports that read every kind of record, the notes and the units.
uint64_t setDigest(const Range& r) {
  Digest d;
  d.add(static_cast<double>(logbookDigest(r)));
  d.add(static_cast<double>(dailyStatisticsDigest(r)));
  d.add(static_cast<double>(snapshotDigest(r)));
  return d.value();
}

uint64_t freshDigest(const Range& r) {
  CBaseTransfrmr::ForgetOrderedDeviceData();
  return setDigest(r);
}

struct Edit {
  const char* name;
  std::function<void(DeviceBuilder&, stDeviceObject&)> apply;
};

TEST(SharedOrderedArraysTest, EveryChangeOfTheDeviceDataIsSeenByTheNextReport) {
  const std::vector<Edit> edits = {
      {"a reading's value", [](DeviceBuilder&, stDeviceObject& d) { d.nGlucoseResultVal_$result[5] += 40; }},
      {"a record's time",
       [](DeviceBuilder&, stDeviceObject& d) { d.nHour_$result[3] = (d.nHour_$result[3] + 5) % 24; }},
      {"the oldest record's day", [](DeviceBuilder& b, stDeviceObject& d) { d.nDate_$result[b.count() - 1] += 1; }},
      {"a new read with one more record",
       [](DeviceBuilder& b, stDeviceObject&) { b.glucose(dayFromToday(-1), 9, 0, 333, 1, 0b1, 0); }},
      {"mmol/L", [](DeviceBuilder&, stDeviceObject& d) { d.nGluUnits_$gunits = 0; }},
      {"insulin information hidden", [](DeviceBuilder&, stDeviceObject& d) { d.nInsCalIconStatus_$inslock = 0; }},
      {"servings", [](DeviceBuilder&, stDeviceObject& d) { d.nCalculateFoodEnter_$calfdent = 1; }},
      {"a note's text", [](DeviceBuilder&, stDeviceObject& d) { d.szGetAllNotes_$gettags[0][0][0] = 'Q'; }},
      {"a control-solution mark", [](DeviceBuilder&, stDeviceObject& d) { d.nCtrlSolTst_$result[5] = 1; }},
  };
  for (const Edit& edit : edits) {
    DeviceBuilder b;
    const Range range = fillScenario(b, 1);
    const uint64_t before = setDigest(range);
    ASSERT_EQ(setDigest(range), before) << "shared arrays give the figures of their first build";
    edit.apply(b, b.device());
    const uint64_t after = setDigest(range);
    EXPECT_NE(after, before) << edit.name << " changes the reports";
    EXPECT_EQ(after, freshDigest(range)) << edit.name << ": shared arrays as a fresh build";
  }
}

// A direct build from other device data leaves no arrays that pass for the UI device data's.
TEST(SharedOrderedArraysTest, ADirectBuildFromOtherDataIsNotTakenForTheSharedOne) {
  DeviceBuilder b;
  const Range range = fillScenario(b, 1);
  const uint64_t expected = setDigest(range);

  auto other = std::make_unique<stDeviceObject>();
  std::memcpy(static_cast<void*>(other.get()), &b.device(), sizeof(stDeviceObject));
  for (int i = 0; i < stDeviceObject::kMaxRecords; ++i) {
    other->nGlucoseResultVal_$result[i] /= 2;
  }
  CBaseTransfrmr::SetOrderedDeviceData(*other);
  EXPECT_EQ(setDigest(range), expected);
}

// Two builds of one device data share the arrays: the second finds them as the first left them.
TEST(SharedOrderedArraysTest, ReportsOfOneSetReadTheArraysOfOneBuild) {
  DeviceBuilder b;
  const Range range = fillScenario(b, 1);
  const CLogBookTrnsFrmrRpt first(range.start, range.end, 70, 180, 60);
  const float* slot = &CBaseTransfrmr::m_fGluValue[CBaseTransfrmr::kSlots - 1];
  const float newest = *slot;
  CBaseTransfrmr::m_fGluValue[CBaseTransfrmr::kSlots - 1] = -1.0f;  // marks this build
  const CLogBookTrnsFrmrRpt second(range.start, range.end, 70, 180, 60);
  EXPECT_EQ(*slot, -1.0f) << "the second report built nothing";
  b.device().nGlucoseResultVal_$result[0] += 1;
  const CLogBookTrnsFrmrRpt third(range.start, range.end, 70, 180, 60);
  EXPECT_EQ(*slot, newest + 1) << "an edit builds afresh";
}

}  // namespace
