// Writing the 1M-point mesh with write_set against a plain writer that
// puts the same numbers through std::to_chars' shortest form into the
// same two files (buffered, synced, renamed alike), side by side.
//
// Usage: write_speed FOLDER [DATA_FOLDER]
// FOLDER receives the files.  With DATA_FOLDER (gen_data's output), its
// mesh_1m is read and written; without it the mesh is made in memory,
// once rounded to 9 significant digits as gen_data writes them and once
// at full precision.

#include "index_io.hpp"
#include "xyz_io.hpp"
#include "xyzio_write.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

struct mesh {
  xyzio::point_set points;
  xyzio::index_list faces;
};

static mesh load_mesh(const std::string &prefix)
{
  mesh m;
  int point_num = 0;
  xyz_header_read(prefix + ".xyz", point_num);
  m.points.xyz.resize(3 * static_cast<std::size_t>(point_num));
  xyz_data_read(prefix + ".xyz", point_num, m.points.xyz.data());
  int face_num = 0;
  int data_num = 0;
  xyzf_header_read(prefix + ".xyzf", face_num, data_num);
  m.faces.pointer.resize(static_cast<std::size_t>(face_num) + 1);
  m.faces.data.resize(static_cast<std::size_t>(data_num));
  xyzf_data_read(prefix + ".xyzf", face_num, data_num, m.faces.pointer.data(), m.faces.data.data());
  for (int &ref : m.faces.data) // the generator's files are 1-based
    ref -= 1;
  return m;
}

// The generator's sphere: n_lat rings of n_lon points and two poles.
static mesh make_mesh(int n_lat, int n_lon, bool nine_digits)
{
  const double pi = 3.14159265358979323846;
  mesh m;
  const int point_num = n_lat * n_lon + 2;
  for (int k = 0; k < point_num; k++) {
    double phi = k == 0 ? 0.0 : k == point_num - 1 ? pi : pi * (1 + (k - 1) / n_lon) / (n_lat + 1);
    double lambda = 2.0 * pi * ((k - 1) % n_lon) / n_lon;
    double radius = 7.0 * (1.0 + 0.01 * std::sin(13.0 * k));
    double xyz[3] = { radius * std::sin(phi) * std::cos(lambda) - 0.25,
                      radius * std::sin(phi) * std::sin(lambda) + 0.5,
                      radius * std::cos(phi) * 1.5 };
    for (double v : xyz) {
      if (nine_digits) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        v = std::strtod(buf, nullptr);
      }
      m.points.xyz.push_back(v);
    }
  }
  auto ring = [n_lon](int r, int c) { return 1 + r * n_lon + (c % n_lon); };
  auto add = [&m](int a, int b, int c) {
    m.faces.data.insert(m.faces.data.end(), { a, b, c });
    m.faces.pointer.push_back(static_cast<int>(m.faces.data.size()));
  };
  for (int c = 0; c < n_lon; c++)
    add(0, ring(0, c), ring(0, c + 1));
  for (int r = 0; r + 1 < n_lat; r++)
    for (int c = 0; c < n_lon; c++) {
      add(ring(r, c), ring(r + 1, c), ring(r + 1, c + 1));
      add(ring(r, c), ring(r + 1, c + 1), ring(r, c + 1));
    }
  for (int c = 0; c < n_lon; c++)
    add(ring(n_lat - 1, c + 1), ring(n_lat - 1, c), point_num - 1);
  return m;
}

// The yardstick: std::to_chars' shortest text, a 1 MiB buffer, a
// temporary synced and renamed, as write_set does.
static void plain_file(const std::string &text, int fd)
{
  if (::write(fd, text.data(), text.size()) < 0)
    std::perror("write");
}

static bool plain_write(const std::string &path, const mesh &m, bool points)
{
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    return false;
  std::string buffer;
  buffer.reserve(1 << 20);
  char line[128];
  if (points) {
    for (std::size_t i = 0; i < m.points.xyz.size(); i += 3) {
      char *end = line;
      for (int a = 0; a < 3; a++) {
        end = std::to_chars(end, line + sizeof line, m.points.xyz[i + a]).ptr;
        *end++ = a < 2 ? ' ' : '\n';
      }
      buffer.append(line, static_cast<std::size_t>(end - line));
      if (buffer.size() >= (1 << 20)) {
        plain_file(buffer, fd);
        buffer.clear();
      }
    }
  } else {
    for (int k = 0; k < m.faces.count(); k++) {
      char *end = line;
      for (int i = m.faces.pointer[k]; i < m.faces.pointer[k + 1]; i++) {
        end = std::to_chars(end, line + sizeof line, m.faces.data[i]).ptr;
        *end++ = i + 1 < m.faces.pointer[k + 1] ? ' ' : '\n';
      }
      buffer.append(line, static_cast<std::size_t>(end - line));
      if (buffer.size() >= (1 << 20)) {
        plain_file(buffer, fd);
        buffer.clear();
      }
    }
  }
  plain_file(buffer, fd);
  bool ok = fsync(fd) == 0 && close(fd) == 0;
  return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

template <typename F>
static double best_seconds(const F &body)
{
  double best = 1e30;
  for (int round = 0; round < 3; round++) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = s < best ? s : best;
  }
  return best;
}

static long file_size(const std::string &path)
{
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return 0;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

static void compare(const char *name, const mesh &m, const std::string &folder)
{
  const std::string ours = folder + "/ours";
  const std::string plain = folder + "/plain";
  double t_ours = best_seconds([&]() {
    if (xyzio::status s = xyzio::write_set(ours, m.points, xyzio::index_kind::faces, m.faces)) {
      std::fprintf(stderr, "%s: %s\n", s->file.c_str(), s->explanation.c_str());
      std::exit(1);
    }
  });
  double t_plain = best_seconds([&]() {
    if (!plain_write(plain + ".xyz", m, true) || !plain_write(plain + ".xyzf", m, false)) {
      std::perror(plain.c_str());
      std::exit(1);
    }
  });
  long bytes_ours = file_size(ours + ".xyz") + file_size(ours + ".xyzf");
  long bytes_plain = file_size(plain + ".xyz") + file_size(plain + ".xyzf");
  std::printf("%-22s %9d points %9d faces | write_set %7.3f s %8ld bytes | to_chars %7.3f s "
              "%8ld bytes | ratio %.2f\n",
              name, m.points.count(), m.faces.count(), t_ours, bytes_ours, t_plain, bytes_plain,
              t_ours / t_plain);
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [DATA_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::printf("best of 3 rounds, wall clock, both files written, synced and renamed\n");
  if (argc > 2) {
    compare("mesh_1m (gen_data)", load_mesh(std::string(argv[2]) + "/mesh_1m"), folder);
    return 0;
  }
  compare("1M, 9 digits", make_mesh(800, 1250, true), folder);
  compare("1M, full precision", make_mesh(800, 1250, false), folder);
  return 0;
}
