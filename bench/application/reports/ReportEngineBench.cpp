// Building every report's transformer for a meter whose result store is full, beside building the
// ordered record arrays alone (the work every set of reports starts from), and the same set for a
// quarter of the records, so that the ratios show what the reports add to the ordering and how
// their cost grows with the records.
#include <benchmark/benchmark.h>

#include "BenchRatios.h"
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
constexpr int kQuarter = (kRecords + 2) / 4;  // 254
constexpr int kDays = kFullDeviceDays;

CMRXDate daysAgo(int n) {
  CMRXDate date;
  CMRXDate::AddDays(CMRXDate::today(), date, -n);
  return date;
}

void BM_AllSixTransformers(benchmark::State& state) {
  fillFullDevice(static_cast<int>(state.range(0)));
  const CMRXDate start = daysAgo(kDays), end = daysAgo(0);
  for (auto _ : state) {
    // Each set stands for the reports of a fresh read: the first of them builds the ordered
    // record arrays, the others share that build.
    CBaseTransfrmr::ForgetOrderedDeviceData();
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
BENCHMARK(BM_AllSixTransformers)->Arg(kQuarter)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// Baseline: the ordered record arrays of the full device, built once.
void BM_OrderedArrays(benchmark::State& state) {
  fillFullDevice(kRecords);
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  for (auto _ : state) {
    CBaseTransfrmr::SetOrderedDeviceData(device);
    benchmark::DoNotOptimize(CBaseTransfrmr::m_lOrdered_DateTimeId[kRecords / 2]);
  }
}
BENCHMARK(BM_OrderedArrays)->Unit(benchmark::kMillisecond);

// Each transformer alone on the full device, its own build of the ordered record arrays included,
// to show where the time of the whole set goes.
template <typename Build>
void buildOne(benchmark::State& state, Build build) {
  fillFullDevice(kRecords);
  const CMRXDate start = daysAgo(kDays), end = daysAgo(0);
  for (auto _ : state) {
    CBaseTransfrmr::ForgetOrderedDeviceData();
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

const bool kRatios = [] {
  const std::string full = "BM_AllSixTransformers/" + std::to_string(kRecords);
  const std::string quarter = "BM_AllSixTransformers/" + std::to_string(kQuarter);
  benchratios::addRatio("six transformers / ordered record arrays (full device)", full, "BM_OrderedArrays", 10);
  benchratios::addRatio("six transformers, 4 x the records", full, quarter, 4.5);
  // The ratios compare medians of repetitions taken in random order: a machine whose load
  // changes during the run then weighs on each benchmark alike.
  benchratios::addDefaultFlag("--benchmark_repetitions=9");
  benchratios::addDefaultFlag("--benchmark_enable_random_interleaving=true");
  benchratios::addDefaultFlag("--benchmark_report_aggregates_only=true");
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
