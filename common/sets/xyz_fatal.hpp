// The XYZ point file: one point per data line, its x, y and z as the
// first three reals of the line; '#' in column 1 starts a comment line,
// a line of spaces is blank, and a last line without a line feed is
// ignored.  Read in two passes: count, then (after the caller allocates
// 3 * point_num doubles) fill.
#ifndef XYZIO_SETS_XYZ_FATAL_HPP
#define XYZIO_SETS_XYZ_FATAL_HPP

#include <string>

// Counts the data lines.  A file that cannot be opened or read is fatal.
void xyz_header_read(std::string input_filename, int &point_num);

// Scans x, y, z of the first point_num data lines into xyz.  A line that
// does not yield three reals is fatal; a file that ends early leaves the
// remaining points as they were.
void xyz_data_read(std::string input_filename, int point_num, double xyz[]);

void xyz_header_print(int point_num);
void xyz_data_print(int point_num, const double xyz[]);

// New arrays of the per-axis minimum (maximum) of n points, owned by the
// caller (delete[]); null when n < 1.
double *r83vec_min(int n, const double a[]);
double *r83vec_max(int n, const double a[]);

#endif
