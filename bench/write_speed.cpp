// Writing the 1M-point mesh with write_set against a plain writer that
// puts the same numbers through std::to_chars' shortest form into the
// same two files (buffered, synced, renamed alike), side by side.
//
// Usage: write_speed FOLDER [DATA_FOLDER]
// FOLDER receives the files.  With DATA_FOLDER (gen_data's output), its
// mesh_1m is read and written; without it the mesh is made in memory,
// once rounded to 9 significant digits as gen_data writes them, once at
// full precision, and once as floats (write_options::floats, as xyzkit
// convert writes what assimp read, against std::to_chars of the floats).

#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "api/xyzio_write.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

struct mesh {
  xyzio::point_set points;
  xyzio::index_list faces;
};

static mesh load_mesh(const std::string &prefix)
{
  xyzio::result<xyzio::point_set> points = xyzio::read_points(prefix + ".xyz");
  xyzio::result<xyzio::index_list> faces =
      xyzio::read_index(xyzio::index_kind::faces, prefix + ".xyzf");
  for (const xyzio::error *e :
       { points ? nullptr : &points.failure(), faces ? nullptr : &faces.failure() })
    if (e != nullptr) {
      std::fprintf(stderr, "%s: %s\n", e->file.c_str(), e->explanation.c_str());
      std::exit(1);
    }
  mesh m{ std::move(points.value()), std::move(faces.value()) };
  if (xyzio::is_one_based(m.faces, m.points.count())) // as the generator writes them
    xyzio::make_zero_based(m.faces);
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

// The yardstick: std::to_chars' shortest text, line by line, handed to
// flush whenever 1 MiB has gathered (and at the end).
template <typename Flush>
static void plain_text(const mesh &m, bool points, bool floats, std::string &buffer,
                       const Flush &flush)
{
  char line[128];
  auto put_line = [&](const char *end) {
    buffer.append(line, static_cast<std::size_t>(end - line));
    if (buffer.size() >= (1 << 20))
      flush();
  };
  if (points) {
    for (std::size_t i = 0; i < m.points.xyz.size(); i += 3) {
      char *end = line;
      for (int a = 0; a < 3; a++) {
        const double v = m.points.xyz[i + a];
        end = floats ? std::to_chars(end, line + sizeof line, static_cast<float>(v)).ptr
                     : std::to_chars(end, line + sizeof line, v).ptr;
        *end++ = a < 2 ? ' ' : '\n';
      }
      put_line(end);
    }
  } else {
    for (int k = 0; k < m.faces.count(); k++) {
      char *end = line;
      for (int i = m.faces.pointer[k]; i < m.faces.pointer[k + 1]; i++) {
        end = std::to_chars(end, line + sizeof line, m.faces.data[i]).ptr;
        *end++ = i + 1 < m.faces.pointer[k + 1] ? ' ' : '\n';
      }
      put_line(end);
    }
  }
  flush();
}

// The same text through a temporary, synced and renamed, as write_set does.
static bool plain_write(const std::string &path, const mesh &m, bool points, bool floats)
{
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    return false;
  std::string buffer;
  buffer.reserve(1 << 20);
  bool ok = true;
  plain_text(m, points, floats, buffer, [&]() {
    ok = ok && ::write(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
    buffer.clear();
  });
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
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

static void fail_on(const xyzio::status &s)
{
  if (s) {
    std::fprintf(stderr, "%s: %s\n", s->file.c_str(), s->explanation.c_str());
    std::exit(1);
  }
}

// Both files, and the text alone (no disk): append_points and
// append_index against plain_text kept in memory.
static void compare(const char *name, const mesh &m, const std::string &folder, bool floats = false)
{
  const std::string ours = folder + "/ours";
  const std::string plain = folder + "/plain";
  xyzio::write_options options;
  options.floats = floats;
  double t_ours = best_seconds([&]() {
    fail_on(xyzio::write_set(ours, m.points, xyzio::index_kind::faces, m.faces, options));
  });
  double t_plain = best_seconds([&]() {
    if (!plain_write(plain + ".xyz", m, true, floats)
        || !plain_write(plain + ".xyzf", m, false, floats)) {
      std::perror(plain.c_str());
      std::exit(1);
    }
  });
  double t_ours_text = best_seconds([&]() {
    std::string text;
    fail_on(xyzio::append_points(text, m.points, options));
    fail_on(xyzio::append_index(text, xyzio::index_kind::faces, m.faces, options));
  });
  double t_plain_text = best_seconds([&]() {
    std::string text;
    plain_text(m, true, floats, text, []() {});
    plain_text(m, false, floats, text, []() {});
  });
  long bytes_ours = file_size(ours + ".xyz") + file_size(ours + ".xyzf");
  long bytes_plain = file_size(plain + ".xyz") + file_size(plain + ".xyzf");
  std::printf("%s: %d points, %d faces\n", name, m.points.count(), m.faces.count());
  std::printf("  files   write_set %7.3f s  to_chars %7.3f s  ratio %.2f\n", t_ours, t_plain,
              t_ours / t_plain);
  std::printf("  text    append_*  %7.3f s  to_chars %7.3f s  ratio %.2f\n", t_ours_text,
              t_plain_text, t_ours_text / t_plain_text);
  std::printf("  bytes   write_set %9ld  to_chars %9ld\n", bytes_ours, bytes_plain);
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [DATA_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::printf("best of 3 rounds, wall clock; files: both written, synced and renamed\n");
  if (argc > 2) {
    compare("mesh_1m (gen_data)", load_mesh(std::string(argv[2]) + "/mesh_1m"), folder);
    return 0;
  }
  compare("1M, 9 digits", make_mesh(800, 1250, true), folder);
  const mesh full = make_mesh(800, 1250, false);
  compare("1M, full precision", full, folder);
  compare("1M, as floats", full, folder, true);
  return 0;
}
