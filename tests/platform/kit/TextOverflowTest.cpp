// A text drawn in a frame too small for it is reported with the view that drew it and the room
// it needed; a text that fits is not, and nothing is reported without a reporter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Button.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "KitTestSupport.h"
#include "Label.h"
#include "TextOverflow.h"
#include "Window.h"

using namespace kit;
using kittest::KitTest;

namespace {

// Draws labels, buttons, check boxes and a list in frames of different sizes and checks which
// drawings report a text that did not fit. SetUp installs a reporter that appends to reports_;
// drawAlone empties that list, draws one view and returns a copy, so each result belongs to a
// single drawing. The reporter is shared state and captures the fixture, so TearDown takes it away
// before the fixture is destroyed.
class TextOverflowTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    TextOverflow::setReporter([this](const TextOverflowReport& r) { reports_.push_back(r); });
  }
  void TearDown() override {
    TextOverflow::setReporter({});
    KitTest::TearDown();
  }
  // Draws `view` alone in a window; the reports of that drawing.
  std::vector<TextOverflowReport> drawAlone(const std::shared_ptr<View>& view) {
    reports_.clear();
    Window window(Rect(0, 0, 400, 200), Window::Borderless);
    window.contentView().addSubview(view);
    // The image is not needed; taking it makes the view draw at once, and the reports arrive
    // during the call.
    window.snapshot();
    return reports_;
  }
  std::vector<TextOverflowReport> reports_;
};

const std::string kLong = "Umbral de hipoglucemia de las lecturas";

// A CheckBox is also a Button here, so the more special type has to be asked for. Other views
// would be called "button" too, which is enough for its callers.
std::string className(const View& view) { return dynamic_cast<const CheckBox*>(&view) ? "check box" : "button"; }

struct Case {
  const char* name;
  // A factory and not a finished view, so each view is made when its case runs.
  std::function<std::shared_ptr<View>()> make;
  bool overflows;
};

std::shared_ptr<Label> label(const Rect& frame, const std::string& text, LineBreak mode) {
  auto l = std::make_shared<Label>(frame, text);
  l->setLineBreak(mode);
  return l;
}

TEST_F(TextOverflowTest, TextsTooBigForTheirFrameAreReportedWithTheirView) {
  // Wrapped text is judged by its height: at the same width of 120 it fits in a height of 80 but
  // not in 20. The one-line cases fail on width instead.
  const Case cases[] = {
      {"label that fits", [] { return label({10, 10, 300, 20}, kLong, LineBreak::TruncateTail); }, false},
      {"ellipsised label", [] { return label({10, 10, 90, 20}, kLong, LineBreak::TruncateTail); }, true},
      {"clipped label", [] { return label({10, 10, 90, 20}, kLong, LineBreak::Clip); }, true},
      {"wrapped label with room", [] { return label({10, 10, 120, 80}, kLong, LineBreak::WordWrap); }, false},
      {"wrapped label cut at the bottom", [] { return label({10, 10, 120, 20}, kLong, LineBreak::WordWrap); }, true},
      {"button that fits", [] { return std::make_shared<Button>(Rect(10, 10, 320, 30), kLong); }, false},
      {"narrow button", [] { return std::make_shared<Button>(Rect(10, 10, 80, 30), kLong); }, true},
      {"narrow check box", [] { return std::make_shared<CheckBox>(Rect(10, 10, 80, 20), kLong); }, true},
      {"narrow list title", [] {
         auto list = std::make_shared<ComboBox>(Rect(10, 10, 90, 24));
         list->addItem(kLong);
         list->selectItemAtIndex(0);
         return list;
       }, true},
  };
  for (const Case& c : cases) {
    // Held until the checks are done, because the report refers to the view by address.
    std::shared_ptr<View> view = c.make();
    const std::vector<TextOverflowReport> reports = drawAlone(view);
    if (!c.overflows) {
      EXPECT_TRUE(reports.empty()) << c.name << ": " << (reports.empty() ? "" : reports[0].text);
      continue;
    }
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].view, view.get()) << c.name;
    EXPECT_EQ(reports[0].text, kLong) << c.name;
    // One dimension too small is enough: width for a text on one line, height for a wrapped one.
    EXPECT_TRUE(reports[0].needed.width > reports[0].frame.width || reports[0].needed.height > reports[0].frame.height)
        << c.name;
  }
}

// A button as wide as its fitting width shows its whole title; two points less cut it.
TEST_F(TextOverflowTest, AButtonOfItsFittingWidthShowsItsWholeTitle) {
  for (const auto& make : std::vector<std::function<std::shared_ptr<Button>()>>{
           [] { return std::make_shared<Button>(Rect(10, 10, 40, 30), kLong); },
           [] { return std::make_shared<CheckBox>(Rect(10, 10, 40, 20), kLong); }}) {
    std::shared_ptr<Button> button = make();
    const double fitting = button->fittingWidth();
    // The frame starts 40 wide, so a larger answer shows that the width comes from the title and
    // not from the current frame.
    EXPECT_GT(fitting, 40);
    button->setFrameSize({fitting, button->frame().height});
    EXPECT_TRUE(drawAlone(button).empty()) << className(*button) << " at " << fitting;
    // A second button from the same factory, as the first has already been put into another
    // window.
    std::shared_ptr<Button> narrower = make();
    narrower->setFrameSize({fitting - 2, narrower->frame().height});
    // The narrow side matters as well: a fitting width that was far too generous would pass the
    // check above but fail here.
    EXPECT_EQ(drawAlone(narrower).size(), 1u) << className(*narrower) << " at " << fitting - 2;
  }
}

TEST_F(TextOverflowTest, NothingIsReportedWithoutAReporter) {
  // Undoes what SetUp installed. The label below is far too narrow, so it would be reported if a
  // reporter were still there.
  TextOverflow::setReporter({});
  EXPECT_FALSE(TextOverflow::reporting());
  EXPECT_TRUE(drawAlone(label({10, 10, 40, 20}, kLong, LineBreak::TruncateTail)).empty());
}

}  // namespace
