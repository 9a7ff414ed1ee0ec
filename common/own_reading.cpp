#include "own_reading.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xyzio {
namespace {

// 10^0 to 10^22, the powers of ten that are doubles exactly.
constexpr double exact_ten[23] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// While the gathered integer is below this, s_to_r8 takes one more digit
// into it exactly (10 * 900719925474098 + 9 is below 2^53).
constexpr std::uint64_t exact_top = 900719925474099ULL;

// Fourteen digits are always below exact_top and fifteen may be, so the
// integer takes the first 15 or 16 digits and the doubles the rest (at
// most four: the digits fit 64 bits).
double gathered(std::uint64_t value, int count)
{
  if (count <= 15)
    return static_cast<double>(value);
  const int tail = count - 15;
  int digit[counted_digits_max - 15];
  std::uint64_t top = value;
  for (int i = tail - 1; i >= 0; i--) {
    digit[i] = static_cast<int>(top % 10);
    top /= 10;
  }
  int i = 0;
  if (top < exact_top)
    top = 10 * top + static_cast<std::uint64_t>(digit[i++]);
  double r = static_cast<double>(top);
  for (; i < tail; i++)
    r = 10.0 * r + digit[i];
  return r;
}

// 10^e for e >= 0, as s_to_r8 makes it: by repeated squaring above 10^22.
double power_of_ten(int e)
{
  if (e <= 22)
    return exact_ten[e];
  double result = 1.0;
  double base = 10.0;
  for (; e > 0; e >>= 1) {
    if (e & 1)
      result *= base;
    base *= base;
  }
  return result;
}

double exponent_factor(int e)
{
  if (e == 0)
    return 1.0;
  return e < 0 ? 1.0 / power_of_ten(-e) : power_of_ten(e);
}

// The divisor for the digits after the point.
double fraction_divisor(int fraction)
{
  if (fraction <= 22)
    return exact_ten[fraction];
  double divisor = exact_ten[22];
  for (int k = 22; k < fraction && !std::isinf(divisor); k++)
    divisor = 10.0 * divisor;
  return divisor;
}

// Eight characters as one word, the first in the lowest byte.
std::uint64_t load8(const char *p)
{
  std::uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// True when all eight characters of the word are digits.
bool eight_digits(std::uint64_t word)
{
  return ((word & 0xF0F0F0F0F0F0F0F0ULL)
          | (((word + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4))
         == 0x3333333333333333ULL;
}

// The number the word's eight digits spell, joined in pairs, fours and
// eights.
std::uint64_t eight_digits_value(std::uint64_t word)
{
  word -= 0x3030303030303030ULL;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFFULL;
}

// The digits of [p, last) gathered into value, eight at a time while
// there are as many; false when one is not a digit.
bool gather_digits(const char *p, const char *last, std::uint64_t &value)
{
  for (; last - p >= 8; p += 8) {
    const std::uint64_t word = load8(p);
    if (!eight_digits(word))
      return false;
    value = value * 100000000 + eight_digits_value(word);
  }
  bool digits = true;
  for (; p < last; p++) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    digits &= digit <= 9;
    value = 10 * value + digit;
  }
  return digits;
}

} // namespace

double exact_ten_to(int n)
{
  return exact_ten[n];
}

reading_scale scale_of(int fraction, int exponent)
{
  return { exponent_factor(exponent), fraction_divisor(fraction) };
}

double own_reading(std::uint64_t value, int count, const reading_scale &scale)
{
  return scale.factor * gathered(value, count) / scale.divisor;
}

double own_reading(const number_digits &d)
{
  return own_reading(d.value, d.count, scale_of(d.fraction, d.exponent));
}

// The point found first, then the zeros before the first other digit;
// the digits then only need checking and gathering.
bool digits_of_fixed(const char *first, const char *last, number_digits &d)
{
  const std::size_t size = static_cast<std::size_t>(last - first);
  const char *point = static_cast<const char *>(std::memchr(first, '.', size));
  const char *whole_end = point != nullptr ? point : last;
  const char *lead = first;
  while (lead < last && (*lead == '0' || lead == point))
    lead++;
  const int count = static_cast<int>(last - lead) - (point != nullptr && point > lead);
  if (count > counted_digits_max || size == (point != nullptr))
    return false;
  std::uint64_t value = 0;
  if (!gather_digits(lead, std::max(lead, whole_end), value))
    return false;
  if (point != nullptr && !gather_digits(std::max(lead, point + 1), last, value))
    return false;
  d.value = value;
  d.count = count;
  d.fraction = point != nullptr ? static_cast<int>(last - point - 1) : 0;
  d.exponent = 0;
  return true;
}

} // namespace xyzio
