#include "point_join.hpp"

#include <cstring>
#include <utility>

namespace xyzio {

point_joiner::point_joiner(std::size_t expected)
{
  rehash(expected * 2 + 16);
  xyz_.reserve(3 * expected);
}

point_joiner::key point_joiner::key_of(const float p[3])
{
  key k;
  for (int i = 0; i < 3; i++) {
    float v = p[i] + 0.0f; // -0 + 0 is +0
    std::memcpy(&k.bits[i], &v, sizeof v);
  }
  k.hash = hash(k.bits);
  return k;
}

int point_joiner::join(const key &k)
{
  const std::uint64_t tag = k.hash & tag_bits;
  for (std::size_t s = k.hash & mask_;; s = (s + 1) & mask_) {
    const std::uint64_t slot = slots_[s];
    if (slot == 0) {
      const std::size_t index = xyz_.size() / 3;
      float p[3];
      std::memcpy(p, k.bits, sizeof p);
      xyz_.insert(xyz_.end(), p, p + 3);
      slots_[s] = tag | (index + 1);
      if ((index + 1) * 2 > slots_.size())
        rehash(slots_.size() * 2);
      return static_cast<int>(index);
    }
    if ((slot & tag_bits) == tag) {
      const std::size_t at = (slot & ~tag_bits) - 1;
      if (std::memcmp(&xyz_[3 * at], k.bits, sizeof k.bits) == 0)
        return static_cast<int>(at);
    }
  }
}

std::vector<float> point_joiner::take_points()
{
  std::vector<std::uint64_t>().swap(slots_);
  return std::move(xyz_);
}

std::uint64_t point_joiner::hash(const std::uint32_t key[3])
{
  std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
  h = (h ^ key[1]) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ key[2]) * 0x165667B19E3779F9ull;
  return h ^ (h >> 29);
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
