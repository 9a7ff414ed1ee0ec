// The writers of OFF, PLY, OBJ and STL on meshes of many pieces (each
// part cut at 16,384 or 32,768 items and made on several threads): the
// file is the text the writer gives in memory, its bytes those the test
// lays out itself where the layout is fixed, it reads back the same with
// every count, and a fault found in a late piece leaves the old file as
// it was and nothing else in its folder.
#include "capture.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int point_num = 100003; // four pieces of points, the last short
constexpr int face_num = 2 * 70001;

// Points of full 53-bit doubles at every scale, triangles, and (where
// asked) polylines of a few points that do not meet end to start, byte
// colours, and points that no face uses.
xyzio::mesh many_pieces(bool lines, bool colours)
{
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> unit(-1, 1);
  xyzio::mesh m;
  for (int i = 0; i < 3 * point_num; i++)
    m.points.xyz.push_back(unit(rng) * std::pow(10.0, i % 9 - 4));
  // The last 40 points are left alone.
  std::uniform_int_distribution<int> corner(0, point_num - 41);
  for (int k = 0; k < face_num; k++) {
    for (int c = 0; c < 3; c++)
      m.faces.data.push_back(corner(rng));
    m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
  }
  for (int k = 0; lines && k < 40000; k++) {
    const int first = 4 * (k % 20000);
    for (int c = 0; c < 2 + k % 3; c++)
      m.lines.data.push_back(first + c);
    m.lines.pointer.push_back(static_cast<int>(m.lines.data.size()));
  }
  if (colours) {
    m.colours.kind = xyzio::colour_kind::bytes;
    for (int i = 0; i < 3 * point_num; i++)
      m.colours.values.push_back(static_cast<double>(rng() % 256));
  }
  return m;
}

struct format_row {
  const char *name;
  const char *extension;
  bool lines;   // the format holds polylines
  bool colours; // the format holds colours
  std::function<xyzio::status(const xyzio::mesh &, const std::string &)> write;
  std::function<xyzio::result<std::string>(const xyzio::mesh &)> in_memory;
  std::function<xyzio::result<xyzio::mesh>(const xyzio::source &)> read;
};

xyzio::ply_write_options ply_as(xyzio::ply_encoding encoding)
{
  xyzio::ply_write_options options;
  options.encoding = encoding;
  return options;
}

std::vector<format_row> formats()
{
  std::vector<format_row> rows;
  for (auto e : { xyzio::ply_encoding::binary_little_endian, xyzio::ply_encoding::binary_big_endian,
                  xyzio::ply_encoding::ascii })
    rows.push_back(
        { e == xyzio::ply_encoding::ascii ? "ASCII PLY" : "binary PLY", "ply", true, true,
          [e](const xyzio::mesh &m, const std::string &path) {
            return xyzio::write_ply(m, path, ply_as(e));
          },
          [e](const xyzio::mesh &m) { return xyzio::ply_bytes(m, ply_as(e)); }, xyzio::read_ply });
  rows.push_back(
      { "OFF", "off", false, true,
        [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_off(m, path); },
        [](const xyzio::mesh &m) { return xyzio::off_bytes(m); }, xyzio::read_off });
  rows.push_back(
      { "OBJ", "obj", true, true,
        [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_obj(m, path); },
        [](const xyzio::mesh &m) { return xyzio::obj_bytes(m); },
        [](const xyzio::source &from) { return xyzio::read_obj(from); } });
  for (bool ascii : { false, true })
    rows.push_back({ ascii ? "ASCII STL" : "binary STL", "stl", false, false,
                     [ascii](const xyzio::mesh &m, const std::string &path) {
                       return xyzio::write_stl(m, path, { ascii });
                     },
                     [ascii](const xyzio::mesh &m) { return xyzio::stl_bytes(m, { ascii }); },
                     xyzio::read_stl });
  return rows;
}

class mesh_write : public testing::Test {
protected:
  fixture_dir dir;
  void SetUp() override { fixture_dir_make(dir); }
  void TearDown() override { fixture_dir_remove(dir); }
};

// STL joins corners at one position: its faces are compared by the
// positions of their corners, as floats.
void expect_same_triangles(const xyzio::mesh &written, const xyzio::mesh &back)
{
  ASSERT_EQ(back.faces.count(), written.faces.count());
  for (int k = 0; k < written.faces.count(); k++)
    for (int c = 0; c < 3; c++)
      for (int j = 0; j < 3; j++) {
        const std::size_t w = 3 * static_cast<std::size_t>(written.faces.data[3 * k + c]) + j;
        const std::size_t b = 3 * static_cast<std::size_t>(back.faces.data[3 * k + c]) + j;
        ASSERT_EQ(static_cast<float>(back.points.xyz[b]), static_cast<float>(written.points.xyz[w]))
            << "face " << k << " corner " << c;
      }
}

TEST_F(mesh_write, a_file_of_many_pieces_is_its_text_and_reads_back_the_same)
{
  for (const format_row &f : formats()) {
    SCOPED_TRACE(f.name);
    const xyzio::mesh m = many_pieces(f.lines, f.colours);
    const std::string path = dir.path + "/many." + f.extension;
    ASSERT_FALSE(f.write(m, path).has_value());
    const std::string bytes = fixture_read(path);
    xyzio::result<std::string> text = f.in_memory(m);
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(bytes == text.value()) << "the file is not the text in memory";
    xyzio::result<xyzio::mesh> back = f.read(xyzio::text_source(bytes, path));
    ASSERT_TRUE(back.ok()) << back.failure().explanation;
    if (std::strcmp(f.extension, "stl") == 0) {
      expect_same_triangles(m, back.value());
      continue;
    }
    EXPECT_TRUE(back.value().points.xyz == m.points.xyz);
    EXPECT_EQ(back.value().faces.pointer, m.faces.pointer);
    EXPECT_EQ(back.value().faces.data, m.faces.data);
    EXPECT_EQ(back.value().lines.pointer, m.lines.pointer);
    EXPECT_EQ(back.value().lines.data, m.lines.data);
    ASSERT_EQ(back.value().colours.values.size(), m.colours.values.size());
    for (std::size_t i = 0; i < m.colours.values.size(); i++) {
      // OBJ holds colours as reals from 0 to 1.
      const double scale = back.value().colours.kind == xyzio::colour_kind::reals ? 255 : 1;
      ASSERT_EQ(back.value().colours.values[i] * scale, m.colours.values[i]) << "value " << i;
    }
  }
}

template <typename T>
void put_little(std::string &out, T value)
{
  char b[sizeof value];
  std::memcpy(b, &value, sizeof value);
  out.append(b, sizeof value);
}

// The binary layouts, laid out here value by value: the doubles of a
// PLY copied as a block, the floats and colours of another one, STL's
// facets with their right-hand normals.
TEST_F(mesh_write, binary_bodies_are_the_values_in_their_layout)
{
  for (bool floats : { false, true }) {
    xyzio::mesh m = many_pieces(false, floats);
    m.floats = floats;
    std::string expected =
        "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(point_num) + "\n";
    for (const char *axis : { "x", "y", "z" })
      expected += std::string("property ") + (floats ? "float " : "double ") + axis + "\n";
    for (const char *c : { "red", "green", "blue" })
      expected += floats ? std::string("property uchar ") + c + "\n" : "";
    expected += "element face " + std::to_string(face_num)
                + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < point_num; i++) {
      for (int j = 0; j < 3; j++) {
        const double v = m.points.xyz[3 * static_cast<std::size_t>(i) + j];
        if (floats)
          put_little(expected, static_cast<float>(v));
        else
          put_little(expected, v);
      }
      for (int c = 0; floats && c < 3; c++)
        put_little(expected, static_cast<std::uint8_t>(m.colours.values[3 * i + c]));
    }
    for (int k = 0; k < face_num; k++) {
      put_little(expected, std::uint8_t{ 3 });
      for (int c = 0; c < 3; c++)
        put_little(expected, static_cast<std::int32_t>(m.faces.data[3 * k + c]));
    }
    const std::string path = dir.path + "/layout.ply";
    ASSERT_FALSE(xyzio::write_ply(m, path).has_value());
    EXPECT_TRUE(fixture_read(path) == expected) << (floats ? "floats" : "doubles");
  }

  const xyzio::mesh m = many_pieces(false, false);
  std::string expected(80, '\0');
  expected.replace(0, 6, "xyzio ");
  put_little(expected, static_cast<std::uint32_t>(face_num));
  for (int k = 0; k < face_num; k++) {
    const double *p[3];
    for (int c = 0; c < 3; c++)
      p[c] = &m.points.xyz[3 * static_cast<std::size_t>(m.faces.data[3 * k + c])];
    const double u[3] = { p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2] };
    const double v[3] = { p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2] };
    const double n[3] = { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0] };
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double x : n)
      put_little(expected, length > 0 ? static_cast<float>(x / length) : 0.0f);
    for (int c = 0; c < 3; c++)
      for (int j = 0; j < 3; j++)
        put_little(expected, static_cast<float>(p[c][j]));
    put_little(expected, std::uint16_t{ 0 });
  }
  const std::string path = dir.path + "/layout.stl";
  ASSERT_FALSE(xyzio::write_stl(m, path).has_value());
  EXPECT_TRUE(fixture_read(path) == expected) << "binary STL";
}

TEST_F(mesh_write, a_fault_in_a_late_piece_keeps_the_old_file_and_leaves_nothing)
{
  struct fault {
    const char *what;
    std::function<void(xyzio::mesh &)> make;
    const char *explanation; // of every format, faces numbered from 0 in each
    bool in_stl;             // false: STL does not write it, and writes the file
  };
  const std::vector<fault> faults = {
    { "a coordinate", [](xyzio::mesh &m) { m.points.xyz[3 * 90001 + 2] = NAN; },
      "point 90001 has a coordinate that is not finite", false }, // no face uses it
    { "a reference", [](xyzio::mesh &m) { m.faces.data[3 * 130000 + 1] = point_num; },
      "face 130000 corner 2 refers to point 100003, and there are 100,003 points", true },
  };
  for (const format_row &f : formats())
    for (const fault &x : faults) {
      SCOPED_TRACE(std::string(f.name) + ", " + x.what);
      xyzio::mesh m = many_pieces(f.lines, f.colours);
      for (int &r : m.faces.data) // point 90001 used by no face
        if (r == 90001)
          r = 0;
      x.make(m);
      const char *explanation =
          std::strcmp(f.extension, "stl") != 0 || x.in_stl ? x.explanation : nullptr;
      const std::string path = dir.path + "/old." + f.extension;
      {
        std::ofstream old(path);
        old << "the old file\n";
      }
      xyzio::status s = f.write(m, path);
      if (!explanation) {
        EXPECT_FALSE(s.has_value());
        unlink(path.c_str());
        continue;
      }
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(s->explanation, explanation);
      EXPECT_EQ(s->file, path);
      EXPECT_EQ(fixture_read(path), "the old file\n");
      EXPECT_EQ(folder_names(dir.path),
                std::vector<std::string>{ std::string("old.") + f.extension });
      // The same refusal in memory, which names no file.
      xyzio::result<std::string> text = f.in_memory(m);
      ASSERT_FALSE(text.ok());
      EXPECT_EQ(text.failure().explanation, explanation);
      EXPECT_EQ(text.failure().title, s->title);
      EXPECT_EQ(text.failure().file, "");
      unlink(path.c_str());
    }
}

} // namespace
