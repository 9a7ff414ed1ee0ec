// The colour columns of a point file: when a file says it holds colours,
// what is read from it, the refusals with their lines, the writers' text,
// and the viewers' loading of a coloured file, which sees only the points.
#include "api/xyzio_write.hpp"
#include "capture.hpp"
#include "fixture_test.hpp"
#include "sets/point_colours.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// Follows colours from a point file into memory and back out. Reading takes a text or file source
// and a choice of columns, and returns either the colours or a failure with title, explanation,
// file and line. Writing takes the colours through the options next to the points and returns a
// status that is set only on refusal, so success is tested with ASSERT_FALSE. Colours lie flat in
// point order, apart from the coordinates, and the viewers' loader must give the same points with
// or without them.
class point_colours : public fixture_test {};

// Reads from memory under the name "p.xyz", which the refusal test expects back as the failure's
// file.
xyzio::result<xyzio::point_colours>
colours_of(const std::string &text, xyzio::colour_columns columns = xyzio::colour_columns::as_said)
{
  return xyzio::read_point_colours(xyzio::text_source(text, "p.xyz"), columns);
}

// With this choice colours are read only if the first line of the file is the comment naming the
// six columns; the same comment further down has no effect. With xyzrgb they are read without that
// comment, and with xyz they are left alone even if it is there.
const xyzio::colour_columns as_said = xyzio::colour_columns::as_said;
const xyzio::colour_columns xyzrgb = xyzio::colour_columns::xyzrgb;
const xyzio::colour_columns xyz = xyzio::colour_columns::xyz;

TEST_F(point_colours, read_only_when_said)
{
  const std::vector<double> none;
  // Two points with three values each, red, green and blue, in file order.
  const std::vector<double> two = { 255, 0, 7, 1, 2, 3 };
  const struct {
    const char *name;
    // Case and spacing of the naming comment do not matter, but its words do: an added "alpha"
    // makes it an ordinary comment. Numbers after the sixth on a data line are ignored.
    const char *text;
    xyzio::colour_columns columns;
    std::vector<double> values; // empty with kind none when the file holds none
    bool coloured;
  } cases[] = {
    { "said", "# x y z red green blue\n0 0 0 255 0 7\n1 1 1 1 2 3\n", as_said, two, true },
    { "said with other spacing and case",
      "#X  Y\tz Red GREEN blue \n\n0 0 0 255 0 7\n1 1 1 1 2 3\n", as_said, two, true },
    { "said, more numbers after the colours",
      "# x y z red green blue\n0 0 0 255 0 7 9\n1 1 1 1 2 3 .5\n", as_said, two, true },
    { "said, comments between the data",
      "# x y z red green blue\n0 0 0 255 0 7\n# c\n1 1 1 1 2 3\n", as_said, two, true },
    { "said, no points", "# x y z red green blue\n", as_said, none, true },
    { "not said", "0 0 0 255 0 7\n1 1 1 1 2 3\n", as_said, none, false },
    { "said by a second comment line", "# scan\n# x y z red green blue\n0 0 0 255 0 7\n", as_said,
      none, false },
    { "said after the data", "0 0 0 255 0 7\n# x y z red green blue\n1 1 1 1 2 3\n", as_said, none,
      false },
    { "normals", "# x y z nx ny nz\n0 0 0 0 0 1\n1 1 1 1 0 0\n", as_said, none, false },
    { "one more word", "# x y z red green blue alpha\n0 0 0 255 0 7\n", as_said, none, false },
    { "xyz: said but not wanted", "# x y z red green blue\n0 0 0 255 0 7\n", xyz, none, false },
    { "xyzrgb without the line", "0 0 0 255 0 7\n1 1 1 1 2 3\n", xyzrgb, two, true },
    { "xyzrgb after another comment", "# scan\n0 0 0 255 0 7\n1 1 1 1 2 3\n", xyzrgb, two, true },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::result<xyzio::point_colours> read = colours_of(c.text, c.columns);
    ASSERT_TRUE(read.ok()) << read.failure().explanation;
    // The kind is checked apart from the values because a file that names the columns but has no
    // points is still coloured, with an empty list.
    EXPECT_EQ(read.value().kind, c.coloured ? xyzio::colour_kind::bytes : xyzio::colour_kind::none);
    EXPECT_FALSE(read.value().alpha);
    EXPECT_EQ(read.value().values, c.values);
  }
}

TEST_F(point_colours, refusals_name_the_line)
{
  const char *six = "The line does not hold six numbers: x, y, z, red, green and blue.";
  const struct {
    const char *name;
    const char *text;
    xyzio::colour_columns columns;
    // Counted from 1 over all lines of the text, with comments and blank ones: in the first case
    // the naming line is 1, the blank 2, the good point 3 and the refused one 4.
    long line;
    // A value refusal names the column: in "0 0 0 0 0.5 1" red is 0 and passes, so green is the
    // one reported.
    std::string explanation;
  } cases[] = {
    { "no colours on a line", "# x y z red green blue\n\n0 0 0 1 2 3\n1 1 1\n", as_said, 4, six },
    { "two colours", "# x y z red green blue\n0 0 0 1 2\n", as_said, 2, six },
    { "a word for a colour", "# x y z red green blue\n0 0 0 1 two 3\n", as_said, 2, six },
    { "above 255", "# x y z red green blue\n0 0 0 1 2 256\n", as_said, 2,
      "The blue value 256 is not an integer from 0 to 255." },
    { "negative", "# x y z red green blue\n0 0 0 -1 2 3\n", as_said, 2,
      "The red value -1 is not an integer from 0 to 255." },
    { "normals taken as colours", "0 0 0 0 0.5 1\n", xyzrgb, 1,
      "The green value 0.5 is not an integer from 0 to 255." },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::result<xyzio::point_colours> read = colours_of(c.text, c.columns);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().title, "XYZ_COLOUR_READ");
    EXPECT_EQ(read.failure().explanation, c.explanation);
    EXPECT_EQ(read.failure().file, "p.xyz");
    EXPECT_EQ(read.failure().line, c.line);
  }
  // A file that cannot be opened comes back as a failure like the others, not as a fatal end.
  xyzio::result<xyzio::point_colours> missing =
      xyzio::read_point_colours(xyzio::file_source(dir.path + "/none.xyz"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().explanation,
            "Cannot open the input file \"" + dir.path + "/none.xyz\".");
}

TEST_F(point_colours, the_viewers_load_a_coloured_file_as_its_points)
{
  const std::string coloured =
      "# x y z red green blue\n1 2 3 255 0 0\n3 6 11 0 0 255\n0 1 2 9 9 9\n";
  const std::string plain = "1 2 3\n3 6 11\n0 1 2\n";
  for (const viewer_profile *viewer : { &meshspin_profile, &wirespin_profile }) {
    SCOPED_TRACE(viewer->name);
    std::vector<double> loaded[2];
    std::string report[2];
    const std::string *texts[2] = { &coloured, &plain };
    // Both texts are written to the same p.xyz in turn, so a path in the report cannot make the
    // two reports differ.
    for (int k = 0; k < 2; k++) {
      fixture_write(dir, "p.xyz", *texts[k]);
      int point_num = 0;
      double *xyz = nullptr;
      // The loader gets the path without its extension and finds p.xyz from it.
      report[k] =
          capture_stdout([&]() { viewer_load_points(*viewer, dir.path + "/p", point_num, xyz); });
      // Copied before the release below, because the loader hands over an array that the caller
      // must delete[].
      loaded[k].assign(xyz, xyz + 3 * point_num);
      delete[] xyz;
    }
    // Three points of three coordinates; without this check two empty results would also count as
    // equal.
    EXPECT_EQ(loaded[0].size(), 9u);
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(report[0], report[1]);
  }
}

// Wraps the values as byte colours without checking them, so that the refusal cases can hold NaN,
// fractions or a wrong number of values.
xyzio::point_colours bytes_of(std::vector<double> values)
{
  xyzio::point_colours colours;
  colours.kind = xyzio::colour_kind::bytes;
  colours.values = std::move(values);
  return colours;
}

TEST_F(point_colours, written_after_their_line)
{
  const xyzio::point_set two = { { 0, 0.5, 1, -2, 3, 4 } };
  xyzio::point_colours reals;
  reals.kind = xyzio::colour_kind::reals;
  // With alpha each point has four values, so the eight below serve two points and every fourth is
  // dropped. The second point's 0.2, 0.001 and 0.999 times 255 are 51, 0.255 and 254.745, written
  // as 51, 0 and 255.
  reals.alpha = true;
  // 0.5 of 255 is 127.5, whose nearest byte is 128; beyond 0..1 is the end.
  reals.values = { 0.5, 1.2, -0.1, 0.3, 0.2, 0.001, 0.999, 0.25 };
  const xyzio::point_colours bytes = bytes_of({ 255, 0, 7, 1, 2, 3 });
  const xyzio::point_colours none;
  const struct {
    const char *name;
    // The options take a pointer, so the colours must live until the write is done. Colours of
    // kind none are allowed and give the bare points.
    const xyzio::point_colours *colours;
    std::vector<std::string> comments;
    // For text that goes on from an earlier part: neither the naming line nor the comments are
    // written, only the points.
    bool continued;
    const char *text;
  } cases[] = {
    { "bytes", &bytes, {}, false, "# x y z red green blue\n0 0.5 1 255 0 7\n-2 3 4 1 2 3\n" },
    { "reals as the nearest byte, alpha left out",
      &reals,
      {},
      false,
      "# x y z red green blue\n0 0.5 1 128 255 0\n-2 3 4 51 0 255\n" },
    { "the line before the comments",
      &bytes,
      { "scan" },
      false,
      "# x y z red green blue\n# scan\n0 0.5 1 255 0 7\n-2 3 4 1 2 3\n" },
    { "continued", &bytes, { "scan" }, true, "0 0.5 1 255 0 7\n-2 3 4 1 2 3\n" },
    { "none", &none, {}, false, "0 0.5 1\n-2 3 4\n" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::write_options options;
    options.comments = c.comments;
    options.colours = c.colours;
    options.continued = c.continued;
    std::string out;
    ASSERT_FALSE(xyzio::append_points(out, two, options));
    EXPECT_EQ(out, c.text);
  }

  // An index file of the same options holds no colours' line.
  xyzio::write_options options;
  // The same options may serve the points and their index file, so the index writer has to ignore
  // the colours.
  options.colours = &bytes;
  xyzio::index_list face;
  face.data = { 0, 1, 0 };
  face.pointer = { 0, 3 };
  std::string faces;
  ASSERT_FALSE(xyzio::append_index(faces, xyzio::index_kind::faces, face, options));
  EXPECT_EQ(faces, "0 1 0\n");
}

TEST_F(point_colours, writer_refusals_and_a_file_read_back)
{
  const xyzio::point_set two = { { 0, 0, 0, 1, 1, 1 } };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    xyzio::point_colours colours;
    std::string explanation;
    // The line the bad value would have had in the output: the naming line is 1, point 0 is on 2
    // and point 1 on 3. It is 0 when the refusal concerns the whole set, as with three values, one
    // colour, for two points.
    long line;
  } cases[] = {
    { "too few", bytes_of({ 1, 2, 3 }), "There are 1 colours for 2 points.", 0 },
    { "NaN", bytes_of({ 1, 2, 3, 4, nan, 6 }), "Point 1 has a colour that is NaN.", 3 },
    { "a byte above 255", bytes_of({ 1, 2, 300, 4, 5, 6 }),
      "Point 0 has a colour that is not an integer from 0 to 255.", 2 },
    { "a byte not whole", bytes_of({ 1, 2, 3, 4, 5, 6.5 }),
      "Point 1 has a colour that is not an integer from 0 to 255.", 3 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::write_options options;
    options.colours = &c.colours;
    const std::string path = dir.path + "/w.xyz";
    xyzio::status s = xyzio::write_points(path, two, options);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->explanation, c.explanation);
    EXPECT_EQ(s->line, c.line);
    // A refused write must leave no file behind. The cases share one path, so a leftover would
    // also spoil the check of the next case.
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  const xyzio::point_colours bytes = bytes_of({ 10, 20, 30, 40, 50, 60 });
  xyzio::write_options options;
  options.colours = &bytes;
  // Takes the path without extension and puts the points in set.xyz; the index list is a single
  // line joining points 0 and 1.
  ASSERT_FALSE(xyzio::write_set(dir.path + "/set", two, xyzio::index_kind::lines,
                                xyzio::index_list{ { 0, 2 }, { 0, 1 } }, options));
  // No columns are given, so the colours are found only if the writer has put the naming line
  // first.
  xyzio::result<xyzio::point_colours> back =
      xyzio::read_point_colours(xyzio::file_source(dir.path + "/set.xyz"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().values, bytes.values);
  // The same file read as plain points must give the coordinates alone, with the colour columns
  // skipped.
  xyzio::result<xyzio::point_set> points = xyzio::read_points(dir.path + "/set.xyz");
  ASSERT_TRUE(points.ok());
  EXPECT_EQ(points.value().xyz, two.xyz);
}

} // namespace
