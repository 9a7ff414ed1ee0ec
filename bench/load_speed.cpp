// Load speed, side by side in one run on the same generated files:
//
//   project     the viewers' own loading phases (viewer_load_points and
//               viewer_load_index: both passes of both readers, bounds,
//               normalisation, the 1-based step), report sent to /dev/null;
//   getline     the same two passes written the usual way: std::getline,
//               strtod for the points, std::istringstream for the faces;
//   from_chars  the same two passes over a buffered block read with
//               std::from_chars;
//   floor       reading both files twice and counting their line feeds.
//
// The two other readers share one finishing step (bounds, centring and
// scaling, 1-based step), so every column does the same job.  Then the
// scanners alone, and one line of 1,000,000 indices against 1,000,000
// lines of one index.  Times are the best of several runs, in processor
// time.
//
// Usage: load_speed FOLDER   (FOLDER as written by gen_data)

#include "numbers/text_scan.hpp"
#include "sets/index_fatal.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- timing

// The processor time of this process, user and system: unlike the wall
// clock it does not count the time that other programs on a busy machine
// take the processor away.
static double bench_now()
{
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Best time of at least five runs and at least 1 s in all.
template <typename F>
static double bench_best(F run)
{
  double best = 1e30;
  double spent = 0.0;
  for (int round = 0; round < 5 || spent < 1.0; round++) {
    double start = bench_now();
    run();
    double took = bench_now() - start;
    best = std::min(best, took);
    spent += took;
  }
  return best;
}

static double bench_file_bytes(const std::string &path)
{
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return static_cast<double>(info.st_size);
}

// ---------------------------------------------------------------- project

static const viewer_profile &bench_faces = meshspin_profile;

static const viewer_profile &bench_lines = wirespin_profile;

// The loaders write their report to standard output; while they run it
// goes to /dev/null.
static int bench_saved_stdout = -1;

static void bench_quiet()
{
  std::fflush(stdout);
  bench_saved_stdout = dup(1);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  close(null_fd);
}

static void bench_loud()
{
  std::fflush(stdout);
  dup2(bench_saved_stdout, 1);
  close(bench_saved_stdout);
}

static void project_load(const std::string &prefix)
{
  int point_num = 0, item_num = 0, data_num = 0;
  double *xyz = nullptr;
  int *pointer = nullptr, *data = nullptr;
  viewer_load_points(bench_faces, prefix, point_num, xyz);
  viewer_load_index(bench_faces, prefix, point_num, item_num, data_num, pointer, data);
  delete[] data;
  delete[] pointer;
  delete[] xyz;
}

static void project_index(const viewer_profile &viewer, const std::string &prefix, int point_num)
{
  int item_num = 0, data_num = 0;
  int *pointer = nullptr, *data = nullptr;
  viewer_load_index(viewer, prefix, point_num, item_num, data_num, pointer, data);
  delete[] data;
  delete[] pointer;
}

// ---------------------------------------------------------------- shared finish

// What the other readers do after reading: bounds, centre and scale, and
// the 1-based step, in the plainest form.
static void bench_finish(int point_num, double xyz[], int data_num, int data[])
{
  double lo[3], hi[3];
  for (int i = 0; i < 3; i++) {
    lo[i] = hi[i] = xyz[i];
    for (int j = 1; j < point_num; j++) {
      lo[i] = std::min(lo[i], xyz[3 * j + i]);
      hi[i] = std::max(hi[i], xyz[3 * j + i]);
    }
  }
  double scale = 0.0;
  for (int i = 0; i < 3; i++)
    scale = std::max(scale, (hi[i] - lo[i]) / 2.0);
  for (int j = 0; j < point_num; j++)
    for (int i = 0; i < 3; i++)
      xyz[3 * j + i] = (xyz[3 * j + i] - (lo[i] + hi[i]) / 2.0) / scale;
  if (data_num > 0 && *std::min_element(data, data + data_num) > 0
      && *std::max_element(data, data + data_num) == point_num)
    for (int i = 0; i < data_num; i++)
      data[i]--;
}

static bool bench_is_data(const char *text, std::size_t length)
{
  if (length > 0 && text[0] == '#')
    return false;
  for (std::size_t i = 0; i < length; i++)
    if (text[i] != ' ')
      return true;
  return false;
}

// ---------------------------------------------------------------- getline

static void getline_load(const std::string &prefix)
{
  std::string line;
  int point_num = 0;
  {
    std::ifstream in(prefix + ".xyz");
    while (std::getline(in, line))
      if (bench_is_data(line.data(), line.size()))
        point_num++;
  }
  double *xyz = new double[3 * static_cast<std::size_t>(point_num)];
  {
    std::ifstream in(prefix + ".xyz");
    int j = 0;
    while (j < point_num && std::getline(in, line)) {
      if (!bench_is_data(line.data(), line.size()))
        continue;
      const char *p = line.c_str();
      for (int i = 0; i < 3; i++) {
        char *end = nullptr;
        xyz[3 * j + i] = std::strtod(p, &end);
        p = end;
      }
      j++;
    }
  }

  int face_num = 0, data_num = 0;
  {
    std::ifstream in(prefix + ".xyzf");
    while (std::getline(in, line)) {
      if (!bench_is_data(line.data(), line.size()))
        continue;
      std::istringstream words(line);
      std::string word;
      while (words >> word)
        data_num++;
      face_num++;
    }
  }
  int *pointer = new int[face_num + 1];
  int *data = new int[data_num];
  {
    std::ifstream in(prefix + ".xyzf");
    int face = 0, k = 0;
    pointer[0] = 0;
    while (face < face_num && std::getline(in, line)) {
      if (!bench_is_data(line.data(), line.size()))
        continue;
      std::istringstream values(line);
      int value;
      while (k < data_num && values >> value)
        data[k++] = value;
      pointer[++face] = k;
    }
  }
  bench_finish(point_num, xyz, data_num, data);
  delete[] data;
  delete[] pointer;
  delete[] xyz;
}

// ---------------------------------------------------------------- from_chars

// Lines out of 256 KiB blocks; a line longer than the block grows it.
struct chunk_reader {
  int fd;
  char *buffer;
  std::size_t capacity, begin, end;
};

static void chunk_open(chunk_reader &r, const std::string &path)
{
  r.fd = open(path.c_str(), O_RDONLY);
  if (r.fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  r.capacity = 256 * 1024;
  r.buffer = new char[r.capacity];
  r.begin = r.end = 0;
}

static void chunk_close(chunk_reader &r)
{
  close(r.fd);
  delete[] r.buffer;
}

static bool chunk_line(chunk_reader &r, const char *&text, std::size_t &length)
{
  std::size_t scanned = r.begin;
  for (;;) {
    const char *lf =
        static_cast<const char *>(std::memchr(r.buffer + scanned, '\n', r.end - scanned));
    if (lf != nullptr) {
      text = r.buffer + r.begin;
      length = static_cast<std::size_t>(lf - text);
      r.begin += length + 1;
      return true;
    }
    std::size_t kept = r.end - r.begin;
    std::memmove(r.buffer, r.buffer + r.begin, kept);
    scanned = kept;
    r.begin = 0;
    r.end = kept;
    if (r.end == r.capacity) {
      char *bigger = new char[2 * r.capacity];
      std::memcpy(bigger, r.buffer, r.end);
      delete[] r.buffer;
      r.buffer = bigger;
      r.capacity *= 2;
    }
    ssize_t got = read(r.fd, r.buffer + r.end, r.capacity - r.end);
    if (got <= 0)
      return false;
    r.end += static_cast<std::size_t>(got);
  }
}

static const char *chars_skip(const char *p, const char *end)
{
  while (p < end && (*p == ' ' || *p == '\t' || *p == ','))
    p++;
  return p;
}

static int chars_words(const char *p, const char *end)
{
  int words = 0;
  bool blank = true;
  for (; p < end; p++) {
    bool white = *p == ' ' || (*p >= '\t' && *p <= '\r');
    if (!white && blank)
      words++;
    blank = white;
  }
  return words;
}

static void from_chars_load(const std::string &prefix)
{
  chunk_reader r;
  const char *text;
  std::size_t length;
  int point_num = 0;
  chunk_open(r, prefix + ".xyz");
  while (chunk_line(r, text, length))
    if (bench_is_data(text, length))
      point_num++;
  chunk_close(r);
  double *xyz = new double[3 * static_cast<std::size_t>(point_num)];
  chunk_open(r, prefix + ".xyz");
  for (int j = 0; j < point_num && chunk_line(r, text, length);) {
    if (!bench_is_data(text, length))
      continue;
    const char *p = text, *end = text + length;
    for (int i = 0; i < 3; i++) {
      p = chars_skip(p, end);
      p = std::from_chars(p, end, xyz[3 * j + i]).ptr;
    }
    j++;
  }
  chunk_close(r);

  int face_num = 0, data_num = 0;
  chunk_open(r, prefix + ".xyzf");
  while (chunk_line(r, text, length))
    if (bench_is_data(text, length)) {
      data_num += chars_words(text, text + length);
      face_num++;
    }
  chunk_close(r);
  int *pointer = new int[face_num + 1];
  int *data = new int[data_num];
  chunk_open(r, prefix + ".xyzf");
  pointer[0] = 0;
  for (int face = 0, k = 0; face < face_num && chunk_line(r, text, length);) {
    if (!bench_is_data(text, length))
      continue;
    const char *p = text, *end = text + length;
    for (int n = chars_words(p, end); n > 0 && k < data_num; n--) {
      p = chars_skip(p, end);
      p = std::from_chars(p, end, data[k++]).ptr;
    }
    pointer[++face] = k;
  }
  chunk_close(r);
  bench_finish(point_num, xyz, data_num, data);
  delete[] data;
  delete[] pointer;
  delete[] xyz;
}

// ---------------------------------------------------------------- floor

static long floor_count(const std::string &path)
{
  static char block[256 * 1024];
  int fd = open(path.c_str(), O_RDONLY);
  long lines = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) {
    const char *p = block, *end = block + got;
    while ((p = static_cast<const char *>(std::memchr(p, '\n', end - p))) != nullptr) {
      lines++;
      p++;
    }
  }
  close(fd);
  return lines;
}

static volatile long floor_sink;

static void floor_load(const std::string &prefix)
{
  for (int pass = 0; pass < 2; pass++)
    floor_sink = floor_count(prefix + ".xyz");
  for (int pass = 0; pass < 2; pass++)
    floor_sink = floor_count(prefix + ".xyzf");
}

// ---------------------------------------------------------------- tables

static void table_load(const std::string &folder)
{
  std::printf("Whole load (points and faces, both passes), MB/s (1 MB = 10^6 bytes)\n");
  std::printf("%-10s %7s %9s %9s %10s %9s   %s\n", "set", "MB", "project", "getline", "from_chars",
              "floor", "project speed / getline, / from_chars, / floor");
  for (const char *set : { "mesh_1k", "mesh_100k", "mesh_1m" }) {
    std::string prefix = folder + "/" + set;
    double mb = (bench_file_bytes(prefix + ".xyz") + bench_file_bytes(prefix + ".xyzf")) / 1e6;
    bench_quiet();
    double t_project = bench_best([&] { project_load(prefix); });
    bench_loud();
    double t_getline = bench_best([&] { getline_load(prefix); });
    double t_chars = bench_best([&] { from_chars_load(prefix); });
    double t_floor = bench_best([&] { floor_load(prefix); });
    std::printf("%-10s %7.2f %9.1f %9.1f %10.1f %9.1f   %.2f, %.2f, %.2f\n", set, mb,
                mb / t_project, mb / t_getline, mb / t_chars, mb / t_floor, t_getline / t_project,
                t_chars / t_project, t_floor / t_project);
  }
}

static volatile double scan_sink;

// Typical lines, their lengths known before the clock starts, as the
// reader knows them from the line it found.
static const std::string_view point_lines[] = {
  "-0.249739325  0.500449481  1.02830760E+01",
  "-2.22170970e-01  0.499682291  10.621926",
  "6.99186732  -3.05912438  -0.0123881537",
  "  1.5, 2.25; -3.125e2",
};
static const std::string_view face_lines[] = {
  "1 2 3",
  "409 808 809",
  "998752 1000002 999999",
  "  17   4  123456",
};
const int scan_line_count = 4;

// Values per second of one line step over the lines, 3 values a line.
template <typename T, typename Scan>
static double table_rate(const std::string_view lines[], Scan scan)
{
  const int rounds = 200000;
  double t = bench_best([&] {
    T values[3];
    for (int round = 0; round < rounds; round++)
      for (int k = 0; k < scan_line_count; k++) {
        scan(lines[k], values);
        scan_sink = static_cast<double>(values[0]);
      }
  });
  return static_cast<double>(rounds) * scan_line_count * 3 / t;
}

// The face lines are all plain, so the data pass of the index reader
// takes s_to_i4vec_plain on every one of them; the figure would be the
// wrong one otherwise.
static void check_face_lines_plain()
{
  for (std::string_view line : face_lines) {
    int values[3];
    if (xyzio::s_to_i4vec_plain(line, 3, values) != 3) {
      std::fprintf(stderr, "load_speed: \"%.*s\" is not a plain line of 3 integers\n",
                   static_cast<int>(line.size()), line.data());
      std::exit(1);
    }
  }
}

static void table_rate_row(const char *label, double rate)
{
  std::printf("  %-58s %7.1f\n", label, rate / 1e6);
}

// Each figure is the step the reader itself runs on such lines.
static void table_scanners()
{
  check_face_lines_plain();
  std::printf("\nScanners alone, million values per second (3 values a line, lengths known)\n");
  table_rate_row("points, data pass: s_to_r8vec",
                 table_rate<double>(point_lines, [](std::string_view s, double v[]) {
                   return s_to_r8vec(s, 3, v);
                 }));
  table_rate_row("faces, counting pass: s_word_count",
                 table_rate<int>(face_lines, [](std::string_view s, int v[]) {
                   return v[0] = s_word_count(s);
                 }));
  table_rate_row("faces, data pass on plain lines: s_to_i4vec_plain",
                 table_rate<int>(face_lines, [](std::string_view s, int v[]) {
                   return xyzio::s_to_i4vec_plain(s, 3, v);
                 }));
  table_rate_row("faces, data pass on other lines: s_word_count + s_to_i4vec",
                 table_rate<int>(face_lines, [](std::string_view s, int v[]) {
                   return s_to_i4vec(s, s_word_count(s), v);
                 }));
  std::printf("  (the face lines are plain: the reader takes the plain step on them, the\n"
              "  last figure is the step it falls back to on a line with a tab, a sign, ...)\n");
}

static void table_long_line(const std::string &folder)
{
  const int point_num = 1000002;
  bench_quiet();
  double t_one = bench_best([&] { project_index(bench_lines, folder + "/poly_one", point_num); });
  double t_many = bench_best([&] { project_index(bench_lines, folder + "/poly_many", point_num); });
  bench_loud();
  std::printf("\nPolyline file loaded by the lines viewer's phase (both passes)\n");
  std::printf("  one line of 1000002 indices:  %8.2f ms\n", 1e3 * t_one);
  std::printf("  1000002 lines of one index:   %8.2f ms\n", 1e3 * t_many);
  std::printf("  time ratio one line / many:   %8.2f\n", t_one / t_many);
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  // Every large array comes fresh from the system, as in the viewer's one
  // load per process, instead of from memory that an earlier run freed.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  std::printf("Cores (nproc): %ld; every reader runs on one thread; arrays of 1 MiB and more\n"
              "are fresh memory in every run, as in a viewer's one load; times are processor\n"
              "time (user and system) of this process, the best of several runs.\n\n",
              sysconf(_SC_NPROCESSORS_ONLN));
  table_load(folder);
  table_scanners();
  table_long_line(folder);
  return 0;
}
