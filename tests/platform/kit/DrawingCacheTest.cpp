// Controls keep their drawn pixels between draws of the window: kept pixels look exactly as the
// control drawn in place, a control whose look, size or place on the pixel grid changed is drawn
// again as a new one would be, and views outside the part of the window being drawn are skipped.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Box.h"
#include "Button.h"
#include "CheckBox.h"
#include "KitTestSupport.h"
#include "Label.h"
#include "Window.h"

using namespace kit;
using kittest::KitTest;

namespace {

class DrawingCacheTest : public KitTest {};

std::string pixels(const Image& image) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                     static_cast<size_t>(cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s)));
}

// "" when no channel of the pictures differs by more than `tolerance`, else how many pixels differ
// and by how much at most.
std::string difference(const std::string& a, const std::string& b, int tolerance = 0) {
  if (a.size() != b.size()) return "sizes differ";
  size_t pixelsDiffering = 0;
  int largest = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    bool differs = false;
    for (size_t c = i; c < i + 4; ++c) {
      const int d = std::abs(static_cast<unsigned char>(a[c]) - static_cast<unsigned char>(b[c]));
      largest = std::max(largest, d);
      differs = differs || d != 0;
    }
    pixelsDiffering += differs ? 1 : 0;
  }
  if (largest <= tolerance) return "";
  return std::to_string(pixelsDiffering) + " pixels differ, by up to " + std::to_string(largest);
}

// A subclass is never kept (it may draw from more than the kit knows): it draws in place.
template <typename Base>
struct InPlace : Base {
  using Base::Base;
};

// A box that counts its draws and asks to be kept.
struct CountingBox : Box {
  using Box::Box;
  void draw(Graphics& g, const Rect& dirty) override {
    ++draws;
    Box::draw(g, dirty);
  }
  bool drawingIsCacheable() const override { return true; }
  int draws = 0;
};

void styleBox(Box& box) {
  box.setGradient({{0, Color::rgb(0.84, 0.34, 0.24)}, {0.5, Color::rgb(0.9, 0.51, 0.35)}, {1, Color::rgb(0.97, 0.63, 0.42)}});
  box.setBorderWidth(1);
  box.setCornerRadius(6, 6);
}

// Boxes, labels, buttons and check boxes on fractional places, in flipped and unflipped holders,
// each made by the given factories.
struct Controls {
  std::function<std::shared_ptr<Box>(Rect)> box;
  std::function<std::shared_ptr<Label>(Rect, std::string)> label;
  std::function<std::shared_ptr<Button>(Rect, std::string)> button;
  std::function<std::shared_ptr<CheckBox>(Rect, std::string)> checkBox;
};

std::unique_ptr<Window> gridWindow(const Controls& make) {
  auto window = std::make_unique<Window>(Rect(0, 0, 420, 300), Window::Borderless);
  for (int holderIndex = 0; holderIndex < 2; ++holderIndex) {
    auto holder = std::make_shared<View>(Rect(holderIndex * 210.3, 0.6, 209, 298));
    holder->setFlipped(holderIndex == 1);
    window->contentView().addSubview(holder);
    for (int k = 0; k < 12; ++k) {
      const Rect frame(3.7 + (k % 3) * 68.4, 2.2 + (k / 3) * 73.1, 63.5, 68.25);
      switch (k % 4) {
        case 0: {
          auto box = make.box(frame);
          styleBox(*box);
          holder->addSubview(box);
          break;
        }
        case 1: {
          auto label = make.label(frame, "Average 142 mg/dL before meals");
          label->setBordered(true);
          holder->addSubview(label);
          break;
        }
        case 2:
          holder->addSubview(make.button(frame, "Save"));
          break;
        default: {
          auto check = make.checkBox(frame, "Show");
          check->setState(k % 8 == 3);
          holder->addSubview(check);
        }
      }
    }
  }
  return window;
}

template <typename T>
auto kept() {
  return [](auto&&... a) { return std::make_shared<T>(a...); };
}
template <typename T>
auto inPlace() {
  return [](auto&&... a) -> std::shared_ptr<T> { return std::make_shared<InPlace<T>>(a...); };
}

// Kept pixels are laid over the window as one layer, where drawing in place lays each shape over
// it in turn: where two shapes of one control share an anti-aliased edge pixel, the rounding of
// the two ways may differ by one level, never more.
constexpr int kLayerRounding = 1;

TEST_F(DrawingCacheTest, KeptPixelsLookAsDrawnInPlace) {
  auto keptWindow = gridWindow({kept<Box>(), kept<Label>(), kept<Button>(), kept<CheckBox>()});
  auto inPlaceWindow = gridWindow({inPlace<Box>(), inPlace<Label>(), inPlace<Button>(), inPlace<CheckBox>()});
  const std::string drawnInPlace = pixels(*inPlaceWindow->snapshot());
  const std::string firstDraw = pixels(*keptWindow->snapshot());
  EXPECT_EQ(difference(firstDraw, drawnInPlace, kLayerRounding), "") << "first draw";
  EXPECT_EQ(difference(pixels(*keptWindow->snapshot()), firstDraw), "") << "drawn again from the kept pixels";
  // Moved by whole pixels and by fractions: the kept pixels follow or are drawn anew.
  for (const double dx : {1.0, 0.25, -1.25}) {
    for (auto* window : {keptWindow.get(), inPlaceWindow.get()}) {
      View& holder = *window->contentView().subviews()[0];
      holder.setFrameOrigin({holder.frame().x + dx, holder.frame().y});
    }
    EXPECT_EQ(difference(pixels(*keptWindow->snapshot()), pixels(*inPlaceWindow->snapshot()), kLayerRounding), "")
        << "moved by " << dx;
  }
}

struct Change {
  const char* name;
  std::function<void(Window&)> apply;
};

template <typename T>
T& control(Window& w, int k) {
  return dynamic_cast<T&>(*w.contentView().subviews()[0]->subviews()[k]);
}

const Change kChanges[] = {
    {"label text", [](Window& w) { control<Label>(w, 1).setStringValue("Average 143 mg/dL"); }},
    {"label colour", [](Window& w) { control<Label>(w, 5).setTextColor(Color::rgb(0.8, 0, 0)); }},
    {"box fill", [](Window& w) {
       control<Box>(w, 4).setGradient({});
       control<Box>(w, 4).setFillColor(Color::grey(0.2));
     }},
    {"box size", [](Window& w) { control<Box>(w, 0).setFrameSize({40.5, 30}); }},
    {"button pressed", [](Window& w) { control<Button>(w, 2).setHighlighted(true); }},
    {"button disabled", [](Window& w) { control<Button>(w, 6).setEnabled(false); }},
    {"check box state", [](Window& w) { control<CheckBox>(w, 7).setState(1); }},
    {"moved on the grid", [](Window& w) { control<Label>(w, 1).setFrameOrigin({10.5, 7.75}); }},
    {"hidden", [](Window& w) { control<Button>(w, 2).setHidden(true); }},
};

TEST_F(DrawingCacheTest, AChangedControlDrawsAsANewOneWould) {
  const Controls make{kept<Box>(), kept<Label>(), kept<Button>(), kept<CheckBox>()};
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    auto changed = gridWindow(make);
    const std::string before = pixels(*changed->snapshot());
    change.apply(*changed);
    const std::string after = pixels(*changed->snapshot());
    EXPECT_NE(difference(after, before), "") << "the change shows";

    auto fresh = gridWindow(make);
    change.apply(*fresh);
    EXPECT_EQ(difference(after, pixels(*fresh->snapshot())), "") << "as a window drawn first with the change";
  }
}

TEST_F(DrawingCacheTest, KeptPixelsAreDrawnAgainOnlyWhenTheyWouldDiffer) {
  Window window(Rect(0, 0, 200, 120), Window::Borderless);
  auto box = std::make_shared<CountingBox>(Rect(10.5, 10.25, 80, 60));
  styleBox(*box);
  window.contentView().addSubview(box);
  window.snapshot();
  EXPECT_EQ(box->draws, 1);
  window.snapshot();
  EXPECT_EQ(box->draws, 1) << "unchanged: the kept pixels";
  box->setFrameOrigin({box->frame().x + 2, box->frame().y - 1});
  window.snapshot();
  EXPECT_EQ(box->draws, 1) << "moved by whole pixels";
  box->setFrameOrigin({box->frame().x + 0.5, box->frame().y});
  window.snapshot();
  EXPECT_EQ(box->draws, 2) << "moved by half a pixel";
  box->setNeedsDisplay();
  window.snapshot();
  EXPECT_EQ(box->draws, 3) << "asked to be drawn again";
  box->setAlpha(0.5);
  window.snapshot();
  window.snapshot();
  EXPECT_EQ(box->draws, 5) << "a translucent view draws in place each time";

  // A vector target (a PDF, a print) always gets the view drawn in place.
  box->setAlpha(1);
  window.snapshot();
  const int drawsBefore = box->draws;
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  window.drawContent(cr);
  window.drawContent(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(recording);
  EXPECT_EQ(box->draws, drawsBefore + 2);
}

TEST_F(DrawingCacheTest, ViewsOutsideTheDirtyRegionAreSkipped) {
  Window window(Rect(0, 0, 200, 100), Window::Borderless);
  int leftDraws = 0, rightDraws = 0;
  auto left = std::make_shared<View>(Rect(10, 10, 60, 60));
  left->setDrawHandler([&](View& v, Graphics& g) {
    ++leftDraws;
    g.fillRect(v.bounds(), Color::rgb(0, 0.5, 0));
  });
  auto right = std::make_shared<View>(Rect(120, 10, 60, 60));
  right->setDrawHandler([&](View& v, Graphics& g) {
    ++rightDraws;
    g.fillRect(v.bounds(), Color::rgb(0, 0, 0.5));
  });
  window.contentView().addSubview(left);
  window.contentView().addSubview(right);
  const std::string whole = pixels(*window.snapshot());
  ASSERT_EQ(leftDraws, 1);
  ASSERT_EQ(rightDraws, 1);

  // Redraw only the left half over the whole picture: the right view is not drawn, and the
  // picture is the same.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
  cairo_t* cr = cairo_create(surface);
  window.drawContent(cr);
  cairo_rectangle(cr, 0, 0, 100, 100);
  cairo_clip(cr);
  window.drawContent(cr);
  cairo_destroy(cr);
  EXPECT_EQ(leftDraws, 3);
  EXPECT_EQ(rightDraws, 2) << "outside the dirty region";
  EXPECT_EQ(difference(pixels(Image(surface)), whole), "");
}

}  // namespace
