#include "info/data_facts.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The bits of a coordinate with -0 taken as 0, so that equal values have
// equal bits (a not-a-number is kept out before).
std::uint64_t value_bits(double value)
{
  if (value == 0.0)
    return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct point_key {
  std::uint64_t bits[3];

  bool operator==(const point_key &other) const
  {
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
  }
};

// Each value is multiplied on its own (so the three products are worked
// out side by side), then the sum is mixed so that every bit of it
// reaches the top and the bottom bits, which choose group and slot.
std::uint64_t key_hash(const point_key &key)
{
  std::uint64_t h = key.bits[0] * 0x9e3779b97f4a7c15ULL + key.bits[1] * 0xc2b2ae3d27d4eb4fULL
                    + key.bits[2] * 0x165667b19e3779f9ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

point_key key_of(const double point[3])
{
  return point_key{ { value_bits(point[0]), value_bits(point[1]), value_bits(point[2]) } };
}

bool has_nan(const double point[3])
{
  return std::isnan(point[0]) || std::isnan(point[1]) || std::isnan(point[2]);
}

} // namespace

// Points are first sorted by the top bits of their hash into groups small
// enough for a table each that stays in the cache; a table of all points
// at once would take a cache miss for nearly every point.  A point goes
// into its group as its index and the low half of its hash, so that a
// group is read in one sweep and the coordinates are only looked at again
// where two hashes agree.  Within a group points keep their file order,
// so a point is a repeat of the first earlier one with the same values.
namespace {

const int group_bits = 8;
const std::size_t group_count = std::size_t{ 1 } << group_bits;

struct entry {
  std::uint32_t hash; // the low half of the point's hash
  std::int32_t point;
};

std::size_t group_of(std::uint64_t hash)
{
  return static_cast<std::size_t>(hash >> (64 - group_bits));
}

// Calls take(point, hash) for each point without a not-a-number, in
// file order.
template <typename take_fn>
void each_hash(const xyzio::point_set &points, take_fn take)
{
  const double *xyz = points.xyz.data();
  const std::size_t n = static_cast<std::size_t>(points.count());
  for (std::size_t j = 0; j < n; j++) {
    const double *point = xyz + 3 * j;
    if (!has_nan(point))
      take(j, key_hash(key_of(point)));
  }
}

// The entries of all points, group after group; start[g] is where group
// g begins, start[group_count] the end.  The hashes are worked out twice,
// to count and then to place, which costs less than keeping them.
std::vector<entry> grouped_entries(const xyzio::point_set &points, std::vector<std::size_t> &start)
{
  start.assign(group_count + 1, 0);
  each_hash(points, [&start](std::size_t, std::uint64_t hash) { start[group_of(hash) + 1]++; });
  for (std::size_t g = 0; g < group_count; g++)
    start[g + 1] += start[g];
  std::vector<entry> entries(start[group_count]);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  each_hash(points, [&entries, &next](std::size_t j, std::uint64_t hash) {
    entries[next[group_of(hash)]++] =
        entry{ static_cast<std::uint32_t>(hash), static_cast<std::int32_t>(j) };
  });
  return entries;
}

bool same_point(const double xyz[], std::int32_t a, std::int32_t b)
{
  return key_of(xyz + 3 * static_cast<std::size_t>(a))
         == key_of(xyz + 3 * static_cast<std::size_t>(b));
}

// The repeats among the entries of one group; table: entries of the
// group by slot (-1: empty).
void group_repeats(const double xyz[], const entry *first, const entry *last,
                   std::vector<std::int32_t> &table, repeats &found)
{
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(last - first))
    size *= 2;
  table.assign(size, -1);
  const std::size_t mask = size - 1;
  for (const entry *e = first; e < last; e++) {
    std::size_t at = e->hash & mask;
    for (; table[at] >= 0; at = (at + 1) & mask) {
      const entry &earlier = first[table[at]];
      if (earlier.hash == e->hash && same_point(xyz, earlier.point, e->point))
        break;
    }
    if (table[at] < 0) {
      table[at] = static_cast<std::int32_t>(e - first);
      continue;
    }
    found.repeated.count++;
    if (found.repeated.first < 0 || e->point < found.repeated.first) {
      found.repeated.first = e->point;
      found.same_as = first[table[at]].point;
    }
  }
}

} // namespace

repeats find_repeats(const xyzio::point_set &points)
{
  std::vector<std::size_t> start;
  const std::vector<entry> entries = grouped_entries(points, start);
  repeats found;
  std::vector<std::int32_t> table;
  for (std::size_t g = 0; g < group_count; g++)
    group_repeats(points.xyz.data(), entries.data() + start[g], entries.data() + start[g + 1],
                  table, found);
  return found;
}

static void count_one(tally &counted, long index)
{
  if (counted.count++ == 0)
    counted.first = index;
}

tally short_items(const xyzio::index_list &items, int min_size)
{
  tally found;
  for (int k = 0; k < items.count(); k++)
    if (items.pointer[k + 1] - items.pointer[k] < min_size)
      count_one(found, k);
  return found;
}

tally unreferenced_points(const xyzio::index_list &items, int point_num, bool one_based)
{
  std::vector<unsigned char> named(static_cast<std::size_t>(point_num), 0);
  const long shift = one_based ? 1 : 0;
  for (int reference : items.data) {
    long index = reference - shift;
    if (index >= 0 && index < point_num)
      named[index] = 1;
  }
  tally found;
  for (int j = 0; j < point_num; j++)
    if (!named[j])
      count_one(found, j);
  return found;
}

namespace {

std::string bounds_line(const char *what, const double values[3])
{
  char line[160];
  std::snprintf(line, sizeof line, "  %s: %g  %g  %g\n", what, values[0], values[1], values[2]);
  return line;
}

} // namespace

std::string bounds_text(const xyzio::bounds &box)
{
  return bounds_line("minimum", box.min) + bounds_line("maximum", box.max)
         + bounds_line("range", box.range);
}

void bounds_fields(json_writer &out, const xyzio::bounds &box)
{
  out.numbers("minimum", box.min, 3);
  out.numbers("maximum", box.max, 3);
  out.numbers("range", box.range, 3);
}
