// The library's set writer (api/set_write.hpp): sets of many pieces
// written through the public write_set and from a mesh, their texts
// computed here; a piece refused keeping the old set; the files a set
// replaces and removes; points and faces written early.
#include "api/set_write.hpp"
#include "api/xyzio_write.hpp"
#include "fixture_test.hpp"
#include "sets/point_colours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

class set_write : public fixture_test {};

// More lines than three pieces of the writer hold.
constexpr int many = 20000;

std::set<std::string> names_in(const std::string &folder)
{
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Point i at (i, i + 0.5, -3), whose text is plain to write here.
xyzio::point_set points_of(int n)
{
  xyzio::point_set points;
  for (int i = 0; i < n; i++)
    points.xyz.insert(points.xyz.end(), { double(i), i + 0.5, -3.0 });
  return points;
}

std::string points_text(int n)
{
  std::string text;
  for (int i = 0; i < n; i++)
    text += std::to_string(i) + " " + std::to_string(i) + ".5 -3\n";
  return text;
}

// Face k is k, k + 1, k + 2 (as a line, k, k + 1).
xyzio::index_list strip_of(int n, int corners)
{
  xyzio::index_list list;
  for (int k = 0; k + corners <= n; k++) {
    for (int c = 0; c < corners; c++)
      list.data.push_back(k + c);
    list.pointer.push_back(static_cast<int>(list.data.size()));
  }
  return list;
}

std::string strip_text(int n, int corners)
{
  std::string text;
  for (int k = 0; k + corners <= n; k++)
    for (int c = 0; c < corners; c++)
      text += std::to_string(k + c) + (c + 1 < corners ? " " : "\n");
  return text;
}

xyzio::mesh strip_mesh(int n)
{
  xyzio::mesh m;
  m.points = points_of(n);
  m.faces = strip_of(n, 3);
  m.lines = strip_of(n, 2);
  return m;
}

// Each file of a set of many pieces holds the comments once, at its
// start, and the colours' line once, before them.
TEST_F(set_write, many_pieces_through_write_set_read_as_one_text)
{
  const std::string prefix = dir.path + "/big";
  xyzio::write_options options;
  options.comments = { "made by the test", "" };
  const std::string comments = "# made by the test\n#\n";
  ASSERT_FALSE(xyzio::write_set(prefix, points_of(many), xyzio::index_kind::faces,
                                strip_of(many, 3), options));
  EXPECT_EQ(fixture_read(prefix + ".xyz"), comments + points_text(many));
  EXPECT_EQ(fixture_read(prefix + ".xyzf"), comments + strip_text(many, 3));

  xyzio::point_colours colours;
  colours.kind = xyzio::colour_kind::bytes;
  std::string coloured = std::string(xyzio::colour_line) + "\n" + comments;
  const std::string plain = points_text(many);
  std::size_t at = 0;
  for (int i = 0; i < many; i++) {
    colours.values.insert(colours.values.end(), { double(i % 256), double(i / 256 % 256), 7.0 });
    const std::size_t end = plain.find('\n', at);
    coloured += plain.substr(at, end - at) + " " + std::to_string(i % 256) + " "
                + std::to_string(i / 256 % 256) + " 7\n";
    at = end + 1;
  }
  options.colours = &colours;
  ASSERT_FALSE(xyzio::write_set(prefix, points_of(many), xyzio::index_kind::lines,
                                strip_of(many, 2), options));
  EXPECT_EQ(fixture_read(prefix + ".xyz"), coloured);
  EXPECT_EQ(fixture_read(prefix + ".xyzl"), comments + strip_text(many, 2));
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "big.xyz", "big.xyzl" }));
}

// A set that goes on from an earlier text has no lines before its data,
// in either file.
TEST_F(set_write, a_continued_set_leaves_out_the_comments)
{
  const std::string prefix = dir.path + "/more";
  xyzio::write_options options;
  options.comments = { "not written" };
  options.continued = true;
  ASSERT_FALSE(
      xyzio::write_set(prefix, points_of(4), xyzio::index_kind::faces, strip_of(4, 3), options));
  EXPECT_EQ(fixture_read(prefix + ".xyz"), points_text(4));
  EXPECT_EQ(fixture_read(prefix + ".xyzf"), strip_text(4, 3));
}

// A value refused in a piece far into a file is told with its numbers
// from the file's start, and the old set stays whole, with nothing
// beside it.
TEST_F(set_write, a_refused_piece_keeps_the_old_set)
{
  const std::string prefix = dir.path + "/set";
  fixture_write(dir, "set.xyz", "old points\n");
  fixture_write(dir, "set.xyzf", "old faces\n");
  fixture_write(dir, "set.xyzl", "old lines\n");
  const struct {
    const char *name;
    int point; // made NaN, or -1
    int face;  // made to refer to point -1, or -1
    const char *file;
    const char *explanation;
    long line;
    long item;
  } cases[] = {
    { "a point", 17000, -1, ".xyz", "Point 17000 has a coordinate that is NaN.", 17001, 17000 },
    { "a face", -1, 9000, ".xyzf",
      "The face 9000 refers to point -1, but there is no point below 0.", 9001, 9000 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::mesh m = strip_mesh(many);
    if (c.point >= 0)
      m.points.xyz[3 * static_cast<std::size_t>(c.point) + 1] = NAN;
    if (c.face >= 0)
      m.faces.data[3 * static_cast<std::size_t>(c.face) + 2] = -1;
    xyzio::written_files written{ { "untouched" }, {}, {} };
    xyzio::status s = xyzio::write_mesh_set(prefix, m, &written);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->file, prefix + c.file);
    EXPECT_EQ(s->explanation, c.explanation);
    EXPECT_EQ(s->line, c.line);
    EXPECT_EQ(s->item, c.item);
    EXPECT_EQ(written.files, std::vector<std::string>{ "untouched" });
    EXPECT_EQ(fixture_read(prefix + ".xyz"), "old points\n");
    EXPECT_EQ(fixture_read(prefix + ".xyzf"), "old faces\n");
    EXPECT_EQ(fixture_read(prefix + ".xyzl"), "old lines\n");
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "set.xyz", "set.xyzf", "set.xyzl" }));
  }
}

// A mesh's set holds the files it has something for; the old files of
// the others go in the same step, and both lists say so.
TEST_F(set_write, a_mesh_set_names_what_it_wrote_and_removed)
{
  const std::string prefix = dir.path + "/m";
  xyzio::mesh m = strip_mesh(5);
  xyzio::written_files written;
  ASSERT_FALSE(xyzio::write_mesh_set(prefix, m, &written));
  EXPECT_EQ(written.files,
            (std::vector<std::string>{ prefix + ".xyz", prefix + ".xyzf", prefix + ".xyzl" }));
  EXPECT_TRUE(written.removed.empty());
  EXPECT_EQ(fixture_read(prefix + ".xyzf"), strip_text(5, 3));
  EXPECT_EQ(fixture_read(prefix + ".xyzl"), strip_text(5, 2));

  m.faces = xyzio::index_list{};
  m.lines = xyzio::index_list{};
  m.floats = true;
  m.points.xyz[0] = 0.1;
  ASSERT_FALSE(xyzio::write_mesh_set(prefix, m, &written));
  EXPECT_EQ(written.files, std::vector<std::string>{ prefix + ".xyz" });
  EXPECT_EQ(written.removed, (std::vector<std::string>{ prefix + ".xyzf", prefix + ".xyzl" }));
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{ "m.xyz" });
  // Floats are written as the floats they are.
  EXPECT_EQ(fixture_read(prefix + ".xyz").substr(0, 13), "0.1 0.5 -3\n1 ");
}

// Points and faces written early count when the mesh holds them as they
// were; points the mesh no longer holds are written again from it, and a
// writer dropped unfinished leaves the old set and nothing beside it.
TEST_F(set_write, early_points_and_faces)
{
  const xyzio::mesh whole = strip_mesh(many);
  const std::string reference = dir.path + "/reference";
  ASSERT_FALSE(xyzio::write_mesh_set(reference, whole));

  {
    const std::string prefix = dir.path + "/early";
    xyzio::mesh m = whole;
    xyzio::set_writer writer(prefix);
    writer.write_points(m.points, false);
    const int half = m.faces.count() / 2;
    xyzio::index_list first, second;
    for (int k = 0; k < m.faces.count(); k++) {
      xyzio::index_list &batch = k < half ? first : second;
      batch.data.insert(batch.data.end(), m.faces.data.begin() + m.faces.pointer[k],
                        m.faces.data.begin() + m.faces.pointer[k + 1]);
      batch.pointer.push_back(static_cast<int>(batch.data.size()));
    }
    writer.write_faces(first);
    writer.write_faces(second);
    EXPECT_FALSE(std::filesystem::exists(prefix + ".xyz"));
    ASSERT_FALSE(writer.finish(m));
    for (const char *suffix : { ".xyz", ".xyzf", ".xyzl" })
      EXPECT_EQ(fixture_read(prefix + suffix), fixture_read(reference + suffix)) << suffix;
    EXPECT_EQ(writer.written().files.size(), 3u);
  }
  {
    const std::string prefix = dir.path + "/again";
    xyzio::point_set before = points_of(3);
    xyzio::set_writer writer(prefix);
    writer.write_points(before, false);
    ASSERT_FALSE(writer.finish(whole));
    EXPECT_EQ(fixture_read(prefix + ".xyz"), points_text(many));
  }
  {
    const std::string prefix = dir.path + "/reference";
    xyzio::mesh m = strip_mesh(7);
    xyzio::set_writer writer(prefix);
    writer.write_points(m.points, false);
    writer.write_faces(m.faces);
  }
  EXPECT_EQ(fixture_read(reference + ".xyz"), points_text(many));
  EXPECT_EQ(fixture_read(reference + ".xyzf"), strip_text(many, 3));
  EXPECT_EQ(fixture_read(reference + ".xyzl"), strip_text(many, 2));
  EXPECT_EQ(names_in(dir.path),
            (std::set<std::string>{ "reference.xyz", "reference.xyzf", "reference.xyzl",
                                    "early.xyz", "early.xyzf", "early.xyzl", "again.xyz",
                                    "again.xyzl", "again.xyzf" }));
}

} // namespace
