// Every writer writes only what its own reader reads back: each value
// that is hard for a format (not finite, subnormal, -0, the largest
// double, colours beyond a byte, real colours outside what the format
// holds) is either written and read back by the library's reader equal
// to the bit, or refused before anything is written, with the number of
// its point, and no file is left.  One table of cases, each with what
// every writer does with it.
#include "api/xyzio_read.hpp"
#include "api/xyzio_write.hpp"
#include "capture.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "sets/point_colours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using dbl = std::numeric_limits<double>;

// How a format keeps a colour: as given (OFF, PLY), as a real from 0 to 1
// (OBJ: bytes over 255), as a byte (our points file: a real as its
// nearest byte, below 0 as 0 and above 1 as 255), or not at all (STL).
enum class colour_room { as_given, unit_reals, bytes, none };

struct writer {
  const char *name;
  const char *extension;
  bool floats; // coordinates held as floats
  colour_room colours;
  std::function<xyzio::status(const xyzio::mesh &, const std::string &)> write;
  std::function<xyzio::result<xyzio::mesh>(const std::string &)> read;
};

xyzio::ply_write_options ply_as(xyzio::ply_encoding encoding)
{
  xyzio::ply_write_options options;
  options.encoding = encoding;
  return options;
}

// Our points file, read back with its colours.
xyzio::result<xyzio::mesh> read_our_points(const std::string &path)
{
  xyzio::result<xyzio::point_set> points = xyzio::read_points(path);
  if (!points)
    return points.failure();
  xyzio::result<xyzio::point_colours> colours = xyzio::read_point_colours(xyzio::file_source(path));
  if (!colours)
    return colours.failure();
  xyzio::mesh m;
  m.points = points.value();
  m.colours = colours.value();
  return m;
}

template <typename Read>
std::function<xyzio::result<xyzio::mesh>(const std::string &)> from_file(Read read)
{
  return [read](const std::string &path) { return read(xyzio::file_source(path)); };
}

// The columns of the table below, in its order.
std::vector<writer> writers()
{
  const auto ply = [](xyzio::ply_encoding e) {
    return [e](const xyzio::mesh &m, const std::string &path) {
      return xyzio::write_ply(m, path, ply_as(e));
    };
  };
  const auto stl = [](bool ascii) {
    return [ascii](const xyzio::mesh &m, const std::string &path) {
      return xyzio::write_stl(m, path, { ascii });
    };
  };
  const auto read_obj = [](const xyzio::source &from) { return xyzio::read_obj(from); };
  const auto off = [](const xyzio::mesh &m, const std::string &path) {
    return xyzio::write_off(m, path);
  };
  const auto obj = [](const xyzio::mesh &m, const std::string &path) {
    return xyzio::write_obj(m, path);
  };
  return {
    { "OFF", "off", false, colour_room::as_given, off, from_file(xyzio::read_off) },
    { "ASCII PLY", "ply", false, colour_room::as_given, ply(xyzio::ply_encoding::ascii),
      from_file(xyzio::read_ply) },
    { "binary PLY", "ply", false, colour_room::as_given,
      ply(xyzio::ply_encoding::binary_little_endian), from_file(xyzio::read_ply) },
    { "big-endian PLY", "ply", false, colour_room::as_given,
      ply(xyzio::ply_encoding::binary_big_endian), from_file(xyzio::read_ply) },
    { "OBJ", "obj", false, colour_room::unit_reals, obj, from_file(read_obj) },
    { "binary STL", "stl", true, colour_room::none, stl(false), from_file(xyzio::read_stl) },
    { "ASCII STL", "stl", true, colour_room::none, stl(true), from_file(xyzio::read_stl) },
    { "our points file", "xyz", false, colour_room::bytes,
      [](const xyzio::mesh &m, const std::string &path) {
        xyzio::write_options options;
        options.floats = m.floats;
        options.colours = m.colours.empty() ? nullptr : &m.colours;
        return xyzio::write_points(path, m.points, options);
      },
      read_our_points },
  };
}

enum class what { coordinate, colour };

// A value put in the y of point 1 (its green, for a colour) of a
// triangle, and for each writer of the table, in its order, 'w' (written
// and read back) or 'r' (refused).
struct value_case {
  const char *name;
  what where;
  xyzio::colour_kind kind; // of the colours; none: the mesh has none
  double value;
  const char *outcomes; // OFF, ASCII PLY, binary PLY, big-endian PLY, OBJ, STL, STL, ours
  bool floats = false;  // the mesh holds floats
};

const double nan = dbl::quiet_NaN();
const double inf = dbl::infinity();
const xyzio::colour_kind no_colours = xyzio::colour_kind::none;
const xyzio::colour_kind bytes = xyzio::colour_kind::bytes;
const xyzio::colour_kind reals = xyzio::colour_kind::reals;

const value_case cases[] = {
  { "NaN", what::coordinate, no_colours, nan, "rrrrrrrr" },
  { "infinity", what::coordinate, no_colours, inf, "rrrrrrrr" },
  { "minus infinity", what::coordinate, no_colours, -inf, "rrrrrrrr" },
  // A float holds no such small value but 0.
  { "the smallest subnormal", what::coordinate, no_colours, dbl::denorm_min(), "wwwwwrrw" },
  { "a subnormal", what::coordinate, no_colours, 3 * dbl::denorm_min() + dbl::min() / 4,
    "wwwwwrrw" },
  { "a float's subnormal", what::coordinate, no_colours, 1e-40, "wwwwwwww" },
  { "-0", what::coordinate, no_colours, -0.0, "wwwwwwww" },
  { "the largest double", what::coordinate, no_colours, dbl::max(), "wwwwwrrw" },
  { "the lowest double", what::coordinate, no_colours, dbl::lowest(), "wwwwwrrw" },
  { "beyond the floats of a float mesh", what::coordinate, no_colours, 1e39, "rrrrrrrr", true },
  { "a double's subnormal in a float mesh", what::coordinate, no_colours, dbl::denorm_min(),
    "rrrrrrrr", true },
  { "the largest float of a float mesh", what::coordinate, no_colours,
    std::numeric_limits<float>::max(), "wwwwwwww", true },
  { "a byte 255", what::colour, bytes, 255, "wwwwwwww" },
  { "a byte 0", what::colour, bytes, 0, "wwwwwwww" },
  { "a byte 256", what::colour, bytes, 256, "rrrrrwwr" },
  { "a byte -1", what::colour, bytes, -1, "rrrrrwwr" },
  { "a byte 2.5", what::colour, bytes, 2.5, "rrrrrwwr" },
  { "a byte NaN", what::colour, bytes, nan, "rrrrrwwr" },
  { "a real NaN", what::colour, reals, nan, "rrrrrwwr" },
  { "a real infinity", what::colour, reals, inf, "rrrrrwww" },
  { "a real minus infinity", what::colour, reals, -inf, "rrrrrwww" },
  { "a real 1.5", what::colour, reals, 1.5, "wwwwrwww" },
  { "a real -0.5", what::colour, reals, -0.5, "wwwwrwww" },
  { "a real -0", what::colour, reals, -0.0, "wwwwwwww" },
  { "a real 1", what::colour, reals, 1.0, "wwwwwwww" },
  { "a real 0.5", what::colour, reals, 0.5, "wwwwwwww" },
  { "a real 0.1, no float", what::colour, reals, 0.1, "wwwwwwww" },
  { "a real beyond the floats", what::colour, reals, 1e300, "wwwwrwww" },
  { "the largest double as a real", what::colour, reals, dbl::max(), "wwwwrwww" },
  { "a real subnormal", what::colour, reals, dbl::denorm_min(), "wwwwwwww" },
};

xyzio::mesh triangle_with(const value_case &c)
{
  xyzio::mesh m;
  m.points.xyz = { 1, 2, 3, 4, 5, 6, 7, 9, 8 };
  m.faces.data = { 0, 1, 2 };
  m.faces.pointer = { 0, 3 };
  m.floats = c.floats;
  if (c.kind != no_colours) {
    m.colours.kind = c.kind;
    const double other = c.kind == bytes ? 51 : 0.25;
    m.colours.values.assign(9, other);
  }
  if (c.where == what::coordinate)
    m.points.xyz[4] = c.value;
  else
    m.colours.values[4] = c.value;
  return m;
}

// What the format holds of the value: the same bits, or the float, the
// real or the byte it becomes.  STL's reader joins the corners at one
// position, -0 taken as 0, and keeps 0.
double held(const writer &w, const value_case &c)
{
  if (c.where == what::coordinate && w.floats)
    return static_cast<float>(c.value) + 0.0f;
  if (c.where == what::coordinate)
    return c.floats ? static_cast<float>(c.value) : c.value;
  if (w.colours == colour_room::unit_reals && c.kind == bytes)
    return c.value / 255;
  if (w.colours == colour_room::bytes)
    return xyzio::colour_byte(c.kind, c.value);
  return c.value;
}

bool same_bits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class writer_values : public testing::Test {
protected:
  fixture_dir dir;
  void SetUp() override { fixture_dir_make(dir); }
  void TearDown() override { fixture_dir_remove(dir); }
};

void expect_read_back(const writer &w, const value_case &c, const std::string &path)
{
  xyzio::result<xyzio::mesh> back = w.read(path);
  ASSERT_TRUE(back.ok()) << "written, and its reader refuses it: " << back.failure().explanation;
  const xyzio::mesh &m = back.value();
  ASSERT_EQ(m.points.count(), 3);
  if (c.where == what::coordinate) {
    // A float written as text reads back as that float, as a double
    // reader rounds its text.
    const double y = c.floats ? static_cast<float>(m.points.xyz[4]) : m.points.xyz[4];
    EXPECT_TRUE(same_bits(y, held(w, c)))
        << "read back " << m.points.xyz[4] << ", written " << c.value;
    return;
  }
  if (w.colours == colour_room::none) {
    EXPECT_TRUE(m.colours.empty());
    return;
  }
  ASSERT_EQ(m.colours.values.size(), 9u);
  EXPECT_TRUE(same_bits(m.colours.values[4], held(w, c)))
      << "read back " << m.colours.values[4] << ", written " << c.value;
}

// One value through one writer; a file written is removed after.
void expect_outcome(const writer &w, const value_case &c, char outcome, const std::string &folder)
{
  SCOPED_TRACE(std::string(w.name) + ", " + c.name);
  const std::string path = folder + "/values." + w.extension;
  xyzio::status s = w.write(triangle_with(c), path);
  if (outcome == 'w') {
    EXPECT_FALSE(s.has_value()) << s->explanation;
    if (!s)
      expect_read_back(w, c, path);
    unlink(path.c_str());
    return;
  }
  EXPECT_TRUE(s.has_value()) << "written, and the file holds\n" << fixture_read(path);
  unlink(path.c_str());
  if (!s)
    return;
  EXPECT_TRUE(std::regex_search(s->explanation, std::regex("\\b[Pp]oint 1\\b"))) << s->explanation;
  EXPECT_EQ(s->item, 1);
  EXPECT_EQ(s->file, path);
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{});
}

TEST_F(writer_values, each_hard_value_is_read_back_to_the_bit_or_refused_with_its_point)
{
  const std::vector<writer> table = writers();
  for (const value_case &c : cases) {
    ASSERT_EQ(std::strlen(c.outcomes), table.size()) << c.name;
    for (std::size_t k = 0; k < table.size(); k++)
      expect_outcome(table[k], c, c.outcomes[k], dir.path);
  }
}

// PLY holds real colours as floats where they all are floats, so the
// files of a float reader keep their bytes; as doubles where one is not.
TEST_F(writer_values, ply_real_colours_are_floats_unless_one_is_no_float)
{
  for (double green : { 0.5, 0.1 }) {
    SCOPED_TRACE(green);
    value_case c{ "", what::colour, reals, green, "" };
    xyzio::mesh m = triangle_with(c);
    xyzio::result<std::string> text = xyzio::ply_bytes(m, ply_as(xyzio::ply_encoding::ascii));
    ASSERT_TRUE(text.ok());
    const char *type = green == 0.5 ? "float" : "double";
    for (const char *channel : { "red", "green", "blue" })
      EXPECT_NE(text.value().find(std::string("property ") + type + " " + channel + "\n"),
                std::string::npos)
          << text.value();
  }
}

} // namespace
