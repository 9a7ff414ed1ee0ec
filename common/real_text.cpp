#include "real_text.hpp"

#include <algorithm>
#include <charconv>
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
