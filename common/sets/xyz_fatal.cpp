#include "sets/xyz_fatal.hpp"

#include "api/fatal.hpp"
#include "api/xyzio_read.hpp"
#include "files/huge_pages.hpp"
#include "files/line_file.hpp"
#include "numbers/text_scan.hpp"

#include <climits>
#include <cstdio>

namespace xyzio {

status count_points(const source &from, int &point_num)
{
  point_num = 0;
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_HEADER_READ", from))
    return failure;
  std::string_view text;
  while (line_file_next_data(input, text)) {
    if (point_num == INT_MAX)
      return line_file_fail(input, "The input file holds more than 2147483647 points.");
    point_num++;
  }
  return line_file_fault(input);
}

// The data pass; scan(input, text, values) reads one line's three reals
// and is true when they do not scan.
template <typename scan_fn>
static status fill_points_by(const source &from, int point_num, double xyz[], scan_fn scan)
{
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_DATA_READ", from))
    return failure;
  std::string_view text;
  for (int j = 0; j < point_num && line_file_next_data(input, text); j++) {
    double temp[3];
    if (scan(input, text, temp))
      return line_file_fail(input, "S_TO_R8VEC returned error flag.");
    double *point = xyz + 3 * static_cast<std::size_t>(j);
    point[0] = temp[0];
    point[1] = temp[1];
    point[2] = temp[2];
  }
  return line_file_fault(input);
}

status fill_points(const source &from, int point_num, double xyz[])
{
  return fill_points_by(from, point_num, xyz,
                        [](const line_file &, std::string_view text, double values[3]) {
                          return s_to_r8vec(text, 3, values);
                        });
}

static status fill_points_noting(const source &from, int point_num, double xyz[],
                                 const line_note &note)
{
  return fill_points_by(from, point_num, xyz,
                        [&note](const line_file &input, std::string_view text, double values[3]) {
                          bool usual = true;
                          bool failed = s_to_r8vec_usual(text, 3, values, usual);
                          if (!failed && !usual)
                            note(input.line, text);
                          return failed;
                        });
}

result<point_set> read_points(const source &from, const line_note &note)
{
  int point_num = 0;
  if (status failure = count_points(from, point_num))
    return *failure;
  point_set points;
  points.xyz = huge_page_vector(3 * static_cast<std::size_t>(point_num), 0.0);
  status failure = note ? fill_points_noting(from, point_num, points.xyz.data(), note)
                        : fill_points(from, point_num, points.xyz.data());
  if (failure)
    return *failure;
  return points;
}

result<point_set> read_points(const source &from)
{
  return read_points(from, line_note());
}

result<point_set> read_points(const std::string &filename)
{
  return read_points(file_source(filename));
}

} // namespace xyzio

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
