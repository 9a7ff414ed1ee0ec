// The OBJ reader on any bytes, from memory: it never reads past the end
// and what it accepts is a sound mesh (references in range, faces of 3
// corners or more, polylines of 2 points or more, a colour for each point
// or none); read in parts on several threads it gives the same; a mesh of
// finite points (and colours from 0 to 1) written by the writer reads back
// the same, its polylines as the same segments.
#include "formats/obj_file.hpp"
#include "fuzz_mesh_check.hpp"
#include "fuzz_support.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void check_list(const xyzio::index_list &list, int point_num, int least, const char *what)
{
  fuzz_check(!list.pointer.empty() && list.pointer.front() == 0, what);
  fuzz_check(list.pointer.back() == static_cast<int>(list.data.size()), what);
  for (int k = 0; k < list.count(); k++)
    fuzz_check(list.pointer[k + 1] - list.pointer[k] >= least, what);
  for (int r : list.data)
    fuzz_check(r >= 0 && r < point_num, what);
}

// The polylines as the segments they draw.
std::vector<std::pair<int, int>> segments(const xyzio::index_list &lines)
{
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < lines.count(); k++)
    for (int i = lines.pointer[k]; i + 1 < lines.pointer[k + 1]; i++)
      out.emplace_back(lines.data[i], lines.data[i + 1]);
  return out;
}

bool all_finite(const std::vector<double> &values)
{
  for (double v : values)
    if (!std::isfinite(v))
      return false;
  return true;
}

// The writer holds colours as reals from 0 to 1, as OBJ's readers take
// them, and refuses others.
bool all_from_0_to_1(const std::vector<double> &values)
{
  for (double v : values)
    if (!(v >= 0 && v <= 1))
      return false;
  return true;
}

void check_round_trip(const xyzio::mesh &m)
{
  if (!all_finite(m.points.xyz) || !all_finite(m.normals.xyz) || !all_from_0_to_1(m.colours.values))
    return;
  xyzio::result<std::string> text = xyzio::obj_bytes(m);
  fuzz_check(text.ok(), "a sound mesh cannot be written");
  xyzio::result<xyzio::mesh> back = xyzio::read_obj(xyzio::text_source(text.value(), "back.obj"));
  fuzz_check(back.ok(), "the written text does not read back");
  const xyzio::mesh &b = back.value();
  fuzz_check(b.points.xyz.size() == m.points.xyz.size()
                 && (m.points.xyz.empty()
                     || std::memcmp(b.points.xyz.data(), m.points.xyz.data(),
                                    m.points.xyz.size() * sizeof(double))
                            == 0),
             "the points came back changed");
  fuzz_check(b.colours.values == m.colours.values && b.colours.kind == m.colours.kind,
             "the colours came back changed");
  fuzz_check(b.faces.data == m.faces.data && b.faces.pointer == m.faces.pointer,
             "the faces came back changed");
  fuzz_check(fuzz_same_normals(b, m), "the normals came back changed");
  fuzz_check(segments(b.lines) == segments(m.lines), "the polylines came back changed");
  fuzz_check(b.dropped.empty(), "the written text holds something dropped");
}

// The text read in several parts, up to a part a line, gives what the
// whole did: the same mesh, bit for bit, or the same refusal.  On one
// thread, for speed: the unit tests run the parts on several.
void check_parts(const xyzio::source &from, const xyzio::result<xyzio::mesh> &whole)
{
  for (std::size_t parts : { std::size_t{ 3 }, from.text.size() + 1 }) {
    xyzio::result<xyzio::mesh> cut = xyzio::read_obj(from, parts, 1);
    fuzz_check(cut.ok() == whole.ok(), "read in parts, it is taken or refused otherwise");
    if (!cut) {
      const xyzio::error &a = cut.failure(), &b = whole.failure();
      fuzz_check(a.explanation == b.explanation && a.line == b.line && a.item == b.item,
                 "read in parts, another refusal");
      continue;
    }
    const xyzio::mesh &a = cut.value(), &b = whole.value();
    fuzz_check(a.points.xyz.size() == b.points.xyz.size()
                   && (a.points.xyz.empty()
                       || std::memcmp(a.points.xyz.data(), b.points.xyz.data(),
                                      a.points.xyz.size() * sizeof(double))
                              == 0)
                   && a.colours.kind == b.colours.kind
                   && a.colours.values.size() == b.colours.values.size()
                   && (a.colours.values.empty()
                       || std::memcmp(a.colours.values.data(), b.colours.values.data(),
                                      a.colours.values.size() * sizeof(double))
                              == 0)
                   && a.faces.data == b.faces.data && a.faces.pointer == b.faces.pointer
                   && a.lines.data == b.lines.data && a.lines.pointer == b.lines.pointer
                   && fuzz_same_normals(a, b) && a.dropped.size() == b.dropped.size(),
               "read in parts, another mesh");
    for (std::size_t i = 0; i < a.dropped.size(); i++)
      fuzz_check(a.dropped[i].what == b.dropped[i].what && a.dropped[i].count == b.dropped[i].count,
                 "read in parts, another report of what was dropped");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  // A copy of exactly the input's bytes, so that a read past its end is
  // seen by the sanitizer.
  std::vector<char> bytes(data, data + size);
  const xyzio::source from = xyzio::text_source(std::string_view(bytes.data(), size), "fuzz.obj");
  xyzio::result<xyzio::mesh> m = xyzio::read_obj(from);
  check_parts(from, m);
  if (!m) {
    const xyzio::error &e = m.failure();
    fuzz_check(e.title == "OBJ" && !e.explanation.empty() && e.line >= 1,
               "a refusal without its title, reason or line");
    return 0;
  }
  const xyzio::mesh &mesh = m.value();
  const int point_num = mesh.points.count();
  fuzz_check(mesh.points.xyz.size() % 3 == 0, "a point without three coordinates");
  check_list(mesh.faces, point_num, 3, "a face is wrong");
  check_list(mesh.lines, point_num, 2, "a polyline is wrong");
  fuzz_check(mesh.colours.empty()
                 ? mesh.colours.values.empty()
                 : mesh.colours.values.size() == mesh.points.xyz.size(), // 3 a point
             "the colours are not one for each point");
  fuzz_check_normals(mesh);
  check_round_trip(mesh);
  return 0;
}
