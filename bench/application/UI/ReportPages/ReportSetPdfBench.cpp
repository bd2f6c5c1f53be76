// The six reports of a full meter over two weeks written as one saved PDF, the way the program
// writes a report set, beside cairo making a PDF of the very same pages: each page drawn once
// beforehand into a recording, the recordings played into a PDF surface. The ratio is what the
// program's own work costs (laying out the pages, asking the report engine, the pictures) over
// cairo's. The two files' sizes are compared too: the program's file should hold no more than
// the pages themselves (each picture once, however many pages show it).
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "CairoHandles.h"
#include "FullDevice.h"
#include "GlobalVariableClass.h"
#include "ReportDocument.h"
#include "ReportPageModels.h"
#include "ReportPdfFile.h"
#include "VantrelBuildPaths.h"

namespace {

// Before the first string lookup and before fontconfig starts: the built bundle and the suite's
// fonts.
const bool environmentSet = [] {
  return setenv("VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app", 0) == 0 &&
         setenv("FONTCONFIG_FILE", VANTREL_SOURCE_DIR "/resources/fonts/fonts.conf", 0) == 0;
}();

constexpr int kDays = 14;

CMRXDate daysAgo(int n) {
  CMRXDate date;
  CMRXDate::AddDays(CMRXDate::today(), date, -n);
  return date;
}

// The six reports over the last two weeks, their pages planned.
struct SixReports {
  std::vector<std::shared_ptr<ReportPageModel>> models;
  ReportDocument document;
  std::vector<CairoSurfacePtr> recordings;  // each page as cairo recorded it

  SixReports() {
    fillFullDevice();
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);
    std::vector<ReportPageModel*> planned;
    for (ReportType type : {ReportType::Snapshot, ReportType::ModalDay, ReportType::LogBook, ReportType::DailyStatistics,
                            ReportType::MealEventAverages, ReportType::MeterSettings}) {
      std::shared_ptr<ReportPageModel> model = ReportPageModels::make(type);
      model->setTargets({70, 180, 60, 70, 130, 90, 180, 60});
      model->setPeriod(daysAgo(kDays - 1), daysAgo(0));
      planned.push_back(model.get());
      models.push_back(std::move(model));
    }
    document = ReportDocument(planned);
    const cairo_rectangle_t page{0, 0, kReportPageWidth, kReportPageHeight};
    for (const ReportDocument::Report& report : document.reports()) {
      for (int p = 0; p < report.pageCount; ++p) {
        CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &page));
        CairoContextPtr cr(cairo_create(recording.get()));
        PageRequest request;
        request.cr = cr.get();
        request.page = p;
        request.output = PageOutput::SavedPdf;
        request.documentPage = report.firstPage + p;
        request.documentPages = document.pageCount();
        report.model->drawPage(request);
        recordings.push_back(std::move(recording));
      }
    }
  }

  // The set as the program writes it, into `path`.
  void writeAsTheProgram(const std::string& path) const {
    ReportPdfFile file(path, PageOutput::SavedPdf);
    for (const ReportDocument::Report& report : document.reports()) {
      file.addReport(*report.model, false, report.firstPage, document.pageCount());
    }
    benchmark::DoNotOptimize(file.finish());
  }

  // The recorded pages played into a PDF at `path`.
  void writeAsCairo(const std::string& path) const {
    CairoSurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kReportPageWidth, kReportPageHeight));
    for (const CairoSurfacePtr& recording : recordings) {
      CairoContextPtr cr(cairo_create(pdf.get()));
      cairo_set_source_surface(cr.get(), recording.get(), 0, 0);
      cairo_paint(cr.get());
      cairo_surface_show_page(pdf.get());
    }
    cairo_surface_finish(pdf.get());
  }
};

const SixReports& sixReports() {
  static const SixReports reports;
  return reports;
}

void BM_SixReportsToPdf(benchmark::State& state) {
  const SixReports& reports = sixReports();
  for (auto _ : state) reports.writeAsTheProgram("/dev/null");
  state.counters["pages"] = reports.document.pageCount();
}
BENCHMARK(BM_SixReportsToPdf)->Unit(benchmark::kMillisecond);

void BM_CairoPdfOfTheSamePages(benchmark::State& state) {
  const SixReports& reports = sixReports();
  for (auto _ : state) reports.writeAsCairo("/dev/null");
}
BENCHMARK(BM_CairoPdfOfTheSamePages)->Unit(benchmark::kMillisecond);

// The two files' sizes, once.
void BM_FileSizes(benchmark::State& state) {
  const SixReports& reports = sixReports();
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string own = (folder / "six-reports-program.pdf").string(), cairo = (folder / "six-reports-cairo.pdf").string();
  for (auto _ : state) {
    reports.writeAsTheProgram(own);
    reports.writeAsCairo(cairo);
  }
  const double ownBytes = static_cast<double>(std::filesystem::file_size(own));
  const double cairoBytes = static_cast<double>(std::filesystem::file_size(cairo));
  static bool told = false;  // once, however many repetitions
  char line[200];
  if (!told) std::snprintf(line, sizeof line, "file of the six reports (%d pages) / the same pages by cairo: %.0f / %.0f bytes = %.2f (goal <= 1.2)",
                reports.document.pageCount(), ownBytes, cairoBytes, ownBytes / cairoBytes);
  if (!told) benchratios::addLine(line);
  told = true;
  std::filesystem::remove(own);
  std::filesystem::remove(cairo);
}
BENCHMARK(BM_FileSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool ratios = [] {
  benchratios::addRatio("six reports to PDF / cairo's PDF of the same pages", "BM_SixReportsToPdf", "BM_CairoPdfOfTheSamePages", 1.3);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
