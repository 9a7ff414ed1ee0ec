// The STL reader on any bytes, from memory, as they are and with the
// triangle count of a binary header made to fit their size: it never
// reads past the end, and what it accepts is a sound mesh of triangles
// whose points are the corners' positions, each once (-0 taken as 0).
#include "formats/stl_file.hpp"
#include "fuzz_support.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace {

using position = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

position position_of(const double *p)
{
  std::uint32_t bits[3];
  for (int i = 0; i < 3; i++) {
    const float v = static_cast<float>(p[i]) + 0.0f;
    std::memcpy(&bits[i], &v, sizeof v);
  }
  return { bits[0], bits[1], bits[2] };
}

void check(const std::vector<char> &bytes)
{
  xyzio::result<xyzio::mesh> m =
      xyzio::read_stl(xyzio::text_source(std::string_view(bytes.data(), bytes.size()), "f.stl"));
  if (!m) {
    fuzz_check(m.failure().title == "STL" && !m.failure().explanation.empty(),
               "a refusal without its title or reason");
    return;
  }
  const xyzio::mesh &mesh = m.value();
  const int point_num = mesh.points.count();
  fuzz_check(mesh.floats, "an STL mesh not marked as floats");
  fuzz_check(mesh.faces.data.size() == 3 * static_cast<std::size_t>(mesh.faces.count()),
             "a face that is no triangle");
  for (int k = 0; k <= mesh.faces.count(); k++)
    fuzz_check(mesh.faces.pointer[k] == 3 * k, "the faces' offsets are wrong");
  std::vector<char> used(static_cast<std::size_t>(point_num), 0);
  for (int r : mesh.faces.data) {
    fuzz_check(r >= 0 && r < point_num, "a corner names a point not there");
    used[static_cast<std::size_t>(r)] = 1;
  }
  std::set<position> seen;
  for (int i = 0; i < point_num; i++) {
    fuzz_check(used[static_cast<std::size_t>(i)] != 0, "a point that no corner names");
    fuzz_check(seen.insert(position_of(&mesh.points.xyz[3 * static_cast<std::size_t>(i)])).second,
               "two points at one position");
  }
  fuzz_check(mesh.lines.count() == 0 && mesh.colours.empty(), "STL gave lines or colours");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::vector<char> bytes(data, data + size);
  check(bytes);
  // The same bytes as a binary file whose count fits: its triangles read.
  if (size >= 84) {
    const std::uint32_t n = static_cast<std::uint32_t>((size - 84) / 50);
    bytes.resize(84 + 50 * static_cast<std::size_t>(n));
    for (int i = 0; i < 4; i++)
      bytes[80 + i] = static_cast<char>(n >> (8 * i));
    check(bytes);
  }
  return 0;
}
