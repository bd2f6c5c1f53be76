#pragma once
// Plain value types of the window kit. Lengths are points (one point is one pixel of a window's
// surface); a view's coordinates grow upwards unless the view is flipped.
#include <algorithm>

namespace kit {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  Rect() = default;
  Rect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  // Half-open on the far edges, so that neighbouring rectangles never both contain a point.
  bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  Rect intersection(const Rect& o) const {
    double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  bool operator==(const Rect&) const = default;
};

// Red, green, blue and alpha between 0 and 1 (sRGB; "calibrated" and "device" colours are the same here).
struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;

  static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  static Color grey(double white, double a = 1) { return {white, white, white, a}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  // The toolkit's named colours.
  static Color platformBlue() { return {0, 0, 1, 1}; }
  static Color platformGrey() { return {0.5, 0.5, 0.5, 1}; }
  static Color controlText() { return {0, 0, 0, 1}; }
  static Color disabledText() { return {0.5, 0.5, 0.5, 1}; }
  // What shows through a see-through window where the desktop cannot show what lies behind it.
  static Color opaqueFrame() { return {0.82, 0.82, 0.82, 1}; }
  static Color windowBackground() { return {0.93, 0.93, 0.93, 1}; }
  bool operator==(const Color&) const = default;
};

}  // namespace kit
