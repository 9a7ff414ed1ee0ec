// What the benchmarks that read and write meshes share: the sphere they
// make and the clock they read.
#ifndef BENCH_MESHES_HPP
#define BENCH_MESHES_HPP

#include "api/xyzio_mesh.hpp"

#include <chrono>
#include <cmath>
#include <vector>

namespace bench {

// A sphere of rings x 2 rings points around, the poles included.
inline xyzio::mesh sphere(int rings)
{
  xyzio::mesh m;
  const int around = 2 * rings;
  const double pi = std::acos(-1.0);
  std::vector<double> &xyz = m.points.xyz;
  xyz = { 0, 0, 1 };
  for (int r = 1; r < rings; r++)
    for (int a = 0; a < around; a++) {
      const double t = pi * r / rings, p = 2 * pi * a / around;
      xyz.insert(xyz.end(), { std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t) });
    }
  xyz.insert(xyz.end(), { 0, 0, -1 });
  const int last = m.points.count() - 1;
  auto at = [&](int r, int a) { return 1 + (r - 1) * around + a % around; };
  auto triangle = [&](int a, int b, int c) {
    m.faces.data.insert(m.faces.data.end(), { a, b, c });
    m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
  };
  for (int a = 0; a < around; a++) {
    triangle(0, at(1, a), at(1, a + 1));
    for (int r = 1; r + 1 < rings; r++) {
      triangle(at(r, a), at(r + 1, a), at(r + 1, a + 1));
      triangle(at(r, a), at(r + 1, a + 1), at(r, a + 1));
    }
    triangle(last, at(rings - 1, a + 1), at(rings - 1, a));
  }
  return m;
}

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench

#endif
