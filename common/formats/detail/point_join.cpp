#include "formats/detail/point_join.hpp"

#include "formats/detail/fresh_arrays.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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

namespace {

// Positions read at once.
constexpr std::size_t chunk = 1024;
// A range hands this many positions at a time to its source's done, so
// that one long range does not hold its source's bytes whole.
constexpr std::size_t done_positions = std::size_t(1) << 16;
// Fewer positions are joined on one table: threads would cost more.
constexpr std::size_t least_for_threads = std::size_t(1) << 16;

std::vector<double> as_doubles(const std::vector<float> &xyz)
{
  std::vector<double> out = reserved_vector<double>(xyz.size());
  out.insert(out.end(), xyz.begin(), xyz.end());
  return out;
}

// Positions first ... last - 1 joined on one table: local[i - first]
// gets the point of position i; returns the points.
std::vector<float> join_range(const position_source &from, std::size_t first, std::size_t last,
                              int local[])
{
  const std::size_t n = last - first;
  point_joiner joiner(n / 6 + 16);
  float xyz[3 * chunk];
  std::size_t done = 0; // positions handed to from.done
  join_positions(
      joiner, n,
      [&](std::size_t v, float p[3]) {
        if (v % chunk == 0) {
          if (from.done && v - done >= done_positions) {
            from.done(first + done, first + v);
            done = v;
          }
          from.read(first + v, first + std::min(n, v + chunk), xyz);
        }
        std::memcpy(p, &xyz[3 * (v % chunk)], 3 * sizeof *p);
      },
      local);
  if (from.done && n > done)
    from.done(first + done, last);
  return joiner.take_points();
}

// The points of the ranges of positions, each range joined alone, joined
// across the ranges.  A point's first position lies in the first range
// that holds it, where that range's own join meets it first: so the
// points, taken range after range and in each range's own order, become
// new in the order of their first positions.
//
// The points of all ranges are cut by their hash into groups, each group
// joined on its own table on its own thread (the ranges in their order);
// then, range by range, the points new in each range are counted and
// numbered, and each range's points given their numbers.
class range_join {
public:
  range_join(std::size_t ranges, unsigned groups)
      : range_points_(ranges), group_at_(ranges), in_group_(ranges), groups_(groups)
  {
  }

  // Range r's points, the group of each, and each group's of them.
  void take_range(std::size_t r, std::vector<float> &&points)
  {
    range_points_[r] = std::move(points);
    std::vector<std::uint8_t> &at = group_at_[r];
    at.resize(range_points_[r].size() / 3);
    std::vector<std::vector<float>> &in = in_group_[r];
    in.resize(groups_.size());
    for (std::size_t j = 0; j < at.size(); j++) {
      at[j] = static_cast<std::uint8_t>(group_of(key_at(r, j)));
      const float *p = &range_points_[r][3 * j];
      in[at[j]].insert(in[at[j]].end(), p, p + 3);
    }
  }

  // Group g's points of every range, the ranges in order, joined: the
  // group's point of each and whether it is new there, and the points
  // new in each range counted.
  void join_group(unsigned g)
  {
    group &out = groups_[g];
    out.start.resize(ranges() + 1);
    out.new_in.resize(ranges());
    std::vector<const float *> members;
    for (std::size_t r = 0; r < ranges(); r++) {
      out.start[r] = members.size();
      const std::vector<float> &xyz = in_group_[r][g];
      for (std::size_t j = 0; j < xyz.size(); j += 3)
        members.push_back(&xyz[j]);
    }
    out.start[ranges()] = members.size();
    // Nearly all of a group's points are new: the ranges share few.
    point_joiner joiner(members.size() + 16);
    std::vector<int> point(members.size());
    join_positions(
        joiner, members.size(),
        [&](std::size_t v, float p[3]) { std::memcpy(p, members[v], 3 * sizeof *p); },
        point.data());
    out.items.resize(members.size());
    std::uint32_t seen = 0;
    for (std::size_t r = 0; r < ranges(); r++) {
      const std::uint32_t seen_before = seen;
      for (std::size_t v = out.start[r]; v < out.start[r + 1]; v++) {
        const std::uint32_t p = static_cast<std::uint32_t>(point[v]);
        const bool is_new = p == seen;
        seen += is_new;
        out.items[v] = p << 1 | static_cast<std::uint32_t>(is_new);
      }
      out.new_in[r] = seen - seen_before;
    }
    out.number.resize(seen);
    for (std::size_t r = 0; r < ranges(); r++)
      std::vector<float>().swap(in_group_[r][g]);
  }

  // Once every group is joined: the first number of each range's new
  // points; returns the count of all the points.
  std::size_t number_ranges()
  {
    first_number_.resize(ranges());
    std::size_t total = 0;
    for (std::size_t r = 0; r < ranges(); r++) {
      first_number_[r] = total;
      for (const group &g : groups_)
        total += g.new_in[r];
    }
    return total;
  }

  // Numbers the points new in range r, in its order, and puts their
  // coordinates in points.
  void number_new(std::size_t r, std::vector<double> &points)
  {
    std::size_t number = first_number_[r];
    walk(r, [&](std::size_t j, std::uint32_t item) {
      if ((item & 1) == 0)
        return;
      groups_[group_at_[r][j]].number[item >> 1] = static_cast<std::uint32_t>(number);
      const float *p = &range_points_[r][3 * j];
      std::copy(p, p + 3, &points[3 * number]);
      number++;
    });
    std::vector<float>().swap(range_points_[r]);
  }

  // Once every range is numbered: the numbers of range r's points, in
  // its order.
  std::vector<int> numbers(std::size_t r)
  {
    std::vector<int> out(group_at_[r].size());
    walk(r, [&](std::size_t j, std::uint32_t item) {
      out[j] = static_cast<int>(groups_[group_at_[r][j]].number[item >> 1]);
    });
    return out;
  }

  unsigned groups() const { return static_cast<unsigned>(groups_.size()); }

private:
  struct group {
    std::vector<std::uint32_t> items;  // point << 1 | new, the ranges in order
    std::vector<std::size_t> start;    // where each range's items start
    std::vector<std::size_t> new_in;   // the points new in each range
    std::vector<std::uint32_t> number; // of each point of the group
  };

  std::size_t ranges() const { return range_points_.size(); }

  point_joiner::key key_at(std::size_t r, std::size_t j) const
  {
    std::uint32_t bits[3];
    std::memcpy(bits, &range_points_[r][3 * j], sizeof bits);
    return point_joiner::key_of_bits(bits);
  }

  // The top half of the hash chooses the group (the table's slot takes
  // the low bits).
  unsigned group_of(const point_joiner::key &k) const
  {
    return static_cast<unsigned>(((k.hash >> 32) * groups_.size()) >> 32);
  }

  // each(j, item) for range r's points in order, with their items.
  template <typename Each>
  void walk(std::size_t r, Each each)
  {
    std::vector<std::size_t> next(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); g++)
      next[g] = groups_[g].start[r];
    const std::vector<std::uint8_t> &at = group_at_[r];
    for (std::size_t j = 0; j < at.size(); j++)
      each(j, groups_[at[j]].items[next[at[j]]++]);
  }

  std::vector<std::vector<float>> range_points_;
  std::vector<std::vector<std::uint8_t>> group_at_;
  // Each range's points of each group, together, for the group's join.
  std::vector<std::vector<std::vector<float>>> in_group_;
  std::vector<group> groups_;
  std::vector<std::size_t> first_number_;
};

} // namespace

void join_all_in_one(std::size_t n, const position_source &from, std::vector<int> &corner,
                     std::vector<double> &points)
{
  corner = std::vector<int>(n);
  points = as_doubles(join_range(from, 0, n, corner.data()));
}

// Each range of positions joined on its own table, on several threads,
// and then the ranges' points joined (range_join).
void join_all(std::size_t n, const position_source &from, unsigned threads,
              std::vector<int> &corner, std::vector<double> &points)
{
  if (threads <= 1 || n < least_for_threads) {
    join_all_in_one(n, from, corner, points);
    return;
  }
  const std::size_t ranges = std::min<std::size_t>(4 * threads, n / chunk);
  const auto range_start = [&](std::size_t r) { return n * r / ranges; };
  corner = zeros_for_threads<int>(n, threads);
  // Groups small enough for a table to stay in a processor's cache.
  range_join join(ranges, std::min(4 * threads, 255u));
  run_parts(ranges, threads, [&](std::size_t r) {
    join.take_range(r,
                    join_range(from, range_start(r), range_start(r + 1), &corner[range_start(r)]));
  });
  run_parts(join.groups(), threads,
            [&](std::size_t g) { join.join_group(static_cast<unsigned>(g)); });
  points = zeros_for_threads<double>(3 * join.number_ranges(), threads);
  run_parts(ranges, threads, [&](std::size_t r) { join.number_new(r, points); });
  run_parts(ranges, threads, [&](std::size_t r) {
    const std::vector<int> number = join.numbers(r);
    for (std::size_t i = range_start(r); i < range_start(r + 1); i++)
      corner[i] = number[static_cast<std::size_t>(corner[i])];
  });
}

} // namespace xyzio
