// The popup windows' outline: the body, its inner box and the pointer triangle where the
// report icon above the popup is, for the two popup sizes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "PopUpWindow.h"

namespace {

// The points the outline's path passes through (line ends and curve ends).
std::vector<kit::Point> outlinePoints(const TriangleBox& box) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  box.appendOutline(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  std::vector<kit::Point> points;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& head = path->data[i];
    if (head.header.type == CAIRO_PATH_CLOSE_PATH) continue;
    const cairo_path_data_t& end = path->data[i + head.header.length - 1];
    points.push_back({end.point.x, end.point.y});
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return points;
}

bool passesThrough(const std::vector<kit::Point>& points, kit::Point p) {
  return std::find(points.begin(), points.end(), p) != points.end();
}

TEST(PopUpWindowTest, DateAndMealPopupOutlines) {
  PopUpWindow daily({100, 100, 260, 280});
  EXPECT_EQ(daily.newBox().innerBoxRect(), kit::Rect(1, 1, 258, 257));
  EXPECT_EQ(daily.newBox().innerBox().frame(), kit::Rect(2, 2, 256, 255));
  const auto dailyPoints = outlinePoints(daily.newBox());
  EXPECT_TRUE(passesThrough(dailyPoints, {130, 280})) << "the apex touches the top edge, centred";
  EXPECT_TRUE(passesThrough(dailyPoints, {188, 258}));
  EXPECT_TRUE(passesThrough(dailyPoints, {72, 258}));

  PopUpWindow meal({100, 100, 400, 200});
  const auto mealPoints = outlinePoints(meal.newBox());
  EXPECT_TRUE(passesThrough(mealPoints, {258, 178}));
  EXPECT_TRUE(passesThrough(mealPoints, {200, 200}));
  EXPECT_TRUE(passesThrough(mealPoints, {142, 178}));
  // Corners: each a curve from 10 points before the corner to 10 points after it.
  EXPECT_TRUE(passesThrough(mealPoints, {399, 11}));
  EXPECT_TRUE(passesThrough(mealPoints, {11, 1}));

  // Without the triangle the top edge runs straight.
  meal.newBox().setBTriangleEnabled(false);
  EXPECT_FALSE(passesThrough(outlinePoints(meal.newBox()), {200, 200}));
  // A hidden inner box is no place for controls.
  ASSERT_NE(meal.customBox(), nullptr);
  meal.setHiddenCustomBox(true);
  EXPECT_EQ(meal.customBox(), nullptr);
}

}  // namespace
