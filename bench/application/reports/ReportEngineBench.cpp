// Building every report's transformer for a meter whose result store is full, beside one plain
// pass over the same records (the least any report needs), so that the ratio shows what the
// ordering and the per-report walks cost.
#include <benchmark/benchmark.h>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CSnapshotTransformer.h"
#include "FullDevice.h"
#include "stDeviceObject.h"

namespace {

constexpr int kRecords = stDeviceObject::kMaxRecords;
constexpr int kDays = kFullDeviceDays;

CMRXDate daysAgo(int n) {
  CMRXDate date;
  CMRXDate::AddDays(CMRXDate::today(), date, -n);
  return date;
}

void BM_AllSixTransformers(benchmark::State& state) {
  fillFullDevice();
  const CMRXDate start = daysAgo(kDays), end = daysAgo(0);
  for (auto _ : state) {
    CSnapshotTransformer snapshot(start, end, 70, 180, 60, 0, 0, 0, 0);
    CModalDayTrnsFrmrRpt modal(start, end, 70, 180, 60);
    CMealEventTrnsFrmrRpt meal(start, end, 300, 660, 70, 130, 90, 180, 60);
    CLogBookTrnsFrmrRpt logbook(start, end, 70, 180, 60);
    CDailyStatisticsTrnsFrmrRpt daily(start, end);
    CMeterSettingsTrnsFrmrRpt settings(start, end);
    benchmark::DoNotOptimize(snapshot.m_dResultTable.at(0, 5) + modal.m_dResultTable.at(2, 0) +
                             meal.GetNumberOfDaysCount() + logbook.GetTotalDaysWithData() + daily.GetNumberOfDays() +
                             static_cast<double>(settings.m_arrRowText.size()));
  }
}
BENCHMARK(BM_AllSixTransformers)->Unit(benchmark::kMillisecond);

// Each transformer alone, to show where the time of the whole set goes.
template <typename Build>
void buildOne(benchmark::State& state, Build build) {
  fillFullDevice();
  const CMRXDate start = daysAgo(kDays), end = daysAgo(0);
  for (auto _ : state) {
    build(start, end);
  }
}
BENCHMARK_CAPTURE(buildOne, snapshot, [](CMRXDate s, CMRXDate e) { CSnapshotTransformer t(s, e, 70, 180, 60, 0, 0, 0, 0); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildOne, modal_day, [](CMRXDate s, CMRXDate e) { CModalDayTrnsFrmrRpt t(s, e, 70, 180, 60); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildOne, meal_event,
                  [](CMRXDate s, CMRXDate e) { CMealEventTrnsFrmrRpt t(s, e, 300, 660, 70, 130, 90, 180, 60); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildOne, logbook, [](CMRXDate s, CMRXDate e) { CLogBookTrnsFrmrRpt t(s, e, 70, 180, 60); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildOne, daily_statistics, [](CMRXDate s, CMRXDate e) { CDailyStatisticsTrnsFrmrRpt t(s, e); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildOne, meter_settings, [](CMRXDate s, CMRXDate e) { CMeterSettingsTrnsFrmrRpt t(s, e); })
    ->Unit(benchmark::kMillisecond);

// One pass over the device's records: the readings' average and the insulin total.
void BM_PlainPass(benchmark::State& state) {
  fillFullDevice();
  const stDeviceObject& d = stDeviceObject::sharedDevObj();
  for (auto _ : state) {
    double glucose = 0, insulin = 0;
    int readings = 0;
    for (int i = 0; i < kRecords; ++i) {
      if (d.nRecordType_$result[i] == 0 && d.nGlucoseResultVal_$result[i] > 0) {
        glucose += d.nGlucoseResultVal_$result[i];
        ++readings;
      }
      insulin += 0.5 * (d.nInsulinResult_$result[i] + d.nInsulinBasal_$result[i]);
    }
    benchmark::DoNotOptimize(glucose / readings + insulin);
  }
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

}  // namespace
