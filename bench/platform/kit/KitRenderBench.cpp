// Drawing a full 1024 x 768 window of about 200 views (boxes with gradients and borders, labels,
// buttons) into its surface, beside a plain cairo fill of the same surface: the ratio is the
// cost of the view tree, text and controls over the bare surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchRatios.h"
#include "Box.h"
#include "Button.h"
#include "Label.h"
#include "VantrelBuildPaths.h"
#include "Window.h"

namespace {

// Before fontconfig starts: the suite's fonts ("Helvetica" is Nimbus Sans).
const bool fontsSet = [] { return setenv("FONTCONFIG_FILE", VANTREL_SOURCE_DIR "/resources/fonts/fonts.conf", 0) == 0; }();

std::unique_ptr<kit::Window> fullWindow() {
  using namespace kit;
  auto window = std::make_unique<Window>(Rect(0, 0, 1024, 768), Window::Titled);
  View& content = window->contentView();
  // 20 columns x 10 rows of cells: a box, a label or a button in turn (200 views in all).
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 20; ++column) {
      Rect frame(column * 51.2 + 2, row * 76.8 + 2, 47, 72);
      int kind = (row * 20 + column) % 3;
      if (kind == 0) {
        auto box = std::make_shared<Box>(frame);
        box->setGradient({{0, Color::rgb(0.84, 0.34, 0.24)}, {0.45, Color::rgb(0.87, 0.36, 0.22)},
                          {0.55, Color::rgb(0.9, 0.51, 0.35)}, {1, Color::rgb(0.97, 0.63, 0.42)}});
        box->setBorderWidth(1);
        box->setCornerRadius(6, 6);
        content.addSubview(box);
      } else if (kind == 1) {
        auto label = std::make_shared<Label>(frame, "Average 142 mg/dL before meals");
        label->setFont(Font::helvetica(11));
        content.addSubview(label);
      } else {
        content.addSubview(std::make_shared<Button>(frame, "Save"));
      }
    }
  }
  return window;
}

void BM_KitWindowOf200Views(benchmark::State& state) {
  auto window = fullWindow();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    window->drawContent(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
  state.counters["views"] = static_cast<double>(window->contentView().subviews().size());
}
BENCHMARK(BM_KitWindowOf200Views)->Unit(benchmark::kMillisecond);

void BM_PlainCairoFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PlainCairoFill)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
  benchratios::addRatio("window of 200 views redrawn / plain cairo fill", "BM_KitWindowOf200Views",
                        "BM_PlainCairoFill", 40);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
