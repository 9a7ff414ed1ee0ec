#include "numbers/real_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace xyzio {
namespace {

// from_chars leaves the value alone on a range error; strtod on a copy of
// the same characters (a rare path) tells underflow from overflow and
// gives the value strtod rounds to.
double out_of_range_double(const char *first, const char *end)
{
  const std::string text(first, end);
  return std::strtod(text.c_str(), nullptr);
}

float out_of_range_float(const char *first, const char *end)
{
  const std::string text(first, end);
  return std::strtof(text.c_str(), nullptr);
}

// The powers of ten a double (a float, up to 1e10) holds exactly.
constexpr double exact_tens[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

template <typename T>
struct exact_limits;
template <>
struct exact_limits<double> {
  static constexpr std::uint64_t digits = std::uint64_t{ 1 } << 53;
  static constexpr int ten = 22;
};
template <>
struct exact_limits<float> {
  static constexpr std::uint64_t digits = std::uint64_t{ 1 } << 24;
  static constexpr int ten = 10;
};

// The common short decimals ("0.00443726", "-1.5e-05"): digits and a power
// of ten that T holds exactly give the correctly rounded value by one
// multiplication or division.  Returns nullptr, value untouched, for any
// other text, which from_chars reads.
template <typename T>
const char *read_short_decimal(const char *p, const char *last, T &value)
{
  const bool negative = p != last && *p == '-';
  p += negative;
  auto is_digit = [&] { return p != last && static_cast<unsigned char>(*p - '0') < 10; };
  // The integer part, its leading zeros passed over.
  const char *first = p;
  while (p != last && *p == '0')
    p++;
  const char *significant = p;
  std::uint64_t digits = 0;
  for (; is_digit(); p++)
    digits = 10 * digits + static_cast<unsigned>(*p - '0');
  std::ptrdiff_t count = p - significant; // significant digits
  bool any = p != first;
  std::ptrdiff_t scale = 0; // of the last digit
  if (p != last && *p == '.') {
    const char *fraction = ++p;
    if (count == 0)
      while (p != last && *p == '0')
        p++;
    significant = p;
    for (; is_digit(); p++)
      digits = 10 * digits + static_cast<unsigned>(*p - '0');
    count += p - significant;
    scale = -(p - fraction);
    any = any || p != fraction;
  }
  // None, or more than a uint64 holds (the text is read again, whole, by
  // from_chars).
  if (!any || count > 19)
    return nullptr;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char *q = p + 1;
    const bool down = q != last && *q == '-';
    q += q != last && (*q == '-' || *q == '+');
    std::ptrdiff_t e = 0;
    int n = 0;
    for (; q != last && static_cast<unsigned char>(*q - '0') < 10 && n < 4; q++, n++)
      e = 10 * e + (*q - '0');
    if (n == 0 || n == 4)
      return nullptr;
    scale += down ? -e : e;
    p = q;
  }
  if (digits > exact_limits<T>::digits || scale < -exact_limits<T>::ten
      || scale > exact_limits<T>::ten)
    return nullptr;
  T v = static_cast<T>(digits);
  const T ten = static_cast<T>(exact_tens[scale < 0 ? -scale : scale]);
  v = scale < 0 ? v / ten : v * ten;
  value = negative ? -v : v;
  return p;
}

template <typename T, typename Fallback>
real_read read_any(const char *first, const char *last, T &value, Fallback fallback)
{
  const char *start = first;
  if (first != last && *first == '+') {
    first++;
    // "+-1" and "++1" are not numbers.
    if (first != last && (*first == '+' || *first == '-'))
      return { start, real_status::no_number };
  }
  if (const char *end = read_short_decimal(first, last, value))
    return { end, real_status::ok };
  const std::from_chars_result r = std::from_chars(first, last, value);
  if (r.ec == std::errc::invalid_argument)
    return { start, real_status::no_number };
  if (r.ec == std::errc::result_out_of_range) {
    value = fallback(start, r.ptr);
    const bool overflow = value > 1 || value < -1;
    return { r.ptr, overflow ? real_status::out_of_range : real_status::ok };
  }
  return { r.ptr, real_status::ok };
}

} // namespace

real_read read_real(const char *first, const char *last, double &value)
{
  return read_any(first, last, value, out_of_range_double);
}

real_read read_real(const char *first, const char *last, float &value)
{
  return read_any(first, last, value, out_of_range_float);
}

namespace {

// The exponent without '+' and without leading zeros ("1e-5", "-3e10").
char *library_layout(char *text, char *end)
{
  char *e = std::find(text, end, 'e');
  if (e == end)
    return end;
  char *from = e + 1;
  char *to = e + 1;
  if (*from == '-')
    *to++ = *from++;
  else if (*from == '+')
    from++;
  while (from + 1 < end && *from == '0')
    from++;
  while (from < end)
    *to++ = *from++;
  return to;
}

} // namespace

char *write_real(double value, char *out)
{
  return library_layout(out, std::to_chars(out, out + real_text_max, value).ptr);
}

char *write_real(float value, char *out)
{
  return library_layout(out, std::to_chars(out, out + real_text_max, value).ptr);
}

} // namespace xyzio
