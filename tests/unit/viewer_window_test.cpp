// The arithmetic of the window code that a recorded run cannot reach:
// the wrap of the angle at 360 degrees and the projection of a window
// with a zero side.
#include "draw/scene_draw.hpp"
#include "viewer/viewer_window.hpp"

#include <gtest/gtest.h>

#include <cmath>

TEST(ViewerNextAngle, AddsInDoublePrecisionAndWrapsOnlyAbove360)
{
  struct angle_case {
    float angle;
    double step;
    float expected;
  };
  // Expected values worked out by hand in float and double arithmetic:
  // 359.99f is 359.989990234375, and 0.02 added in double then rounded to
  // float gives 360.009979248046875, which wraps to 0.009979248046875.
  const angle_case cases[] = {
    { 0.0f, 0.02, 0.0199999995529651641845703125f },
    { 359.99f, 0.02, 0.009979248046875f },
    { 359.98f, 0.02, 360.0f },            // lands on 360.0f: kept
    { 360.0f, 0.0, 360.0f },              // exactly 360 is not wrapped
    { 360.0f, 0.02, 0.019989013671875f }, // 360.019989013671875 wraps
    { 123.5f, 0.0, 123.5f },              // a stopped viewer keeps its angle
  };
  for (const angle_case &c : cases) {
    float got = viewer_next_angle(c.angle, c.step);
    EXPECT_EQ(got, c.expected) << "angle " << c.angle << " step " << c.step;
    EXPECT_LE(got, 360.0f);
  }
  EXPECT_EQ(viewer_next_angle(359.98f, 0.02), 360.0f);
}

TEST(ViewerNextAngle, ThousandsOfStepsStayWithinOneTurn)
{
  float angle = 0.0f;
  for (int i = 0; i < 40000; i++) {
    angle = viewer_next_angle(angle, 0.02);
    ASSERT_GT(angle, 0.0f);
    ASSERT_LE(angle, 360.0f);
  }
}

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
