// Checks the fuzz targets of the mesh readers share: a mesh read is
// whole (references inside the points, a colour for each point, offsets
// that rise), and it comes back from its own writer's bytes as it was.
#ifndef TESTS_FUZZ_FUZZ_MESH_CHECK_HPP
#define TESTS_FUZZ_FUZZ_MESH_CHECK_HPP

#include "api/xyzio_mesh.hpp"
#include "fuzz_support.hpp"

#include <cmath>
#include <cstring>

inline void fuzz_check_list(const xyzio::index_list &list, int point_num)
{
  fuzz_check(!list.pointer.empty() && list.pointer.front() == 0, "a list starts at offset 0");
  fuzz_check(list.pointer.back() == static_cast<int>(list.data.size()),
             "a list's last offset is its size");
  for (int k = 0; k < list.count(); k++)
    fuzz_check(list.pointer[k] < list.pointer[k + 1], "offsets rise");
  for (int v : list.data)
    fuzz_check(v >= 0 && v < point_num, "every reference is to a point of the mesh");
}

// The normals, when there are any, one for each point or each corner.
inline void fuzz_check_normals(const xyzio::mesh &m)
{
  const std::size_t each = m.normals.kind == xyzio::normal_kind::per_point ? m.points.xyz.size()
                           : m.normals.kind == xyzio::normal_kind::per_corner
                               ? 3 * m.faces.data.size()
                               : 0;
  fuzz_check(m.normals.xyz.size() == each, "a normal for each point or corner, or none");
}

// The same normals, bit for bit (NaN too).
inline bool fuzz_same_normals(const xyzio::mesh &a, const xyzio::mesh &b)
{
  return a.normals.kind == b.normals.kind && a.normals.xyz.size() == b.normals.xyz.size()
         && (a.normals.xyz.empty()
             || std::memcmp(a.normals.xyz.data(), b.normals.xyz.data(),
                            a.normals.xyz.size() * sizeof(double))
                    == 0);
}

inline void fuzz_check_whole(const xyzio::mesh &m)
{
  fuzz_check(m.points.xyz.size() % 3 == 0, "three coordinates a point");
  fuzz_check_list(m.faces, m.points.count());
  fuzz_check_list(m.lines, m.points.count());
  for (int k = 0; k < m.faces.count(); k++)
    fuzz_check(m.faces.pointer[k + 1] - m.faces.pointer[k] >= 3, "a face has 3 corners or more");
  if (!m.colours.empty())
    fuzz_check(m.colours.values.size()
                   == static_cast<std::size_t>(m.colours.channels()) * m.points.xyz.size() / 3,
               "a colour for each point");
  fuzz_check_normals(m);
}

inline bool fuzz_all_finite(const xyzio::mesh &m)
{
  for (double v : m.points.xyz)
    if (!std::isfinite(v) || (m.floats && !std::isfinite(static_cast<float>(v))))
      return false;
  for (double v : m.colours.values)
    if (!std::isfinite(v))
      return false;
  for (double v : m.normals.xyz)
    if (!std::isfinite(v) || (m.floats && !std::isfinite(static_cast<float>(v))))
      return false;
  return true;
}

// Every coordinate the same double (or float): the writers' number text
// is read back exactly by a correctly rounded reader.
inline void fuzz_check_same(const xyzio::mesh &a, const xyzio::mesh &b)
{
  fuzz_check(a.points.xyz.size() == b.points.xyz.size(), "written and read again: same points");
  for (std::size_t i = 0; i < a.points.xyz.size(); i++)
    fuzz_check(a.points.xyz[i] == b.points.xyz[i], "written and read again: same coordinates");
  fuzz_check(a.faces.pointer == b.faces.pointer && a.faces.data == b.faces.data,
             "written and read again: same faces");
  fuzz_check(a.colours.kind == b.colours.kind && a.colours.alpha == b.colours.alpha
                 && a.colours.values.size() == b.colours.values.size(),
             "written and read again: same colours");
  fuzz_check(fuzz_same_normals(a, b), "written and read again: same normals");
}

#endif
