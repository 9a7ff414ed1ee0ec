/*
 * Finds int vector extremes by one scan seeded from a[0], and picks between two doubles with one
 * comparison.
 */
#include "numbers/numeric.hpp"

int i4vec_max(int n, const int a[])
{
  if (n <= 0)
    return 0;
  int value = a[0];
  for (int i = 1; i < n; i++)
    if (value < a[i])
      value = a[i];
  return value;
}

int i4vec_min(int n, const int a[])
{
  if (n <= 0)
    return 0;
  int value = a[0];
  for (int i = 1; i < n; i++)
    if (a[i] < value)
      value = a[i];
  return value;
}

double r8_max(double x, double y)
{
  return x > y ? x : y;
}

double r8_min(double x, double y)
{
  // Equal values give x, so r8_min(0.0, -0.0) is 0.0.
  return x > y ? y : x;
}
