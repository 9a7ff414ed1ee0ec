// Uses the installed xyzio: scans a point out of a line of text, writes a
// small XYZ file and counts the points in it.
// Usage: xyzio_example FILE.xyz   (the file is written, then read)
#include <xyzio/text_scan.hpp>
#include <xyzio/xyz_io.hpp>

#include <cstdio>
#include <memory>

static bool write_text(const char *path, const char *text)
{
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path, "w"), std::fclose);
  if (!file || std::fputs(text, file.get()) == EOF)
    return false;
  return std::fclose(file.release()) == 0;
}

int main(int argc, char *argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: xyzio_example FILE.xyz\n");
    return 2;
  }

  double point[3];
  if (s_to_r8vec("1.5, -2;3e1", 3, point)) {
    std::fprintf(stderr, "xyzio_example: the line does not hold three reals\n");
    return 1;
  }
  std::printf("point: %g %g %g\n", point[0], point[1], point[2]);

  if (!write_text(argv[1], "# a tetrahedron\n0 0 0\n1 0 0\n\n0 1 0\n0 0 1\n")) {
    std::fprintf(stderr, "xyzio_example: cannot write %s\n", argv[1]);
    return 1;
  }
  int point_num = 0;
  xyz_header_read(argv[1], point_num); // a file it cannot read ends the program
  std::printf("points in the file: %d\n", point_num);
  return 0;
}
