// Binary values as a file holds them, in its byte order: PLY's bodies in
// either order, STL's in little endian.  swap says the file's order is
// not this machine's (little_swap: the file is little endian).
#ifndef XYZIO_FORMATS_DETAIL_BYTE_ORDER_HPP
#define XYZIO_FORMATS_DETAIL_BYTE_ORDER_HPP

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace xyzio {

constexpr bool little_swap = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

inline std::uint16_t swap16(std::uint16_t v)
{
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
inline std::uint32_t swap32(std::uint32_t v)
{
  return __builtin_bswap32(v);
}
inline std::uint64_t swap64(std::uint64_t v)
{
  return __builtin_bswap64(v);
}

// The bits of a value of 1, 2, 4 or 8 bytes as an unsigned word, and back.
template <typename T>
using word_of = std::conditional_t<
    sizeof(T) == 1, std::uint8_t,
    std::conditional_t<sizeof(T) == 2, std::uint16_t,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <typename W>
W swapped(W w)
{
  if constexpr (sizeof(W) == 2)
    return swap16(w);
  else if constexpr (sizeof(W) == 4)
    return swap32(w);
  else if constexpr (sizeof(W) == 8)
    return swap64(w);
  else
    return w;
}

// The value of type T at p.
template <typename T>
T load(const char *p, bool swap)
{
  word_of<T> w;
  std::memcpy(&w, p, sizeof w);
  if (swap)
    w = swapped(w);
  T v;
  std::memcpy(&v, &w, sizeof v);
  return v;
}

// value written at out, and out moved past it.
template <typename T>
void put(char *&out, T value, bool swap)
{
  word_of<T> w;
  std::memcpy(&w, &value, sizeof w);
  if (swap)
    w = swapped(w);
  std::memcpy(out, &w, sizeof w);
  out += sizeof w;
}

} // namespace xyzio

#endif
