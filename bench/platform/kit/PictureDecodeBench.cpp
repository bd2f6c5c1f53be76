// Decoding the largest picture My Picture takes (a JPEG of 8000 x 6000 pixels, near the most the
// picture loader accepts, decoded at a half to 4000 x 3000), baseline and progressive, beside the
// system's general picture loader decoding the same bytes to the same size, as the program did
// before it decoded chosen pictures by their type. The crop window decodes off its thread and
// answers meanwhile; the times are how long a person waits for the picture to show. Beside them,
// the window's longest wait for its run loop while the picture decodes off its thread, against
// the same picture decoded on the window's thread.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Application.h"
#include "BenchRatios.h"
#include "JpegEncoder.h"
#include "PictureFile.h"

namespace {

constexpr int kWidth = 8000, kHeight = 6000;

// A photograph-like JPEG (smooth gradients with some grain, 4:2:0, quality 90).
std::string largestJpeg(bool progressive) {
  unsigned seed = 7;
  vantrel_test::JpegEncoder::Settings settings;
  settings.quality = 90;
  if (progressive) settings.scans = vantrel_test::JpegEncoder::Scans::Progressive;
  return vantrel_test::JpegEncoder::encode(kWidth, kHeight, settings, [&seed](int y, unsigned char* row) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245 + 12345;
      const int grain = static_cast<int>((seed >> 16) & 15);
      row[x * 3] = static_cast<unsigned char>((x * 255 / kWidth + grain) & 0xFF);
      row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / kHeight + grain) & 0xFF);
      row[x * 3 + 2] = static_cast<unsigned char>(((x + y) / 64 * 40 + grain) & 0xFF);
    }
  });
}

const std::string& picture(bool progressive) {
  static const std::string baseline = largestJpeg(false), stepped = largestJpeg(true);
  return progressive ? stepped : baseline;
}

void BM_PictureFileJpeg(benchmark::State& state) {
  const std::string& bytes = picture(state.range(0) != 0);
  for (auto _ : state) {
    std::shared_ptr<kit::Image> image = kit::PictureFile::decode(bytes, kit::PictureFile::Kind::Jpeg);
    if (image == nullptr) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image);
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PictureFileJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void halfSize(GdkPixbufLoader* loader, int width, int height, gpointer) {
  gdk_pixbuf_loader_set_size(loader, width / 2, height / 2);
}

// The general loader: it chooses its decoder by the bytes and delivers a pixbuf of the asked size.
void BM_GeneralLoaderJpeg(benchmark::State& state) {
  const std::string& bytes = picture(state.range(0) != 0);
  for (auto _ : state) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(halfSize), nullptr);
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf == nullptr) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(pixbuf);
    g_object_unref(loader);
  }
}
BENCHMARK(BM_GeneralLoaderJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest baseline picture as a chosen file, removed when the program ends.
const std::string& pictureFile() {
  static const struct File {
    std::string path = (std::filesystem::temp_directory_path() / ("picture-decode-bench-" + std::to_string(getpid()) + ".jpg")).string();
    File() { std::ofstream(path, std::ios::binary) << picture(false); }
    ~File() { std::remove(path.c_str()); }
  } file;
  return file.path;
}

// Turns the window's run loop, as drawing and input would, until the chosen picture is decoded
// (started by `start`, which calls its argument when the picture is there); the iteration's time
// is the longest the loop waited between two turns.
template <class Start>
void timeLongestWait(benchmark::State& state, Start start) {
  const std::string& path = pictureFile();
  kit::Application& app = kit::Application::shared();
  for (auto _ : state) {
    bool decoded = false;
    start(path, [&decoded] { decoded = true; });
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    while (!decoded) {
      kit::Application::performOnMainThread([] {});
      app.runOnce(true);
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
    }
    state.SetIterationTime(std::chrono::duration<double>(longest).count());
  }
}

void BM_WindowWaitDecodingOffItsThread(benchmark::State& state) {
  timeLongestWait(state, [&state](const std::string& path, std::function<void()> decoded) {
    kit::PictureFile::loadOffMainThread(path, kit::PictureFile::Kind::Jpeg,
                                        [&state, decoded](std::shared_ptr<kit::Image> picture, const std::string&) {
                                          if (picture == nullptr) state.SkipWithError("not decoded");
                                          decoded();
                                        });
  });
}
BENCHMARK(BM_WindowWaitDecodingOffItsThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowWaitDecodingOnItsThread(benchmark::State& state) {
  timeLongestWait(state, [&state](const std::string& path, std::function<void()> decoded) {
    kit::Application::performOnMainThread([&state, path, decoded] {
      if (kit::PictureFile::load(path, kit::PictureFile::Kind::Jpeg) == nullptr) state.SkipWithError("not decoded");
      decoded();
    });
  });
}
BENCHMARK(BM_WindowWaitDecodingOnItsThread)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
  benchratios::addRatio("largest JPEG taken, by type / by the general loader", "BM_PictureFileJpeg/0",
                        "BM_GeneralLoaderJpeg/0", 1.0);
  benchratios::addRatio("largest progressive JPEG taken, by type / by the general loader", "BM_PictureFileJpeg/1",
                        "BM_GeneralLoaderJpeg/1", 1.0);
  benchratios::addRatio("the window's longest wait while the largest JPEG decodes, off / on its thread",
                        "BM_WindowWaitDecodingOffItsThread/manual_time", "BM_WindowWaitDecodingOnItsThread/manual_time", 0.1,
                        benchratios::Clock::Real);
  benchratios::addLine("the window's longest wait is BM_WindowWaitDecodingOffItsThread's time (goal: well under 1000 ms); "
                       "the wait for the picture to show is BM_PictureFileJpeg's time");
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
