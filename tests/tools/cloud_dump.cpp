// Prints what the library's point cloud readers make of a file, for the
// tests' independent readings to compare with:
//
//   cloud_dump pcd|las|xyzn|xyzrgb|pts FILE [OUT [OPTION]]
//
// prints "points N", "colours KIND", "floats 0|1", a "dropped WHAT: COUNT"
// line for each part dropped, the facts of the format (PCD: "data KIND",
// "size W H", "viewpoint ...", "missing N"; LAS: "version M.N", "format F",
// "scale X Y Z", "offset X Y Z", "classes C:N ...", "returns R:N ...",
// "colours16 0|1"), then "v x y z" (17 significant digits, which read back
// as the same double), "c r g b" for each colour and "n x y z" for each
// normal per point; LAS adds "i X Y Z",
// the record's integers.  A refused file prints "refused line L: REASON"
// and ends with status 1.  With OUT, the cloud read is written there by the
// writer of OUT's extension; OPTION is ascii, binary or compressed for PCD,
// a scale or "keep" (its own grid) for LAS.  A refusal prints "not written:
// REASON", status 1; LAS prints "largest change D".
#include "formats/cloud_text.hpp"
#include "formats/las_file.hpp"
#include "formats/pcd_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void print_mesh(const xyzio::mesh &m)
{
  static const char *const kinds[] = { "none", "bytes", "reals" };
  std::printf("points %d\ncolours %s%s\nfloats %d\n", m.points.count(),
              kinds[static_cast<int>(m.colours.kind)], m.colours.alpha ? " alpha" : "",
              m.floats ? 1 : 0);
  for (const xyzio::dropped_part &d : m.dropped)
    std::printf("dropped %s: %lld\n", d.what.c_str(), static_cast<long long>(d.count));
}

void print_values(const xyzio::mesh &m)
{
  const std::vector<double> &xyz = m.points.xyz;
  for (std::size_t i = 0; i < xyz.size(); i += 3)
    std::printf("v %.17g %.17g %.17g\n", xyz[i], xyz[i + 1], xyz[i + 2]);
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  for (std::size_t i = 0; i < m.colours.values.size(); i += channels) {
    std::fputc('c', stdout);
    for (std::size_t c = 0; c < channels; c++)
      std::printf(" %.17g", m.colours.values[i + c]);
    std::fputc('\n', stdout);
  }
  for (std::size_t i = 0; i < m.normals.xyz.size(); i += 3)
    std::printf("n %.17g %.17g %.17g\n", m.normals.xyz[i], m.normals.xyz[i + 1],
                m.normals.xyz[i + 2]);
}

const char *ext_of(const std::string &path)
{
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.c_str() + dot + 1;
}

int refused(const xyzio::error &e)
{
  std::printf("refused line %ld: %s\n", e.line, e.explanation.c_str());
  return 1;
}

// The mesh written to out; grid, when given, may be kept.
int write_out(const xyzio::mesh &m, const std::string &out, const char *option,
              const xyzio::las_grid *grid)
{
  const std::string ext = ext_of(out);
  const std::string opt = option ? option : "";
  xyzio::status s;
  if (ext == "pcd") {
    xyzio::pcd_write_options o;
    o.data = opt == "ascii"        ? xyzio::pcd_data::ascii
             : opt == "compressed" ? xyzio::pcd_data::compressed
                                   : xyzio::pcd_data::binary;
    s = xyzio::write_pcd(m, out, o);
  } else if (ext == "las") {
    xyzio::las_write_options o;
    if (opt == "keep")
      o.grid = grid;
    else if (!opt.empty())
      o.scale = std::strtod(opt.c_str(), nullptr);
    xyzio::las_written w;
    s = xyzio::write_las(m, out, o, &w);
    if (!s)
      std::printf("largest change %.17g\n", w.largest_change);
  } else {
    const xyzio::cloud_text_kind kind = ext == "xyzn"     ? xyzio::cloud_text_kind::xyzn
                                        : ext == "xyzrgb" ? xyzio::cloud_text_kind::xyzrgb
                                                          : xyzio::cloud_text_kind::pts;
    s = xyzio::write_cloud_text(kind, m, out);
  }
  if (s) {
    std::printf("not written: %s\n", s->explanation.c_str());
    return 1;
  }
  return 0;
}

int dump_pcd(const xyzio::source &from, const char *out, const char *option)
{
  xyzio::result<xyzio::pcd_cloud> c = xyzio::read_pcd(from);
  if (!c)
    return refused(c.failure());
  const xyzio::pcd_cloud &p = c.value();
  print_mesh(p.m);
  static const char *const data[] = { "ascii", "binary", "binary_compressed" };
  std::printf("data %s\nversion %s\nsize %lld %lld\nviewpoint", data[static_cast<int>(p.data)],
              p.version.c_str(), static_cast<long long>(p.width), static_cast<long long>(p.height));
  for (double v : p.viewpoint)
    std::printf(" %.17g", v);
  std::printf("\nmissing %lld\n", static_cast<long long>(p.missing));
  print_values(p.m);
  return out ? write_out(p.m, out, option, nullptr) : 0;
}

int dump_las(const xyzio::source &from, const char *out, const char *option)
{
  xyzio::result<xyzio::las_cloud> c = xyzio::read_las(from);
  if (!c)
    return refused(c.failure());
  const xyzio::las_cloud &l = c.value();
  print_mesh(l.m);
  std::printf("version %d.%d\nformat %d\nextra %lld\ngps %d\ncolours16 %d\nscale", l.version_major,
              l.version_minor, l.point_format, static_cast<long long>(l.extra_bytes),
              l.gps_time ? 1 : 0, l.colours_16_bit ? 1 : 0);
  for (double v : l.grid.scale)
    std::printf(" %.17g", v);
  std::printf("\noffset");
  for (double v : l.grid.offset)
    std::printf(" %.17g", v);
  std::printf("\nclasses");
  for (std::size_t k = 0; k < l.classes.size(); k++)
    if (l.classes[k] > 0)
      std::printf(" %zu:%lld", k, static_cast<long long>(l.classes[k]));
  std::printf("\nreturns");
  for (std::size_t k = 0; k < l.returns.size(); k++)
    if (l.returns[k] > 0)
      std::printf(" %zu:%lld", k, static_cast<long long>(l.returns[k]));
  std::printf("\n");
  print_values(l.m);
  for (std::size_t i = 0; i < l.grid.xyz.size(); i += 3)
    std::printf("i %d %d %d\n", l.grid.xyz[i], l.grid.xyz[i + 1], l.grid.xyz[i + 2]);
  return out ? write_out(l.m, out, option, &l.grid) : 0;
}

int dump_text(xyzio::cloud_text_kind kind, const xyzio::source &from, const char *out,
              const char *option)
{
  xyzio::result<xyzio::mesh> m = xyzio::read_cloud_text(kind, from);
  if (!m)
    return refused(m.failure());
  print_mesh(m.value());
  print_values(m.value());
  return out ? write_out(m.value(), out, option, nullptr) : 0;
}

} // namespace

int main(int argc, char *argv[])
{
  if (argc < 3 || argc > 5) {
    std::fputs("usage: cloud_dump pcd|las|xyzn|xyzrgb|pts FILE [OUT [OPTION]]\n", stderr);
    return 2;
  }
  const std::string kind = argv[1];
  const xyzio::source from = xyzio::file_source(argv[2]);
  const char *out = argc > 3 ? argv[3] : nullptr;
  const char *option = argc > 4 ? argv[4] : nullptr;
  if (kind == "pcd")
    return dump_pcd(from, out, option);
  if (kind == "las")
    return dump_las(from, out, option);
  if (kind == "xyzn")
    return dump_text(xyzio::cloud_text_kind::xyzn, from, out, option);
  if (kind == "xyzrgb")
    return dump_text(xyzio::cloud_text_kind::xyzrgb, from, out, option);
  if (kind == "pts")
    return dump_text(xyzio::cloud_text_kind::pts, from, out, option);
  std::fputs("usage: cloud_dump pcd|las|xyzn|xyzrgb|pts FILE [OUT [OPTION]]\n", stderr);
  return 2;
}
