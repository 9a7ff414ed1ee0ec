// Points at the same position joined into one, for formats that hold no
// shared points (STL) and scenes whose meshes repeat their corners:
// positions are compared by their float bits, -0 taken as 0.
//
// An open addressing table whose slots hold the high half of the point's
// hash beside its index, so that a probe reads the kept coordinates only
// when the halves agree, and most joins touch one cache line.
//
// Millions of positions known at once (an STL file's corners) are joined
// on several threads by join_all, with the same points in the same order
// as one table gives.
#ifndef XYZIO_FORMATS_DETAIL_POINT_JOIN_HPP
#define XYZIO_FORMATS_DETAIL_POINT_JOIN_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace xyzio {

class point_joiner {
public:
  explicit point_joiner(std::size_t expected);

  // A position as the bits its table compares.
  struct key {
    std::uint32_t bits[3];
    std::uint64_t hash;
  };

  static key key_of(const float p[3])
  {
    key k;
    for (int i = 0; i < 3; i++) {
      float v = p[i] + 0.0f; // -0 + 0 is +0
      std::memcpy(&k.bits[i], &v, sizeof v);
    }
    k.hash = hash(k.bits);
    return k;
  }

  // The key of bits a key_of gave before.
  static key key_of_bits(const std::uint32_t bits[3])
  {
    key k;
    std::memcpy(k.bits, bits, sizeof k.bits);
    k.hash = hash(k.bits);
    return k;
  }

  // Asks the processor for the slot of k ahead of the join: on a large
  // table nearly every join waits for memory otherwise.
  void prefetch(const key &k) const { __builtin_prefetch(&slots_[k.hash & mask_]); }

  // The index of the point of k, added at the end when new.  Inline with
  // key_of, as the loops that join millions of corners call them.
  int join(const key &k)
  {
    const std::uint64_t tag = k.hash & tag_bits;
    for (std::size_t s = k.hash & mask_;; s = (s + 1) & mask_) {
      const std::uint64_t slot = slots_[s];
      if (slot == 0)
        return add(k, s);
      if ((slot & tag_bits) == tag) {
        const std::size_t at = (slot & ~tag_bits) - 1;
        if (std::memcmp(&xyz_[3 * at], k.bits, sizeof k.bits) == 0)
          return static_cast<int>(at);
      }
    }
  }

  // The points kept so far.
  std::size_t count() const { return xyz_.size() / 3; }

  // The kept points, x, y, z one point after the other; the table is
  // emptied.
  std::vector<float> take_points();

private:
  // The slot's half that holds the hash; the other holds the index + 1,
  // 0 marking an empty slot.
  static constexpr std::uint64_t tag_bits = 0xFFFFFFFF00000000ull;

  static std::uint64_t hash(const std::uint32_t key[3])
  {
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ key[1]) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ key[2]) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
  }
  int add(const key &k, std::size_t slot);
  void rehash(std::size_t at_least);

  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  std::vector<float> xyz_;
};

// How far ahead of its join a key is made and its slot prefetched.
constexpr unsigned join_ahead = 16;

// Joins n positions, given by position(i, p) filling float p[3], into
// joiner; local[i] gets the joined index of position i.  Each key is made
// join_ahead positions before its join and its slot asked for meanwhile.
template <typename Position>
void join_positions(point_joiner &joiner, std::size_t n, Position position, int local[])
{
  point_joiner::key keys[join_ahead];
  for (std::size_t v = 0; v < n + join_ahead; v++) {
    if (v >= join_ahead)
      local[v - join_ahead] = joiner.join(keys[v % join_ahead]);
    if (v < n) {
      float p[3];
      position(v, p);
      keys[v % join_ahead] = point_joiner::key_of(p);
      joiner.prefetch(keys[v % join_ahead]);
    }
  }
}

// Positions given a range at a time, for join_all.
struct position_source {
  // Fills xyz with x, y, z of positions first ... last - 1, one after the
  // other.  Called on several threads at once, once for each position.
  std::function<void(std::size_t first, std::size_t last, float *xyz)> read;
  // When set: positions first ... last - 1 are read for the last time.
  // Called on several threads at once, once for each position.
  std::function<void(std::size_t first, std::size_t last)> done;
};

// Joins the n positions of from into points, numbered in the order each
// first appears (as one point_joiner gives them): corner[i] gets the
// point of position i, points the points' x, y, z.  On threads threads
// when n is large: ranges of positions are joined each on its own table,
// then their points, cut by their hash into groups, each group on its
// own table, and numbered after.  Throws bad_alloc.
void join_all(std::size_t n, const position_source &from, unsigned threads,
              std::vector<int> &corner, std::vector<double> &points);

// join_all on one table, whatever n: the result join_all must equal.
void join_all_in_one(std::size_t n, const position_source &from, std::vector<int> &corner,
                     std::vector<double> &points);

} // namespace xyzio

#endif
