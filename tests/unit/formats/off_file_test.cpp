// The OFF reader and writer: the four headers, colours as bytes or reals,
// counts enforced both ways, and the writer's text read back the same.
#include "formats/off_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Wraps the text in a source named t.off, so no file on disk is needed. The refusals test compares
// that name with the one in the failure, so the two have to change together.
xyzio::result<xyzio::mesh> read_text(const std::string &text)
{
  return xyzio::read_off(xyzio::text_source(text, "t.off"));
}

} // namespace

TEST(off_file, the_four_headers)
{
  // What one file should read as. The dropped parts are held as text, each a name and its count,
  // such as "face colours 1", so that a mismatch prints readably.
  struct row {
    std::string file;
    xyzio::colour_kind colours;
    std::vector<double> colour_values;
    std::vector<std::string> dropped;
    std::vector<double> normals; // per point; none when empty
  };
  // The rows share one triangle, so the points and the face are checked against constants below.
  // The first file gives 3 edges and the second leaves the edge count out and puts the counts on
  // the header line; both are accepted. Integers in the first point's colour make the kind bytes,
  // a real makes it reals: in the CNOFF row 0 0 0 0 0 1 1 0 0.5 is the point 0 0 0, the normal 0 0
  // 1 and the colour 1 0 0.5, and the integer colours after it are then reals too.
  const row rows[] = {
    { "# a comment first\nOFF\n3 1 3\n0 0 0\n1 0 0 # a comment\n0 1 +0.5\n3 0 1 2\n",
      xyzio::colour_kind::none,
      {},
      {},
      {} },
    { "OFF 3 1\n0 0 0\n1 0 0\n0 1 0.5\n3 0 1 2 255 0 0\n",
      xyzio::colour_kind::none,
      {},
      { "face colours 1" },
      {} },
    { "COFF\n3 1 0\n0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0.5 0 0 255\n3 0 1 2\n",
      xyzio::colour_kind::bytes,
      { 255, 0, 0, 0, 255, 0, 0, 0, 255 },
      {},
      {} },
    { "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0.5 0 0 1\n3 0 1 2\n",
      xyzio::colour_kind::none,
      {},
      {},
      { 0, 0, 1, 0, 0, 1, 0, 0, 1 } },
    { "CNOFF\n3 1 0\n0 0 0 0 0 1 1 0 0.5\n1 0 0 0.6 -0.8 0 0 1 0\n0 1 0.5 0 0 -2 0 0 1\n3 0 1 2\n",
      xyzio::colour_kind::reals,
      { 1, 0, 0.5, 0, 1, 0, 0, 0, 1 },
      {},
      { 0, 0, 1, 0.6, -0.8, 0, 0, 0, -2 } },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_text(r.file);
    ASSERT_TRUE(m.ok()) << r.file << m.failure().explanation;
    EXPECT_EQ(m.value().points.xyz, (std::vector<double>{ 0, 0, 0, 1, 0, 0, 0, 1, 0.5 }));
    EXPECT_EQ(m.value().faces.data, (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ(m.value().colours.kind, r.colours);
    EXPECT_EQ(m.value().colours.values, r.colour_values);
    std::vector<std::string> dropped;
    for (const xyzio::dropped_part &d : m.value().dropped)
      dropped.push_back(d.what + " " + std::to_string(d.count));
    EXPECT_EQ(dropped, r.dropped);
    // A NOFF's normals are kept per point, as written (not made unit).
    EXPECT_EQ(m.value().normals.kind,
              r.normals.empty() ? xyzio::normal_kind::none : xyzio::normal_kind::per_point);
    EXPECT_EQ(m.value().normals.xyz, r.normals);
  }
}

// A vertical tab or a form feed parts values as a space does, after a
// real as after an integer.
TEST(off_file, every_blank_parts_the_values_of_a_line)
{
  // A carriage return stands inside the lines here, so it has to count as a blank and not as the
  // end of a line.
  for (const char *blank : { " ", "\t", "\v", "\f", "\r" }) {
    // The blank would not show in a failure message, so its character code is printed instead, 11
    // for the vertical tab.
    SCOPED_TRACE(static_cast<int>(blank[0]));
    const std::string b = blank;
    // With a space the points read 0 0 0, 1.5 0 0 and 0 1 0.5, the last with a blank before its
    // newline: a trailing blank must not count as a further value.
    xyzio::result<xyzio::mesh> m =
        read_text("OFF\n3" + b + "1" + b + "0\n0" + b + "0" + b + "0\n1.5" + b + "0" + b + "0\n0"
                  + b + "1" + b + "0.5" + b + "\n3" + b + "0" + b + "1" + b + "2\n");
    ASSERT_TRUE(m.ok()) << m.failure().explanation;
    EXPECT_EQ(m.value().points.xyz, (std::vector<double>{ 0, 0, 0, 1.5, 0, 0, 0, 1, 0.5 }));
    EXPECT_EQ(m.value().faces.data, (std::vector<int>{ 0, 1, 2 }));
  }
}

TEST(off_file, refusals_name_the_reason_and_the_line)
{
  struct row {
    std::string file;
    std::string reason;
    long line;
  };
  // Faces and points are numbered from 0 but corners from 1, so in 3 0 1 3 it is corner 3 that
  // names point 3, where 0 to 2 exist. The counts 2147483648 and 9223372036854775807 are one past
  // the largest 32-bit int and the largest 64-bit one; they must end in the plain message that
  // points are missing, not in a wrapped number or a huge allocation. 1e999 is beyond a double and
  // so not finite. In the COFF rows point 0 settles how many values a colour has and that they are
  // bytes, and point 1 is held to it.
  const row rows[] = {
    { "", "the file is empty: it has no OFF header", 1 },
    { "PLY\n", "the file does not start with an OFF header", 1 },
    { "4OFF\n", "the header 4OFF is not read: OFF, COFF, NOFF and CNOFF are", 1 },
    { "OFF BINARY\n", "a binary OFF is not read: only the text form is", 1 },
    { "OFF\n3\n", "the counts line needs the numbers of points and faces (and of edges)", 2 },
    { "OFF\n2147483648 0 0\n0 0 0\n", "the file ends after 1 of 2,147,483,648 points", 4 },
    { "OFF\n9223372036854775807 9223372036854775807 0\n0 0 0\n",
      "the file ends after 1 of 9,223,372,036,854,775,807 points", 4 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n", "the file ends after 2 of 3 points", 5 },
    { "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "the file ends after 1 of 2 faces", 7 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 2\n",
      "more after the 1 faces the counts line declares", 7 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
      "face 0 corner 3 refers to point 3, and there are 3 points", 6 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",
      "face 0 corner 2 refers to point -1, and there are 3 points", 6 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", "face 0 ends after 3 of its 4 corners", 6 },
    { "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n99999 0 1 2\n", "face 0 ends after 3 of its 99999 corners",
      6 },
    { "OFF\n3 1 0\n0 0 0\n1 0 1e999\n0 1 0\n3 0 1 2\n",
      "point 1 has a coordinate that is not finite", 4 },
    { "OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "point 1 needs three coordinates", 4 },
    { "COFF\n2 0 0\n0 0 0 1 2 3\n0 0 0 1 2 3 4\n",
      "point 1 has a colour of 4 values, and point 0 one of 3", 4 },
    { "COFF\n2 0 0\n0 0 0 1 2 3\n0 0 0 1 2 0.5\n",
      "point 1 has a colour value that is not an integer from 0 to 255, as the first point's", 4 },
    { "NOFF\n1 0 0\n0 0 0 1\n", "point 0 needs a normal after its x y z", 3 },
    { "NOFF\n2 0 0\n0 0 0 0 0 1\n0 0 0 0 1e999 0\n",
      "point 1 has a normal value that is not finite", 4 },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_text(r.file);
    ASSERT_FALSE(m.ok()) << r.file;
    EXPECT_EQ(m.failure().title, "OFF");
    EXPECT_EQ(m.failure().file, "t.off");
    EXPECT_EQ(m.failure().explanation, r.reason) << r.file;
    EXPECT_EQ(m.failure().line, r.line) << r.file;
  }
}

TEST(off_file, what_the_writer_writes_reads_back_the_same)
{
  // The coordinates are hard to carry through text: 0.1 and 2.37912 have no exact binary form,
  // -1e-310 is subnormal and 1e300 is near the top of the range. The pointer holds where each face
  // starts in data, with the end last, so 0 3 6 is two triangles.
  xyzio::mesh m;
  m.points.xyz = { 0.1, 2.37912, -1e-310, 1e300, 5, 6, 7, 8, 9 };
  m.faces.data = { 0, 1, 2, 2, 1, 0 };
  m.faces.pointer = { 0, 3, 6 };
  // The kind none has to come first: no branch below empties the values, and the last check
  // expects them empty for it.
  for (xyzio::colour_kind kind :
       { xyzio::colour_kind::none, xyzio::colour_kind::bytes, xyzio::colour_kind::reals }) {
    m.colours.kind = kind;
    m.colours.alpha = kind == xyzio::colour_kind::reals;
    // Bytes have three values a point and reals four, the fourth being alpha. The first real
    // colour is 1 0 1 0: as bare integers it would read back as bytes and the 0.5 of the next
    // point would be refused, so the writer's text has to show that it is real.
    if (kind == xyzio::colour_kind::bytes)
      m.colours.values = { 255, 0, 1, 2, 3, 4, 5, 6, 7 };
    else if (kind == xyzio::colour_kind::reals)
      m.colours.values = { 1, 0, 1, 0, 0.5, 0.5, 0.5, 1, 0, 0, 0, 0 };
    xyzio::result<std::string> text = xyzio::off_bytes(m);
    ASSERT_TRUE(text.ok());
    // The first five characters hold the header and, without colours, the first digit of the point
    // count.
    EXPECT_EQ(text.value().substr(0, 5), kind == xyzio::colour_kind::none ? "OFF\n3" : "COFF\n");
    xyzio::result<xyzio::mesh> back = read_text(text.value());
    ASSERT_TRUE(back.ok()) << back.failure().explanation;
    EXPECT_EQ(back.value().points.xyz, m.points.xyz);
    EXPECT_EQ(back.value().faces.data, m.faces.data);
    EXPECT_EQ(back.value().colours.kind, kind);
    EXPECT_EQ(back.value().colours.alpha, m.colours.alpha);
    EXPECT_EQ(back.value().colours.values, m.colours.values);
  }
}

// Normals per point come back from NOFF (and CNOFF) bit for bit, however
// awkward their text; one that is not finite is refused naming its point,
// and normals per face corner, which OFF has no place for, are left out.
TEST(off_file, the_writer_writes_normals_per_point_as_noff)
{
  xyzio::mesh m;
  m.points.xyz = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
  m.faces.data = { 0, 1, 2 };
  m.faces.pointer = { 0, 3 };
  m.normals.kind = xyzio::normal_kind::per_point;
  // Negative zero, a subnormal and a vector that is not of unit length: each would be changed by a
  // writer that tidied or shortened the numbers.
  m.normals.xyz = { 0.1, -0.0, 1e-310, 1e300, 0.7071067811865476, -3, 0, 0, 1 };
  for (const bool coloured : { false, true }) {
    m.colours.kind = coloured ? xyzio::colour_kind::bytes : xyzio::colour_kind::none;
    m.colours.values =
        coloured ? std::vector<double>{ 1, 2, 3, 4, 5, 6, 7, 8, 9 } : std::vector<double>{};
    xyzio::result<std::string> text = xyzio::off_bytes(m);
    ASSERT_TRUE(text.ok()) << text.failure().explanation;
    EXPECT_EQ(text.value().substr(0, text.value().find('\n')), coloured ? "CNOFF" : "NOFF");
    xyzio::result<xyzio::mesh> back = read_text(text.value());
    ASSERT_TRUE(back.ok()) << back.failure().explanation;
    EXPECT_EQ(back.value().normals.kind, xyzio::normal_kind::per_point);
    // The sizes must agree before the bytes are compared, or memcmp could read past the end of the
    // shorter array.
    ASSERT_EQ(back.value().normals.xyz.size(), m.normals.xyz.size());
    // Bytes are compared because -0.0 == 0.0 holds, so a lost sign would pass an ordinary
    // comparison.
    EXPECT_EQ(std::memcmp(back.value().normals.xyz.data(), m.normals.xyz.data(),
                          m.normals.xyz.size() * sizeof(double)),
              0);
    EXPECT_EQ(back.value().colours.values, m.colours.values);
  }
  // The last pass of the loop left colours in the mesh. Without them the refusals below concern
  // the normals alone, and the last header is OFF rather than COFF.
  m.colours = {};
  xyzio::mesh bad = m;
  // Value 5 is the z of point 1, since each point has three values.
  bad.normals.xyz[5] = NAN;
  xyzio::result<std::string> refused = xyzio::off_bytes(bad);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().explanation, "point 1 has a normal value that is not finite");
  // Starting again from m takes the NaN away; eight values are then left for three points.
  bad = m;
  bad.normals.xyz.pop_back();
  ASSERT_FALSE(xyzio::off_bytes(bad).ok());
  EXPECT_EQ(xyzio::off_bytes(bad).failure().explanation, "the normals are not one for each point");
  // One triangle has three corners, so the nine values are also the right number for normals per
  // corner, and only the kind differs.
  xyzio::mesh corners = m;
  corners.normals.kind = xyzio::normal_kind::per_corner;
  xyzio::result<std::string> plain = xyzio::off_bytes(corners);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().substr(0, 4), "OFF\n");
}
