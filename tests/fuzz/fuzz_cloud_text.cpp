// The text cloud readers (xyzn, xyzrgb, pts: the first byte chooses) on
// any bytes, from memory: a cloud read is whole, and written again it
// reads back the same points and colours; a refusal is an error titled
// with the format naming the file.
#include "formats/cloud_text.hpp"
#include "fuzz_mesh_check.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  if (size == 0)
    return 0;
  static const xyzio::cloud_text_kind kinds[] = { xyzio::cloud_text_kind::xyzn,
                                                  xyzio::cloud_text_kind::xyzrgb,
                                                  xyzio::cloud_text_kind::pts };
  static const char *const titles[] = { "XYZN", "XYZRGB", "PTS" };
  const int k = data[0] % 3;
  std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
  xyzio::result<xyzio::mesh> read =
      xyzio::read_cloud_text(kinds[k], xyzio::text_source(file, "fuzz.txt"));
  if (!read) {
    const xyzio::error &e = read.failure();
    fuzz_check(e.title == titles[k] && e.file == "fuzz.txt" && !e.explanation.empty(),
               "a refusal is titled with its format and names the file");
    return 0;
  }
  const xyzio::mesh &m = read.value();
  fuzz_check_whole(m);
  if (!fuzz_all_finite(m))
    return 0;
  xyzio::result<std::string> bytes = xyzio::cloud_text_bytes(kinds[k], m);
  fuzz_check(bytes.ok(), "a cloud read is written");
  xyzio::result<xyzio::mesh> again =
      xyzio::read_cloud_text(kinds[k], xyzio::text_source(bytes.value(), "again.txt"));
  fuzz_check(again.ok(), "what the writer wrote is read");
  fuzz_check_same(m, again.value());
  fuzz_check(again.value().colours.values == m.colours.values, "the same colours");
  return 0;
}
