// Uses the installed xyzio: reads a PLY file (ASCII or binary) and prints
// what it holds: its counts, its colours, and what the mesh leaves out.
// Usage: ply_counts FILE.ply
#include <xyzio/formats/ply_file.hpp>

#include <cstdio>

int main(int argc, char *argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: ply_counts FILE.ply\n");
    return 2;
  }
  xyzio::result<xyzio::mesh> read = xyzio::read_ply(xyzio::file_source(argv[1]));
  if (!read) {
    const xyzio::error &e = read.failure();
    std::fprintf(stderr, "ply_counts: %s: %s: %s\n", e.title.c_str(), e.file.c_str(),
                 e.explanation.c_str());
    return 1;
  }
  const xyzio::mesh &m = read.value();
  std::printf("%d points (%s), %d faces, %d lines\n", m.points.count(),
              m.floats ? "floats" : "doubles", m.faces.count(), m.lines.count());
  const char *kinds[] = { "none", "bytes", "reals" };
  std::printf("colours: %s%s\n", kinds[static_cast<int>(m.colours.kind)],
              m.colours.alpha ? " with alpha" : "");
  for (const xyzio::dropped_part &d : m.dropped)
    std::printf("dropped: %s (%lld)\n", d.what.c_str(), static_cast<long long>(d.count));
  return 0;
}
