#include "CalendarPlacement.h"

#include <algorithm>

namespace {

// The calendar's distance from its field.
constexpr double kGap = 2;

}  // namespace

kit::Rect CalendarPlacement::place(const kit::Rect& anchor, kit::Size size, const kit::Rect& room,
                                   const std::vector<kit::Rect>& keepClear) {
  const double w = size.width, h = size.height;
  // Beside the field its top is level with the field's top.
  const kit::Rect candidates[] = {
      {anchor.x, anchor.y - kGap - h, w, h},            // under
      {anchor.maxX() + kGap, anchor.maxY() - h, w, h},  // right
      {anchor.x - kGap - w, anchor.maxY() - h, w, h},   // left
      {anchor.x, anchor.maxY() + kGap, w, h},           // above
  };
  std::vector<kit::Rect> clearOfField;
  for (const kit::Rect& candidate : candidates) {
    const kit::Rect inside = movedInside(candidate, room);
    if (overlaps(inside, anchor)) continue;
    const bool clear = std::none_of(keepClear.begin(), keepClear.end(),
                                    [&](const kit::Rect& other) { return overlaps(inside, other); });
    if (clear) return inside;
    clearOfField.push_back(inside);
  }
  // A room too small for any place clear of the field: the first place that is inside it.
  return clearOfField.empty() ? movedInside(candidates[0], room) : clearOfField.front();
}

kit::Rect CalendarPlacement::unite(const kit::Rect& a, const kit::Rect& b) {
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

// Moved (not shrunk) so that no edge sticks out; a room narrower than the rectangle keeps its
// left or bottom edge.
kit::Rect CalendarPlacement::movedInside(kit::Rect rect, const kit::Rect& room) {
  rect.x = std::max(room.x, std::min(rect.x, room.maxX() - rect.width));
  rect.y = std::max(room.y, std::min(rect.y, room.maxY() - rect.height));
  return rect;
}

bool CalendarPlacement::overlaps(const kit::Rect& a, const kit::Rect& b) {
  return !a.intersection(b).isEmpty();
}
