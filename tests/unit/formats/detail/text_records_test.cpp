// OFF and ASCII PLY bodies large enough to be read in many parts on
// several threads: every point and face lands where a reading from the
// first line to the last puts it, and the refusal is the first fault in
// the file's order, with its record's number and line, wherever the parts
// are cut.
#include "big_text.hpp"
#include "formats/detail/text_records.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "threads/parallel_read.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr long point_num = 60000;
constexpr long face_num = 120000;

std::string triangle_text(long j)
{
  const std::vector<int> t = big_triangle(j, point_num);
  return "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]);
}

std::string colour_text(long i)
{
  return std::to_string(i % 256) + " 0 255";
}

// Records of the mesh, points then faces; coloured points for COFF and PLY.
std::vector<std::string> mesh_records(bool colours)
{
  std::vector<std::string> r;
  for (long i = 0; i < point_num; i++)
    r.push_back(big_point(i) + (colours ? " " + colour_text(i) : ""));
  for (long j = 0; j < face_num; j++)
    r.push_back(triangle_text(j));
  return r;
}

// A change to the records: some replaced, the last ones cut, some added.
struct edit {
  std::map<long, std::string> replaced;
  long kept = -1; // records kept (-1: all)
  std::vector<std::string> added = {};
};

std::vector<std::string> edited(std::vector<std::string> r, const edit &e)
{
  for (const auto &[k, text] : e.replaced)
    r[static_cast<std::size_t>(k)] = text;
  if (e.kept >= 0)
    r.resize(static_cast<std::size_t>(e.kept));
  r.insert(r.end(), e.added.begin(), e.added.end());
  return r;
}

// Comment and blank lines now and then, so that lines and records differ
// (PLY has blank lines only).
const char *const filler = "# a note\n\n  \t\n";
const char *const blank_filler = "\n \r\n";

std::vector<std::string> off_header(bool colours)
{
  return { colours ? "COFF" : "OFF",
           std::to_string(point_num) + " " + std::to_string(face_num) + " 0" };
}

std::vector<std::string> ply_header()
{
  return { "ply",
           "format ascii 1.0",
           "element vertex " + std::to_string(point_num),
           "property double x",
           "property double y",
           "property double z",
           "property uchar red",
           "property uchar green",
           "property uchar blue",
           "element face " + std::to_string(face_num),
           "property list uchar int vertex_indices",
           "element note 3",
           "property int n",
           "end_header" };
}

void expect_points(const xyzio::mesh &m, bool colours)
{
  ASSERT_EQ(m.points.xyz.size(), 3u * point_num);
  for (long i = 0; i < point_num; i++) {
    ASSERT_EQ(m.points.xyz[3 * i], i + 0.25) << i;
    ASSERT_EQ(m.points.xyz[3 * i + 1], -(i + 0.5)) << i;
    ASSERT_EQ(m.points.xyz[3 * i + 2], 0.125) << i;
  }
  if (!colours)
    return;
  ASSERT_EQ(m.colours.kind, xyzio::colour_kind::bytes);
  ASSERT_EQ(m.colours.values.size(), 3u * point_num);
  for (long i = 0; i < point_num; i++)
    ASSERT_EQ(m.colours.values[3 * i], i % 256) << i;
}

// The faces of the mesh with face changes: corners of face j (none: left
// out).
xyzio::index_list expected_faces(const std::map<long, std::vector<int>> &changed)
{
  xyzio::index_list f;
  for (long j = 0; j < face_num; j++) {
    auto c = changed.find(j);
    const std::vector<int> corners = c == changed.end() ? big_triangle(j, point_num) : c->second;
    if (corners.empty())
      continue;
    f.data.insert(f.data.end(), corners.begin(), corners.end());
    f.pointer.push_back(static_cast<int>(f.data.size()));
  }
  return f;
}

std::vector<std::string> dropped_of(const xyzio::mesh &m)
{
  std::vector<std::string> d;
  for (const xyzio::dropped_part &p : m.dropped)
    d.push_back(p.what + " " + std::to_string(p.count));
  return d;
}

// A refusal expected: its reason, and the record whose line it names
// (-1: the line past the last).
struct refusal_row {
  const char *what;
  edit change;
  std::string reason;
  long record;
};

void expect_refusals(const std::vector<std::string> &header,
                     const std::vector<std::string> &records, const std::vector<refusal_row> &rows,
                     bool ply)
{
  for (const refusal_row &row : rows) {
    SCOPED_TRACE(row.what);
    const big_text b =
        make_big_text(header, edited(records, row.change), 997, ply ? blank_filler : filler);
    ASSERT_GT(b.text.size(), xyzio::part_least_bytes);
    const xyzio::source from = xyzio::text_source(b.text, ply ? "t.ply" : "t.off");
    xyzio::result<xyzio::mesh> m = ply ? xyzio::read_ply(from) : xyzio::read_off(from);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.failure().explanation, row.reason);
    EXPECT_EQ(m.failure().line,
              row.record < 0 ? b.end_line : b.line_of[static_cast<std::size_t>(row.record)]);
  }
}

} // namespace

TEST(text_records, a_large_off_reads_whole_in_order)
{
  struct variant {
    bool colours;
    long comment_lines; // after the counts, before point 0
  };
  for (const variant v : { variant{ false, 0 }, variant{ true, 0 }, variant{ true, 60000 } }) {
    const bool colours = v.colours;
    SCOPED_TRACE(std::string(colours ? "COFF" : "OFF") + " " + std::to_string(v.comment_lines));
    // A comment longer than a part: the first parts hold no record.
    std::vector<std::string> header = off_header(colours);
    header.insert(header.end(), static_cast<std::size_t>(v.comment_lines),
                  "# a comment before the points, over many parts");
    // A quad in one part, a face of two corners (left out) in another, a
    // face colour in a third: faces join in order around them.
    edit e;
    e.replaced[point_num + 70000] = "4 0 1 2 3";
    e.replaced[point_num + 30000] = "2 0 1";
    e.replaced[point_num + 100] = triangle_text(100) + " 255 0 0";
    const big_text b = make_big_text(header, edited(mesh_records(colours), e), 997, filler);
    xyzio::result<xyzio::mesh> m = xyzio::read_off(xyzio::text_source(b.text, "t.off"));
    ASSERT_TRUE(m.ok()) << m.failure().explanation;
    expect_points(m.value(), colours);
    const xyzio::index_list f = expected_faces({ { 70000, { 0, 1, 2, 3 } }, { 30000, {} } });
    EXPECT_EQ(m.value().faces.pointer, f.pointer);
    EXPECT_EQ(m.value().faces.data, f.data);
    EXPECT_EQ(dropped_of(m.value()),
              (std::vector<std::string>{ "face colours 1", "faces of fewer than 3 corners 1" }));
  }
}

TEST(text_records, a_large_off_is_refused_at_its_first_fault)
{
  const long p = point_num;
  const std::vector<refusal_row> rows = {
    { "a reference far in",
      { { { p + 100000, "3 0 1 60000" } } },
      "face 100000 corner 3 refers to point 60000, and there are 60,000 points",
      p + 100000 },
    { "two faults: the first in the file wins",
      { { { p + 90000, "x 0 1 2" }, { 30000, "1e999 0 0" } } },
      "point 30000 has a coordinate that is not finite",
      30000 },
    { "a colour count unlike point 0's",
      { { { 45000, big_point(45000) + " 1 2 3 4" } } },
      "",
      45000 },
    { "the file ends among the faces",
      { {}, p + face_num - 5000 },
      "the file ends after 115,000 of 120,000 faces",
      -1 },
    { "the file ends among the points",
      { {}, 55000 },
      "the file ends after 55,000 of 60,000 points",
      -1 },
    { "a record after the last face, however wrong",
      { {}, -1, { "garbage" } },
      "more after the 120,000 faces the counts line declares",
      p + face_num },
  };
  std::vector<refusal_row> plain(rows.begin(), rows.end());
  plain.erase(plain.begin() + 2);
  expect_refusals(off_header(false), mesh_records(false), plain, false);
  std::vector<refusal_row> coloured = { rows[2] };
  coloured[0].reason = "point 45000 has a colour of 4 values, and point 0 one of 3";
  expect_refusals(off_header(true), mesh_records(true), coloured, false);
}

TEST(text_records, a_large_ascii_ply_reads_whole_in_order)
{
  edit e;
  e.replaced[point_num + 50000] = "4 0 1 2 3";
  e.replaced[point_num + 90000] = "0";
  e.added = { "7", "8", "9" };
  const big_text b = make_big_text(ply_header(), edited(mesh_records(true), e), 997, blank_filler);
  xyzio::result<xyzio::mesh> m = xyzio::read_ply(xyzio::text_source(b.text, "t.ply"));
  ASSERT_TRUE(m.ok()) << m.failure().explanation;
  expect_points(m.value(), true);
  const xyzio::index_list f = expected_faces({ { 50000, { 0, 1, 2, 3 } }, { 90000, {} } });
  EXPECT_EQ(m.value().faces.pointer, f.pointer);
  EXPECT_EQ(m.value().faces.data, f.data);
  EXPECT_EQ(dropped_of(m.value()),
            (std::vector<std::string>{ "element note 3", "faces of fewer than 3 corners 1" }));
}

TEST(text_records, a_large_ascii_ply_is_refused_at_its_first_fault)
{
  const long p = point_num;
  std::vector<std::string> records = mesh_records(true);
  records.insert(records.end(), { "7", "8", "9" });
  const std::vector<refusal_row> rows = {
    { "a reference far in",
      { { { p + 100000, "3 0 60000 1" } } },
      "face 100000 corner 2 refers to point 60000, and there are 60,000 points",
      p + 100000 },
    { "two faults: the first in the file wins",
      { { { p + 110000, "3 0 1" }, { 40000, big_point(40000) + " 1 2 3 4" } } },
      "vertex 40000 has more values than its 6 properties",
      40000 },
    { "a value beyond its type",
      { { { 20000, big_point(20000) + " 1 256 3" } } },
      "256 is no uchar value",
      20000 },
    { "the file ends among the faces",
      { {}, p + 100000 },
      "the file ends after 100,000 of 120,000 faces",
      -1 },
    { "the file ends among the notes",
      { {}, p + face_num + 1 },
      "the file ends after 1 of 3 note elements",
      -1 },
    { "a record after the last element",
      { {}, -1, { "1 2 3" } },
      "more after the last element the header declares",
      p + face_num + 3 },
  };
  expect_refusals(ply_header(), records, rows, true);
}

// The room a reader makes for records: at most what the parts hold and
// what the bytes could hold at the least size of a record, none from the
// first part on whose first record is refused.
TEST(text_records, the_room_made_is_bounded_by_the_bytes_and_the_first_refused_part)
{
  const auto sound = [](std::int64_t, xyzio::text_cursor t) { return t.word() != "x"; };
  std::string sound_and_bad_part;
  for (int i = 0; i < 400000; i++)
    sound_and_bad_part += "0 0 0\n";
  struct row {
    const char *name;
    std::string body;
    std::int64_t first, count;
    std::size_t least;
    std::int64_t part_of_room; // the room is that part's first record (-1: expected)
    std::int64_t expected;
  };
  std::string ones, garbage;
  for (int i = 0; i < 600000; i++) {
    ones += "1\n";
    garbage += "x\n";
  }
  const std::vector<row> rows = {
    { "garbage from the first record on", garbage, 0, 10000000, 6, -1, 0 },
    { "a count beyond the records", sound_and_bad_part, 0, 10000000, 6, -1, 400000 },
    { "records shorter than the least", ones, 0, 10000000, 12, -1, 1200001 / 12 },
    { "a count within them", sound_and_bad_part, 1000, 5000, 6, -1, 5000 },
    { "a refused first record of a later part", sound_and_bad_part, 0, 400000, 6, 2, 0 },
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string body = r.body;
    std::vector<xyzio::record_part> parts = xyzio::count_records(body, 1, 0, 4);
    ASSERT_GE(parts.size(), 4u);
    std::int64_t expected = r.expected;
    if (r.part_of_room >= 0) {
      // The part's first record made refused, in place.
      const xyzio::record_part &p = parts[static_cast<std::size_t>(r.part_of_room)];
      body[static_cast<std::size_t>(p.text.data() - body.data())] = 'x';
      parts = xyzio::count_records(body, 1, 0, 4);
      expected = parts[static_cast<std::size_t>(r.part_of_room)].first_record;
    }
    EXPECT_EQ(xyzio::record_room(parts, r.first, r.count, r.least, 0, sound), expected);
  }
}

// Points so short that their doubles take four times their text: the
// arrays are first made for what the body's bytes would hold, the parts
// that meet a point past them read again once the arrays are whole, and
// every point lands in its place.
TEST(text_records, short_points_past_the_first_arrays_are_all_read)
{
  constexpr int n = 1500000;
  std::string points, coloured;
  for (int i = 0; i < n; i++) {
    const std::string xyz =
        std::to_string(i % 10) + " " + std::to_string(i % 7) + " " + std::to_string(i % 3);
    points += xyz + "\n";
    coloured += xyz + " " + std::to_string(i % 256) + " 1 2\n";
  }
  const std::string count = std::to_string(n);
  struct row {
    const char *name;
    std::string text;
    bool ply, colours, edges;
  };
  const std::vector<row> rows = {
    { "OFF", "OFF\n" + count + " 1 0\n" + points + "3 0 1 2\n", false, false, false },
    { "COFF", "COFF\n" + count + " 1 0\n" + coloured + "3 0 1 2\n", false, true, false },
    { "PLY, faces first",
      "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
      "element vertex "
          + count
          + "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
            "property uchar green\nproperty uchar blue\nend_header\n3 0 1 2\n"
          + coloured,
      true, true, false },
    { "PLY with edges, one part",
      "ply\nformat ascii 1.0\nelement vertex " + count
          + "\nproperty float x\nproperty float y\nproperty float z\nelement edge 2\n"
            "property int vertex1\nproperty int vertex2\nend_header\n"
          + points + "0 1\n1 2\n",
      true, false, true },
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    const xyzio::source from = xyzio::text_source(r.text, r.ply ? "t.ply" : "t.off");
    xyzio::result<xyzio::mesh> read = r.ply ? xyzio::read_ply(from) : xyzio::read_off(from);
    ASSERT_TRUE(read.ok()) << read.failure().explanation;
    const xyzio::mesh &m = read.value();
    ASSERT_EQ(m.points.xyz.size(), 3u * n);
    for (int i = 0; i < n; i++) {
      ASSERT_EQ(m.points.xyz[3 * i], i % 10) << i;
      ASSERT_EQ(m.points.xyz[3 * i + 1], i % 7) << i;
      ASSERT_EQ(m.points.xyz[3 * i + 2], i % 3) << i;
    }
    ASSERT_EQ(m.colours.values.size(), r.colours ? 3u * n : 0u);
    for (int i = 0; r.colours && i < n; i++)
      ASSERT_EQ(m.colours.values[3 * i], i % 256) << i;
    EXPECT_EQ(m.faces.data, r.edges ? std::vector<int>{} : (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ(m.lines.data, r.edges ? (std::vector<int>{ 0, 1, 2 }) : std::vector<int>{});
  }
}
