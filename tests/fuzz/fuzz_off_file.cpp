// The OFF reader on any bytes, from memory: a mesh read is whole, and
// written again it reads back the same; a refusal is an error titled OFF
// naming the file and a line.
#include "formats/off_file.hpp"
#include "fuzz_mesh_check.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string file(reinterpret_cast<const char *>(data), size);
  xyzio::result<xyzio::mesh> read = xyzio::read_off(xyzio::text_source(file, "fuzz.off"));
  if (!read) {
    const xyzio::error &e = read.failure();
    fuzz_check(e.title == "OFF" && e.file == "fuzz.off" && !e.explanation.empty() && e.line >= 1,
               "a refusal is titled OFF and names the file and a line");
    return 0;
  }
  const xyzio::mesh &m = read.value();
  fuzz_check_whole(m);
  fuzz_check(m.lines.count() == 0 && !m.floats, "OFF gives doubles and no lines");
  if (!fuzz_all_finite(m))
    return 0;
  xyzio::result<std::string> text = xyzio::off_bytes(m);
  fuzz_check(text.ok(), "a mesh read is written");
  xyzio::result<xyzio::mesh> again = xyzio::read_off(xyzio::text_source(text.value(), "again.off"));
  fuzz_check(again.ok(), "what the writer wrote is read");
  fuzz_check_same(m, again.value());
  return 0;
}
