#pragma once
// Where a calendar opened from a date field goes: next to the field (under it, else beside it,
// else above it), moved inward where the room's edge would cut it, never over the field or its
// button. A place that also keeps clear of the other rectangles given (the other date field) is
// taken first.
#include <vector>

#include "Geometry.h"

class CalendarPlacement {
 public:
  // `anchor`: the field with its calendar button, and its caption where that must stay readable
  // (`unite` them); `room`: where the calendar must fit; all in one coordinate system (y upwards).
  static kit::Rect place(const kit::Rect& anchor, kit::Size size, const kit::Rect& room,
                         const std::vector<kit::Rect>& keepClear = {});

  // The smallest rectangle holding both.
  static kit::Rect unite(const kit::Rect& a, const kit::Rect& b);

 private:
  static kit::Rect movedInside(kit::Rect rect, const kit::Rect& room);
  static bool overlaps(const kit::Rect& a, const kit::Rect& b);
};
