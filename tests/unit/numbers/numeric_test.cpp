// The helpers of numeric.hpp.
#include "numbers/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// A count of zero or less yields 0 from both routines, whatever the array holds. The other rows
// give the true extreme of the first n elements, negatives included, so a running maximum that
// started from 0 would fail on the all-negative array.
TEST(i4vec, max_and_min)
{
  const int negative[] = { -5, -2, -9 };
  const int one[] = { 42 };
  const int extremes[] = { 0, 2147483647, -2147483647 - 1, 3 };
  const struct {
    int n;
    const int *a;
    int max, min;
  } cases[] = {
    { 0, negative, 0, 0 },   { -1, negative, 0, 0 },
    { 3, negative, -2, -9 }, { 2, negative, -2, -5 }, // n bounds the elements looked at
    { 1, one, 42, 42 },      { 4, extremes, 2147483647, -2147483647 - 1 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(i4vec_max(c.n, c.a), c.max);
    EXPECT_EQ(i4vec_min(c.n, c.a), c.min);
  }
  EXPECT_EQ(i4vec_max(0, nullptr), 0);
  EXPECT_EQ(i4vec_min(0, nullptr), 0);
}

// Comparing with == would treat -0.0 and 0.0 as equal and a NaN as unequal to itself; the raw bits
// tell all of these apart.
std::uint64_t bits_of(double x)
{
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Equal arguments and NaN show which argument each routine hands back.
TEST(r8, max_and_min_make_one_comparison)
{
  const double nan_a = std::nan("1");
  const double nan_b = std::nan("2");
  // The rows fit max as y < x ? x : y and min as y < x ? y : x. When that comparison is false, as
  // for equal zeros or a NaN, max gives y and min gives x.
  const struct {
    double x, y, max, min;
  } cases[] = {
    { 1.0, 2.0, 2.0, 1.0 },
    { 2.0, 1.0, 2.0, 1.0 },
    { -0.0, 0.0, 0.0, -0.0 },
    { 0.0, -0.0, -0.0, 0.0 },
    { nan_a, 1.0, 1.0, nan_a },
    { 1.0, nan_a, nan_a, 1.0 },
    { nan_a, nan_b, nan_b, nan_a },
    { -std::numeric_limits<double>::infinity(), 3.0, 3.0,
      -std::numeric_limits<double>::infinity() },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    EXPECT_EQ(bits_of(r8_max(c.x, c.y)), bits_of(c.max));
    EXPECT_EQ(bits_of(r8_min(c.x, c.y)), bits_of(c.min));
  }
}

} // namespace
