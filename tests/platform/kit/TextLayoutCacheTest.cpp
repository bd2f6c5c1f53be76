// Text layouts are kept between draws: a label whose text, attributes, font, width or alignment
// changed draws exactly as a label made with the new values from nothing, and drawing it again
// unchanged uses the kept layout and the same pixels.
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "KitTestSupport.h"
#include "Label.h"
#include "TextLayoutCache.h"
#include "Window.h"

using namespace kit;
using kittest::KitTest;

namespace {

// Checks through pixels, sizes and cache counts that kept text layouts follow their label.
// LabelWindow shows one label in a window and draw() turns its snapshot into a string of bytes, so
// drawings can be compared directly; kChanges holds edits that fit a label already drawn as well
// as a new one. The cache is shared by all labels, so tests clear it before counting entries or
// asking for a layout made from nothing.
class TextLayoutCacheTest : public KitTest {};

std::string pixels(const Image& image) {
  cairo_surface_t* s = image.surface();
  // Cairo may still hold drawing back from the image memory; the flush must come before the data
  // is read.
  cairo_surface_flush(s);
  // The length is stride times height, so padding at the row ends is compared too. The bytes are
  // copied, so the string outlives the image.
  return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                     static_cast<size_t>(cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s)));
}

// A window holding one label, made by `setUp` on a label of the first text.
struct LabelWindow {
  // The label is set up before it joins the window, so its first drawing already has the new
  // values.
  explicit LabelWindow(const std::function<void(Label&)>& setUp)
      : window(Rect(0, 0, 240, 80), Window::Borderless),
        label(std::make_shared<Label>(Rect(10, 10, 200, 60), "Average 142 mg/dL before meals")) {
    setUp(*label);
    window.contentView().addSubview(label);
  }
  std::string draw() { return pixels(*window.snapshot()); }
  Window window;
  std::shared_ptr<Label> label;
};

struct Change {
  const char* name;
  std::function<void(Label&)> apply;
};

const Change kChanges[] = {
    {"text", [](Label& l) { l.setStringValue("Average 143 mg/dL before meals"); }},
    {"same length text", [](Label& l) { l.setStringValue("Average 142 mg/dL after meals!"); }},
    {"font face", [](Label& l) { l.setFont(Font::helveticaBold(12)); }},
    {"font size", [](Label& l) { l.setFont(Font::helvetica(16)); }},
    {"width", [](Label& l) { l.setFrameSize(Size(90, 60)); }},
    {"alignment", [](Label& l) { l.setAlignment(TextAlignment::Right); }},
    {"line break", [](Label& l) {
       l.setFrameSize(Size(90, 60));
       l.setLineBreak(LineBreak::TruncateTail);
     }},
    {"run colour", [](Label& l) {
       AttributedString text("Average 142 ");
       // Both runs together spell the first text again; only the colour differs, so characters
       // alone cannot identify a layout.
       text.append("mg/dL before meals", TextAttributes{std::nullopt, Color::rgb(0.8, 0, 0), std::nullopt, false});
       l.setAttributedStringValue(text);
     }},
};

TEST_F(TextLayoutCacheTest, AChangedLabelDrawsAsANewOneWould) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    LabelWindow changed([](Label&) {});
    // This drawing puts the old layout in the cache, which the changed label must then not use.
    const std::string before = changed.draw();
    change.apply(*changed.label);
    const std::string after = changed.draw();
    EXPECT_NE(after, before) << "the change shows";

    // Without clearing, the new label could pick up the layout behind `after`, and a wrong one
    // would agree with itself.
    TextLayoutCache::clear();
    LabelWindow fresh(change.apply);
    EXPECT_EQ(fresh.draw(), after) << "drawn from a kept layout as from a new one";
  }
}

TEST_F(TextLayoutCacheTest, DrawingAgainUsesTheKeptLayout) {
  TextLayoutCache::clear();
  LabelWindow window([](Label& l) { l.setLineBreak(LineBreak::WordWrap); });
  const std::string first = window.draw();
  // Later counts are compared with this one, so the test does not depend on how many layouts a
  // drawing needs.
  const size_t kept = TextLayoutCache::size();
  EXPECT_GE(kept, 1u);
  EXPECT_EQ(window.draw(), first);
  EXPECT_EQ(TextLayoutCache::size(), kept) << "no new layout for an unchanged label";
  // Measuring is not drawing (a wrapped text is not cut to one line), but is kept as well.
  const Size measured = window.label->textSize();
  EXPECT_EQ(TextLayoutCache::size(), kept + 1);
  EXPECT_EQ(window.label->textSize().height, measured.height);
  EXPECT_EQ(TextLayoutCache::size(), kept + 1);
}

TEST_F(TextLayoutCacheTest, MeasuresFollowTheTextAndWidth) {
  Label label(Rect(0, 0, 400, 40), "Short");
  const Size shortText = label.textSize();
  label.setStringValue("A much longer text than the short one");
  const Size longText = label.textSize();
  EXPECT_GT(longText.width, shortText.width);
  label.setFrameSize(Size(60, 40));
  EXPECT_GT(label.textSize().height, longText.height) << "a narrower label wraps the text";
  TextLayoutCache::clear();
  // With the cache empty, the label that was edited and one made at width 60 must measure alike.
  EXPECT_EQ(label.textSize().height, Label(Rect(0, 0, 60, 40), "A much longer text than the short one").textSize().height);
}

TEST_F(TextLayoutCacheTest, KeepsAtMostItsCapacity) {
  TextLayoutCache::clear();
  // Each text is different, so 20 more are measured than fit. The labels are temporaries, yet
  // their layouts stay counted after they are gone.
  for (size_t k = 0; k < TextLayoutCache::kCapacity + 20; ++k) {
    Label(Rect(0, 0, 100, 20), "Reading " + std::to_string(k)).textSize();
  }
  EXPECT_EQ(TextLayoutCache::size(), TextLayoutCache::kCapacity);
}

}  // namespace
