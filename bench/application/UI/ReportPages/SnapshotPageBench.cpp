// Writing the snapshot report of a meter whose result store is full (1014 records) as a PDF page,
// beside the report engine's pass that computes the page's figures from the same device: the
// ratio is what the page itself costs (its drawing, its observation notes and the PDF) over the
// engine's figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "CSnapshotTransformer.h"
#include "FullDevice.h"
#include "GlobalVariableClass.h"
#include "ReportPdfFile.h"
#include "Snapshot_ReportModel.h"
#include "VantrelBuildPaths.h"

namespace {

// Before the first string lookup and before fontconfig starts: the built bundle and the suite's
// fonts.
const bool environmentSet = [] {
  return setenv("VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app", 0) == 0 &&
         setenv("FONTCONFIG_FILE", VANTREL_SOURCE_DIR "/resources/fonts/fonts.conf", 0) == 0;
}();

CMRXDate daysAgo(int n) {
  CMRXDate date;
  CMRXDate::AddDays(CMRXDate::today(), date, -n);
  return date;
}

// The engine's pass for the page: the snapshot figures of the whole stored period.
void enginePass(const CMRXDate& start, const CMRXDate& end) {
  CSnapshotTransformer figures(start, end, 70, 180, 60, 0, 0, 0, 0);
  benchmark::DoNotOptimize(figures.m_dResultTable.at(0, 5));
}

// The page as the user gets it after asking for reports: period set (the page's figures built),
// observations found, the page drawn into a PDF file.
void snapshotPdf(Snapshot_ReportModel& page, const CMRXDate& start, const CMRXDate& end) {
  GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);
  page.setPeriod(start, end);
  ReportPdfFile file("/dev/null", PageOutput::SavedPdf);
  file.addReport(page, false, 1, 1);
  benchmark::DoNotOptimize(file.finish());
}

// Processor time of this thread: both sides of the ratio are timed alike, and a busy machine
// does not count against either.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_SnapshotPdfOfAFullDevice(benchmark::State& state) {
  fillFullDevice();
  const CMRXDate start = daysAgo(kFullDeviceDays), end = daysAgo(0);
  Snapshot_ReportModel page;
  page.setTargets({70, 180, 60});
  // The baseline, in this run: the engine's pass alone.
  constexpr int kBaselineRuns = 200;
  enginePass(start, end);
  const double baselineStart = threadSeconds();
  for (int i = 0; i < kBaselineRuns; ++i) enginePass(start, end);
  const double baseline = (threadSeconds() - baselineStart) / kBaselineRuns;

  double pages = 0;
  for (auto _ : state) {
    const double begin = threadSeconds();
    snapshotPdf(page, start, end);
    pages += threadSeconds() - begin;
  }
  const double perPage = pages / static_cast<double>(state.iterations());
  state.counters["engine_ms"] = baseline * 1e3;
  state.counters["page_ms"] = perPage * 1e3;
  state.counters["ratio_to_engine"] = perPage / baseline;
}
BENCHMARK(BM_SnapshotPdfOfAFullDevice)->Unit(benchmark::kMillisecond);

// A redraw on screen: the figures and observations are kept, only the page is drawn.
void BM_SnapshotScreenRedraw(benchmark::State& state) {
  fillFullDevice();
  Snapshot_ReportModel page;
  page.setTargets({70, 180, 60});
  page.setPeriod(daysAgo(kFullDeviceDays), daysAgo(0));
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1004, 1100);
  for (auto _ : state) {
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(false);
    cairo_t* cr = cairo_create(screen);
    PageRequest request;
    request.cr = cr;
    request.width = 1004;
    request.height = 1100;
    benchmark::DoNotOptimize(page.drawPage(request));
    cairo_destroy(cr);
  }
  cairo_surface_destroy(screen);
}
BENCHMARK(BM_SnapshotScreenRedraw)->Unit(benchmark::kMillisecond);

void BM_EnginePassOfAFullDevice(benchmark::State& state) {
  fillFullDevice();
  const CMRXDate start = daysAgo(kFullDeviceDays), end = daysAgo(0);
  for (auto _ : state) enginePass(start, end);
}
BENCHMARK(BM_EnginePassOfAFullDevice)->Unit(benchmark::kMillisecond);

}  // namespace
