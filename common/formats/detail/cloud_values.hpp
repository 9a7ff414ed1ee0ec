// What the point cloud formats (PCD, LAS, the text clouds) share: values
// loaded from and stored to little-endian bytes, a dropped part added or
// counted again, a colour value turned into a byte.
#ifndef XYZIO_FORMATS_DETAIL_CLOUD_VALUES_HPP
#define XYZIO_FORMATS_DETAIL_CLOUD_VALUES_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_mesh.hpp"
#include "numbers/real_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace xyzio {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the cloud formats load their little-endian values as they are");

template <typename T>
T load_le(const char *p)
{
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void store_le(char *&p, T v)
{
  std::memcpy(p, &v, sizeof v);
  p += sizeof v;
}

// what counted count more times in m's dropped.
inline void count_dropped(mesh &m, const std::string &what, std::int64_t count)
{
  for (dropped_part &d : m.dropped)
    if (d.what == what) {
      d.count += count;
      return;
    }
  m.dropped.push_back(dropped_part{ what, count });
}

// The shortest text of v, for a message.
inline std::string real_words(double v)
{
  char text[real_text_max + 1];
  return std::string(text, write_real(v, text));
}

// A colour value of the given kind as the nearest byte (a real from 0 to
// 1 scaled by 255), held to 0 ... 255.
inline std::uint8_t colour_byte(colour_kind kind, double v)
{
  const double scaled = kind == colour_kind::reals ? v * 255.0 : v;
  if (!(scaled > 0))
    return 0;
  return static_cast<std::uint8_t>(std::lround(std::min(scaled, 255.0)));
}

} // namespace xyzio

#endif
