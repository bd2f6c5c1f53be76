/*
 * Keeps a list of horizontal text spans by line and checks a new text against it before recording
 * it; resetting the index alone empties the list.
 */
#include "LocationData.h"

#include "TextMeasurer.h"

double LocationData::checkExtents(cairo_t* cr, const std::string& text, double x, double y) {
  const double end = x + TextMeasurer::advance(cr, "  " + text + " ");
  for (int j = 0; j < currentIndex; ++j) {
    // Lines match only on exactly equal y. Both ends count as covered: with 50 to 80 recorded, a
    // text starting at 80 is still refused and answered 80.
    if (yPoints[j] != y || !((startPoints[j] <= x && x <= endPoints[j]) || end <= endPoints[j])) continue;
    currYPoint = yPoints[j];
    if (endPoints[j] != 0) return endPoints[j];
    break;
  }
  if (currentIndex >= kCapacity) return end;
  startPoints[currentIndex] = x;
  endPoints[currentIndex] = end;
  yPoints[currentIndex] = y;
  ++currentIndex;
  return 0;
}

double LocationData::getYPoint(double x, double y) const {
  for (int j = 0; j < currentIndex; ++j) {
    if (yPoints[j] == y && startPoints[j] <= x && x <= endPoints[j]) return yPoints[j] != 0 ? yPoints[j] : currYPoint;
  }
  return currYPoint;
}

double LocationData::getLastX() const { return currentIndex > 0 ? endPoints[currentIndex - 1] : 0; }

double LocationData::getLastY() const { return currentIndex > 0 ? yPoints[currentIndex - 1] : 0; }
