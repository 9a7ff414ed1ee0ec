// What info tells about data as read, beyond the viewers' rules: repeated
// points, faces or lines too short to draw, points nothing refers to.
#ifndef XYZKIT_DATA_FACTS_HPP
#define XYZKIT_DATA_FACTS_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_rules.hpp"
#include "info/json_write.hpp"

#include <string>

// How many of something, and the first of them (-1: none).
struct tally {
  long count = 0;
  long first = -1;
};

// Points equal in all three values to an earlier point; -0 equals 0, a
// point with a not-a-number equals none.  same_as: the earlier point the
// first repeat equals.
struct repeats {
  tally repeated;
  long same_as = -1;
};

repeats find_repeats(const xyzio::point_set &points);

// Items with fewer than min_size references.
tally short_items(const xyzio::index_list &items, int min_size);

// Points that no reference names; references as written, taken from 1
// when one_based, and those outside the points ignored.
tally unreferenced_points(const xyzio::index_list &items, int point_num, bool one_based);

// The box of the points as info tells it, for a set and for any file:
// the lines "  minimum: X  Y  Z", maximum and range, and the JSON fields
// "minimum", "maximum" and "range".
std::string bounds_text(const xyzio::bounds &box);
void bounds_fields(json_writer &out, const xyzio::bounds &box);

#endif
