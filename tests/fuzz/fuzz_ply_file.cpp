// The PLY reader on any bytes, from memory: a mesh read is whole, and
// written again in each encoding it reads back the same; a refusal is an
// error titled PLY naming the file.
#include "formats/ply_file.hpp"
#include "fuzz_mesh_check.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string file(reinterpret_cast<const char *>(data), size);
  xyzio::result<xyzio::mesh> read = xyzio::read_ply(xyzio::text_source(file, "fuzz.ply"));
  if (!read) {
    const xyzio::error &e = read.failure();
    fuzz_check(e.title == "PLY" && e.file == "fuzz.ply" && !e.explanation.empty(),
               "a refusal is titled PLY and names the file");
    return 0;
  }
  const xyzio::mesh &m = read.value();
  fuzz_check_whole(m);
  if (!fuzz_all_finite(m))
    return 0;
  for (xyzio::ply_encoding enc :
       { xyzio::ply_encoding::ascii, xyzio::ply_encoding::binary_little_endian,
         xyzio::ply_encoding::binary_big_endian }) {
    xyzio::result<std::string> bytes = xyzio::ply_bytes(m, { enc });
    fuzz_check(bytes.ok(), "a mesh read is written");
    xyzio::result<xyzio::mesh> again =
        xyzio::read_ply(xyzio::text_source(bytes.value(), "again.ply"));
    fuzz_check(again.ok(), "what the writer wrote is read");
    fuzz_check_same(m, again.value());
    fuzz_check(again.value().lines.count() <= m.lines.count(), "edges join into no more polylines");
    fuzz_check(again.value().lines.data.size() <= m.lines.data.size(),
               "no reference added to lines");
  }
  return 0;
}
