// The LAS reader on any bytes, from memory: a cloud read is whole, each
// coordinate its integer times the scale plus the offset, and written
// again on its own grid it reads back the same integers, points and
// colours; a refusal is an error titled LAS naming the file.
#include "formats/las_file.hpp"
#include "fuzz_mesh_check.hpp"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string file(reinterpret_cast<const char *>(data), size);
  xyzio::result<xyzio::las_cloud> read = xyzio::read_las(xyzio::text_source(file, "fuzz.las"));
  if (!read) {
    const xyzio::error &e = read.failure();
    fuzz_check(e.title == "LAS" && e.file == "fuzz.las" && !e.explanation.empty(),
               "a refusal is titled LAS and names the file");
    return 0;
  }
  const xyzio::las_cloud &c = read.value();
  const xyzio::mesh &m = c.m;
  fuzz_check_whole(m);
  fuzz_check(c.grid.xyz.size() == m.points.xyz.size(), "an integer for each coordinate");
  for (std::size_t i = 0; i < m.points.xyz.size(); i++)
    fuzz_check(m.points.xyz[i]
                   == std::fma(static_cast<double>(c.grid.xyz[i]), c.grid.scale[i % 3],
                               c.grid.offset[i % 3]),
               "a coordinate is its integer times the scale plus the offset, rounded once");
  for (double v : m.colours.values)
    fuzz_check(v >= 0 && v <= 255 && v == static_cast<int>(v), "a colour is a byte");
  if (!fuzz_all_finite(m))
    return 0;
  xyzio::las_write_options options;
  options.grid = &c.grid;
  xyzio::las_written written;
  xyzio::result<std::string> bytes = xyzio::las_bytes(m, options, "", &written);
  fuzz_check(bytes.ok(), "a cloud read is written");
  fuzz_check(written.largest_change == 0, "its own grid written as it was");
  xyzio::result<xyzio::las_cloud> again =
      xyzio::read_las(xyzio::text_source(bytes.value(), "again.las"));
  fuzz_check(again.ok(), "what the writer wrote is read");
  fuzz_check_same(m, again.value().m);
  fuzz_check(again.value().grid.xyz == c.grid.xyz, "the same integers");
  fuzz_check(again.value().m.colours.values == m.colours.values, "the same colours");
  return 0;
}
