// The OBJ module: every statement form read as the file means it, each
// refusal with its reason and line, and the writer's text read back
// whole.
#include "fixture_test.hpp"
#include "formats/obj_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two readings give the same mesh (bit for bit: NaN too) or the same
// refusal.
void expect_same(const xyzio::result<xyzio::mesh> &a, const xyzio::result<xyzio::mesh> &b,
                 const std::string &what)
{
  ASSERT_EQ(a.ok(), b.ok()) << what;
  if (!a.ok()) {
    EXPECT_EQ(a.failure().explanation, b.failure().explanation) << what;
    EXPECT_EQ(a.failure().line, b.failure().line) << what;
    EXPECT_EQ(a.failure().item, b.failure().item) << what;
    return;
  }
  const xyzio::mesh &x = a.value(), &y = b.value();
  ASSERT_EQ(x.points.xyz.size(), y.points.xyz.size()) << what;
  EXPECT_EQ(std::memcmp(x.points.xyz.data(), y.points.xyz.data(), x.points.xyz.size() * 8), 0)
      << what;
  EXPECT_EQ(x.colours.kind, y.colours.kind) << what;
  EXPECT_EQ(x.colours.values, y.colours.values) << what;
  EXPECT_EQ(x.faces.pointer, y.faces.pointer) << what;
  EXPECT_EQ(x.faces.data, y.faces.data) << what;
  EXPECT_EQ(x.lines.pointer, y.lines.pointer) << what;
  EXPECT_EQ(x.lines.data, y.lines.data) << what;
  EXPECT_EQ(x.normals.kind, y.normals.kind) << what;
  ASSERT_EQ(x.normals.xyz.size(), y.normals.xyz.size()) << what;
  if (!x.normals.xyz.empty()) {
    EXPECT_EQ(std::memcmp(x.normals.xyz.data(), y.normals.xyz.data(), x.normals.xyz.size() * 8), 0)
        << what;
  }
  ASSERT_EQ(x.dropped.size(), y.dropped.size()) << what;
  for (std::size_t i = 0; i < x.dropped.size(); i++) {
    EXPECT_EQ(x.dropped[i].what, y.dropped[i].what) << what;
    EXPECT_EQ(x.dropped[i].count, y.dropped[i].count) << what;
  }
}

// The text read whole, in one part; read cut into any number of parts,
// up to a part a line, each on its own thread, it must read the same: a
// statement's place in the file, the lines, points, faces and polylines
// before it, and the first fault come out the same across every cut.
xyzio::result<xyzio::mesh> read_text(const std::string &text)
{
  const xyzio::source from = xyzio::text_source(text, "t.obj");
  xyzio::result<xyzio::mesh> whole = xyzio::read_obj(from, 1, 0);
  for (std::size_t parts = 2; parts <= std::min<std::size_t>(text.size(), 40); parts++)
    expect_same(whole, xyzio::read_obj(from, parts, 0), text + " in " + std::to_string(parts));
  expect_same(whole, xyzio::read_obj(from, text.size() + 1, 0), text + " a part a line");
  return whole;
}

xyzio::mesh read_ok(const std::string &text)
{
  xyzio::result<xyzio::mesh> m = read_text(text);
  EXPECT_TRUE(m.ok()) << text << " -> " << (m.ok() ? "" : m.failure().explanation);
  return m.ok() ? m.value() : xyzio::mesh{};
}

// An index list as its items, for comparing.
std::vector<std::vector<int>> items(const xyzio::index_list &l)
{
  std::vector<std::vector<int>> out;
  for (int k = 0; k < l.count(); k++)
    out.emplace_back(l.data.begin() + l.pointer[k], l.data.begin() + l.pointer[k + 1]);
  return out;
}

std::int64_t dropped(const xyzio::mesh &m, const std::string &what)
{
  for (const xyzio::dropped_part &d : m.dropped)
    if (d.what == what)
      return d.count;
  return 0;
}

const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(obj_read, every_corner_form_names_the_same_points)
{
  for (const char *face :
       { "f 1 2 3 4", "f 1/1 2/2 3/3 4/4", "f 1//7 2//7 3//7 4//7", "f 1/1/1 2/2/2 3/3/3 4/4/4",
         "f -4 -3 -2 -1", "f +1 2 -2 4", "f  1\t2  3 4  # a quad", "f -4/-4/-4 -3//+2 3/1 4" }) {
    xyzio::mesh m = read_ok(square + face + "\n");
    EXPECT_EQ(items(m.faces), (std::vector<std::vector<int>>{ { 0, 1, 2, 3 } })) << face;
  }
}

TEST(obj_read, negative_references_count_back_from_the_points_read_so_far)
{
  xyzio::mesh m = read_ok("v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 5 5 5\nf -1 -2 -3\n");
  EXPECT_EQ(items(m.faces), (std::vector<std::vector<int>>{ { 0, 1, 2 }, { 3, 2, 1 } }));
}

TEST(obj_read, coordinates_are_the_correctly_rounded_doubles_of_their_text)
{
  const char *texts[] = { "2.37912",  "+0.1",
                          "-1e-320",  "1.7976931348623157e308",
                          "4.9e-325", "0.30000000000000004441",
                          "-0",       "1E2" };
  std::string file;
  for (const char *t : texts)
    file += std::string("v ") + t + " " + t + " " + t + "\n";
  xyzio::mesh m = read_ok(file);
  ASSERT_EQ(m.points.count(), 8);
  for (int i = 0; i < 8; i++) {
    const double expected = std::strtod(texts[i][0] == '+' ? texts[i] + 1 : texts[i], nullptr);
    EXPECT_EQ(m.points.xyz[3 * i], expected) << texts[i];
    EXPECT_EQ(std::signbit(m.points.xyz[3 * i]), std::signbit(expected)) << texts[i];
  }
  EXPECT_FALSE(m.floats);
}

TEST(obj_read, w_is_ignored_and_colours_are_kept_when_every_point_has_one)
{
  xyzio::mesh w = read_ok("v 1 2 3 0.5\n");
  EXPECT_EQ(w.points.xyz, (std::vector<double>{ 1, 2, 3 }));
  EXPECT_TRUE(w.colours.empty());

  xyzio::mesh c = read_ok("v 1 2 3 0.1 0.2 0.3\nv 4 5 6 1 0 0.5\n");
  EXPECT_EQ(c.colours.kind, xyzio::colour_kind::reals);
  EXPECT_FALSE(c.colours.alpha);
  EXPECT_EQ(c.colours.values, (std::vector<double>{ 0.1, 0.2, 0.3, 1, 0, 0.5 }));

  // Some points only: the colours go, and the report says so.
  xyzio::mesh some = read_ok("v 1 2 3\nv 4 5 6 1 0 0.5\nv 7 8 9\n");
  EXPECT_TRUE(some.colours.empty());
  EXPECT_TRUE(some.colours.values.empty());
  EXPECT_EQ(dropped(some, "colours, on some points only"), 1);
}

TEST(obj_read, nan_and_infinity_are_kept_for_the_caller)
{
  xyzio::mesh m = read_ok("v nan 0 inf\n");
  EXPECT_TRUE(std::isnan(m.points.xyz[0]));
  EXPECT_TRUE(std::isinf(m.points.xyz[2]));
}

TEST(obj_read, consecutive_polylines_that_meet_are_joined)
{
  const std::string five = square + "v 2 2 2\n";
  struct row {
    const char *statements;
    std::vector<std::vector<int>> lines;
  } rows[] = {
    { "l 1 2\nl 2 3\nl 3 4\n", { { 0, 1, 2, 3 } } },
    { "l 1 2 3\nl 3 4 5\n", { { 0, 1, 2, 3, 4 } } },
    { "l 1 2\nl 3 4\n", { { 0, 1 }, { 2, 3 } } },
    { "l 1 2\nf 1 2 3\nl 2 3\n", { { 0, 1 }, { 1, 2 } } },
    { "l 1 2\ng next\nl 2 3\n", { { 0, 1 }, { 1, 2 } } },
    { "l 1 2\nv 9 9 9\nl 2 3\n", { { 0, 1, 2 } } },
    { "l 1/1 2/2\n", { { 0, 1 } } },
    // What lies between does not part them, and the point may be named
    // either way.
    { "l 1 2\n# note\nvt 0 0\n\nl 2 3\n", { { 0, 1, 2 } } },
    { "l 1 2\nl -4 3\n", { { 0, 1, 2 } } },
    { "l 1 2\np 3\nl 2 3\n", { { 0, 1 }, { 1, 2 } } },
    { "l 1 2\no thing\nl 2 3\n", { { 0, 1 }, { 1, 2 } } },
    { "l 1 2\nl 2 3\nl 4 5\nl 5 1\nl 1 3\n", { { 0, 1, 2 }, { 3, 4, 0, 2 } } },
  };
  for (const row &r : rows)
    EXPECT_EQ(items(read_ok(five + r.statements).lines), r.lines) << r.statements;
}

TEST(obj_read, points_statements_keep_nothing_more_than_the_points)
{
  xyzio::mesh m = read_ok(square + "p 1 2 3 4\n");
  EXPECT_EQ(m.points.count(), 4);
  EXPECT_EQ(m.faces.count(), 0);
  EXPECT_EQ(m.lines.count(), 0);
}

TEST(obj_read, continued_lines_comments_and_line_ends)
{
  xyzio::mesh m = read_ok("# a comment\r\nv 1 \\\n 2 \\\r\n 3\r\nv 4 5 6 # six\n\n  \t\nv 7 8 9");
  EXPECT_EQ(m.points.xyz, (std::vector<double>{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
  // The line counts go on after a continued statement.
  xyzio::result<xyzio::mesh> bad = read_text("v 1 \\\n2 3\nv 1\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().line, 3);
  // A continued statement that fails is placed at its first line.
  xyzio::result<xyzio::mesh> joined = read_text("v 0 0 0\nf 1 \\\n 2 \\\n 9\n");
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.failure().line, 2);
  // A backslash in a comment continues nothing.
  EXPECT_EQ(read_ok("# C:\\models\\\nv 1 2 3\nv 4 5 6 # from D:\\\nv 7 8 9\n").points.count(), 3);
  // A backslash on the last line continues into nothing.
  EXPECT_EQ(read_ok("v 1 2 3 \\").points.count(), 1);
  // Any run of carriage returns may follow the backslash.
  EXPECT_EQ(items(read_ok(square + "f 1 \\\r\r\n2 3\n").faces),
            (std::vector<std::vector<int>>{ { 0, 1, 2 } }));
}

TEST(obj_read, passed_over_statements_are_counted_in_dropped)
{
  xyzio::mesh m = read_ok("mtllib a.mtl\no thing\ng g1\ns 1\nusemtl red\nvt 0 0\nvt 1 0\nvn 0 0 "
                          "1\nvp 0.5\ncstype bezier\nmadeup 1 2\n"
                          + square + "f 1/1/1 2/2/1 3/1/1\n");
  struct row {
    const char *what;
    std::int64_t count;
  } rows[] = {
    { "material libraries", 1 },       { "object names", 1 },         { "groups", 1 },
    { "smoothing groups", 1 },         { "material uses", 1 },        { "texture coordinates", 2 },
    { "parameter-space vertices", 1 }, { "free-form statements", 1 }, { "unknown statements", 1 }
  };
  for (const row &r : rows)
    EXPECT_EQ(dropped(m, r.what), r.count) << r.what;
  EXPECT_EQ(m.dropped.size(), sizeof rows / sizeof rows[0]);
  // Every corner names the normal: kept, not dropped.
  EXPECT_EQ(m.normals.kind, xyzio::normal_kind::per_corner);
  EXPECT_EQ(m.normals.xyz, (std::vector<double>{ 0, 0, 1, 0, 0, 1, 0, 0, 1 }));
  EXPECT_TRUE(read_ok(square + "f 1 2 3\n").dropped.empty());
}

// Normals are kept per corner, in the order of the corners, when every
// corner of every face names one (counting from 1 or back from the last
// read); else none, and the vn statements are dropped.  Each reading is
// also cut into parts (read_text): the same normals in any cut.
TEST(obj_read, normals_are_kept_per_corner_when_every_corner_names_one)
{
  const std::string normals = "vn 0 0 1\nvn 0.1 -0.2 0.3\nvn 1e-310 0 -1\n";
  struct row {
    std::string text;
    std::vector<double> normals; // per corner; none when empty
    std::int64_t dropped;        // vn statements dropped
  } rows[] = {
    { square + normals + "f 1//1 2//2 3//3\nf 1//3 3//2 4//1\n",
      { 0, 0, 1, 0.1, -0.2, 0.3, 1e-310, 0, -1, 1e-310, 0, -1, 0.1, -0.2, 0.3, 0, 0, 1 },
      0 },
    // a/t/n and counting back, normals read between faces.
    { square + "vn 0 0 1\nf 1/1/1 2/1/-1 3/1/1\n" + "vn 0 1 0\nf 1//-1 3//-2 4//2\n",
      { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0 },
      0 },
    // One corner without: none kept.
    { square + normals + "f 1//1 2//2 3//3\nf 1//3 3 4//1\n", {}, 3 },
    { square + normals + "f 1/1 2/1 3/1\n", {}, 3 },
    // No faces: nothing to keep them by.
    { square + normals + "l 1 2\n", {}, 3 },
    // No vn at all: the references are passed over as before.
    { square + "f 1//7 2//7 3//7\n", {}, 0 },
  };
  for (const row &r : rows) {
    const xyzio::mesh m = read_ok(r.text);
    EXPECT_EQ(m.normals.kind,
              r.normals.empty() ? xyzio::normal_kind::none : xyzio::normal_kind::per_corner)
        << r.text;
    EXPECT_EQ(m.normals.xyz, r.normals) << r.text;
    EXPECT_EQ(dropped(m, "normals"), r.dropped) << r.text;
  }
  const struct refusal {
    std::string text;
    long line;
    const char *explanation;
  } refusals[] = {
    { square + "vn 0 0 1\nf 1//1 2//2 3//1\n", 6,
      "face 1 corner 2 refers to normal 2, and there are 1 normals before it" },
    { square + "f 1//1 2//1 3//1\nvn 0 0 1\n", 5,
      "face 1 corner 1 refers to normal 1, and there are 0 normals before it" },
    { square + "vn 0 0 1\nf 1//1 2//-2 3//1\n", 6,
      "face 1 corner 2 refers to normal -2, and there are 1 normals before it" },
    { square + "vn 0 0 1\nf 1/1/0 2//1 3//1\n", 6,
      "face 1 corner 1 refers to normal 0, and there are 1 normals before it" },
    { "vn 0 1\n", 1, "normal 1 has 2 numbers, and a normal needs x y z" },
    { "vn 0 1 2 3\n", 1, "normal 1 has more than 3 numbers (x y z)" },
    { "vn 0 0 1\nvn 0 x 1\n", 2, "normal 2: \"x\" is not a number" },
    { "vn 0 1e999 1\n", 1, "normal 1 has a value that is not finite" },
  };
  for (const refusal &r : refusals) {
    xyzio::result<xyzio::mesh> m = read_text(r.text);
    ASSERT_FALSE(m.ok()) << r.text;
    EXPECT_EQ(m.failure().explanation, r.explanation) << r.text;
    EXPECT_EQ(m.failure().line, r.line) << r.text;
  }
}

// Many normals, cut into parts on threads and past the first arrays the
// normals are made for (each "vn 0 0 0" short as the shortest points), come
// back in their places.
TEST(obj_read, many_normals_read_the_same_in_parts)
{
  constexpr int n = 1200000;
  std::string text;
  std::vector<double> expected;
  for (int i = 0; i < n; i++)
    text += "vn " + std::to_string(i % 10) + " " + std::to_string(i % 7) + " 1\n";
  text += square;
  for (int i = 0; i < 100; i++) {
    const int a = (i * 7919) % n, b = (i * 104729) % n;
    text += "f 1//" + std::to_string(a + 1) + " 2//" + std::to_string(b + 1) + " 3//-1\n";
    for (int k : { a, b, n - 1 })
      expected.insert(expected.end(), { double(k % 10), double(k % 7), 1.0 });
  }
  const xyzio::source from = xyzio::text_source(text, "t.obj");
  const xyzio::result<xyzio::mesh> whole = xyzio::read_obj(from, 1, 1);
  ASSERT_TRUE(whole.ok()) << whole.failure().explanation;
  EXPECT_EQ(whole.value().normals.kind, xyzio::normal_kind::per_corner);
  EXPECT_EQ(whole.value().normals.xyz, expected);
  expect_same(xyzio::read_obj(from), whole, "on every thread");
  expect_same(xyzio::read_obj(from, 100, 4), whole, "100 parts");
}

TEST(obj_read, refusals_name_the_statement_and_the_line)
{
  struct row {
    std::string text;
    long line;
    const char *explanation;
    long item;
  } rows[] = {
    { "v 1 2\n", 1, "point 1 has 2 numbers, and a point needs x y z", -1 },
    { "v\n", 1, "point 1 has 0 numbers, and a point needs x y z", -1 },
    { "v 1 2 x\n", 1, "point 1: \"x\" is not a number", -1 },
    { "v 1 2 3x\n", 1, "point 1: \"3x\" is not a number", -1 },
    { "v 0 0 0\nv 1e999 0 0\n", 2, "point 2 has a coordinate that is not finite", -1 },
    { "v 0 0 0 0 0 1e400\n", 1, "point 1 has a colour that is not finite", -1 },
    { "v 1 2 3 4 5\n", 1, "point 1 has a number count other than 3, 4 (x y z w) or 6 (x y z r g b)",
      -1 },
    { "v 1 2 3 4 5 6 7\n", 1,
      "point 1 has a number count other than 3, 4 (x y z w) or 6 (x y z r g b)", -1 },
    { square + "f 1 2 5\n", 5,
      "face 1 corner 3 refers to point 5, and there are 4 points before it", 1 },
    { square + "f 1 2 3\nf 1 2 -5\n", 6,
      "face 2 corner 3 refers to point -5, and there are 4 points before it", 2 },
    { square + "f 1 2 99999999999999999999\n", 5,
      "face 1 corner 3 refers to point 99999999999999999999, and there are 4 points before it", 1 },
    { square + "f 0 1 2\n", 5,
      "face 1 corner 1 refers to point 0, and references count from 1 (or back from -1)", 1 },
    { "f 1 2 3\n" + square, 1,
      "face 1 corner 1 refers to point 1, and there are 0 points before it", 1 },
    { square + "f 1 2\n", 5, "face 1 has 2 corners, and a face needs 3", 1 },
    { square + "f\n", 5, "face 1 has 0 corners, and a face needs 3", 1 },
    { square + "f 1 2 3/x\n", 5, "face 1 corner 3: \"3/x\" is not a point reference", 1 },
    { square + "f 1 2 3///4\n", 5, "face 1 corner 3: \"3///4\" is not a point reference", 1 },
    { square + "f 1 2 3/\n", 5, "face 1 corner 3: \"3/\" is not a point reference", 1 },
    { square + "f 1 2 +-3\n", 5, "face 1 corner 3: \"+-3\" is not a point reference", 1 },
    { square + "f 1 2 a\n", 5, "face 1 corner 3: \"a\" is not a point reference", 1 },
    { square + "l 1 2\nl 3\n", 6, "polyline 2 has 1 point, and a polyline needs 2", 2 },
    { square + "l 1 9\n", 5,
      "polyline 1 point 2 refers to point 9, and there are 4 points before it", 1 },
    { square + "p 1 5\n", 5,
      "points statement 1 point 2 refers to point 5, and there are 4 points before it", 1 },
    // The first fault in the file is told, whatever follows.
    { "v 0 0 0\nf 1 2 3\nv 1 1 1\nv 1 1 1\nv 1 2\nf 0 0 0\n", 2,
      "face 1 corner 2 refers to point 2, and there are 1 points before it", 1 },
    { square + "f 1 2 3\nv 1 1 1\nl 1 5\nl 5 6\nf 1\n", 8,
      "polyline 2 point 2 refers to point 6, and there are 5 points before it", 2 },
    { "v 0 0 0\n\x01\x02 3\n", 2, "the line holds no OBJ statement: it starts with \"\\x01\\x02\"",
      -1 },
  };
  for (const row &r : rows) {
    xyzio::result<xyzio::mesh> m = read_text(r.text);
    ASSERT_FALSE(m.ok()) << r.text;
    const xyzio::error &e = m.failure();
    EXPECT_EQ(e.title, "OBJ");
    EXPECT_EQ(e.file, "t.obj");
    EXPECT_EQ(e.explanation, r.explanation) << r.text;
    EXPECT_EQ(e.line, r.line) << r.text;
    EXPECT_EQ(e.item, r.item) << r.text;
  }
}

// A file large enough to be read in parts on several threads, written by
// the test with the mesh it holds beside it: blocks of points with colours
// (numbers as the %.17g text of their double, now and then continued on
// the next line), faces in every corner form and counting back, a
// polyline of a few hundred segment statements, groups, points
// statements and comments.
struct large_obj {
  std::string text;
  xyzio::mesh mesh;
};

large_obj large_file(int blocks)
{
  const int block = 1000, segments = 400;
  large_obj out;
  xyzio::mesh &m = out.mesh;
  auto add = [&](const std::string &line) { out.text += line + "\n"; };
  auto number = [](int i) { return " " + std::to_string(i); };
  std::int64_t groups = 0;
  for (int b = 0; b < blocks; b++) {
    const int first = b * block;
    for (int i = first; i < first + block; i++) {
      const double v[6] = { i * 0.001, -i / 7.0, 1e-5 * i * i, (i % 256) / 255.0, 0.5, 1 };
      std::string line = "v";
      for (int j = 0; j < 6; j++) {
        char text[40];
        std::snprintf(text, sizeof text, " %.17g", v[j]);
        line += text;
        if (i % 97 == 5 && j == 1)
          line += " \\\n";
      }
      add(line);
      m.points.xyz.insert(m.points.xyz.end(), v, v + 3);
      m.colours.values.insert(m.colours.values.end(), v + 3, v + 6);
    }
    for (int i = first; i + 2 < first + block; i += 3) {
      add(i % 2 ? "f -" + std::to_string(first + block - i) + number(i + 2) + "/5" + number(i + 3)
                      + "//6"
                : "f" + number(i + 1) + "/1" + number(i + 2) + "//2" + number(i + 3) + "/3/4");
      m.faces.data.insert(m.faces.data.end(), { i, i + 1, i + 2 });
      m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
    }
    if (b % 5 == 0) {
      add("g block" + std::to_string(b));
      groups++;
    }
    for (int k = 0; k < segments; k++)
      add("l" + number(first + k + 1) + number(first + k + 2));
    for (int k = 0; k <= segments; k++)
      m.lines.data.push_back(first + k);
    m.lines.pointer.push_back(static_cast<int>(m.lines.data.size()));
    add("p" + number(first + 1) + " # block " + std::to_string(b));
  }
  m.colours.kind = xyzio::colour_kind::reals;
  m.dropped.push_back({ "groups", groups });
  return out;
}

TEST(obj_read, a_large_file_reads_the_same_in_parts_on_threads)
{
  const large_obj large = large_file(50);
  ASSERT_GT(large.text.size(), 4u << 20) << "too small to be read in parts";
  fixture_dir dir;
  fixture_dir_make(dir);
  const std::string path = dir.path + "/large.obj";
  std::ofstream(path, std::ios::binary) << large.text;
  // Mapped, each page given back once read in the first pass and read
  // again from the file in the second.
  expect_same(xyzio::read_obj(xyzio::file_source(path)), large.mesh, "the file");
  expect_same(xyzio::read_obj(xyzio::text_source(large.text, "t.obj"), 1, 0), large.mesh, "whole");
  expect_same(xyzio::read_obj(xyzio::text_source(large.text, "t.obj"), 100, 0), large.mesh, "100");
  fixture_dir_remove(dir);

  // Faults in the middle and near the end: the first is told, at its line.
  std::string text = large.text;
  const std::size_t middle = text.find("\nf ", text.size() / 2) + 1;
  const std::size_t late = text.rfind("\nv ") + 1;
  text.insert(late, "v 1 2\n");
  text.insert(middle, "f 1 2\n");
  const long line = std::count(text.begin(), text.begin() + middle, '\n') + 1;
  xyzio::result<xyzio::mesh> bad = xyzio::read_obj(xyzio::text_source(text, "t.obj"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().line, line);
  long face = 1;
  for (std::size_t at = 0; (at = text.find("\nf ", at)) < middle - 1; at++)
    face++;
  EXPECT_EQ(bad.failure().item, face);
  const std::string &told = bad.failure().explanation;
  EXPECT_EQ(told.substr(told.find(" has ")), " has 2 corners, and a face needs 3") << told;
}

// Points so short that their doubles take three times their text (and
// six, with colours): the points are first made for what the bytes would
// hold, the parts that meet one past them read again once they are
// whole, and every point, face and polyline lands in its place, in any
// cut; a short point near the start is told as before.
TEST(obj_read, short_points_past_the_first_arrays_are_all_read)
{
  constexpr int n = 1500000;
  for (const bool colours : { false, true }) {
    SCOPED_TRACE(colours ? "coloured" : "plain");
    std::string text;
    xyzio::mesh m;
    for (int i = 0; i < n; i++) {
      const int xyz[3] = { i % 10, i % 7, i % 3 };
      text += "v " + std::to_string(xyz[0]) + " " + std::to_string(xyz[1]) + " "
              + std::to_string(xyz[2]) + (colours ? " 1 0 1\n" : "\n");
      m.points.xyz.insert(m.points.xyz.end(), xyz, xyz + 3);
      if (colours)
        m.colours.values.insert(m.colours.values.end(), { 1, 0, 1 });
    }
    text += "f 1 2 3\nl -1 -2\n";
    m.faces.data = { 0, 1, 2 };
    m.faces.pointer = { 0, 3 };
    m.lines.data = { n - 1, n - 2 };
    m.lines.pointer = { 0, 2 };
    if (colours)
      m.colours.kind = xyzio::colour_kind::reals;
    const xyzio::result<xyzio::mesh> expected(m);
    const xyzio::source from = xyzio::text_source(text, "t.obj");
    expect_same(xyzio::read_obj(from), expected, "on every thread");
    expect_same(xyzio::read_obj(from, 1, 0), expected, "whole");
    expect_same(xyzio::read_obj(from, 100, 4), expected, "100 parts");
    text.replace(text.find("\nv ") + 1, 1, "v 1\nv");
    xyzio::result<xyzio::mesh> bad = xyzio::read_obj(xyzio::text_source(text, "t.obj"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.failure().line, 2);
    EXPECT_EQ(bad.failure().explanation, "point 2 has 1 number, and a point needs x y z");
  }
}

TEST(obj_read, a_missing_file_is_an_error)
{
  xyzio::result<xyzio::mesh> m = xyzio::read_obj(xyzio::file_source("/nonexistent/x.obj"));
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.failure().title, "OBJ");
}

// A mesh with every part the writer writes.
xyzio::mesh every_part()
{
  xyzio::mesh m;
  m.points.xyz = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0.1, 1e-300, -2.5e17, 7, 7, 7, 8, 8, 8 };
  m.faces.data = { 0, 1, 2, 0, 2, 1, 3 };
  m.faces.pointer = { 0, 3, 7 };
  m.lines.data = { 2, 4 };
  m.lines.pointer = { 0, 2 };
  return m;
}

TEST(obj_write, the_text_holds_points_faces_lines_and_lone_points)
{
  xyzio::result<std::string> text = xyzio::obj_bytes(every_part());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0.1 1e-300 -2.5e17\nv 7 7 7\nv 8 8 8\n"
                          "f 1 2 3\nf 1 3 2 4\nl 3 5\np 6\n");
}

TEST(obj_write, what_is_written_reads_back_the_same)
{
  xyzio::mesh m = every_part();
  m.colours.kind = xyzio::colour_kind::reals;
  m.colours.values = { 0.1, 0.2, 0.3, 1, 1, 1, 0, 0, 0, 0.5, 0.25, 0.125, 1, 0, 0, 0, 1, 0 };
  xyzio::result<std::string> text = xyzio::obj_bytes(m);
  ASSERT_TRUE(text.ok());
  xyzio::mesh back = read_ok(text.value());
  EXPECT_EQ(back.points.xyz, m.points.xyz);
  EXPECT_EQ(back.colours.values, m.colours.values);
  EXPECT_EQ(back.colours.kind, xyzio::colour_kind::reals);
  EXPECT_EQ(items(back.faces), items(m.faces));
  EXPECT_EQ(items(back.lines), items(m.lines));
  EXPECT_TRUE(back.dropped.empty());
}

TEST(obj_write, byte_colours_become_reals_and_floats_stay_floats)
{
  xyzio::mesh m;
  m.points.xyz = { 0.1f, 0.2f, 0.3f };
  m.floats = true;
  m.colours.kind = xyzio::colour_kind::bytes;
  m.colours.alpha = true;
  m.colours.values = { 255, 0, 51, 9 };
  xyzio::result<std::string> text = xyzio::obj_bytes(m);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "v 0.1 0.2 0.3 1 0 0.2\np 1\n");
}

TEST(obj_write, refusals_leave_no_file)
{
  struct row {
    xyzio::mesh m;
    const char *explanation;
  };
  std::vector<row> rows(4);
  rows[0].m.points.xyz = { 0, 0, 0, 1, NAN, 0 };
  rows[0].explanation = "point 1 has a coordinate that is not finite";
  rows[1].m.points.xyz = { 0, 0, 1e300 };
  rows[1].m.floats = true;
  rows[1].explanation = "point 0 has a coordinate that is no finite float";
  rows[2].m.points.xyz = { 0, 0, 0 };
  rows[2].m.faces.data = { 0, 0, 3 };
  rows[2].m.faces.pointer = { 0, 3 };
  rows[2].explanation = "face 0 corner 3 refers to point 3, and there are 1 points";
  rows[3].m.points.xyz = { 0, 0, 0 };
  rows[3].m.colours.kind = xyzio::colour_kind::reals;
  rows[3].m.colours.values = { 1, 1 };
  rows[3].explanation = "the colours are not one for each point";
  fixture_dir dir;
  fixture_dir_make(dir);
  for (const row &r : rows) {
    const std::string path = dir.path + "/out.obj";
    xyzio::status s = xyzio::write_obj(r.m, path);
    ASSERT_TRUE(s.has_value()) << r.explanation;
    EXPECT_EQ(s->explanation, r.explanation);
    EXPECT_EQ(s->title, "OBJ");
    EXPECT_EQ(s->file, path);
    DIR *d = opendir(dir.path.c_str());
    int entries = 0;
    while (readdir(d))
      entries++;
    closedir(d);
    EXPECT_EQ(entries, 2) << "something was left in the folder";
  }
  fixture_dir_remove(dir);
}

// Normals go out as vn and f a//n: per corner one vn a corner, per point
// one a point; read back they are per corner, the same bit for bit (a
// per point mesh gives each corner its point's normal).  One not finite
// is refused, naming its point or its face and corner.
TEST(obj_write, normals_are_written_as_vn_and_read_back_per_corner)
{
  xyzio::mesh m = every_part();
  m.normals.kind = xyzio::normal_kind::per_corner;
  m.normals.xyz = { 0.1, -0.0, 1e-310, 0,   0,     1, 0, 1,  0,  1, 0,
                    0,   0.5,  0.5,    0.5, 1e300, 2, 3, -1, -1, -1 };
  xyzio::result<std::string> text = xyzio::obj_bytes(m);
  ASSERT_TRUE(text.ok()) << text.failure().explanation;
  EXPECT_NE(text.value().find("vn 0.1 -0 1e-310\nvn 0 0 1\n"), std::string::npos);
  EXPECT_NE(text.value().find("f 1//1 2//2 3//3\nf 1//4 3//5 2//6 4//7\n"), std::string::npos);
  xyzio::mesh back = read_ok(text.value());
  EXPECT_EQ(back.normals.kind, xyzio::normal_kind::per_corner);
  ASSERT_EQ(back.normals.xyz.size(), m.normals.xyz.size());
  EXPECT_EQ(std::memcmp(back.normals.xyz.data(), m.normals.xyz.data(), m.normals.xyz.size() * 8),
            0);
  EXPECT_TRUE(back.dropped.empty());

  xyzio::mesh p = every_part();
  p.normals.kind = xyzio::normal_kind::per_point;
  p.normals.xyz = { 0, 0, 1, 0, 1, 0, 1, 0, 0, 0.25, 0.5, 0.75, 9, 9, 9, 8, 8, 8 };
  xyzio::result<std::string> points = xyzio::obj_bytes(p);
  ASSERT_TRUE(points.ok()) << points.failure().explanation;
  EXPECT_NE(points.value().find("f 1//1 2//2 3//3\nf 1//1 3//3 2//2 4//4\n"), std::string::npos);
  xyzio::mesh again = read_ok(points.value());
  EXPECT_EQ(again.normals.kind, xyzio::normal_kind::per_corner);
  std::vector<double> by_corner;
  for (int v : p.faces.data)
    by_corner.insert(by_corner.end(), p.normals.xyz.begin() + 3 * v,
                     p.normals.xyz.begin() + 3 * v + 3);
  EXPECT_EQ(again.normals.xyz, by_corner);

  m.normals.xyz[13] = NAN;
  EXPECT_EQ(xyzio::obj_bytes(m).failure().explanation,
            "face 1 corner 2 has a normal value that is not finite");
  p.normals.xyz[4] = INFINITY;
  EXPECT_EQ(xyzio::obj_bytes(p).failure().explanation,
            "point 1 has a normal value that is not finite");
  p.normals.xyz.pop_back();
  EXPECT_EQ(xyzio::obj_bytes(p).failure().explanation, "the normals are not one for each point");
}

TEST(obj_write, the_file_is_the_text_even_when_long)
{
  // Enough points and faces for several pieces of each.
  xyzio::mesh m;
  for (int i = 0; i < 100000; i++)
    m.points.xyz.insert(m.points.xyz.end(), { i * 0.5, -i * 0.25, i * 1e-3 });
  for (int i = 0; i + 2 < 100000; i++) {
    m.faces.data.insert(m.faces.data.end(), { i, i + 1, i + 2 });
    m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
  }
  fixture_dir dir;
  fixture_dir_make(dir);
  const std::string path = dir.path + "/long.obj";
  ASSERT_FALSE(xyzio::write_obj(m, path).has_value());
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), xyzio::obj_bytes(m).value());
  xyzio::result<xyzio::mesh> back = xyzio::read_obj(xyzio::file_source(path));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().points.xyz, m.points.xyz);
  EXPECT_EQ(back.value().faces.data, m.faces.data);
  fixture_dir_remove(dir);
}

} // namespace
