// A combo box's open list stays inside its window wherever the box sits: below the box where its
// rows fit, else on the side with more room with as many rows as fit there, the rest reached by
// scrolling; every row it shows can be clicked.
#include <memory>

#include "ComboBox.h"
#include "EventInjector.h"
#include "KitTestSupport.h"
#include "Window.h"

using namespace kit;

namespace {

class ComboListPlacementTest : public kittest::KitTest {};

TEST_F(ComboListPlacementTest, ListStaysInsideTheWindowAndEveryItemCanBePicked) {
  struct Case {
    const char* where;
    double boxY;       // bottom edge of the box in a 400-high window (y upwards)
    bool opensBelow;
    int shownRows;     // of 13 wanted
  };
  ComboBox measure(Rect(0, 0, 10, 10));
  const double row = measure.rowHeight();
  ASSERT_LT((400 - 180 - 28) / row, 13) << "the last case needs a list taller than the room above";
  const Case cases[] = {
      {"high up: room below for all rows", 360, true, 13},
      {"at the bottom: above, where all fit", 10, false, 13},
      {"just below the middle: above has more room, not for all", 180, false, static_cast<int>((400 - 180 - 28) / row)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Window window(Rect(100, 100, 300, 400), Window::Titled);
    auto combo = std::make_shared<ComboBox>(Rect(20, c.boxY, 200, 28));
    for (int i = 0; i < 13; ++i) combo->addItem("Item " + std::to_string(i + 1));
    combo->setNumberOfVisibleItems(13);
    combo->selectItemAtIndex(0);
    window.contentView().addSubview(combo);
    window.makeKeyAndOrderFront();
    combo->popUp();
    ASSERT_TRUE(combo->isPoppedUp());
    const Rect list = combo->popupWindow()->contentRect(), content = window.contentRect();
    EXPECT_GE(list.y, content.y);
    EXPECT_LE(list.maxY(), content.maxY());
    EXPECT_NEAR(list.height, c.shownRows * row, 0.01);
    if (c.opensBelow) {
      EXPECT_DOUBLE_EQ(list.maxY(), content.y + c.boxY);
    } else {
      EXPECT_DOUBLE_EQ(list.y, content.y + c.boxY + 28);
    }
    // The last item: scrolled to with the wheel, then clicked in the list's bottom row.
    for (int i = 0; i < 13; ++i) EventInjector::scroll(*combo->popupWindow(), {20, list.height / 2}, -1);
    EXPECT_EQ(combo->firstVisibleItem(), 13 - c.shownRows);
    EventInjector::click(*combo->popupWindow(), {20, row / 2});
    EXPECT_FALSE(combo->isPoppedUp());
    EXPECT_EQ(combo->indexOfSelectedItem(), 12);
  }
}

}  // namespace
