// The readers of the mesh formats on any number of threads: one thread
// (whose arrays are appended as they are read) and several (whose arrays
// are filled in ranges at once) give the same mesh, or the same error,
// for files large enough to be cut; and XYZIO_THREADS as the library
// takes it.
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A grid of rows x columns points on a wavy sheet, cut into triangles
// (or into quads), with colours when asked: some megabytes in any format.
xyzio::mesh sheet(int rows, int columns, bool quads, bool colours)
{
  xyzio::mesh m;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      m.points.xyz.insert(m.points.xyz.end(), { c * 0.125, r * 0.375, std::sin(r + 0.1 * c) });
      if (colours)
        m.colours.values.insert(m.colours.values.end(), { double(r % 256), double(c % 256), 7 });
    }
  if (colours)
    m.colours.kind = xyzio::colour_kind::bytes;
  auto at = [columns](int r, int c) { return r * columns + c; };
  for (int r = 0; r + 1 < rows; r++)
    for (int c = 0; c + 1 < columns; c++) {
      if (quads) {
        m.faces.data.insert(m.faces.data.end(),
                            { at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c) });
      } else {
        m.faces.data.insert(m.faces.data.end(), { at(r, c), at(r, c + 1), at(r + 1, c + 1) });
        m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
        m.faces.data.insert(m.faces.data.end(), { at(r, c), at(r + 1, c + 1), at(r + 1, c) });
      }
      m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
    }
  return m;
}

xyzio::mesh as_floats(xyzio::mesh m)
{
  for (double &v : m.points.xyz)
    v = static_cast<float>(v);
  m.floats = true;
  return m;
}

using reader = std::function<xyzio::result<xyzio::mesh>(const xyzio::source &, unsigned)>;

const reader ply = [](const xyzio::source &from, unsigned threads) {
  return xyzio::read_ply_with(from, { threads });
};
const reader off = [](const xyzio::source &from, unsigned threads) {
  return xyzio::read_off_with(from, { threads });
};
const reader obj = [](const xyzio::source &from, unsigned threads) {
  return xyzio::read_obj_with(from, { threads });
};
const reader stl = [](const xyzio::source &from, unsigned threads) {
  return xyzio::read_stl_with(from, { threads });
};

std::string ply_of(const xyzio::mesh &m, xyzio::ply_encoding e)
{
  xyzio::ply_write_options options;
  options.encoding = e;
  return xyzio::ply_bytes(m, options).value();
}

std::string stl_of(const xyzio::mesh &m)
{
  char name[] = "/tmp/read_threads_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(xyzio::write_stl(m, name));
  std::string bytes;
  if (std::FILE *f = std::fopen(name, "rb")) {
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
      bytes.append(block, n);
    std::fclose(f);
  }
  std::remove(name);
  return bytes;
}

// What a read gave, as one text to compare: the error, or the arrays.
std::string outcome(const xyzio::result<xyzio::mesh> &r)
{
  if (!r)
    return "error " + std::to_string(r.failure().line) + ": " + r.failure().explanation;
  const xyzio::mesh &m = r.value();
  std::string s = "points " + std::to_string(m.points.count()) + (m.floats ? " floats" : "");
  s.append(reinterpret_cast<const char *>(m.points.xyz.data()), 8 * m.points.xyz.size());
  s.append(reinterpret_cast<const char *>(m.colours.values.data()), 8 * m.colours.values.size());
  s.append(reinterpret_cast<const char *>(m.faces.pointer.data()), 4 * m.faces.pointer.size());
  s.append(reinterpret_cast<const char *>(m.faces.data.data()), 4 * m.faces.data.size());
  for (const xyzio::dropped_part &d : m.dropped)
    s += " dropped " + d.what + " " + std::to_string(d.count);
  return s;
}

struct file_case {
  const char *name;
  std::string bytes;
  const reader *read;
};

void expect_alike(const file_case &c, const xyzio::mesh *expected)
{
  const xyzio::source from = xyzio::text_source(c.bytes, c.name);
  const std::string many = outcome((*c.read)(from, 8));
  if (expected) {
    ASSERT_TRUE((*c.read)(from, 8)) << c.name << ": " << many.substr(0, 200);
    EXPECT_EQ((*c.read)(from, 8).value().points.xyz, expected->points.xyz) << c.name;
    EXPECT_EQ((*c.read)(from, 8).value().faces.data, expected->faces.data) << c.name;
    EXPECT_EQ((*c.read)(from, 8).value().faces.pointer, expected->faces.pointer) << c.name;
  }
  for (unsigned threads : { 1u, 2u, 3u })
    EXPECT_EQ(outcome((*c.read)(from, threads)), many) << c.name << " on " << threads;
}

TEST(read_threads, every_format_reads_alike_on_one_thread_and_on_several)
{
  const xyzio::mesh triangles = sheet(200, 300, false, false);
  const xyzio::mesh floats = as_floats(triangles);
  const xyzio::mesh quads = sheet(200, 300, true, false);
  const xyzio::mesh coloured = sheet(200, 300, false, true);
  const auto le = xyzio::ply_encoding::binary_little_endian;
  const auto be = xyzio::ply_encoding::binary_big_endian;
  const auto ascii = xyzio::ply_encoding::ascii;
  const struct {
    file_case c;
    const xyzio::mesh *expected;
  } rows[] = {
    { { "doubles.ply", ply_of(triangles, le), &ply }, &triangles },
    { { "floats.ply", ply_of(floats, le), &ply }, &floats },
    { { "big-endian.ply", ply_of(triangles, be), &ply }, &triangles },
    { { "big-endian-floats.ply", ply_of(floats, be), &ply }, &floats },
    { { "quads.ply", ply_of(quads, le), &ply }, &quads },
    { { "coloured.ply", ply_of(coloured, le), &ply }, &coloured },
    { { "ascii.ply", ply_of(triangles, ascii), &ply }, nullptr },
    { { "mesh.off", xyzio::off_bytes(triangles).value(), &off }, nullptr },
    { { "mesh.obj", xyzio::obj_bytes(triangles).value(), &obj }, nullptr },
    { { "mesh.stl", stl_of(floats), &stl }, nullptr },
  };
  for (const auto &row : rows)
    expect_alike(row.c, row.expected);
}

// The bytes of face k's corner j in a binary PLY of m from ply_of (uchar
// counts, int references, doubles or floats x y z alone).
std::size_t corner_at(const std::string &bytes, const xyzio::mesh &m, std::size_t k, std::size_t j)
{
  const std::size_t body = bytes.find("end_header\n") + 11;
  const std::size_t point = m.floats ? 12 : 24;
  const std::size_t corners = static_cast<std::size_t>(m.faces.pointer[1]);
  return body + point * static_cast<std::size_t>(m.points.count()) + (1 + 4 * corners) * k + 1
         + 4 * j;
}

std::string with_int(std::string bytes, std::size_t at, std::int32_t v)
{
  std::memcpy(&bytes[at], &v, 4);
  return bytes;
}

TEST(read_threads, a_faulty_face_is_refused_alike_wherever_it_is)
{
  for (const xyzio::mesh &m :
       { sheet(200, 300, false, false), as_floats(sheet(200, 300, true, false)) }) {
    const std::string bytes = ply_of(m, xyzio::ply_encoding::binary_little_endian);
    const std::size_t faces = static_cast<std::size_t>(m.faces.count());
    for (std::size_t k :
         { std::size_t{ 0 }, std::size_t{ 1 }, faces / 3, faces / 2 + 7, faces - 1 }) {
      const std::string name = "face " + std::to_string(k);
      // A reference past the points, one below 0, and a count of corners
      // that differs from the first face's (read on by the general loop).
      expect_alike(
          { name.c_str(), with_int(bytes, corner_at(bytes, m, k, 2), m.points.count()), &ply },
          nullptr);
      expect_alike({ name.c_str(), with_int(bytes, corner_at(bytes, m, k, 1), -1), &ply }, nullptr);
      std::string count = bytes;
      count[corner_at(bytes, m, k, 0) - 1] = 5;
      expect_alike({ name.c_str(), count, &ply }, nullptr);
      // A face whose count and references are garbage, and a file cut short there.
      expect_alike(
          { name.c_str(), with_int(bytes, corner_at(bytes, m, k, 0) - 1, 0x7f7f7f7f), &ply },
          nullptr);
      expect_alike({ name.c_str(), bytes.substr(0, corner_at(bytes, m, k, 1)), &ply }, nullptr);
    }
  }
}

TEST(read_threads, the_environment_chooses_the_threads)
{
  const char *before = std::getenv("XYZIO_THREADS");
  const std::string kept = before ? before : "";
  const struct {
    const char *text; // nullptr: unset
    unsigned asked;
  } rows[] = { { nullptr, 0 },
               { "", 0 },
               { "1", 1 },
               { "3", 3 },
               { "0", 0 },
               { "-2", 0 },
               { "3x", 0 },
               { " 3", 0 },
               { "999", 256 },
               { "07", 0 },
               { "16", 16 },
               { "abc", 0 },
               { "99999999999999999999", 256 } };
  for (const auto &row : rows) {
    if (row.text)
      setenv("XYZIO_THREADS", row.text, 1);
    else
      unsetenv("XYZIO_THREADS");
    EXPECT_EQ(xyzio::threads_asked(), row.asked) << (row.text ? row.text : "unset");
    if (row.asked > 0) {
      EXPECT_EQ(xyzio::part_threads(), row.asked);
      EXPECT_EQ(xyzio::piece_threads(), row.asked);
    }
    EXPECT_EQ(xyzio::part_threads(5), 5u); // asked by the caller: the environment not looked at
  }
  if (before)
    setenv("XYZIO_THREADS", kept.c_str(), 1);
  else
    unsetenv("XYZIO_THREADS");
}

} // namespace
