#include "sets/xyz_fatal.hpp"

#include "api/fatal.hpp"
#include "api/xyzio_read.hpp"

#include <cstdio>

void xyz_header_read(std::string input_filename, int &point_num)
{
  if (xyzio::status failure = xyzio::count_points(xyzio::file_source(input_filename), point_num))
    xyzio::fatal(*failure);
}

void xyz_data_read(std::string input_filename, int point_num, double xyz[])
{
  if (xyzio::status failure =
          xyzio::fill_points(xyzio::file_source(input_filename), point_num, xyz))
    xyzio::fatal(*failure);
}

void xyz_header_print(int point_num)
{
  std::printf("\n  Number of points = %d\n", point_num);
}

void xyz_data_print(int point_num, const double xyz[])
{
  std::printf("\n");
  for (int j = 0; j < point_num; j++) {
    const double *point = xyz + 3 * static_cast<std::size_t>(j);
    std::printf("%10g  %10g  %10g\n", point[0], point[1], point[2]);
  }
}

// Per-axis extreme: each axis starts at point 0 and takes points 1 to n-1
// in order; only a strictly smaller (larger) value replaces the current
// one.  The three axes share one pass over the points, which gives each
// axis the same comparisons in the same order as a pass of its own.
template <bool want_max>
static double *r83vec_extreme(int n, const double a[])
{
  if (n < 1)
    return nullptr;
  double *extreme = new double[3];
  for (int i = 0; i < 3; i++)
    extreme[i] = a[i];
  for (int j = 1; j < n; j++)
    for (int i = 0; i < 3; i++) {
      double candidate = a[3 * static_cast<std::size_t>(j) + i];
      if (want_max ? candidate > extreme[i] : candidate < extreme[i])
        extreme[i] = candidate;
    }
  return extreme;
}

double *r83vec_min(int n, const double a[])
{
  return r83vec_extreme<false>(n, a);
}

double *r83vec_max(int n, const double a[])
{
  return r83vec_extreme<true>(n, a);
}
