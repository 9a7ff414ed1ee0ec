// Uses the installed xyzio: writes a tetrahedron, its points and its faces,
// into a folder with the writers, reads both files back and prints what it
// read.
// Usage: xyzio_example FOLDER   (FOLDER/tetrahedron.xyz and .xyzf are written)
#include <xyzio/xyzio.hpp>

#include <cstdio>
#include <string>

// Gives main its exit status for a failed write or read: 1, where a wrong call gives 2.
static int fail(const xyzio::error &e)
{
  std::fprintf(stderr, "xyzio_example: %s: %s (%s, line %ld)\n", e.title.c_str(),
               e.explanation.c_str(), e.file.c_str(), e.line);
  return 1;
}

int main(int argc, char *argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: xyzio_example FOLDER\n");
    return 2;
  }
  const std::string prefix = std::string(argv[1]) + "/tetrahedron";

  xyzio::point_set points;
  points.xyz = { 0, 0, 0, 0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1 };
  xyzio::index_list faces;
  // Face k is data[pointer[k]] up to, not including, data[pointer[k + 1]]: face 1 is data 3 to 5,
  // corners 0 1 3. Four faces need five offsets, the last the size of data.
  faces.pointer = { 0, 3, 6, 9, 12 };
  // Corners run counterclockwise seen from outside, so two faces sharing an edge cross it in
  // opposite directions.
  faces.data = { 0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2 };
  xyzio::write_options options;
  options.comments = { "a tetrahedron" };
  // A status is true when it holds an error, the reverse of the results tested below.
  if (xyzio::status s = xyzio::write_set(prefix, points, xyzio::index_kind::faces, faces, options))
    return fail(*s);

  xyzio::result<xyzio::point_set> read_points = xyzio::read_points(prefix + ".xyz");
  if (!read_points)
    return fail(read_points.failure());
  xyzio::result<xyzio::index_list> read_faces =
      xyzio::read_index(xyzio::index_kind::faces, prefix + ".xyzf");
  if (!read_faces)
    return fail(read_faces.failure());

  const xyzio::point_set &p = read_points.value();
  const xyzio::index_list &f = read_faces.value();
  std::printf("%d points, %d faces\n", p.count(), f.count());
  for (int k = 0; k < p.count(); k++)
    std::printf("point %d: %g %g %g\n", k, p.xyz[3 * k], p.xyz[3 * k + 1], p.xyz[3 * k + 2]);
  for (int k = 0; k < f.count(); k++) {
    std::printf("face %d:", k);
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++)
      std::printf(" %d", f.data[i]);
    std::printf("\n");
  }
  // Coordinates are compared exactly, which relies on options.floats staying false: 0.1 cut to a
  // float would differ. A "no" still exits with 0.
  const bool same = p.xyz == points.xyz && f.pointer == faces.pointer && f.data == faces.data;
  std::printf("read back as written: %s\n", same ? "yes" : "no");
  return 0;
}
