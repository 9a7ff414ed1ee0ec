// The library's point cloud modules alone, for bench/cloud-formats to set
// beside Open3D and PCL:
//
//   cloud_io_speed make N DIR             writes a cloud of N points with
//                                         colours as DIR/cloud.pcd (binary),
//                                         cloud-lzf.pcd (compressed),
//                                         cloud.las (1.4, format 7) and
//                                         cloud.xyzrgb
//   cloud_io_speed read FORMAT FILE       reads FILE (pcd, las, xyzrgb)
//   cloud_io_speed raw FILE               read() of the whole file
//   cloud_io_speed write FORMAT FILE OUT  reads FILE (by its extension),
//                                         then writes OUT (pcd, pcd-lzf,
//                                         las, xyzrgb)
//
// Each prints the seconds of the work it times, the points, the bytes of
// the arrays the reading holds (8 a coordinate, 8 a colour value, 4 a LAS
// integer), and the peak resident size of the process in bytes.
#include "formats/cloud_text.hpp"
#include "formats/las_file.hpp"
#include "formats/pcd_file.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long peak_bytes()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_maxrss) * 1024;
}

void report(double seconds, const xyzio::mesh &m, std::size_t extra)
{
  const std::size_t arrays = 8 * (m.points.xyz.size() + m.colours.values.size()) + extra;
  std::printf("seconds %.6f points %d arrays %zu peak %lld\n", seconds, m.points.count(), arrays,
              peak_bytes());
}

int fail(const xyzio::error &e)
{
  std::fprintf(stderr, "cloud_io_speed: %s: %s\n", e.file.c_str(), e.explanation.c_str());
  return 1;
}

// The cloud of n points: a noisy hillside of floats, its colours by height.
xyzio::mesh make_cloud(std::size_t n)
{
  xyzio::mesh m;
  m.floats = true;
  m.points.xyz.resize(3 * n);
  m.colours.kind = xyzio::colour_kind::bytes;
  m.colours.values.resize(3 * n);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<float> u(0, 1000);
  for (std::size_t i = 0; i < n; i++) {
    const float x = u(rng), y = u(rng);
    const float z = 50 + 0.05f * x + 20 * std::sin(y / 50) + u(rng) / 1000;
    m.points.xyz[3 * i] = x;
    m.points.xyz[3 * i + 1] = y;
    m.points.xyz[3 * i + 2] = z;
    m.colours.values[3 * i] = static_cast<int>(z) % 256;
    m.colours.values[3 * i + 1] = static_cast<int>(x) % 256;
    m.colours.values[3 * i + 2] = static_cast<int>(y) % 256;
  }
  return m;
}

struct read_result {
  xyzio::mesh m;
  std::size_t extra = 0;
};

bool read_as(const std::string &format, const std::string &file, read_result &out, xyzio::error &e)
{
  const xyzio::source from = xyzio::file_source(file);
  if (format == "pcd") {
    auto r = xyzio::read_pcd(from);
    if (!r)
      return e = r.failure(), false;
    out.m = std::move(r.value().m);
  } else if (format == "las") {
    auto r = xyzio::read_las(from);
    if (!r)
      return e = r.failure(), false;
    out.extra = 4 * r.value().grid.xyz.size();
    out.m = std::move(r.value().m);
  } else {
    auto r = xyzio::read_xyzrgb(from);
    if (!r)
      return e = r.failure(), false;
    out.m = std::move(r.value());
  }
  return true;
}

xyzio::status write_as(const std::string &format, const xyzio::mesh &m, const std::string &out)
{
  if (format == "pcd")
    return xyzio::write_pcd(m, out, { xyzio::pcd_data::binary });
  if (format == "pcd-lzf")
    return xyzio::write_pcd(m, out, { xyzio::pcd_data::compressed });
  if (format == "las")
    return xyzio::write_las(m, out);
  return xyzio::write_cloud_text(xyzio::cloud_text_kind::xyzrgb, m, out);
}

int raw_read(const char *file)
{
  const double start = now();
  const int fd = open(file, O_RDONLY);
  if (fd < 0)
    return std::perror(file), 1;
  const off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  std::vector<char> buffer(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = read(fd, buffer.data() + done, buffer.size() - done);
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  std::printf("seconds %.6f bytes %zu peak %lld\n", now() - start, done, peak_bytes());
  return 0;
}

} // namespace

int main(int argc, char *argv[])
{
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "make" && argc == 4) {
    const xyzio::mesh m = make_cloud(std::strtoull(argv[2], nullptr, 10));
    const std::string dir = argv[3];
    for (const char *format : { "pcd", "pcd-lzf", "las", "xyzrgb" }) {
      const std::string name = std::string(format) == "pcd-lzf"  ? "cloud-lzf.pcd"
                               : std::string(format) == "xyzrgb" ? "cloud.xyzrgb"
                                                                 : std::string("cloud.") + format;
      if (xyzio::status s = write_as(format, m, dir + "/" + name))
        return fail(*s);
    }
    return 0;
  }
  if (what == "raw" && argc == 3)
    return raw_read(argv[2]);
  if (what == "read" && argc == 4) {
    read_result r;
    xyzio::error e;
    const double start = now();
    if (!read_as(argv[2], argv[3], r, e))
      return fail(e);
    report(now() - start, r.m, r.extra);
    return 0;
  }
  if (what == "write" && argc == 5) {
    const std::string format = argv[2];
    read_result r;
    xyzio::error e;
    const std::string in = argv[3];
    const std::string in_format = in.substr(in.rfind('.') + 1);
    if (!read_as(in_format, in, r, e))
      return fail(e);
    const double start = now();
    if (xyzio::status s = write_as(format, r.m, argv[4]))
      return fail(*s);
    report(now() - start, r.m, r.extra);
    return 0;
  }
  std::fputs("usage: cloud_io_speed make N DIR | read FORMAT FILE | raw FILE | write FORMAT FILE "
             "OUT\n",
             stderr);
  return 2;
}
