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

// One pass over the points with an open-addressing table of point
// numbers, at most half full.
repeats find_repeats(const xyzio::point_set &points)
{
  repeats found;
  const long n = points.count();
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(n))
    size *= 2;
  const std::size_t mask = size - 1;
  std::vector<std::int32_t> table(size, -1);
  const double *xyz = points.xyz.data();
  for (long j = 0; j < n; j++) {
    const double *point = xyz + 3 * j;
    if (has_nan(point))
      continue;
    const point_key key = key_of(point);
    std::size_t slot = key_hash(key) & mask;
    while (table[slot] >= 0 && !(key_of(xyz + 3 * static_cast<long>(table[slot])) == key))
      slot = (slot + 1) & mask;
    if (table[slot] < 0) {
      table[slot] = static_cast<std::int32_t>(j);
      continue;
    }
    if (found.repeated.count++ == 0) {
      found.repeated.first = j;
      found.same_as = table[slot];
    }
  }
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
