#include "numbers/own_reading.hpp"

#include "numbers/digit_words.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xyzio {
namespace {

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

double exponent_factor(int e)
{
  if (e == 0)
    return 1.0;
  return e < 0 ? 1.0 / power_of_ten(-e) : power_of_ten(e);
}

// The digits of [p, last) gathered into value, eight at a time while
// there are as many; false when one is not a digit.
bool gather_digits(const char *p, const char *last, std::uint64_t &value)
{
  for (; last - p >= 8; p += 8) {
    const std::uint64_t word = load8(p);
    if (digit_run(word) != 8)
      return false;
    value = value * 100000000 + digits_value(word, 8);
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
