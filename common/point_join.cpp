#include "point_join.hpp"

#include <cstring>
#include <utility>

namespace xyzio {

point_joiner::point_joiner(std::size_t expected)
{
  rehash(expected * 2 + 16);
  xyz_.reserve(3 * expected);
}

// A new point: its slot is taken, and the table doubled once half full.
int point_joiner::add(const key &k, std::size_t slot)
{
  const std::size_t index = xyz_.size() / 3;
  float p[3];
  std::memcpy(p, k.bits, sizeof p);
  xyz_.insert(xyz_.end(), p, p + 3);
  slots_[slot] = (k.hash & tag_bits) | (index + 1);
  if ((index + 1) * 2 > slots_.size())
    rehash(slots_.size() * 2);
  return static_cast<int>(index);
}

std::vector<float> point_joiner::take_points()
{
  std::vector<std::uint64_t>().swap(slots_);
  return std::move(xyz_);
}

// Sized once from the expected count in the usual case; more points than
// expected double the table.
void point_joiner::rehash(std::size_t at_least)
{
  std::size_t size = 16;
  while (size < at_least)
    size *= 2;
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (std::size_t i = 0; i < xyz_.size() / 3; i++) {
    std::uint32_t bits[3];
    std::memcpy(bits, &xyz_[3 * i], sizeof bits);
    const std::uint64_t h = hash(bits);
    std::size_t s = h & mask_;
    while (slots_[s] != 0)
      s = (s + 1) & mask_;
    slots_[s] = (h & tag_bits) | (i + 1);
  }
}

} // namespace xyzio
