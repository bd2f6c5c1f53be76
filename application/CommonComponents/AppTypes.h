#pragma once
// Plain values of the app-wide state that the drawing layer turns into its own fonts, colours
// and rectangles.
#include <string>

struct AppFont {
  std::string face;  // "Helvetica" or "Helvetica Bold"
  double size = 0;   // points
  bool bold() const { return face == "Helvetica Bold"; }
  bool operator==(const AppFont&) const = default;
};

// Red, green, blue and alpha, 0-1.
struct AppColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  static AppColor rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1.0}; }
  bool operator==(const AppColor&) const = default;
};

// x, y, width, height in points.
struct AppRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const AppRect&) const = default;
};
