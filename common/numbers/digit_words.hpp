// Eight characters looked at as one 64-bit word: the scanners' and the
// number writer's way of taking runs of digits at once.
#ifndef XYZIO_NUMBERS_DIGIT_WORDS_HPP
#define XYZIO_NUMBERS_DIGIT_WORDS_HPP

#include <cstdint>
#include <cstring>

namespace xyzio {

// Eight characters as one word, the first in the lowest byte.
inline std::uint64_t load8(const char *p)
{
  std::uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// How many of the word's first characters are digits, 0 to 8.
inline int digit_run(std::uint64_t word)
{
  const std::uint64_t ones = 0x0101010101010101ULL;
  std::uint64_t t = word ^ (0x30 * ones); // '0'..'9' become 0..9
  std::uint64_t above_nine = ((t & (0x0F * ones)) + 6 * ones) & (0x10 * ones);
  std::uint64_t bad = (t & (0xF0 * ones)) | above_nine; // 0 in digit bytes
  std::uint64_t stops = (((bad & (0x7F * ones)) + 0x7F * ones) | bad) & (0x80 * ones);
  return stops == 0 ? 8 : __builtin_ctzll(stops) / 8;
}

// The number spelt by the word's first k characters, 1 <= k <= 8 digits:
// moved to the top, so the bytes below act as leading zeros, then joined
// in pairs, fours and eights.
inline std::uint64_t digits_value(std::uint64_t word, int k)
{
  std::uint64_t t = (word & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - k));
  t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFULL;
  t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFULL;
  return (t * 10000 + (t >> 32)) & 0xFFFFFFFFULL;
}

} // namespace xyzio

#endif
