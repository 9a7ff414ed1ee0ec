// Prints what the library's mesh readers make of a file, for the tests'
// independent readings to compare with:
//
//   mesh_dump obj|stl|ply|off FILE [OUT]
//
// prints "points N", "faces N", "lines N", "colours KIND", "floats 0|1",
// "normals none|per_point|per_corner", a "dropped WHAT: COUNT" line for
// each part dropped, then "v x y z" (17 significant digits, which read
// back as the same double), "c r g b" for each colour, "n x y z" for each
// normal, "f ..." and "l ..." with 0-based references.  A refused
// file prints "refused line L: REASON" and ends with status 1.  With OUT
// (.obj or .stl), the mesh read is also written there, by the library's
// writer of that format; a refusal prints "not written: REASON", status 1.
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct reader {
  const char *name;
  xyzio::result<xyzio::mesh> (*read)(const xyzio::source &from);
};

const reader readers[] = {
  { "obj", xyzio::read_obj },
  { "stl", xyzio::read_stl },
  { "ply", xyzio::read_ply },
  { "off", xyzio::read_off },
};

const reader *reader_named(const char *name)
{
  for (const reader &r : readers)
    if (std::strcmp(r.name, name) == 0)
      return &r;
  return nullptr;
}

void print_list(const char *word, const xyzio::index_list &list)
{
  for (int k = 0; k < list.count(); k++) {
    std::fputs(word, stdout);
    for (int i = list.pointer[k]; i < list.pointer[k + 1]; i++)
      std::printf(" %d", list.data[i]);
    std::fputc('\n', stdout);
  }
}

void print_mesh(const xyzio::mesh &m)
{
  static const char *const kinds[] = { "none", "bytes", "reals" };
  std::printf("points %d\nfaces %d\nlines %d\ncolours %s%s\nfloats %d\n", m.points.count(),
              m.faces.count(), m.lines.count(), kinds[static_cast<int>(m.colours.kind)],
              m.colours.alpha ? " alpha" : "", m.floats ? 1 : 0);
  static const char *const normal_kinds[] = { "none", "per_point", "per_corner" };
  std::printf("normals %s\n", normal_kinds[static_cast<int>(m.normals.kind)]);
  for (const xyzio::dropped_part &d : m.dropped)
    std::printf("dropped %s: %lld\n", d.what.c_str(), static_cast<long long>(d.count));
  const std::vector<double> &xyz = m.points.xyz;
  for (std::size_t i = 0; i < xyz.size(); i += 3)
    std::printf("v %.17g %.17g %.17g\n", xyz[i], xyz[i + 1], xyz[i + 2]);
  const int channels = m.colours.channels();
  for (std::size_t i = 0; i < m.colours.values.size(); i += channels) {
    std::fputc('c', stdout);
    for (int c = 0; c < channels; c++)
      std::printf(" %.17g", m.colours.values[i + c]);
    std::fputc('\n', stdout);
  }
  for (std::size_t i = 0; i < m.normals.xyz.size(); i += 3)
    std::printf("n %.17g %.17g %.17g\n", m.normals.xyz[i], m.normals.xyz[i + 1],
                m.normals.xyz[i + 2]);
  print_list("f", m.faces);
  print_list("l", m.lines);
}

} // namespace

int main(int argc, char *argv[])
{
  const reader *format = argc >= 3 ? reader_named(argv[1]) : nullptr;
  if (argc < 3 || argc > 4 || format == nullptr) {
    std::fputs("usage: mesh_dump obj|stl|ply|off FILE [OUT]\n", stderr);
    return 2;
  }
  const xyzio::result<xyzio::mesh> m = format->read(xyzio::file_source(argv[2]));
  if (!m) {
    std::printf("refused line %ld: %s\n", m.failure().line, m.failure().explanation.c_str());
    return 1;
  }
  print_mesh(m.value());
  if (argc == 4) {
    const std::string out = argv[3];
    const bool obj = out.size() > 4 && out.compare(out.size() - 4, 4, ".obj") == 0;
    const xyzio::status s =
        obj ? xyzio::write_obj(m.value(), out) : xyzio::write_stl(m.value(), out);
    if (s) {
      std::printf("not written: %s\n", s->explanation.c_str());
      return 1;
    }
  }
  return 0;
}
