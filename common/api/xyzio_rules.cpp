/*
 * Checks points and index lists held in plain arrays, and works out the shift and divisor that
 * bring the points to a common size. The box from point_bounds feeds check_not_flat and
 * find_normalization, and normalize then applies the result to the coordinates in place.
 * References pass through is_one_based and, where it says so, make_zero_based before
 * check_references, which takes them as counting from 0. Both normalize and check_references sweep
 * the whole array with one flag and look for the culprit only when the flag has dropped. The
 * overloads for owned data hand their pointers and counts to the same code.
 */
#include "api/xyzio_rules.hpp"

#include "numbers/numeric.hpp"
#include "sets/xyz_fatal.hpp"

#include <cmath>
#include <cstddef>
#include <string>

namespace xyzio {

static const char axis_name[3] = { 'X', 'Y', 'Z' };

// An item of -1 marks an error that belongs to no single point, face or line. The file and line
// stay unset, since the rules here see only arrays.
static error rule_error(std::string_view title, std::string explanation, long item = -1)
{
  error failure;
  failure.title = std::string(title);
  failure.explanation = std::move(explanation);
  failure.item = item;
  return failure;
}

status check_has_points(int point_num, std::string_view title)
{
  if (point_num < 1)
    return rule_error(title, "The point file holds no points.");
  return std::nullopt;
}

bounds point_bounds(int point_num, const double xyz[])
{
  bounds box{};
  double *low = r83vec_min(point_num, xyz);
  double *high = r83vec_max(point_num, xyz);
  for (int k = 0; k < 3; k++) {
    box.min[k] = low[k];
    box.max[k] = high[k];
    box.range[k] = high[k] - low[k];
  }
  // Both arrays belong to this function once returned, so they are freed after their values are in
  // box.
  delete[] low;
  delete[] high;
  return box;
}

bounds point_bounds(const point_set &points)
{
  return point_bounds(points.count(), points.xyz.data());
}

status check_not_flat(const bounds &box, std::string_view title)
{
  // The comparison is exact: x running from 2 to 2 is flat, while a range of 1e-300 is not. A NaN
  // range is unequal to 0 and passes, leaving find_normalization to name the cause.
  for (int k = 0; k < 3; k++)
    if (box.range[k] == 0.0)
      return rule_error(title, std::string("The ") + axis_name[k] + " data range is 0.");
  return std::nullopt;
}

static error not_finite_coordinate(std::string_view title, long point, int axis)
{
  return rule_error(title,
                    std::string("The ") + axis_name[axis] + " coordinate of point "
                        + std::to_string(point) + " is not finite.",
                    point);
}

// Only on the way to an error: the first coordinate that is not finite.
static status first_not_finite(int point_num, const double xyz[], std::string_view title)
{
  for (long point = 0; point < point_num; point++)
    for (int k = 0; k < 3; k++)
      if (!std::isfinite(xyz[3 * point + k]))
        return not_finite_coordinate(title, point, k);
  return std::nullopt;
}

result<normalization> find_normalization(int point_num, const double xyz[], const bounds &box,
                                         double scale_factor, std::string_view title)
{
  normalization norm{ { 0.0, 0.0, 0.0 }, 0.0 };
  // Bounds of 0 to 4, 0 to 2 and 0 to 1 give the centre 2, 1, 0.5 and the half-ranges 2, 1, 0.5;
  // the largest, 2, becomes the scale before scale_factor.
  for (int dim = 0; dim < 3; dim++) {
    norm.center[dim] = (box.min[dim] + box.max[dim]) / 2.0;
    norm.scale = r8_max(norm.scale, (box.max[dim] - box.min[dim]) / 2.0);
  }
  norm.scale = norm.scale * scale_factor;

  bool centred = std::isfinite(norm.center[0]) && std::isfinite(norm.center[1])
                 && std::isfinite(norm.center[2]);
  if (centred && std::isfinite(norm.scale) && norm.scale != 0.0)
    return norm;
  // The box does not tell which point spoiled it, so the coordinates are searched first. The
  // messages after this are for finite coordinates whose sums overflow, such as bounds of 1e308
  // and 1.5e308.
  if (status cause = first_not_finite(point_num, xyz, title))
    return *cause;
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(norm.center[k]))
      return rule_error(title, std::string("The ") + axis_name[k] + " data centre is not finite.");
  if (norm.scale == 0.0)
    return rule_error(title, "The data scale is 0.");
  // A NaN scale is also unequal to 0, so it ends here with the infinite ones.
  return rule_error(title, "The data scale is not finite.");
}

result<normalization> find_normalization(const point_set &points, const bounds &box,
                                         double scale_factor, std::string_view title)
{
  return find_normalization(points.count(), points.xyz.data(), box, scale_factor, title);
}

status normalize(int point_num, double xyz[], const normalization &norm, std::string_view title)
{
  // Widened before multiplying: 800 million points have 2.4 billion coordinates, more than a
  // 32-bit int holds.
  const std::size_t n = 3 * static_cast<std::size_t>(point_num);
  // Not a number and infinity are the only values whose magnitude is not
  // at most the largest double; one flag over the pass keeps it lean.
  bool all_finite = true;
  for (std::size_t i = 0; i < n; i += 3)
    for (int dim = 0; dim < 3; dim++) {
      // With centre 2 and scale 2, the values 0 and 4 become -1 and 1. The old value is
      // overwritten at once, so an error leaves the array already changed.
      double value = (xyz[i + dim] - norm.center[dim]) / norm.scale;
      xyz[i + dim] = value;
      all_finite &= std::fabs(value) <= 1.7976931348623157e308;
    }
  if (all_finite)
    return std::nullopt;
  return first_not_finite(point_num, xyz, title);
}

status normalize(point_set &points, const normalization &norm, std::string_view title)
{
  return normalize(points.count(), points.xyz.data(), norm, title);
}

bool is_one_based(int data_num, const int data[], int point_num)
{
  // Among 8 points, a reference to 8 is possible only when counting from 1. References 1 to 7
  // would fit either way and are taken as counting from 0.
  return i4vec_min(data_num, data) > 0 && i4vec_max(data_num, data) == point_num;
}

bool is_one_based(const index_list &list, int point_num)
{
  return is_one_based(static_cast<int>(list.data.size()), list.data.data(), point_num);
}

// Nothing records that the shift was made, so a second call would shift the references again.
void make_zero_based(int data_num, int data[])
{
  for (int j = 0; j < data_num; j++)
    data[j] = data[j] - 1;
}

void make_zero_based(index_list &list)
{
  make_zero_based(static_cast<int>(list.data.size()), list.data.data());
}

status check_references(int item_num, const int pointer[], const int data[], int point_num,
                        std::string_view item_word, std::string_view title)
{
  // One unsigned comparison covers both ends (a negative reference turns
  // huge), so the pass stays cheap; the items are searched only to name
  // the first bad reference.
  const unsigned limit = static_cast<unsigned>(point_num);
  // The references of an item lie in data from pointer[item] up to, but not including,
  // pointer[item + 1]; the last entry is therefore the count of them all.
  const int data_num = pointer[item_num];
  bool all_inside = true;
  for (int j = 0; j < data_num; j++)
    all_inside &= static_cast<unsigned>(data[j]) < limit;
  if (all_inside)
    return std::nullopt;
  for (int item = 0; item < item_num; item++)
    for (int j = pointer[item]; j < pointer[item + 1]; j++)
      if (data[j] < 0 || data[j] >= point_num)
        return rule_error(title,
                          std::string(item_word) + " " + std::to_string(item) + " refers to point "
                              + std::to_string(data[j]) + ", outside 0 to "
                              + std::to_string(point_num - 1) + ".",
                          item);
  return std::nullopt;
}

status check_references(const index_list &list, int point_num, std::string_view item_word,
                        std::string_view title)
{
  return check_references(list.count(), list.pointer.data(), list.data.data(), point_num, item_word,
                          title);
}

} // namespace xyzio
