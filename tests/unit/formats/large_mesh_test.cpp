// Large meshes, read on several threads: the join of positions into
// points and the binary PLY and STL readers give what a plain walk in
// the file's order gives (computed here, with a std::map), wherever the
// work is cut, with the reader's refusals at the same face and byte.
#include "fixture_test.hpp"
#include "formats/detail/point_join.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using position = std::array<float, 3>;

// The join as the reader's documentation says it: points in the order of
// their first position, positions alike when their float bits are, -0
// taken (and kept) as 0.
struct plain_join {
  // One entry for each input position: the index of its point, counted in points and not in
  // doubles.
  std::vector<int> corner;
  // Three doubles a point, widened from the floats kept.
  std::vector<double> points;
};

// Gives the reference result in one pass on one thread. Positions A, B, A give corners 0, 1, 0 and
// two points, six doubles in all.
plain_join join_plainly(const std::vector<position> &positions)
{
  plain_join out;
  // Keyed by bits because a NaN has no place in the order of floats, which would break the map; as
  // integers, equal NaN patterns are simply equal keys.
  std::map<std::array<std::uint32_t, 3>, int> seen;
  for (const position &p : positions) {
    std::array<float, 3> kept;
    std::array<std::uint32_t, 3> bits;
    for (int i = 0; i < 3; i++) {
      // -0 compares equal to 0, so both signs become +0 before the bits are taken. A NaN compares
      // unequal and keeps its bits.
      kept[i] = p[i] == 0 ? 0.0f : p[i];
      std::memcpy(&bits[i], &kept[i], sizeof kept[i]);
    }
    // The size before the insertion is the next free index. For a position already seen, emplace
    // changes nothing and at refers to the first entry, whose index is reused.
    auto [at, added] = seen.emplace(bits, static_cast<int>(seen.size()));
    if (added)
      out.points.insert(out.points.end(), kept.begin(), kept.end());
    out.corner.push_back(at->second);
  }
  return out;
}

// Bit for bit, so that a NaN equals itself.
void expect_same_points(const std::vector<double> &got, const std::vector<double> &want)
{
  // Has to come before the memcmp, which would otherwise read past the shorter array. It leaves
  // this helper only; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
}

// count positions drawn from distinct ones; in_order takes them one
// distinct position after the other (as a mesh's corners mostly come),
// else at random.
std::vector<position> positions(std::size_t count, std::size_t distinct, bool in_order,
                                unsigned seed)
{
  // A fixed seed gives the same positions on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-1, 1);
  std::vector<position> pool(distinct);
  for (position &p : pool)
    p = { coordinate(random), coordinate(random), coordinate(random) };
  // Zeros of both signs, and a NaN, among them.
  if (distinct > 4) {
    // This entry and the next differ only in the signs of their zeros, so the join has to make one
    // point of them.
    pool[1] = { 0.0f, -0.0f, 1 };
    pool[2] = { -0.0f, 0.0f, 1 };
    pool[3] = { std::numeric_limits<float>::quiet_NaN(), 0, 0 };
  }
  std::vector<position> out(count);
  // In order, i * distinct / count rises slowly: with 300000 positions from 50000, i = 0 to 5 take
  // entry 0 and i = 6 takes entry 1. At random, some entries may not be drawn.
  for (std::size_t i = 0; i < count; i++)
    out[i] = pool[in_order ? i * distinct / count : random() % distinct];
  return out;
}

// The reader keeps a reference to p, so p has to outlive the source returned.
xyzio::position_source source_of(const std::vector<position> &p)
{
  xyzio::position_source from;
  from.read = [&p](std::size_t first, std::size_t last, float *xyz) {
    std::memcpy(xyz, p[first].data(), (last - first) * sizeof(position));
  };
  return from;
}

// Shifts put the lowest byte first on any host: 100000 (0x186A0) becomes A0 86 01 00.
void put_u32(std::string &out, std::uint32_t v)
{
  for (int i = 0; i < 4; i++)
    out += static_cast<char>(v >> (8 * i));
}

// Appends the value's bytes in the host's order, as many as T has. The type of the argument thus
// sets the width in the file, and the files come out little-endian only on a little-endian host.
template <typename T>
void put(std::string &out, T value)
{
  char b[sizeof value];
  std::memcpy(b, &value, sizeof value);
  out.append(b, sizeof value);
}

} // namespace

TEST(large_mesh, the_join_on_threads_gives_the_points_of_the_plain_walk)
{
  struct join_case {
    const char *what;
    std::size_t count, distinct;
    bool in_order;
  };
  const join_case cases[] = {
    { "a mesh's corners, in order", 300000, 50000, true },
    { "corners at random", 300000, 50000, false },
    { "every corner its own point", 200000, 200000, true },
    { "every corner at one position", 100000, 1, true },
    { "too few for threads", 5000, 700, false },
  };
  for (const join_case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<position> p = positions(c.count, c.distinct, c.in_order, 7);
    const plain_join want = join_plainly(p);
    // One thread, an odd number and a larger one cut the work differently; corners and points have
    // to match the same reference each time.
    for (unsigned threads : { 1u, 3u, 8u }) {
      SCOPED_TRACE(threads);
      std::vector<int> corner;
      std::vector<double> points;
      xyzio::join_all(p.size(), source_of(p), threads, corner, points);
      EXPECT_EQ(corner, want.corner);
      expect_same_points(points, want.points);
    }
  }
}

TEST(large_mesh, the_join_gives_back_every_position_once)
{
  const std::vector<position> p = positions(250000, 40000, true, 3);
  std::vector<int> times(p.size());
  xyzio::position_source from = source_of(p);
  // The counts are raised without a lock, which is sound as long as the ranges given back do not
  // overlap: threads then write different elements.
  from.done = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; i++)
      times[i]++;
  };
  std::vector<int> corner;
  std::vector<double> points;
  xyzio::join_all(p.size(), from, 4, corner, points);
  // A 0 here would be a position not given back, a 2 one given back twice.
  EXPECT_EQ(times, std::vector<int>(p.size(), 1));
}

class large_mesh_file : public fixture_test {};

TEST_F(large_mesh_file, a_binary_stl_of_many_triangles_reads_as_the_plain_walk)
{
  // 100,000 triangles at random over 20,000 positions, every third one
  // with an attribute.
  const std::vector<position> p = positions(300000, 20000, false, 11);
  // The 80 header bytes are blanks, so the file does not open with "solid", the word that starts
  // an ASCII STL. The count and 50 bytes a triangle follow: 12 for the normal, 36 for the corners,
  // 2 for the attribute.
  std::string bytes(80, ' ');
  put_u32(bytes, static_cast<std::uint32_t>(p.size() / 3));
  for (std::size_t t = 0; t < p.size() / 3; t++) {
    for (int i = 0; i < 3; i++)
      put(bytes, 0.5f);
    for (int c = 0; c < 3; c++)
      for (float v : p[3 * t + c])
        put(bytes, v);
    // The cast matters: a plain int would write four bytes and shift every triangle after it.
    put(bytes, static_cast<std::uint16_t>(t % 3 == 0 ? 7 : 0));
  }
  const std::string path = fixture_write(dir, "many.stl", bytes);
  xyzio::result<xyzio::mesh> m = xyzio::read_stl(xyzio::file_source(path));
  ASSERT_TRUE(m.ok()) << m.failure().explanation;
  const plain_join want = join_plainly(p);
  EXPECT_EQ(m.value().faces.data, want.corner);
  expect_same_points(m.value().points.xyz, want.points);
  ASSERT_EQ(m.value().faces.count(), 100000);
  EXPECT_EQ(m.value().faces.pointer.back(), 300000);
  ASSERT_EQ(m.value().dropped.size(), 2u);
  EXPECT_EQ(m.value().dropped[1].what, "facet attributes");
  // Triangles 0, 3, ..., 99999 carry an attribute: 99999 / 3 + 1 = 33334.
  EXPECT_EQ(m.value().dropped[1].count, 33334);
}

namespace {

constexpr int ply_points = 100000;
constexpr int ply_faces = 300000;

// A binary little-endian PLY of ply_points points (doubles, or floats
// with a colour) and ply_faces triangles; the face of each entry of
// squares has four corners, that of each entry of bad refers to point
// ply_points + 5 at its second corner.  faces gets what the file holds.
std::string big_ply(bool doubles, const std::vector<int> &squares, const std::vector<int> &bad,
                    std::vector<std::vector<int>> &faces, std::size_t &body)
{
  std::string f =
      "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(ply_points) + "\n";
  const char *type = doubles ? "double" : "float";
  for (const char *axis : { "x", "y", "z" })
    f += std::string("property ") + type + " " + axis + "\n";
  if (!doubles)
    f += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  f += "element face " + std::to_string(ply_faces)
       + "\nproperty list uchar int vertex_indices\nend_header\n";
  // Taken once the header is complete: the offset of the first vertex byte, from which face_offset
  // counts.
  body = f.size();
  for (int i = 0; i < ply_points; i++) {
    for (int a = 0; a < 3; a++) {
      if (doubles)
        put(f, 0.1 * i + a);
      else
        put(f, 0.25f * static_cast<float>(i) + static_cast<float>(a));
    }
    // The cast wraps at 256, so the third channel of point 300 is 302 - 256 = 46.
    if (!doubles)
      for (int c = 0; c < 3; c++)
        put(f, static_cast<std::uint8_t>(i + c));
  }
  faces.clear();
  for (int k = 0; k < ply_faces; k++) {
    // The remainders keep each corner in range: face 99999 gets 99999, 0 and 6.
    std::vector<int> face = { k % ply_points, (k + 1) % ply_points, (k + 7) % ply_points };
    // A fourth corner makes the record 17 bytes instead of 13, so the faces after it no longer lie
    // at a fixed stride from the first.
    if (std::find(squares.begin(), squares.end(), k) != squares.end())
      face.push_back((k + 9) % ply_points);
    // Replaces a corner without changing the record's size, so the offsets of later faces stay as
    // they were.
    if (std::find(bad.begin(), bad.end(), k) != bad.end())
      face[1] = ply_points + 5;
    put(f, static_cast<std::uint8_t>(face.size()));
    for (int v : face)
      put(f, static_cast<std::int32_t>(v));
    // Stored after both changes, so that faces matches the bytes written, bad references included.
    faces.push_back(face);
  }
  return f;
}

// The byte where face k starts.
std::size_t face_offset(bool doubles, const std::vector<std::vector<int>> &faces, std::size_t body,
                        int k)
{
  // A vertex takes 3 * 8 = 24 bytes as doubles, or 3 * 4 + 3 = 15 as floats with a colour.
  std::size_t at = body + static_cast<std::size_t>(ply_points) * (doubles ? 24 : 15);
  // Each face before k takes a count byte and four bytes a corner, so the walk allows for squares
  // on the way.
  for (int i = 0; i < k; i++)
    at += 1 + 4 * faces[static_cast<std::size_t>(i)].size();
  return at;
}

std::string thousands(std::size_t n)
{
  // Works from the right, so a comma put in does not move the places still to come: 2400000
  // becomes 2400,000, then 2,400,000. Up to three digits nothing is inserted.
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
    s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

} // namespace

TEST_F(large_mesh_file, a_large_binary_ply_reads_whole_or_is_refused_at_the_first_fault)
{
  struct ply_case {
    const char *what;
    bool doubles;
    std::vector<int> squares, bad;
    // Where bad lists two faces, this is the lower one: the refusal has to name the first in the
    // file, whichever thread meets its fault first.
    int refused_at; // the face refused, -1: none
  };
  const ply_case cases[] = {
    { "triangles of doubles", true, {}, {}, -1 },
    { "floats with colours", false, {}, {}, -1 },
    { "a square late among the triangles", true, { 250000 }, {}, -1 },
    { "a square at the start", false, { 0, 299999 }, {}, -1 },
    { "a reference out of range late", true, {}, { 280000, 290000 }, 280000 },
    { "a reference out of range after a square", true, { 100000 }, { 200000 }, 200000 },
    { "a square after a reference out of range", true, { 200000 }, { 100000 }, 100000 },
    { "the first face out of range", false, {}, { 0, 150000 }, 0 },
  };
  for (const ply_case &c : cases) {
    SCOPED_TRACE(c.what);
    // big_ply fills faces and body while it builds the text, so both are ready for the checks
    // below.
    std::vector<std::vector<int>> faces;
    std::size_t body = 0;
    const std::string path =
        fixture_write(dir, "big.ply", big_ply(c.doubles, c.squares, c.bad, faces, body));
    xyzio::result<xyzio::mesh> m = xyzio::read_ply(xyzio::file_source(path));
    if (c.refused_at >= 0) {
      ASSERT_FALSE(m.ok());
      // The message counts faces from 0 and corners from 1, so face[1] is corner 2. The byte is
      // where the face's record starts, not where the bad corner lies.
      EXPECT_EQ(m.failure().explanation,
                "at byte " + thousands(face_offset(c.doubles, faces, body, c.refused_at))
                    + ": face " + std::to_string(c.refused_at) + " corner 2 refers to point "
                    + std::to_string(ply_points + 5) + ", and there are " + thousands(ply_points)
                    + " points");
      continue;
    }
    ASSERT_TRUE(m.ok()) << m.failure().explanation;
    const xyzio::mesh &got = m.value();
    ASSERT_EQ(got.faces.count(), ply_faces);
    // The corners of face i lie from pointer[i] up to pointer[i + 1], hence the leading 0 and one
    // entry more than there are faces.
    std::vector<int> want_data, want_pointer = { 0 };
    for (const std::vector<int> &face : faces) {
      want_data.insert(want_data.end(), face.begin(), face.end());
      want_pointer.push_back(static_cast<int>(want_data.size()));
    }
    EXPECT_EQ(got.faces.data, want_data);
    EXPECT_EQ(got.faces.pointer, want_pointer);
    ASSERT_EQ(got.points.count(), ply_points);
    for (int i = 0; i < ply_points; i++)
      for (int a = 0; a < 3; a++) {
        // Repeats the arithmetic of big_ply, in float before widening where floats were written,
        // because the comparison is exact.
        const double want =
            c.doubles ? 0.1 * i + a
                      : static_cast<double>(0.25f * static_cast<float>(i) + static_cast<float>(a));
        ASSERT_EQ(got.points.xyz[3 * static_cast<std::size_t>(i) + a], want) << i;
      }
    if (!c.doubles) {
      ASSERT_EQ(got.colours.values.size(), 3u * ply_points);
      EXPECT_EQ(got.colours.values[3 * 300 + 2], (300 + 2) % 256);
    }
  }
}
