#pragma once
// The text spans already placed on one region of a page (one logbook day table), so that a
// page can tell whether a new text would run into one drawn before it on the same line.
#include <cairo.h>

#include <array>
#include <string>

class LocationData {
 public:
  static constexpr int kCapacity = 225;

  // 0 when the span of `text` from x on line y (with two blanks before it and one after) was
  // free and has been recorded; otherwise the end x of the recorded span it runs into. When the
  // registry is full a free span is not recorded either: the answer is then the end of that
  // span, so the caller treats the place as taken and nothing is drawn over another text.
  double checkExtents(cairo_t* cr, const std::string& text, double x, double y);
  // y when a recorded span on line y covers x, else the line of the last span found in the way.
  double getYPoint(double x, double y) const;
  // End x and line of the span recorded last; 0 before any was recorded.
  double getLastX() const;
  double getLastY() const;
  void resetCurrentIndex() { currentIndex = 0; }

 private:
  std::array<double, kCapacity> startPoints{};
  std::array<double, kCapacity> endPoints{};
  std::array<double, kCapacity> yPoints{};
  int currentIndex = 0;
  double currYPoint = 0;
};
