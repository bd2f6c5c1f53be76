// Where a calendar opened from a date field goes: a table of fields near each edge of a room,
// with and without another field to keep clear of, a field's caption counted as part of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarPlacement.h"

namespace {

TEST(CalendarPlacementTest, NextToTheFieldInsideTheRoomAndClearOfTheOtherField) {
  const kit::Rect room{0, 0, 800, 600};
  const kit::Size size{150, 150};
  const struct {
    const char* where;
    kit::Rect field;
    std::vector<kit::Rect> keepClear;
    kit::Rect expected;
  } cases[] = {
      {"room under it", {300, 300, 140, 28}, {}, {300, 148, 150, 150}},
      {"with the caption under it: under the caption",
       CalendarPlacement::unite({300, 300, 140, 28}, {300, 270, 120, 25}), {}, {300, 118, 150, 150}},
      {"at the right edge: under it, moved in", {700, 300, 100, 28}, {}, {650, 148, 150, 150}},
      {"at the left edge: under it, moved in", {-10, 300, 100, 28}, {}, {0, 148, 150, 150}},
      {"near the bottom: beside it on the right, moved up", {300, 60, 140, 28}, {}, {442, 0, 150, 150}},
      {"the other field on the right: on the left", {300, 60, 140, 28}, {{460, 60, 140, 28}}, {148, 0, 150, 150}},
      {"at the bottom right corner: on the left", {650, 0, 150, 28}, {}, {498, 0, 150, 150}},
      {"no room below or beside: above", {0, 0, 800, 28}, {}, {0, 30, 150, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const kit::Rect placed = CalendarPlacement::place(c.field, size, room, c.keepClear);
    EXPECT_EQ(placed, c.expected) << placed.x << ", " << placed.y;
    EXPECT_EQ(placed.intersection(room), placed) << "inside the room";
    EXPECT_TRUE(placed.intersection(c.field).isEmpty()) << "clear of its field";
  }
}

TEST(CalendarPlacementTest, UniteHoldsBothRectangles) {
  EXPECT_EQ(CalendarPlacement::unite({10, 20, 100, 28}, {109, 22, 28, 28}), (kit::Rect{10, 20, 127, 30}));
  EXPECT_EQ(CalendarPlacement::unite({50, 50, 10, 10}, {0, 0, 5, 5}), (kit::Rect{0, 0, 60, 60}));
}

}  // namespace
