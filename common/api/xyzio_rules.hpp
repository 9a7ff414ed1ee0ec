// The rules the viewers apply to what they read, one call each, in the
// order the viewers call them:
//
//   points:  check_has_points, point_bounds, check_not_flat,
//            find_normalization, normalize;
//   faces or lines:  is_one_based, make_zero_based, check_references.
//
// Each check returns the error the viewer ends with, titled with the
// title given (the viewer's name, "MESHSPIN"); none of them prints.  The
// arrays are plain pointers and counts, so that the viewers' own arrays
// and the owned data of xyzio_data.hpp go through the same code.
#ifndef XYZIO_API_XYZIO_RULES_HPP
#define XYZIO_API_XYZIO_RULES_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"

#include <string_view>

namespace xyzio {

// Per-axis minimum and maximum of the points as read, and their
// difference (x, y, z).  A not-a-number at point 0 stays the bound.
struct bounds {
  double min[3];
  double max[3];
  double range[3];
};

// The shift and divisor that put the points into the viewer's box.
struct normalization {
  double center[3];
  double scale;
};

// "The point file holds no points." when point_num is below 1.
status check_has_points(int point_num, std::string_view title);

// The bounds of point_num (at least 1) points.
bounds point_bounds(int point_num, const double xyz[]);
bounds point_bounds(const point_set &points);

// "The X data range is 0." for the first flat axis (x, then y, then z).
// A range that is not a number is no flat axis.
status check_not_flat(const bounds &box, std::string_view title);

// The centre of the box and its largest half-range times scale_factor.
// When the centre or the scale is not finite, or the scale is 0, the
// error names the cause: first a coordinate that is not finite (the
// first in file order), else the axis of the centre, else the scale.
result<normalization> find_normalization(int point_num, const double xyz[], const bounds &box,
                                         double scale_factor, std::string_view title);
result<normalization> find_normalization(const point_set &points, const bounds &box,
                                         double scale_factor, std::string_view title);

// Moves and scales every coordinate in place: (value - centre) / scale.
// With a finite centre and scale a finite coordinate stays finite, so a
// result that is not finite names the first point whose coordinate is
// not finite.
status normalize(int point_num, double xyz[], const normalization &norm, std::string_view title);
status normalize(point_set &points, const normalization &norm, std::string_view title);

// References count as 1-based when the smallest is above 0 and the
// largest equals point_num.
bool is_one_based(int data_num, const int data[], int point_num);
bool is_one_based(const index_list &list, int point_num);

// Subtracts 1 from every reference.
void make_zero_based(int data_num, int data[]);
void make_zero_based(index_list &list);

// "Face 3 refers to point 9, outside 0 to 7." for the first reference
// outside the points (item_word "Face" or "Line"); item is that face's
// (line's) number from 0.
status check_references(int item_num, const int pointer[], const int data[], int point_num,
                        std::string_view item_word, std::string_view title);
status check_references(const index_list &list, int point_num, std::string_view item_word,
                        std::string_view title);

} // namespace xyzio

#endif
