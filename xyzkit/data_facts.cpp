#include "data_facts.hpp"

#include <cmath>
#include <cstdint>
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

std::uint64_t mix(std::uint64_t h)
{
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t key_hash(const point_key &key)
{
  return mix(key.bits[0] ^ mix(key.bits[1] ^ mix(key.bits[2] + 0x9e3779b97f4a7c15ULL)));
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
// at once would take a cache miss for nearly every point.  Within a group
// points keep their file order, so a point is a repeat of the first
// earlier one with the same values.
namespace {

const int group_bits = 8;
const std::size_t group_count = std::size_t{ 1 } << group_bits;

struct slot {
  std::uint64_t hash;
  std::int32_t point; // -1: empty
};

// The repeats among the points of one group, given in file order.
void group_repeats(const double xyz[], const std::uint64_t hashes[], const std::int32_t *first,
                   const std::int32_t *last, std::vector<slot> &table, repeats &found)
{
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(last - first))
    size *= 2;
  table.assign(size, slot{ 0, -1 });
  const std::size_t mask = size - 1;
  for (const std::int32_t *p = first; p < last; p++) {
    const std::int32_t j = *p;
    const std::uint64_t hash = hashes[j];
    const point_key key = key_of(xyz + 3 * static_cast<std::size_t>(j));
    std::size_t at = hash & mask;
    while (table[at].point >= 0
           && !(table[at].hash == hash
                && key_of(xyz + 3 * static_cast<std::size_t>(table[at].point)) == key))
      at = (at + 1) & mask;
    if (table[at].point < 0) {
      table[at] = slot{ hash, j };
      continue;
    }
    found.repeated.count++;
    if (found.repeated.first < 0 || j < found.repeated.first) {
      found.repeated.first = j;
      found.same_as = table[at].point;
    }
  }
}

} // namespace

repeats find_repeats(const xyzio::point_set &points)
{
  const std::size_t n = static_cast<std::size_t>(points.count());
  const double *xyz = points.xyz.data();
  // The group of a point is the top of its hash, its slot the bottom.
  std::vector<std::uint64_t> hashes(n);
  std::vector<std::size_t> group_start(group_count + 1, 0);
  for (std::size_t j = 0; j < n; j++) {
    const double *point = xyz + 3 * j;
    if (has_nan(point))
      continue;
    hashes[j] = key_hash(key_of(point));
    group_start[(hashes[j] >> (64 - group_bits)) + 1]++;
  }
  for (std::size_t g = 0; g < group_count; g++)
    group_start[g + 1] += group_start[g];
  std::vector<std::int32_t> order(group_start[group_count]);
  std::vector<std::size_t> next(group_start.begin(), group_start.end() - 1);
  for (std::size_t j = 0; j < n; j++)
    if (!has_nan(xyz + 3 * j))
      order[next[hashes[j] >> (64 - group_bits)]++] = static_cast<std::int32_t>(j);

  repeats found;
  std::vector<slot> table;
  for (std::size_t g = 0; g < group_count; g++)
    group_repeats(xyz, hashes.data(), order.data() + group_start[g],
                  order.data() + group_start[g + 1], table, found);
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
