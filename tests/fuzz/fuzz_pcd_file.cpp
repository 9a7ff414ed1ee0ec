// The PCD reader on any bytes, from memory: a cloud read is whole, and
// written again in each data kind it reads back the same points and
// colours; a refusal is an error titled PCD naming the file.
#include "formats/pcd_file.hpp"
#include "fuzz_mesh_check.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string file(reinterpret_cast<const char *>(data), size);
  xyzio::result<xyzio::pcd_cloud> read = xyzio::read_pcd(xyzio::text_source(file, "fuzz.pcd"));
  if (!read) {
    const xyzio::error &e = read.failure();
    fuzz_check(e.title == "PCD" && e.file == "fuzz.pcd" && !e.explanation.empty(),
               "a refusal is titled PCD and names the file");
    return 0;
  }
  const xyzio::mesh &m = read.value().m;
  fuzz_check_whole(m);
  fuzz_check(m.faces.count() == 0 && m.lines.count() == 0, "a cloud holds points alone");
  for (double v : m.colours.values)
    fuzz_check(v >= 0 && v <= 255 && v == static_cast<int>(v), "a colour is a byte");
  if (read.value().height > 1)
    for (double v : m.points.xyz)
      fuzz_check(v == v, "an organised cloud keeps no missing point");
  if (!fuzz_all_finite(m))
    return 0;
  for (xyzio::pcd_data d :
       { xyzio::pcd_data::ascii, xyzio::pcd_data::binary, xyzio::pcd_data::compressed }) {
    xyzio::result<std::string> bytes = xyzio::pcd_bytes(m, { d });
    fuzz_check(bytes.ok(), "a cloud read is written");
    xyzio::result<xyzio::pcd_cloud> again =
        xyzio::read_pcd(xyzio::text_source(bytes.value(), "again.pcd"));
    fuzz_check(again.ok(), "what the writer wrote is read");
    fuzz_check_same(m, again.value().m);
    fuzz_check(again.value().m.floats == m.floats, "floats stay floats");
    fuzz_check(again.value().m.colours.values == m.colours.values, "the same colours");
  }
  return 0;
}
