/*
 * Reads colours back out of cairo images and drives the kit's main loop in virtual time. The
 * search for dark columns samples through the same pixel reader as single colour checks, so both
 * share its upward y axis. The fixture installs a new clock for a test and runs the loop until
 * idle after moving it.
 */
#include "KitTestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "MalRunLoop.h"

namespace kittest {

bool Pixel::near(const Pixel& o, int t) const {
  return std::abs(r - o.r) <= t && std::abs(g - o.g) <= t && std::abs(b - o.b) <= t && std::abs(a - o.a) <= t;
}

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "rgba(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Pixel pixelAt(const kit::Image& image, double x, double y) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  // Window y runs upwards while cairo's rows run down from the top: in an image 400 high, y 355
  // reads row 44.
  int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
  if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1, -1};
  const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(py) * cairo_image_surface_get_stride(s);
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[px];
  int a = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(v >> 24);
  // Cairo stores colours multiplied by alpha, so this divides it out, rounding to nearest: a
  // stored 64 at alpha 128 gives 16384 / 128 = 128.
  auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
  return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

std::optional<InkSpan> inkSpan(const kit::Image& image, const kit::Rect& rect) {
  std::optional<InkSpan> span;
  for (double y = rect.y + 0.5; y < rect.maxY(); y += 1) {
    for (double x = rect.x + 0.5; x < rect.maxX(); x += 1) {
      const Pixel p = pixelAt(image, x, y);
      // A channel sum above 480 counts as light: yellow, 510, is skipped, while pure red, 255, is
      // ink.
      if (p.r + p.g + p.b > 3 * 160) continue;
      const double column = std::floor(x);
      if (!span) span = InkSpan{column, column};
      span->left = std::min(span->left, column);
      span->right = std::max(span->right, column);
    }
  }
  return span;
}

void KitTest::SetUp() {
  clock_ = std::make_shared<MalVirtualClock>();
  MalClock::setInstance(clock_);
  runPending();
}

void KitTest::TearDown() {
  runPending();
  MalClock::setInstance(nullptr);
  EXPECT_EQ(kit::Application::shared().currentMode(), kit::DefaultRunLoopMode);
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

void KitTest::advance(int64_t ms) {
  clock_->advance(ms);
  runPending();
}

void KitTest::runPending() { MalRunLoop::main().runUntilIdle(); }

}  // namespace kittest
