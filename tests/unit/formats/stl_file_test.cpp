// The STL module: binary told by its size, ASCII of several solids,
// corners at the same position joined, refusals with their reasons, and
// the writer's bytes read back.
#include "fixture_test.hpp"
#include "formats/stl_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

using triangle = std::vector<float>; // normal, then three corners

// Puts the lowest byte first whatever the byte order of the machine, since the shifts work on the
// value and not on its memory: 0x01020304 is appended as 04 03 02 01.
void put_u32(std::string &out, std::uint32_t v)
{
  for (int i = 0; i < 4; i++)
    out += static_cast<char>(v >> (8 * i));
}

// Copies the bits rather than converting the number, so -0, NaN and subnormals reach the file as
// they are. 0.5f has the bits 0x3f000000 and is appended as 00 00 00 3f.
void put_float(std::string &out, float v)
{
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(out, bits);
}

// A binary STL of these triangles, written here byte by byte.
std::string binary_stl(const std::vector<triangle> &triangles, const std::string &header = "",
                       std::uint16_t attribute = 0)
{
  std::string out = header;
  // Pads a short header with spaces and cuts a long one, so that the count after it is at byte 80
  // whatever header a test passes.
  out.resize(80, ' ');
  put_u32(out, static_cast<std::uint32_t>(triangles.size()));
  for (const triangle &t : triangles) {
    // Twelve floats and the two attribute bytes make 50 bytes a triangle, so n triangles need 84 +
    // 50 * n bytes. The refusals below rest on this sum: two triangles give 184.
    for (float v : t)
      put_float(out, v);
    out += static_cast<char>(attribute);
    out += static_cast<char>(attribute >> 8);
  }
  return out;
}

// The name given here is the one that the refusals must carry as their file.
xyzio::result<xyzio::mesh> read_bytes(const std::string &bytes)
{
  return xyzio::read_stl(xyzio::text_source(bytes, "t.stl"));
}

xyzio::mesh read_ok(const std::string &bytes)
{
  xyzio::result<xyzio::mesh> m = read_bytes(bytes);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a mesh. After a refusal the caller goes on with an empty mesh.
  EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.failure().explanation);
  return m.ok() ? m.value() : xyzio::mesh{};
}

std::int64_t dropped(const xyzio::mesh &m, const std::string &what)
{
  for (const xyzio::dropped_part &d : m.dropped)
    if (d.what == what)
      return d.count;
  // A part that is not listed counts as 0, so a test that expects 0 does not tell a missing entry
  // from one with a count of 0.
  return 0;
}

const std::vector<triangle> two = {
  { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 },
  { 0, 0, 1, 1, 0, 0, 1, 1, 0, -0.0f, 1, 0 }, // -0 is the 0 of the first
};

TEST(stl_read, binary_corners_at_one_position_are_one_point)
{
  // The second header begins like an ASCII file, so only the size, 84 + 2 * 50 = 184 bytes, tells
  // that the file is binary.
  for (const char *header : { "", "solid but binary all the same" }) {
    xyzio::mesh m = read_ok(binary_stl(two, header));
    // Six corners lie at four positions, numbered as they first appear. The second triangle meets
    // points 1 and 2 again and adds only (1, 1, 0) as point 3, hence its corners 1, 3, 2.
    EXPECT_EQ(m.points.xyz, (std::vector<double>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 })) << header;
    EXPECT_EQ(m.faces.data, (std::vector<int>{ 0, 1, 2, 1, 3, 2 }));
    EXPECT_EQ(m.faces.pointer, (std::vector<int>{ 0, 3, 6 }));
    EXPECT_TRUE(m.floats);
    EXPECT_EQ(dropped(m, "facet normals"), 2);
    EXPECT_EQ(dropped(m, "facet attributes"), 0);
  }
  // An attribute other than 0 is counted once for each facet that has it; the zeros above are not
  // reported as a loss.
  EXPECT_EQ(dropped(read_ok(binary_stl(two, "", 0x7c1f)), "facet attributes"), 2);
  // A count of 0 makes a whole file of 84 bytes, which is read as an empty mesh and not refused.
  EXPECT_EQ(read_ok(binary_stl({})).points.count(), 0);
}

TEST(stl_read, binary_coordinates_are_kept_as_they_are)
{
  const float odd[] = { 0.1f, 3.4028235e38f, 1e-45f, NAN, INFINITY };
  for (float v : odd) {
    // The value is the x of the first corner. The other two corners differ from it and from each
    // other, so nothing is joined and three points must come back.
    xyzio::mesh m = read_ok(binary_stl({ { 0, 0, 0, v, 0, 0, 0, 1, 0, 0, 0, 1 } }));
    ASSERT_EQ(m.points.count(), 3);
    // NaN is not equal to itself, so it needs a test of its own beside the comparison.
    EXPECT_TRUE(m.points.xyz[0] == static_cast<double>(v)
                || (std::isnan(v) && std::isnan(m.points.xyz[0])))
        << v;
  }
}

// The same two triangles as the binary ones, the second in a solid with capitals, CRLF line ends,
// no name after its end, and numbers spelt "+1", "1." and "-0".
const char ascii_two[] = "solid first\n"
                         "  facet normal 0 0 1\n"
                         "    outer loop\n"
                         "      vertex 0 0 0\n"
                         "      vertex 1 0 0\n"
                         "      vertex 0 1 0\n"
                         "    endloop\n"
                         "  endfacet\n"
                         "endsolid first\n"
                         "SOLID second\r\n"
                         "FACET NORMAL 0 0 1e0\r\n"
                         "OUTER LOOP\r\n"
                         "VERTEX +1 0 0\r\n"
                         "VERTEX 1 1. 0\r\n"
                         "VERTEX -0 1 0\r\n"
                         "ENDLOOP\r\n"
                         "ENDFACET\r\n"
                         "ENDSOLID\r\n";

TEST(stl_read, ascii_solids_read_as_one_mesh)
{
  // Corners are joined across solids too: the second solid uses points 1 and 2 of the first, which
  // gives the arrays of the binary test.
  xyzio::mesh m = read_ok(ascii_two);
  EXPECT_EQ(m.points.xyz, (std::vector<double>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 }));
  EXPECT_EQ(m.faces.data, (std::vector<int>{ 0, 1, 2, 1, 3, 2 }));
  EXPECT_TRUE(m.floats);
  EXPECT_EQ(dropped(m, "facet normals"), 2);
  // Text is read as the nearest float.
  xyzio::mesh f = read_ok("solid\nfacet normal 0 0 0 outer loop vertex 0.1 2.37912 16777217 "
                          "vertex 0 0 0 vertex 1 1 1 endloop endfacet endsolid");
  EXPECT_EQ(f.points.xyz[0], static_cast<double>(0.1f));
  EXPECT_EQ(f.points.xyz[1], static_cast<double>(2.37912f));
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
  // the even one.
  EXPECT_EQ(f.points.xyz[2], 16777216.0);
  EXPECT_EQ(read_ok("solid empty\nendsolid empty\n").points.count(), 0);
}

TEST(stl_read, refusals_name_the_reason_and_the_line)
{
  const std::string facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                            "vertex 0 1 0\nendloop\nendfacet\n";
  std::string cut = binary_stl(two);
  cut.pop_back();
  // The NUL is added as a character because a literal would end at it. With 100 spaces after it
  // the file has 109 bytes, and bytes 80 to 83 are spaces: 0x20202020 is the count of 538,976,288
  // in the message, and 50 times that plus 84 is the size.
  std::string nul = std::string("solid x\n") + '\0';
  struct row {
    std::string bytes;
    // 0 where the refusal speaks of the file's size, with no line to name; for text, the line
    // counted from 1. Facets are counted through the whole file, so the first one of a second
    // solid is facet 2.
    long line;
    std::string explanation;
  } rows[] = {
    { "s", 0,
      "the file has 1 byte, too few for a binary STL (84 at least), and does not start "
      "with \"solid\"" },
    { "", 0,
      "the file has 0 bytes, too few for a binary STL (84 at least), and does not start "
      "with \"solid\"" },
    { cut, 0,
      "at byte 80: the header counts 2 triangles, which need 184 bytes, and the file "
      "has 183" },
    { binary_stl(two) + "x", 0,
      "at byte 80: the header counts 2 triangles, which need 184 bytes, and the file has 185" },
    { nul + std::string(100, ' '), 0,
      "at byte 80: the header counts 538,976,288 triangles, which need 26,948,814,484 bytes, "
      "and the file has 109" },
    { "solid x\n" + facet, 9, "expected \"facet\" or \"endsolid\", found the end of the file" },
    { "solid x\n" + facet.substr(0, 40), 4,
      "facet 1 vertex 1: expected a number, found the end of the file" },
    { "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "vertex 1 1 1\nendloop\nendfacet\nendsolid\n",
      7, "facet 1 has more than 3 vertices, and STL facets are triangles" },
    { "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n", 6,
      "facet 1 vertex 3: expected \"vertex\", found \"endloop\"" },
    { "solid x\n" + facet + "facet normal 0 0 1\nouter loop\nvertex 0 0 1e39\n", 11,
      "facet 2 vertex 1 has a coordinate that is not finite" },
    { "solid x\nfacet normal 0 0 x\n", 2, "facet 1 normal: expected a number, found \"x\"" },
    { "solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop "
      "endfacet endsolid x\nsolid y\nfacet nor",
      4, "facet 2: expected \"normal\", found \"nor\"" },
    { "solid x\nendsolid\ngarbage\n", 3, "after a solid: expected \"solid\", found \"garbage\"" },
    { "solid x\nvertex 0 0 0\n", 2, "expected \"facet\" or \"endsolid\", found \"vertex\"" },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_bytes(r.bytes);
    // Stops the test at an input that is accepted, as there would be no failure to look into
    // below.
    ASSERT_FALSE(m.ok()) << r.explanation;
    EXPECT_EQ(m.failure().title, "STL");
    EXPECT_EQ(m.failure().file, "t.stl");
    EXPECT_EQ(m.failure().explanation, r.explanation);
    EXPECT_EQ(m.failure().line, r.line) << m.failure().explanation;
  }
}

xyzio::mesh one_triangle()
{
  xyzio::mesh m;
  // Point 3, at (9, 9, 9), belongs to the line and to no face, so the writer's output must hold no
  // trace of it.
  m.points.xyz = { 0, 0, 0, 2, 0, 0, 0, 0.5, 0, 9, 9, 9 };
  m.faces.data = { 0, 1, 2 };
  m.faces.pointer = { 0, 3 };
  m.lines.data = { 0, 3 };
  m.lines.pointer = { 0, 2 };
  return m;
}

class stl_write : public fixture_test {};

TEST_F(stl_write, binary_bytes_hold_the_right_hand_normal)
{
  const std::string path = dir.path + "/t.stl";
  ASSERT_FALSE(xyzio::write_stl(one_triangle(), path).has_value());
  // The edges from the first corner are (2, 0, 0) and (0, 0.5, 0), and their cross product is (0,
  // 0, 2 * 0.5), the normal (0, 0, 1).
  std::string expected = binary_stl({ { 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0.5f, 0 } });
  // The writer fills its header with NULs after the name, not with the spaces of binary_stl. Both
  // replacements keep the length, so the count stays at byte 80.
  expected.replace(0, 80, std::string(80, '\0'));
  expected.replace(0, 6, "xyzio ");
  EXPECT_EQ(fixture_read(path), expected);
}

TEST_F(stl_write, ascii_text_reads_back)
{
  const std::string path = dir.path + "/t.stl";
  xyzio::stl_write_options options;
  options.ascii = true;
  xyzio::mesh m = one_triangle();
  m.faces.data = { 0, 2, 1 }; // the other way round: the normal points down
  ASSERT_FALSE(xyzio::write_stl(m, path, options).has_value());
  EXPECT_EQ(fixture_read(path), "solid xyzio\n  facet normal 0 0 -1\n    outer loop\n"
                                "      vertex 0 0 0\n      vertex 0 0.5 0\n      vertex 2 0 0\n"
                                "    endloop\n  endfacet\nendsolid xyzio\n");
  xyzio::result<xyzio::mesh> back = xyzio::read_stl(xyzio::file_source(path));
  ASSERT_TRUE(back.ok());
  // Points are numbered in the order of the file, so (0, 0.5, 0) now comes before (2, 0, 0), and
  // the point that only the line used is gone.
  EXPECT_EQ(back.value().points.xyz, (std::vector<double>{ 0, 0, 0, 0, 0.5, 0, 2, 0, 0 }));
}

TEST_F(stl_write, a_mesh_of_many_triangles_comes_back_joined)
{
  // A grid: its shared corners come back as one point each.
  xyzio::mesh m;
  // 201 * 201 = 40,401 points and 80,000 triangles, whose 240,000 corners must be joined to the
  // same 40,401 points. Coordinates are quarters, halves and whole numbers, which floats hold
  // exactly, so the comparison below can be exact.
  const int n = 200;
  for (int y = 0; y <= n; y++)
    for (int x = 0; x <= n; x++)
      m.points.xyz.insert(m.points.xyz.end(), { x * 0.25, y * 0.5, (x ^ y) * 1.0 });
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const int a = y * (n + 1) + x;
      m.faces.data.insert(m.faces.data.end(), { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 });
      // Both triangles are already in the data, so the first one ends three before its size: the
      // first cell gives the ends 3 and 6.
      m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()) - 3);
      m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
    }
  for (bool ascii : { false, true }) {
    const std::string path = dir.path + "/grid.stl";
    xyzio::stl_write_options options;
    options.ascii = ascii;
    ASSERT_FALSE(xyzio::write_stl(m, path, options).has_value());
    xyzio::result<xyzio::mesh> back = xyzio::read_stl(xyzio::file_source(path));
    ASSERT_TRUE(back.ok());
    const xyzio::mesh &b = back.value();
    // The counts are checked first, since the loop below indexes both meshes by the original's
    // corners.
    ASSERT_EQ(b.points.count(), m.points.count());
    ASSERT_EQ(b.faces.count(), m.faces.count());
    // Each corner names a point at the position the original's names.
    for (std::size_t i = 0; i < m.faces.data.size(); i++)
      for (int j = 0; j < 3; j++)
        ASSERT_EQ(b.points.xyz[3 * b.faces.data[i] + j], m.points.xyz[3 * m.faces.data[i] + j]);
  }
}

TEST_F(stl_write, refusals_leave_no_file)
{
  struct row {
    xyzio::mesh m;
    const char *explanation;
  };
  std::vector<row> rows(5);
  rows[0].m = one_triangle();
  rows[0].m.faces = {};
  rows[0].explanation = "STL holds triangles only, and there are no faces";
  rows[1].m = one_triangle();
  rows[1].m.faces.data = { 0, 1, 2, 3 };
  rows[1].m.faces.pointer = { 0, 4 };
  rows[1].explanation = "face 0 has 4 corners, and STL holds triangles only";
  rows[2].m = one_triangle();
  // One past the last point, as four points are numbered 0 to 3. The message counts faces and
  // points from 0 but corners from 1.
  rows[2].m.faces.data = { 0, 1, 4 };
  rows[2].explanation = "face 0 corner 3 refers to point 4, and there are 4 points";
  rows[3].m = one_triangle();
  // Index 4 is 3 * 1 + 1, the y of point 1. 1e39 is finite as a double but above the largest
  // float, about 3.4e38.
  rows[3].m.points.xyz[4] = 1e39;
  rows[3].explanation = "point 1 has a coordinate that is no finite float";
  rows[4].m = one_triangle();
  rows[4].m.points.xyz[6] = NAN;
  rows[4].explanation = "point 2 has a coordinate that is no finite float";
  for (const row &r : rows) {
    const std::string path = dir.path + "/out.stl";
    xyzio::status s = xyzio::write_stl(r.m, path);
    ASSERT_TRUE(s.has_value()) << r.explanation;
    EXPECT_EQ(s->title, "STL");
    EXPECT_EQ(s->file, path);
    EXPECT_EQ(s->explanation, r.explanation);
    DIR *d = opendir(dir.path.c_str());
    int entries = 0;
    while (readdir(d))
      entries++;
    closedir(d);
    // The two entries are "." and "..", so this also catches a temporary file left under another
    // name.
    EXPECT_EQ(entries, 2) << "something was left in the folder";
  }
  // A point that no face uses may be anything: it is not written.
  xyzio::mesh lone = one_triangle();
  // Index 9 is the x of point 3, which only the line refers to.
  lone.points.xyz[9] = NAN;
  EXPECT_FALSE(xyzio::write_stl(lone, dir.path + "/lone.stl").has_value());
}

} // namespace
