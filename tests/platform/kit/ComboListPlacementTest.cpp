// A combo box's open list stays inside its window wherever the box sits: below the box where its
// rows fit, else on the side with more room with as many rows as fit there, the rest reached by
// scrolling; every row it shows can be clicked.
#include <memory>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "ComboBox.h"
#include "EventInjector.h"
#include "KitTestSupport.h"
#include "Label.h"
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

// To assistive tools the open list is a list of its shown rows, the highlighted one selected, in
// the places the rows are drawn; the rows follow a scroll; pressing one chooses its item.
TEST_F(ComboListPlacementTest, TheShownRowsAreListItemsThatAToolCanPress) {
  Window window(Rect(100, 100, 300, 400), Window::Titled);
  auto combo = std::make_shared<ComboBox>(Rect(20, 360, 200, 28));
  for (int i = 0; i < 8; ++i) combo->addItem("Item " + std::to_string(i + 1));
  combo->setNumberOfVisibleItems(5);
  combo->selectItemAtIndex(1);
  std::vector<int> chosen;
  combo->setAction([&](Control&) { chosen.push_back(combo->indexOfSelectedItem()); });
  window.contentView().addSubview(combo);
  window.makeKeyAndOrderFront();
  combo->popUp();
  ASSERT_TRUE(combo->isPoppedUp());
  ASSERT_EQ(combo->popupWindow()->contentView().subviews().size(), 1u);
  View& list = *combo->popupWindow()->contentView().subviews()[0];
  EXPECT_EQ(list.accessibilityRole(), AccessibilityRole::List);
  auto rows = list.accessibilityElements();
  ASSERT_EQ(rows.size(), 5u);
  const double row = combo->rowHeight();
  const int first = combo->firstVisibleItem();
  ASSERT_LE(first, 1) << "the selected item shows";
  for (size_t i = 0; i < rows.size(); ++i) {
    const int item = first + static_cast<int>(i);
    EXPECT_EQ(rows[i].role, AccessibilityRole::ListItem) << i;
    EXPECT_EQ(rows[i].name, "Item " + std::to_string(item + 1)) << i;
    EXPECT_EQ(rows[i].selected, item == 1) << i;
    EXPECT_TRUE(rows[i].pressable) << i;
    EXPECT_DOUBLE_EQ(rows[i].frame.y, static_cast<double>(i) * row) << i;  // the list is flipped: rows from the top
  }
  // Scrolled to the end, the rows are the last five.
  for (int i = 0; i < 8; ++i) EventInjector::scroll(*combo->popupWindow(), {20, row}, -1);
  rows = list.accessibilityElements();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "Item 4");
  EXPECT_EQ(rows[4].name, "Item 8");
  EXPECT_FALSE(list.accessibilityPressElement(5)) << "no sixth shown row";
  EXPECT_TRUE(list.accessibilityPressElement(3));
  EXPECT_EQ(chosen, std::vector<int>{6});
  EXPECT_FALSE(combo->isPoppedUp());
}

// The open list has the keyboard: a screen reader calls it what its box chooses, whether the
// screen named the box or a label beside it does.
TEST_F(ComboListPlacementTest, TheOpenListIsCalledWhatItsBoxChooses) {
  struct Case {
    const char* what;
    const char* givenName;  // "" for none: the label beside it names the box
    const char* heard;
  };
  const Case cases[] = {
      {"named by the screen", "Report shown", "Report shown"},
      {"named by its label", "", "Time frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window(Rect(100, 100, 400, 400), Window::Titled);
    window.contentView().addSubview(std::make_shared<Label>(Rect(10, 364, 100, 20), "Time frame"));
    auto combo = std::make_shared<ComboBox>(Rect(120, 360, 200, 28));
    combo->addItems({"Last 14 days", "Last 30 days"});
    combo->setAccessibilityLabel(c.givenName);
    window.contentView().addSubview(combo);
    window.makeKeyAndOrderFront();
    combo->popUp();
    ASSERT_TRUE(combo->isPoppedUp());
    View* list = combo->popupWindow()->firstResponder();
    ASSERT_NE(list, nullptr) << "the open list does not have the keyboard";
    EXPECT_EQ(list->accessibilityRole(), AccessibilityRole::List);
    EXPECT_EQ(AccessibleName::of(*list), c.heard);
    combo->dismiss();
  }
}
