// The writers: exact bytes of small sets, the refusals with what they
// name, and sets read back through the viewers' readers.
#include "api/xyzio_write.hpp"
#include "capture.hpp"
#include "fixture_test.hpp"
#include "sets/index_fatal.hpp"
#include "sets/xyz_fatal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes small sets into strings and into files in the fixture's folder, then compares the bytes,
// the errors or the values read back. The append functions are tried first, on strings that show
// whether earlier text survives; the functions that make files follow. A status is false on
// success, so EXPECT_FALSE marks a write that must work and ASSERT_TRUE one that must be refused.
// The index lists come from items_of, and several tests share one tetrahedron.
class xyzio_write : public fixture_test {};

// Relies on a new index_list already holding the first offset, 0, and adds the end of each item.
// The items { 0, 1, 2 } and { 2, 3 } give the offsets 0, 3, 5 and the data 0 1 2 2 3. An empty
// item repeats the offset before it.
xyzio::index_list items_of(const std::vector<std::vector<int>> &items)
{
  xyzio::index_list list;
  for (const auto &item : items) {
    list.data.insert(list.data.end(), item.begin(), item.end());
    list.pointer.push_back(static_cast<int>(list.data.size()));
  }
  return list;
}

const xyzio::point_set tetrahedron = { { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 } };
const xyzio::index_list tetrahedron_faces =
    items_of({ { 0, 2, 1 }, { 0, 1, 3 }, { 1, 2, 3 }, { 0, 3, 2 } });

TEST_F(xyzio_write, texts_are_byte_for_byte)
{
  const xyzio::write_options two_comments = { { "a tetrahedron", "" }, false };
  // Numbers come out in the fewest digits that read back the same: a third as a float needs
  // 0.33333334, and 0.1f is 0.1 and not the longer double it widens to. The sign of -0.0 is kept.
  // A large value may take an exponent, as 1e22 does, while 1e-5 is written out.
  const struct {
    const char *name;
    xyzio::point_set points;
    xyzio::write_options options;
    const char *text;
  } cases[] = {
    { "no points", {}, {}, "" },
    { "comments only", {}, two_comments, "# a tetrahedron\n#\n" },
    { "values",
      { { 1, 0.5, -2, 1e22, 0.1, -0.0, 123456.789, -7e-3, 1e-5 } },
      {},
      "1 0.5 -2\n1e22 0.1 -0\n123456.789 -0.007 0.00001\n" },
    { "floats", { { 0.1f, 1.0f / 3, 16777216.0f } }, { {}, true }, "0.1 0.33333334 16777216\n" },
    { "with comments", { { 0, 0, 0 } }, two_comments, "# a tetrahedron\n#\n0 0 0\n" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Text already in the string must stay in front of what is added.
    std::string out = "kept ";
    EXPECT_FALSE(xyzio::append_points(out, c.points, c.options));
    EXPECT_EQ(out, std::string("kept ") + c.text);
  }

  std::string faces;
  EXPECT_FALSE(xyzio::append_index(faces, xyzio::index_kind::faces,
                                   items_of({ { 0, 1, 2 }, { 2, 3 }, { 7 } }), two_comments));
  EXPECT_EQ(faces, "# a tetrahedron\n#\n0 1 2\n2 3\n7\n");
}

TEST_F(xyzio_write, refusals_name_what_is_wrong)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const xyzio::write_options comment = { { "one" }, false };
  const struct {
    const char *name;
    xyzio::point_set points;
    xyzio::write_options options;
    std::string explanation;
    long line;
    long item;
  } cases[] = {
    { "line feed in a comment",
      {},
      { { "fine", "two\nlines" }, false },
      "Comment 2 holds a line feed.",
      2,
      -1 },
    { "NaN", { { 0, 0, 0, 1, nan, 2 } }, comment, "Point 1 has a coordinate that is NaN.", 3, 1 },
    { "infinity", { { -inf, 0, 0 } }, {}, "Point 0 has a coordinate that is infinite.", 1, 0 },
    { "beyond the float range",
      { { 0, 0, 0, 0, 0, 0, 0, 0, 1e39 } },
      { {}, true },
      "Point 2 has a coordinate that is beyond the float range.",
      3,
      2 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    // Nothing is opened here; the name serves only to fill in the error's file.
    xyzio::status s = xyzio::append_points(out, c.points, c.options, "p.xyz");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "XYZ_WRITE");
    EXPECT_EQ(s->explanation, c.explanation);
    EXPECT_EQ(s->file, "p.xyz");
    EXPECT_EQ(s->line, c.line);
    EXPECT_EQ(s->item, c.item);
    // A refusal leaves the string as it was, even when a good comment or point came before the bad
    // one.
    EXPECT_EQ(out, "kept");
  }
}

TEST_F(xyzio_write, index_refusals_name_the_item)
{
  xyzio::index_list bad_offsets = items_of({ { 0, 1 } });
  // The list holds two references, so an end offset of 5 points past them.
  bad_offsets.pointer.back() = 5;
  // The item is the index of the bad one, so three good faces before an empty one give 3. Offsets
  // that do not fit are a fault of the whole list and give -1.
  const struct {
    const char *name;
    xyzio::index_kind kind;
    xyzio::index_list items;
    std::string explanation;
    long item;
  } cases[] = {
    { "empty face", xyzio::index_kind::faces, items_of({ { 0, 1, 2 }, { 1, 2, 3 }, { 2 }, {} }),
      "The face 3 has no references.", 3 },
    { "empty line", xyzio::index_kind::lines, items_of({ {} }), "The line 0 has no references.",
      0 },
    { "negative reference", xyzio::index_kind::lines, items_of({ { 0 }, { 1, -1 } }),
      "The line 1 refers to point -1, but there is no point below 0.", 1 },
    { "offsets beyond the data", xyzio::index_kind::faces, bad_offsets,
      "The offsets of the index list do not fit its data.", -1 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    xyzio::status s = xyzio::append_index(out, c.kind, c.items, {}, "f");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, c.kind == xyzio::index_kind::faces ? "XYZF_WRITE" : "XYZL_WRITE");
    EXPECT_EQ(s->explanation, c.explanation);
    EXPECT_EQ(s->item, c.item);
    EXPECT_EQ(out, "");
  }
}

// A reference to a point that is not there is caught when the points are
// written with it, and neither file is made.
TEST_F(xyzio_write, a_set_checks_references_against_its_points)
{
  const std::string prefix = dir.path + "/set";
  xyzio::status s = xyzio::write_set(prefix, tetrahedron, xyzio::index_kind::faces,
                                     items_of({ { 0, 1, 2 }, { 1, 2, 4 } }));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, "The face 1 refers to point 4, but there are 4 points.");
  EXPECT_EQ(s->file, prefix + ".xyzf");
  EXPECT_EQ(s->line, 2);
  EXPECT_FALSE(std::filesystem::exists(prefix + ".xyz"));
  EXPECT_FALSE(std::filesystem::exists(prefix + ".xyzf"));
}

// Values of every kind and 0-based faces come back through the viewers'
// readers as they were.
TEST_F(xyzio_write, a_set_reads_back_through_the_readers)
{
  const std::string prefix = dir.path + "/tet";
  xyzio::point_set points = { { 0.1, -2.5, 1e-7, 3.14159265358979, 1e300, -0.0, 5, 6, 7, 8, 9,
                                1e22 } };
  const xyzio::write_options options = { { "written by the test" }, false };
  ASSERT_FALSE(
      xyzio::write_set(prefix, points, xyzio::index_kind::faces, tetrahedron_faces, options));
  EXPECT_EQ(fixture_read(prefix + ".xyzf"), "# written by the test\n0 2 1\n0 1 3\n1 2 3\n0 3 2\n");

  int point_num = 0;
  // The count must be read first, because the caller provides the array that xyz_data_read fills.
  xyz_header_read(prefix + ".xyz", point_num);
  ASSERT_EQ(point_num, 4);
  std::vector<double> xyz(12);
  xyz_data_read(prefix + ".xyz", point_num, xyz.data());
  // The bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost sign.
  for (int i = 0; i < 12; i++)
    EXPECT_EQ(std::memcmp(&xyz[i], &points.xyz[i], sizeof(double)), 0) << "value " << i;

  int face_num = 0;
  int data_num = 0;
  xyzf_header_read(prefix + ".xyzf", face_num, data_num);
  ASSERT_EQ(face_num, 4);
  ASSERT_EQ(data_num, 12);
  // Four faces need five offsets, the last one being the end of the data.
  std::vector<int> pointer(5);
  std::vector<int> data(12);
  xyzf_data_read(prefix + ".xyzf", face_num, data_num, pointer.data(), data.data());
  EXPECT_EQ(pointer, tetrahedron_faces.pointer);
  EXPECT_EQ(data, tetrahedron_faces.data);
}

TEST_F(xyzio_write, single_files_and_lines)
{
  ASSERT_FALSE(xyzio::write_points(dir.path + "/p.xyz", tetrahedron));
  EXPECT_EQ(fixture_read(dir.path + "/p.xyz"), "0 0 0\n1 0 0\n0 1 0\n0 0 1\n");
  ASSERT_FALSE(xyzio::write_index(xyzio::index_kind::lines, dir.path + "/l.xyzl",
                                  items_of({ { 0, 1, 2, 0 }, { 3 } })));
  EXPECT_EQ(fixture_read(dir.path + "/l.xyzl"), "0 1 2 0\n3\n");
  // The kind chooses the ending of the index file, .xyzl for lines and .xyzf for faces. The
  // references 3 2 must keep their order.
  ASSERT_FALSE(xyzio::write_set(dir.path + "/s", tetrahedron, xyzio::index_kind::lines,
                                items_of({ { 3, 2 } })));
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/s.xyz"));
  EXPECT_EQ(fixture_read(dir.path + "/s.xyzl"), "3 2\n");
}

} // namespace
