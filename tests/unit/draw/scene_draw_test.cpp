// The projection of the viewers' picture: the bounds of a window of any
// shape, one with a zero side included.
#include "draw/scene_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>

TEST(ViewerOrthoBounds, ShorterSideSpansTheUnitBoxAndZeroSidesStayFinite)
{
  // The shorter side spans -1.05 to 1.05; the longer one that times its
  // ratio to the shorter, worked out by hand.  A zero side counts as 1.
  struct bounds_case {
    int w, h;
    double left, right, bottom, top;
  };
  const bounds_case cases[] = {
    { 500, 500, -1.05, 1.05, -1.05, 1.05 }, { 400, 800, -1.05, 1.05, -2.1, 2.1 },
    { 800, 400, -2.1, 2.1, -1.05, 1.05 },   { 480, 640, -1.05, 1.05, -1.4, 1.4 },
    { 1000, 250, -4.2, 4.2, -1.05, 1.05 },  { 7, 7, -1.05, 1.05, -1.05, 1.05 },
    { 0, 300, -1.05, 1.05, -315.0, 315.0 }, { 300, 0, -315.0, 315.0, -1.05, 1.05 },
    { 0, 0, -1.05, 1.05, -1.05, 1.05 },
  };
  for (const bounds_case &c : cases) {
    double b[4];
    viewer_ortho_bounds(c.w, c.h, b);
    EXPECT_DOUBLE_EQ(b[0], c.left) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(b[1], c.right) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(b[2], c.bottom) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(b[3], c.top) << c.w << "x" << c.h;
    for (double v : b)
      EXPECT_TRUE(std::isfinite(v));
  }
}
