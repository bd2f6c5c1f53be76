// Whether the ordered record arrays still show the device data is judged from the fields a build
// reads. No other byte of the device data may change what a build makes, and a change of any byte
// of those fields must lead to a new build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CBaseTransfrmr.h"
#include "OrderedArraysSource.h"
#include "ReportDigest.h"
#include "ReportTestSupport.h"
#include "stDeviceObject.h"

using namespace reporttest;

namespace {

constexpr size_t kDeviceSize = sizeof(stDeviceObject);

std::unique_ptr<stDeviceObject> copyOf(const stDeviceObject& device) {
  auto copy = std::make_unique<stDeviceObject>();
  std::memcpy(static_cast<void*>(copy.get()), &device, kDeviceSize);
  return copy;
}

unsigned char* bytesOf(stDeviceObject& device) { return reinterpret_cast<unsigned char*>(&device); }

// For each byte of the device data, whether it lies in a field a build reads.
std::vector<bool> readBytes() {
  auto device = std::make_unique<stDeviceObject>();
  const auto* base = reinterpret_cast<const unsigned char*>(device.get());
  std::vector<bool> read(kDeviceSize, false);
  OrderedArraysSource::forEachField(*device, [&](const void* bytes, size_t size) {
    const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(bytes) - base);
    for (size_t k = 0; k < size; ++k) {
      read[offset + k] = true;
    }
  });
  return read;
}

// Every byte of everything a build writes: the ordered arrays, the tag tables, the mmol/L copy
// and the settings.
std::vector<unsigned char> everythingBuilt() {
  std::vector<unsigned char> out;
  const auto add = [&out](const auto& member) {
    const auto* first = reinterpret_cast<const unsigned char*>(&member);
    out.insert(out.end(), first, first + sizeof member);
  };
  using B = CBaseTransfrmr;
  add(B::m_GluValue_$result), add(B::m_fOrdered_RecordType_$result), add(B::m_fOrdered_K_$result);
  add(B::m_fOrdered_ActingType), add(B::m_fOrdered_Date_$result), add(B::m_fOrdered_Month_$result);
  add(B::m_fOrdered_Year_$result), add(B::m_fOrdered_Hour_$result), add(B::m_fOrdered_Minute_$result);
  add(B::m_fGluValue), add(B::m_fOrdered_GB_$result), add(B::m_fOrdered_MealInsulin_$result);
  add(B::m_fOrdered_CorrVal_$result), add(B::m_fOrdered_InsulinBasal_$result);
  add(B::m_fOrdered_OverRideVal_$result), add(B::m_fOrdered_MealTakenTime), add(B::m_fOrdered_IOB_$result);
  add(B::m_nSmartTagNumber_$result), add(B::m_nTableNumber_$result), add(B::m_fOrdered_nInsulinBolus_$result);
  add(B::m_fOrdered_nInsUnits_$result), add(B::m_fOrdered_nInsulinResult_$result);
  add(B::m_lOrdered_DateTimeId), add(B::m_szGetAllNotes_$gettags);
  add(B::m_nStatusInsCalc), add(B::m_nCalFoodType), add(B::m_nGluUnits);
  return out;
}

// What a build from `device` makes, starting from arrays filled with a pattern no build writes,
// so that a value a build left alone cannot pass for one it made.
std::vector<unsigned char> builtFrom(const stDeviceObject& device) {
  using B = CBaseTransfrmr;
  for (float* values : {B::m_GluValue_$result, B::m_fOrdered_RecordType_$result, B::m_fGluValue,
                        B::m_fOrdered_K_$result, B::m_fOrdered_GB_$result, B::m_fOrdered_Date_$result}) {
    std::fill(values, values + B::kSlots, -0.5f);
  }
  std::memset(B::m_szGetAllNotes_$gettags, 0x5A, sizeof B::m_szGetAllNotes_$gettags);
  B::SetOrderedDeviceData(device);
  return everythingBuilt();
}

void randomise(stDeviceObject& device, std::mt19937& random, const std::vector<bool>* keep = nullptr) {
  unsigned char* bytes = bytesOf(device);
  for (size_t k = 0; k < kDeviceSize; ++k) {
    if (keep == nullptr || !(*keep)[k]) {
      bytes[k] = static_cast<unsigned char>(random());
    }
  }
}

// The settings that choose a build's branches: units, calculator, food entry, hidden insulin.
struct Settings {
  int units, calculator, food, iconStatus;
};
constexpr Settings kSettings[] = {{1, 2, 0, 1}, {0, 2, 1, 1}, {1, 2, 1, 0}, {0, 1, 0, 1}, {1, 0, 0, 1}};

void apply(const Settings& s, stDeviceObject& d) {
  d.nGluUnits_$gunits = s.units;
  d.nStatusInsulinCalculator_$insenbl = s.calculator;
  d.nCalculateFoodEnter_$calfdent = s.food;
  d.nInsCalIconStatus_$inslock = s.iconStatus;
}

TEST(OrderedArraysSourceTest, NoOtherByteOfTheDeviceDataChangesWhatABuildMakes) {
  const std::vector<bool> read = readBytes();
  size_t readCount = 0;
  for (bool r : read) readCount += r ? 1 : 0;
  ASSERT_GT(readCount, 0u);
  ASSERT_LT(readCount, kDeviceSize);

  std::mt19937 random(20261215);
  DeviceBuilder b;
  fillScenario(b, 1);
  const std::unique_ptr<stDeviceObject> scenario = copyOf(b.device());
  for (const Settings& settings : kSettings) {
    for (const bool garbage : {false, true}) {
      // A meter's records, or any bytes at all in the fields a build reads.
      std::unique_ptr<stDeviceObject> first = copyOf(*scenario);
      if (garbage) {
        randomise(*first, random);
      }
      apply(settings, *first);
      const std::vector<unsigned char> expected = builtFrom(*first);

      std::unique_ptr<stDeviceObject> other = copyOf(*first);
      randomise(*other, random, &read);
      ASSERT_NE(std::memcmp(other.get(), first.get(), kDeviceSize), 0);
      ASSERT_TRUE(builtFrom(*other) == expected)
          << "units " << settings.units << " calculator " << settings.calculator << " food " << settings.food
          << " icon " << settings.iconStatus << (garbage ? " random fields" : " scenario");
    }
  }
}

// A byte at the start, in the middle and at the end of each field read, changed in turn.
TEST(OrderedArraysSourceTest, AChangeOfAnyFieldReadMakesTheKeptFieldsDiffer) {
  DeviceBuilder b;
  fillScenario(b, 1);
  stDeviceObject& device = b.device();
  unsigned char* base = bytesOf(device);
  OrderedArraysSource source;
  EXPECT_FALSE(source.matches(device)) << "nothing kept yet";
  source.keep(device);
  ASSERT_TRUE(source.matches(device));

  std::vector<std::pair<size_t, size_t>> fields;
  OrderedArraysSource::forEachField(device, [&](const void* bytes, size_t size) {
    fields.emplace_back(static_cast<size_t>(static_cast<const unsigned char*>(bytes) - base), size);
  });
  for (const auto& [offset, size] : fields) {
    for (const size_t k : {size_t{0}, size / 2, size - 1}) {
      unsigned char& byte = base[offset + k];
      const unsigned char was = byte;
      byte = static_cast<unsigned char>(was ^ 0x41);
      EXPECT_FALSE(source.matches(device)) << "byte " << k << " of the field at " << offset;
      byte = was;
    }
  }
  EXPECT_TRUE(source.matches(device));
  source.forget();
  EXPECT_FALSE(source.matches(device));
}

// Through the reports: a change in a field read builds the arrays again; a change elsewhere (an
// event, the patient's name) keeps the build.
TEST(OrderedArraysSourceTest, ReportsBuildAgainOnlyForAChangeOfAFieldRead) {
  DeviceBuilder b;
  const Range range = fillScenario(b, 1);
  stDeviceObject& device = b.device();
  constexpr float kMarker = -12345.5f;  // no build writes it
  const auto markAndReport = [&] {
    CBaseTransfrmr::m_fOrdered_RecordType_$result[0] = kMarker;
    return logbookDigest(range);
  };
  CBaseTransfrmr::ForgetOrderedDeviceData();
  const uint64_t before = logbookDigest(range);

  device.nErrorEvent_$event[3] += 1;
  device.sz_FirstName_$ptname[0] = 'Z';
  device.nBatteryLevel_$result[2] += 1;
  EXPECT_EQ(markAndReport(), before);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_RecordType_$result[0], kMarker) << "no field read changed";

  device.nInsulinStyleData[7] += 1;
  markAndReport();
  EXPECT_NE(CBaseTransfrmr::m_fOrdered_RecordType_$result[0], kMarker) << "a field read changed";
  device.szGetAllNotes_$gettags[1023][10][20] ^= 1;
  markAndReport();
  EXPECT_NE(CBaseTransfrmr::m_fOrdered_RecordType_$result[0], kMarker) << "the last tag byte changed";
}

}  // namespace
