// What s_to_r8 (text_scan.hpp) reads from a plain number text, worked out
// from the text's digits without scanning it: the number writer tries
// many candidate texts and keeps one only if the library's own reader
// gives the value back.
//
// A plain number text is digits with at most one point, then perhaps "e"
// and an exponent of ten with an optional "-", with no sign, blank or
// other character ("0.000123", "1200", "3.25", "15e-8", "0.005e-308").
// s_to_r8 gathers the mantissa's digits, the point left out, as an
// integer while that stays below 900719925474099, the rest one at a time
// as 10 * r + digit in doubles; it multiplies that by 10^exponent (by
// repeated squaring, or one over that for a negative exponent) and
// divides once by 10 to the number of digits after the point (exact up to
// 10^22, beyond that multiplied up by 10 at a time).  Leading zeros leave
// the gathered value at 0 and change nothing.
#ifndef XYZIO_NUMBERS_OWN_READING_HPP
#define XYZIO_NUMBERS_OWN_READING_HPP

#include <cmath>
#include <cstdint>

namespace xyzio {

// s_to_r8's powers of ten, shared with it so that the two cannot drift
// apart.  10^0 to 10^22 are doubles exactly.
inline constexpr double exact_ten[23] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// 10^e for e >= 0: from the table up to 10^22, by repeated squaring above.
inline double power_of_ten(std::int64_t e)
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

// The divisor for n digits after the point: 10^n, exact up to 10^22,
// beyond that multiplied up by 10 at a time (until it is infinite).
inline double fraction_divisor(int n)
{
  if (n <= 22)
    return exact_ten[n];
  double divisor = exact_ten[22];
  for (int k = 22; k < n && !std::isinf(divisor); k++)
    divisor = 10.0 * divisor;
  return divisor;
}

// The parts of a plain number text: the integer its mantissa's digits
// spell without the point, how many of them count (from the first that is
// not zero on), how many stand after the point, and the exponent.
struct number_digits {
  std::uint64_t value = 0;
  int count = 0;
  int fraction = 0;
  int exponent = 0;
};

// 10^n for n from 0 to 22, the powers of ten that are doubles exactly.
double exact_ten_to(int n);

// At most this many digits count (they must fit value).
constexpr int counted_digits_max = 19;

// s_to_r8's reading of the text those parts make.
double own_reading(const number_digits &d);

// The same in two steps, for many texts of one layout: the powers of ten
// that the digits after the point and the exponent make, then the
// reading of each text's digits.
struct reading_scale {
  double factor;
  double divisor;
};
reading_scale scale_of(int fraction, int exponent);
double own_reading(std::uint64_t value, int count, const reading_scale &scale);

// The parts of [first, last) when it is plain fixed text (no exponent) of
// at most counted_digits_max counting digits; false for any other text.
bool digits_of_fixed(const char *first, const char *last, number_digits &d);

} // namespace xyzio

#endif
