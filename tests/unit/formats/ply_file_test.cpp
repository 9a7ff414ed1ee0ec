// The PLY reader and writer: the three encodings of one mesh read alike,
// every declared count and reference checked, the writer's files read
// back the same.
#include "formats/ply_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The string may hold binary data with zero bytes in it, so it is passed whole with its length.
// The name t.ply is compared in the refusals test.
xyzio::result<xyzio::mesh> read_text(const std::string &text)
{
  return xyzio::read_ply(xyzio::text_source(text, "t.ply"));
}

// Appends value in the byte order asked for.
template <typename T>
void put(std::string &out, T value, bool big)
{
  // The bytes are taken in the host's order and turned round for big, which gives the order asked
  // for on a little-endian host. The width is that of T, so callers cast to the type the header
  // declares: a plain 7 would put four bytes where a short needs two.
  char b[sizeof value];
  std::memcpy(b, &value, sizeof value);
  if (big)
    std::reverse(b, b + sizeof value);
  out.append(b, sizeof value);
}

// Shared by the text and the binary files, so their data must follow this layout exactly. It holds
// cases the reader has to deal with: nx without ny and nz, which makes no normal, a property after
// a list, whose place depends on the length of the list, and edges as pairs of points.
const char *const header_tail = "element vertex 3\n"
                                "property float x\nproperty float y\nproperty float z\n"
                                "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                                "property float nx\n"
                                "element face 2\n"
                                "property list uchar int vertex_indices\n"
                                "property short flags\n"
                                "element edge 2\nproperty int vertex1\nproperty int vertex2\n"
                                "end_header\n";

std::string binary_file(bool big)
{
  // Only the format line differs between the two byte orders. The comment line is there to be
  // passed over.
  std::string f = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian")
                  + " 1.0\ncomment made by hand\n" + header_tail;
  // Neither 0.1f nor 1e-30f is exact, so the three encodings agree only if the text is rounded to
  // float as well.
  const float xyz[3][3] = { { 0.1f, 2, -3 }, { 1e-30f, 5, 6 }, { 7, 8, 9.5f } };
  for (int i = 0; i < 3; i++) {
    for (float v : xyz[i])
      put(f, v, big);
    // The red values are 0, 10 and 20, so colours given to the wrong point would show.
    for (std::uint8_t c : { std::uint8_t(10 * i), std::uint8_t(255), std::uint8_t(0) })
      put(f, c, big);
    put(f, 1.0f, big);
  }
  // A face is its corner count in one byte, the corners as int32, then the flags as int16: 1 + 12
  // + 2 = 15 bytes for this triangle.
  put(f, std::uint8_t(3), big);
  for (int v : { 0, 1, 2 })
    put(f, std::int32_t(v), big);
  put(f, std::int16_t(7), big);
  put(f, std::uint8_t(2), big); // too few corners: dropped
  for (int v : { 0, 1 })
    put(f, std::int32_t(v), big);
  put(f, std::int16_t(7), big);
  // The edges 0-1 and 1-2, one int32 for each end. The shared point 1 is what lets the reader join
  // them.
  for (int v : { 0, 1, 1, 2 })
    put(f, std::int32_t(v), big);
  return f;
}

// The same values as binary_file writes, one record a line. A change to either has to be made in
// both, since one set of expected results serves them.
const std::string ascii_file = std::string("ply\nformat ascii 1.0\n") + header_tail
                               + "0.1 2 -3 0 255 0 1\n"
                                 "1e-30 5 6 10 255 0 1\n"
                                 "7 8 9.5 20 255 0 1\n"
                                 "3 0 1 2 7\n"
                                 "2 0 1 7\n"
                                 "0 1\n"
                                 "1 2\n";

} // namespace

TEST(ply_file, the_three_encodings_read_alike)
{
  for (const std::string &file : { ascii_file, binary_file(false), binary_file(true) }) {
    xyzio::result<xyzio::mesh> r = read_text(file);
    ASSERT_TRUE(r.ok()) << r.failure().explanation;
    const xyzio::mesh &m = r.value();
    // The expected 0.1f and 1e-30f are floats widened to double; 0.1 as a double would not compare
    // equal.
    EXPECT_EQ(m.points.xyz, (std::vector<double>{ 0.1f, 2, -3, 1e-30f, 5, 6, 7, 8, 9.5 }));
    EXPECT_TRUE(m.floats);
    EXPECT_EQ(m.colours.kind, xyzio::colour_kind::bytes);
    EXPECT_FALSE(m.colours.alpha);
    EXPECT_EQ(m.colours.values, (std::vector<double>{ 0, 255, 0, 10, 255, 0, 20, 255, 0 }));
    EXPECT_EQ(m.faces.data, (std::vector<int>{ 0, 1, 2 }));
    // Two edges that meet make one polyline.
    EXPECT_EQ(m.lines.pointer, (std::vector<int>{ 0, 3 }));
    EXPECT_EQ(m.lines.data, (std::vector<int>{ 0, 1, 2 }));
    std::vector<std::string> dropped;
    for (const xyzio::dropped_part &d : m.dropped)
      dropped.push_back(d.what + " " + std::to_string(d.count));
    // The normals count 3 because each vertex has a lone nx, and the flags 2 because both faces
    // carry them, the dropped face included. The order of the entries is checked too.
    EXPECT_EQ(dropped, (std::vector<std::string>{ "normals 3", "face property flags 2",
                                                  "faces of fewer than 3 corners 1" }));
  }
}

TEST(ply_file, a_float_property_reads_as_the_nearest_float_a_double_as_the_nearest_double)
{
  const std::string head = "ply\nformat ascii 1.0\nelement vertex 1\n";
  // The text 2.37912 is read here as a float and below as a double, and the two results differ in
  // their last digits. The signs in +1 and -0 must be accepted.
  xyzio::result<xyzio::mesh> f = read_text(
      head + "property float x\nproperty float y\nproperty float z\nend_header\n2.37912 +1 -0\n");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value().points.xyz[0], static_cast<double>(2.37912f));
  EXPECT_TRUE(f.value().floats);
  // 4.9e-324 is the smallest double above zero, which would become 0 on any way through float.
  xyzio::result<xyzio::mesh> d = read_text(head
                                           + "property double x\nproperty double y\nproperty "
                                             "double z\nend_header\n2.37912 0.1 4.9e-324\n");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value().points.xyz, (std::vector<double>{ 2.37912, 0.1, 4.9e-324 }));
  EXPECT_FALSE(d.value().floats);
}

// A vertical tab or a form feed parts values as a space does, after a
// real as after an integer.
TEST(ply_file, every_blank_parts_the_values_of_a_line)
{
  // Two coordinates are double and z is int, so that the blank follows both a real and an integer
  // value; the last line also has a blank after its integer, before the newline.
  const std::string header = "ply\nformat ascii 1.0\nelement vertex 2\nproperty double x\n"
                             "property double y\nproperty int z\nend_header\n";
  for (const char *blank : { " ", "\t", "\v", "\f", "\r" }) {
    SCOPED_TRACE(static_cast<int>(blank[0]));
    const std::string b = blank;
    xyzio::result<xyzio::mesh> m =
        read_text(header + "1.5" + b + "-2" + b + "7\n0.25" + b + "1e3" + b + "-1" + b + "\n");
    ASSERT_TRUE(m.ok()) << m.failure().explanation;
    EXPECT_EQ(m.value().points.xyz, (std::vector<double>{ 1.5, -2, 7, 0.25, 1000, -1 }));
  }
}

TEST(ply_file, refusals_name_the_reason_and_the_line)
{
  const std::string v3 = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty "
                         "float y\nproperty float z\n";
  const std::string faces = "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const std::string pts = "0 0 0\n1 0 0\n0 1 0\n";
  struct row {
    std::string file;
    std::string reason;
    long line;
  };
  const row rows[] = {
    { "p", "the file does not start with a line \"ply\"", 1 },
    { "ply\nelement vertex 1\n", "the line after \"ply\" is no format line", 2 },
    { "ply\nformat ascii 2.0\n", "the format line does not end in version 1.0", 2 },
    { "ply\nformat text 1.0\n",
      "the format text is none of ascii, binary_little_endian, binary_big_endian", 2 },
    { v3 + "property list uchar float", "a property line needs a type and a name", 7 },
    { v3, "the header has no end_header line", 7 },
    { v3 + faces + pts, "the file ends after 0 of 1 faces", 13 },
    { v3 + faces + "0 0 0\n1 0 0\n", "the file ends after 2 of 3 vertices", 12 },
    // Counts whose sum is beyond an int64.
    { v3
          + "element face 9223372036854775807\nproperty list uchar int vertex_indices\n"
            "element note 9223372036854775807\nproperty int n\nend_header\n"
          + pts,
      "the file ends after 0 of 9,223,372,036,854,775,807 faces", 15 },
    { v3 + faces + pts + "3 0 1 3\n", "face 0 corner 3 refers to point 3, and there are 3 points",
      13 },
    { v3 + faces + pts + "3 0 -1 2\n", "face 0 corner 2 refers to point -1, and there are 3 points",
      13 },
    { v3 + faces + pts + "3 0 1\n", "face 0 ends before its property vertex_indices", 13 },
    { v3 + faces + pts + "3 0 1 2\n3 0 1 2\n", "more after the last element the header declares",
      14 },
    { v3 + faces + "0 0 0 0\n", "vertex 0 has more values than its 3 properties", 10 },
    { v3 + faces + "0 0 1e39\n", "point 0 has a coordinate that is not finite", 10 },
    { v3 + faces + "0 0 x\n", "x is no float value", 10 },
    { v3 + faces + pts + "256 0 1 2\n", "256 is no uchar value", 13 },
    { "ply\nformat ascii 1.0\nelement face 0\nend_header\n",
      "the header declares no vertex element", 0 },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_text(r.file);
    ASSERT_FALSE(m.ok()) << r.file;
    EXPECT_EQ(m.failure().title, "PLY");
    EXPECT_EQ(m.failure().file, "t.ply");
    EXPECT_EQ(m.failure().explanation, r.reason) << r.file;
    EXPECT_EQ(m.failure().line, r.line) << r.file;
  }
}

TEST(ply_file, binary_counts_are_checked_against_the_bytes_before_anything_is_made)
{
  // In binary the place of a fault is a byte offset, not a line. The tests work it out from the
  // header's length, so the header text can change without the numbers being done again.
  const std::string head = "ply\nformat binary_little_endian 1.0\nelement vertex ";
  const std::string props = "\nproperty float x\nproperty float y\nproperty float z\n";
  const std::string faces = "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  struct row {
    std::string file;
    std::string reason;
  };
  // Three floats of four bytes, all zero: the point 0 0 0. The size is given because the bytes are
  // zeros.
  std::string one_point = std::string(12, '\0');
  const std::string h1 = head + "1" + props + faces;
  // The largest 32-bit int as a count. At 12 bytes a vertex that is about 25 GB, so the reader
  // must refuse it before making room for the points.
  const std::string big = head + "2147483647" + props + "end_header\n";
  // This count is beyond a 32-bit int. A face takes at least the one byte of its corner count, so
  // 100 bytes can hold at most 100 faces.
  const std::string huge_faces = head + "1" + props
                                 + "element face 4000000000\nproperty list uchar int "
                                   "vertex_indices\nend_header\n";
  // Where the faces start.
  const std::string at = "at byte " + std::to_string(h1.size() + 12) + ": ";
  // Of 1000 bytes, 83 whole vertices of 12 make 996, and the last 4 are no vertex. The list of 255
  // corners would need 1020 bytes and has none. The 13 bytes of the next face are the count 3 and
  // three int32, the first being 01 00 00 00, point 1 in little-endian; the length is passed
  // because a literal with zeros would be cut at the first one. In the last row the face has no
  // corners and takes one byte, so the extra one is at 12 + 1 = 13 past the header.
  const row rows[] = {
    { big + std::string(1000, 'x'), "at byte " + std::to_string(big.size())
                                        + ": the file ends after 83 of 2,147,483,647 vertices" },
    { huge_faces + one_point + std::string(100, '\0'),
      "at byte " + std::to_string(huge_faces.size() + 12)
          + ": the header declares 4,000,000,000 faces, more than the 100 bytes that remain can "
            "hold" },
    { h1 + one_point + "\xff",
      at + "the list of face 0 (255 corners) runs past the end of the file" },
    { h1 + one_point + std::string("\x03\x01\0\0\0\0\0\0\0\0\0\0\0", 13),
      at + "face 0 corner 1 refers to point 1, and there are 1 points" },
    { h1 + one_point + std::string("\0", 1) + "!",
      "at byte " + std::to_string(h1.size() + 13)
          + ": 1 bytes more after the last element the header declares" },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_text(r.file);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.failure().explanation, r.reason);
  }
}

TEST(ply_file, unknown_elements_and_list_properties_are_passed_over_by_their_layout)
{
  // The camera comes before the vertices, so one byte miscounted in it would spoil the point. The
  // coordinates are declared z, y, x in three types, and the type names mix the two styles, ushort
  // beside uint16.
  std::string f = "ply\nformat binary_big_endian 1.0\nobj_info anything\n"
                  "element camera 2\nproperty list ushort double path\nproperty char c\n"
                  "element vertex 1\nproperty double z\nproperty int y\nproperty uint8 x\n"
                  "property list uint8 uint16 texcoord\nend_header\n";
  // The first camera has a path of two doubles, 2 + 16 + 1 = 19 bytes; the second has an empty
  // path and takes 3. No fixed record size would pass over both.
  put(f, std::uint16_t(2), true);
  put(f, 1.0, true);
  put(f, 2.0, true);
  put(f, std::int8_t(-1), true);
  put(f, std::uint16_t(0), true);
  put(f, std::int8_t(-1), true);
  // The vertex in its declared order: z, y, x, then a list of two uint16.
  put(f, 0.25, true);
  put(f, std::int32_t(-7), true);
  put(f, std::uint8_t(200), true);
  put(f, std::uint8_t(2), true);
  put(f, std::uint16_t(1), true);
  put(f, std::uint16_t(1), true);
  xyzio::result<xyzio::mesh> m = read_text(f);
  ASSERT_TRUE(m.ok()) << m.failure().explanation;
  // The values are placed by property name, so x is 200 although it is stored last.
  EXPECT_EQ(m.value().points.xyz, (std::vector<double>{ 200, -7, 0.25 }));
  // With a double among the coordinates the mesh must not be marked as floats, or writing it again
  // could cut that value.
  EXPECT_FALSE(m.value().floats);
  ASSERT_EQ(m.value().dropped.size(), 2u);
  EXPECT_EQ(m.value().dropped[0].what, "element camera");
  EXPECT_EQ(m.value().dropped[1].what, "texture coordinates");
}

TEST(ply_file, what_the_writer_writes_reads_back_the_same_in_every_encoding)
{
  xyzio::mesh m;
  // Four points. -2.5e-300 and the largest double would be lost if a coordinate went through
  // float, and the text form needs enough digits to give back the same double.
  m.points.xyz = { 0.1, -2.5e-300, 3, 1.7976931348623157e308, 5, 6, 7, 8, 9, 1, 2, 3 };
  m.colours.kind = xyzio::colour_kind::reals;
  m.colours.alpha = true;
  // Four values a point, alpha last: 16 for the four points.
  m.colours.values = { 0, 0.5, 1, 1, 0.25, 0.125, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0 };
  // A face of 300 corners needs a wider count than uchar.
  m.faces.data = { 0, 1, 2 };
  // The remainder keeps each index within the four points, so the face is long and still valid.
  for (int k = 0; k < 300; k++)
    m.faces.data.push_back(k % 4);
  m.faces.pointer = { 0, 3, 303 };
  // Two lines, 0 1 2 and 3 0. The second ends where the first begins and must still come back as a
  // line of its own.
  m.lines.data = { 0, 1, 2, 3, 0 };
  m.lines.pointer = { 0, 3, 5 };
  for (xyzio::ply_encoding enc :
       { xyzio::ply_encoding::ascii, xyzio::ply_encoding::binary_little_endian,
         xyzio::ply_encoding::binary_big_endian }) {
    xyzio::result<std::string> bytes = xyzio::ply_bytes(m, { enc });
    ASSERT_TRUE(bytes.ok());
    xyzio::result<xyzio::mesh> back = read_text(bytes.value());
    ASSERT_TRUE(back.ok()) << back.failure().explanation;
    EXPECT_EQ(back.value().points.xyz, m.points.xyz);
    EXPECT_EQ(back.value().colours.values, m.colours.values);
    EXPECT_TRUE(back.value().colours.alpha);
    EXPECT_EQ(back.value().faces.data, m.faces.data);
    EXPECT_EQ(back.value().faces.pointer, m.faces.pointer);
    EXPECT_EQ(back.value().lines.data, m.lines.data);
    EXPECT_EQ(back.value().lines.pointer, m.lines.pointer);
  }
}

TEST(ply_file, the_writer_refuses_what_it_cannot_write_and_leaves_nothing)
{
  // An array and not a pointer to a literal, because mkdtemp writes the name it made over the six
  // X's.
  char folder[] = "/tmp/ply_file_test.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out.ply";
  xyzio::mesh m;
  m.points.xyz = { 0, 0, NAN };
  // A status holds a value when the write failed and is empty when it went well.
  xyzio::status s = xyzio::write_ply(m, path);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->explanation, "point 0 has a coordinate that is not finite");
  // The point is made finite first, so that the next refusal can only come from the face. With one
  // point, index 1 is one too far, and it stands at corner 3.
  m.points.xyz = { 0, 0, 1 };
  m.faces.data = { 0, 0, 1 };
  m.faces.pointer = { 0, 3 };
  s = xyzio::write_ply(m, path);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->explanation, "face 0 corner 3 refers to point 1, and there are 1 points");
  struct stat st;
  // Neither refused write may leave a file at the path, not even an empty one.
  EXPECT_NE(stat(path.c_str(), &st), 0);
  // Without the face the mesh is valid. The same stat call then finds the file, which shows that
  // the check above looked at the right path.
  m.faces = xyzio::index_list{};
  EXPECT_FALSE(xyzio::write_ply(m, path).has_value());
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  // The file goes first, as rmdir removes only an empty folder.
  unlink(path.c_str());
  rmdir(folder);
}

// nx ny nz of float or double are the normals per point, in every
// encoding and either reading path (a vertex of fixed size, copied in
// ranges; one with a list, read record by record); of another type, or
// one of them missing, they are dropped as before.
TEST(ply_file, vertex_normals_are_kept_per_point)
{
  // The three normal properties may differ in type: nx and ny are double, nz is float. 1e-310 is
  // below the smallest float, so it survives only if nx is read as a double.
  const std::string ascii = "ply\nformat ascii 1.0\nelement vertex 2\n"
                            "property float x\nproperty float y\nproperty float z\n"
                            "property double nx\nproperty double ny\nproperty float nz\n"
                            "end_header\n0 0 0 0.1 -0.2 1\n1 2 3 1e-310 0 -1\n";
  xyzio::result<xyzio::mesh> a = read_text(ascii);
  ASSERT_TRUE(a.ok()) << a.failure().explanation;
  EXPECT_EQ(a.value().normals.kind, xyzio::normal_kind::per_point);
  EXPECT_EQ(a.value().normals.xyz, (std::vector<double>{ 0.1, -0.2, 1, 1e-310, 0, -1 }));
  EXPECT_TRUE(a.value().dropped.empty());
  // The mark speaks of the coordinates alone; double normals do not clear it.
  EXPECT_TRUE(a.value().floats);
  for (const bool big : { false, true })
    for (const bool list : { false, true }) {
      // The normals are interleaved with the coordinates, so a reader that took three neighbouring
      // values for a point or a normal would fail. The extra list gives the vertex no fixed size
      // in the header, though both records here are equally long.
      std::string f = std::string("ply\nformat ")
                      + (big ? "binary_big_endian" : "binary_little_endian")
                      + " 1.0\nelement vertex 2\nproperty float x\nproperty float nx\n"
                        "property float y\nproperty float ny\nproperty float z\n"
                        "property float nz\n"
                      + (list ? "property list uchar int extra\n" : "") + "end_header\n";
      for (int i = 0; i < 2; i++) {
        // Only x and nz depend on i, giving the points 0 2 3 and 1 2 3 and the normals' last
        // values 0 and 0.5, so two records that were swapped or read twice would show.
        for (float v : { 1.0f * i, 0.1f, 2.0f, -0.3f, 3.0f, 0.5f * i })
          put(f, v, big);
        if (list) {
          put(f, std::uint8_t(1), big);
          put(f, std::int32_t(9), big);
        }
      }
      xyzio::result<xyzio::mesh> b = read_text(f);
      ASSERT_TRUE(b.ok()) << b.failure().explanation;
      EXPECT_EQ(b.value().normals.kind, xyzio::normal_kind::per_point);
      EXPECT_EQ(b.value().normals.xyz, (std::vector<double>{ 0.1f, -0.3f, 0, 0.1f, -0.3f, 0.5f }))
          << big << list;
      EXPECT_EQ(b.value().points.xyz, (std::vector<double>{ 0, 2, 3, 1, 2, 3 }));
    }
  // Three whole properties, but of short: the type alone is the reason they are dropped, as one
  // entry for the three.
  const std::string shorts = "ply\nformat ascii 1.0\nelement vertex 1\n"
                             "property float x\nproperty float y\nproperty float z\n"
                             "property short nx\nproperty short ny\nproperty short nz\n"
                             "end_header\n0 0 0 0 0 1\n";
  xyzio::result<xyzio::mesh> c = read_text(shorts);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.value().normals.kind, xyzio::normal_kind::none);
  ASSERT_EQ(c.value().dropped.size(), 1u);
  EXPECT_EQ(c.value().dropped[0].what, "normals");
}

// Normals per point come back bit for bit in every encoding: as doubles
// for double points, as floats for float points whose normals are all
// floats, and as doubles beside float points when a normal is no float,
// so that none is cut.  One that is not finite is refused by its point.
TEST(ply_file, the_writer_writes_normals_per_point)
{
  xyzio::mesh m;
  // Whole numbers are exact as float and as double, so the same points serve rows of either kind.
  m.points.xyz = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
  m.faces.data = { 0, 1, 2 };
  m.faces.pointer = { 0, 3 };
  m.normals.kind = xyzio::normal_kind::per_point;
  struct row {
    bool floats;
    std::vector<double> normals;
    const char *type;
  } rows[] = {
    { false, { 0.1, -0.0, 1e-310, 1e300, 0.7071067811865476, -3, 0, 0, 1 }, "double" },
    { true, { 0.1f, -0.0f, 1e-40f, 3e38f, 0.5f, -3, 0, 0, 1 }, "float" },
    { true, { 0.1, 0, 0, 0, 1, 0, 0, 0, 1 }, "double" },
  };
  for (const row &r : rows) {
    m.floats = r.floats;
    m.normals.xyz = r.normals;
    for (xyzio::ply_encoding enc :
         { xyzio::ply_encoding::ascii, xyzio::ply_encoding::binary_little_endian,
           xyzio::ply_encoding::binary_big_endian }) {
      xyzio::result<std::string> bytes = xyzio::ply_bytes(m, { enc });
      ASSERT_TRUE(bytes.ok()) << bytes.failure().explanation;
      // The declared type is checked as well as the values, since doubles written for float
      // normals would read back the same and go unnoticed.
      EXPECT_NE(bytes.value().find(std::string("property ") + r.type + " nx\n"), std::string::npos)
          << bytes.value().substr(0, 200);
      xyzio::result<xyzio::mesh> back = read_text(bytes.value());
      ASSERT_TRUE(back.ok()) << back.failure().explanation;
      EXPECT_EQ(back.value().normals.kind, xyzio::normal_kind::per_point);
      // The sizes are compared first so that memcmp stays within both arrays. Comparing bytes
      // catches a lost sign of -0.0, which == would let pass.
      ASSERT_EQ(back.value().normals.xyz.size(), r.normals.size());
      EXPECT_EQ(std::memcmp(back.value().normals.xyz.data(), r.normals.data(),
                            r.normals.size() * sizeof(double)),
                0)
          << r.type << " " << static_cast<int>(enc);
      EXPECT_EQ(back.value().points.xyz, m.points.xyz);
      EXPECT_TRUE(back.value().dropped.empty());
    }
  }
  // The last row left floats set, and these normals include values no float can hold. Value 7 is
  // the y of point 2, as 7 / 3 is 2.
  m.floats = false;
  m.normals.xyz = rows[0].normals;
  m.normals.xyz[7] = INFINITY;
  xyzio::result<std::string> refused = xyzio::ply_bytes(m);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().explanation, "point 2 has a normal value that is not finite");
  // The failure carries the point's number as a field of its own besides the one in the text.
  EXPECT_EQ(refused.failure().item, 2);
}
