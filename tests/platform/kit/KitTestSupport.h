#pragma once
// Shared fixture of the kit tests: a virtual clock for the main loop, the headless back end,
// and pixel probes on window snapshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application.h"
#include "MalClock.h"
#include "Window.h"

namespace kittest {

struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
  // Each channel within `tolerance` of `other`.
  bool near(const Pixel& other, int tolerance) const;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p);

// The pixel of `image` at window coordinates (x, y) (y upwards), un-premultiplied.
Pixel pixelAt(const kit::Image& image, double x, double y);

// The left and right window x of the dark pixels (text, lines) inside `rect` of `image`, or
// nullopt when the rectangle holds none.
struct InkSpan {
  double left, right;
  double middle() const { return (left + right + 1) / 2; }
};
std::optional<InkSpan> inkSpan(const kit::Image& image, const kit::Rect& rect);

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Moves virtual time on and runs what became due.
  void advance(int64_t ms);
  void runPending();

  std::shared_ptr<MalVirtualClock> clock_;
};

}  // namespace kittest
