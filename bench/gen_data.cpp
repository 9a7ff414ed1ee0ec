// Writes the benchmark data sets into a folder: closed meshes of about 1k,
// 100k and 1M points (a latitude-longitude sphere with two poles, so twice
// as many triangles as points, less four), and a polyline over the 1M
// points written once as one line and once as one index per line.
//
// The text looks like real data: comment lines and blank lines between the
// data, 1-based references, coordinates with 9 significant digits and both
// signs, some of them in e or E exponent form.  The same seed gives the
// same bytes.
//
// Usage: gen_data FOLDER [SEED]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A small deterministic generator (xorshift64*), the same on every machine.
static std::uint64_t gen_state = 1;

static std::uint64_t gen_next()
{
  gen_state ^= gen_state >> 12;
  gen_state ^= gen_state << 25;
  gen_state ^= gen_state >> 27;
  return gen_state * 2685821657736338717ULL;
}

// Uniform in [0, 1).
static double gen_unit()
{
  return static_cast<double>(gen_next() >> 11) * (1.0 / 9007199254740992.0);
}

// A small offset that gives every coordinate its full 9 digits.
static double gen_jitter()
{
  return 1e-3 * (gen_unit() - 0.5);
}

static std::FILE *gen_open(const std::string &path)
{
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return out;
}

static void gen_close(std::FILE *out, const std::string &path)
{
  if (std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// Every so many data lines a comment, and now and then an empty line or a
// line of spaces, as hand-edited files have them.
static void gen_filler(std::FILE *out, long line)
{
  if (line % 997 == 0)
    std::fprintf(out, "#  block %ld\n", line / 997);
  if (line % 1499 == 0)
    std::fputs(line % 2 == 0 ? "\n" : "   \n", out);
}

// One coordinate with 9 significant digits; one in seven in exponent form.
static void gen_coordinate(std::FILE *out, double value, const char *after)
{
  std::uint64_t pick = gen_next() % 14;
  if (pick == 0)
    std::fprintf(out, "%.8e%s", value, after);
  else if (pick == 1)
    std::fprintf(out, "%.8E%s", value, after);
  else
    std::fprintf(out, "%.9g%s", value, after);
}

// n_lat rings of n_lon points between two poles, radius about 7, centred
// off the origin so the normalisation has work to do.
static void gen_mesh(const std::string &folder, const char *name, int n_lat, int n_lon)
{
  const double pi = 3.14159265358979323846;
  long point_num = static_cast<long>(n_lat) * n_lon + 2;

  std::string xyz_path = folder + "/" + name + ".xyz";
  std::FILE *out = gen_open(xyz_path);
  std::fprintf(out, "#  %s.xyz\n#  %ld points on a closed surface.\n#\n", name, point_num);
  long line = 1;
  for (long k = 0; k < point_num; k++, line++) {
    double phi = k == 0 ? 0.0 : k == point_num - 1 ? pi : pi * (1 + (k - 1) / n_lon) / (n_lat + 1);
    double lambda = 2.0 * pi * ((k - 1) % n_lon) / n_lon;
    double radius = 7.0 * (1.0 + 0.05 * (gen_unit() - 0.5));
    gen_filler(out, line);
    gen_coordinate(out, radius * std::sin(phi) * std::cos(lambda) - 0.25 + gen_jitter(), "  ");
    gen_coordinate(out, radius * std::sin(phi) * std::sin(lambda) + 0.5 + gen_jitter(), "  ");
    gen_coordinate(out, radius * std::cos(phi) * 1.5 + gen_jitter(), "\n");
  }
  gen_close(out, xyz_path);

  // Point numbers, 1-based: pole 1, ring r point c is 2 + r * n_lon + c,
  // pole point_num.
  std::string xyzf_path = folder + "/" + name + ".xyzf";
  out = gen_open(xyzf_path);
  std::fprintf(out, "#  %s.xyzf\n#  %ld triangles, 1-based.\n#\n", name, 2 * (point_num - 2));
  line = 1;
  auto ring = [n_lon](long r, long c) { return 2 + r * n_lon + (c % n_lon); };
  for (long c = 0; c < n_lon; c++, line++) {
    gen_filler(out, line);
    std::fprintf(out, "%ld %ld %ld\n", 1L, ring(0, c), ring(0, c + 1));
  }
  for (long r = 0; r + 1 < n_lat; r++)
    for (long c = 0; c < n_lon; c++) {
      gen_filler(out, line++);
      std::fprintf(out, "%ld %ld %ld\n", ring(r, c), ring(r + 1, c), ring(r + 1, c + 1));
      gen_filler(out, line++);
      std::fprintf(out, "%ld %ld %ld\n", ring(r, c), ring(r + 1, c + 1), ring(r, c + 1));
    }
  for (long c = 0; c < n_lon; c++, line++) {
    gen_filler(out, line);
    std::fprintf(out, "%ld %ld %ld\n", ring(n_lat - 1, c + 1), ring(n_lat - 1, c), point_num);
  }
  gen_close(out, xyzf_path);
}

// A polyline through all points of the 1M mesh in a shuffled order, once
// as one line of indices and once as one index per line; both share the
// mesh's point file through a link.
static void gen_polylines(const std::string &folder, long point_num)
{
  int *order = new int[point_num];
  for (long k = 0; k < point_num; k++)
    order[k] = static_cast<int>(k + 1);
  for (long k = point_num - 1; k > 0; k--) {
    long j = static_cast<long>(gen_next() % static_cast<std::uint64_t>(k + 1));
    int t = order[k];
    order[k] = order[j];
    order[j] = t;
  }

  std::string one_path = folder + "/poly_one.xyzl";
  std::FILE *out = gen_open(one_path);
  std::fprintf(out, "#  poly_one.xyzl\n#  one polyline of %ld indices on one line.\n", point_num);
  for (long k = 0; k < point_num; k++)
    std::fprintf(out, k + 1 < point_num ? "%d " : "%d\n", order[k]);
  gen_close(out, one_path);

  std::string many_path = folder + "/poly_many.xyzl";
  out = gen_open(many_path);
  std::fprintf(out, "#  poly_many.xyzl\n#  %ld one-index lines.\n", point_num);
  for (long k = 0; k < point_num; k++)
    std::fprintf(out, "%d\n", order[k]);
  gen_close(out, many_path);
  delete[] order;

  for (const char *link : { "poly_one.xyz", "poly_many.xyz" }) {
    std::string path = folder + "/" + link;
    unlink(path.c_str());
    if (symlink("mesh_1m.xyz", path.c_str()) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [SEED]\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  gen_state = seed * 0x9E3779B97F4A7C15ULL + 1; // never 0

  gen_mesh(folder, "mesh_1k", 25, 40);
  gen_mesh(folder, "mesh_100k", 250, 400);
  gen_mesh(folder, "mesh_1m", 800, 1250);
  gen_polylines(folder, 800L * 1250 + 2);
  return 0;
}
