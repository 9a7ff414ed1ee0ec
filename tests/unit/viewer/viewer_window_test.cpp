// The arithmetic of the window code that a recorded run cannot reach:
// the wrap of the angle at 360 degrees.
#include "viewer/viewer_window.hpp"

#include <gtest/gtest.h>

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
