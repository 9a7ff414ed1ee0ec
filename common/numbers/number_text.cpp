// How format_double and format_float choose their text
// (number_text.hpp says what is written).
//
// From 1e-5 up to below 1e15, where data lives, the text is fixed
// whenever a fixed text that both readers below read back exists, the
// shortest such: "0.000123", "1200000", "0.001", not "123e-6", "12e5" or
// "1e-3".  s_to_r8 reads plain fixed text whose digits,
// point left out, make an integer below 2^53 with at most 22 of them after
// the point as one exact integer divided once by an exact power of ten:
// correctly rounded, as strtod does.  So every decimal of at most 15
// significant digits there is read as the double nearest it and written
// again in its own canonical form, its digits without leading or trailing
// zeros ("1.50" and ".5" come back "1.5" and "0.5").  A text with an
// exponent would be read by a division or product of s_to_r8's own, which
// may land on a neighbouring double ("123e-6" reads as
// 1.2299999999999998e-4), and writing that double would move the text.
// A value of 16 or 17 digits there takes the shortest fixed text that
// both readers read back, where one exists (about 9 in 10 at full
// precision); otherwise the search below.
//
// Outside that range, and for the rest, s_to_r8 is not correctly rounded:
// it computes sign * 10^e * digits / 10^fraction_digits in that order,
// 10^e by repeated squaring.  So among the texts it reads back exactly,
// format_double writes the shortest one that a correctly rounded reader
// (strtod) also reads back exactly, when one with at most 17 significant
// digits exists; on equal length fixed first.
//
// Where no such text exists, the text is the shortest that s_to_r8 reads
// back exactly, and a correctly rounded reader may read a neighbouring
// double from it.  Measured on random decimals (shares of such values):
//   - from 1e-60 to 1e70, none of up to 16 significant digits, about 1 in
//     1000 of those that need 17 (s_to_r8 rounds the 17th digit in);
//   - beyond, with an exponent of ten that s_to_r8 squares up, a share
//     that grows with the exponent: a few per cent near 1e-90 and 1e90,
//     half near 1e-180 and 1e190, nearly all below 1e-290 and above 1e270;
//   - 80 per cent from 1e-310 to 2.2e-308 (the smallest normal); none of
//     the subnormals below 1e-310.
// Above about 1e306 s_to_r8 cannot read some doubles back at all (about 1
// in 10^4 there; only an integer mantissa avoids overflow, and its
// roundings skip them): those are written as std::to_chars writes them, in
// scientific layout, which a correctly rounded reader reads back.
//
// Float mode (data that came as 32-bit floats) writes, among the texts
// that give the float, one that a second conversion, which reads it as a
// double and writes that double, writes again as it is: format_double's
// text of a double that gives the float.  From 1e-5 up to below 1e15 that
// is the float's shortest digits (at most 9) in fixed notation, the text
// of the double nearest them (in the rare case where that double gives a
// neighbouring float, another decimal's that names the float); elsewhere
// the shortest such text that a correctly rounded reader reads as the
// same double, and so as the float.  A float source of up to 6
// significant digits keeps its own text there (each such decimal is a
// float's shortest digits).

#include "numbers/number_text.hpp"

#include "numbers/own_reading.hpp"
#include "numbers/text_scan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace xyzio {
namespace {

// Up to 38 decimal digits: s_to_r8 may need more than 19 of them to read a
// value near the top of the range.
using digits_t = unsigned __int128;

// Beyond 17 digits only s_to_r8's rounding of them changes; near the top
// of the range an integer mantissa is the only layout that does not
// overflow, and longer ones give it more exponents to choose from.
constexpr int own_digits_max = 38;

// A positive decimal m * 10^q whose m has k digits.
struct decimal {
  digits_t m;
  int k;
  int q;
};

int digit_count(std::uint64_t m)
{
  int k = 1;
  for (; m >= 10; m /= 10)
    k++;
  return k;
}

// Divisions of 128 bits are slow: only the digits beyond 19 take them.
int digit_count(digits_t m)
{
  int k = 0;
  for (; m > std::numeric_limits<std::uint64_t>::max(); m /= 10)
    k++;
  return k + digit_count(static_cast<std::uint64_t>(m));
}

// The digits and exponent of std::to_chars' scientific text "d.ddde-xx".
decimal parse_scientific(const char *first, const char *last)
{
  decimal d = { 0, 0, 0 };
  const char *p = first;
  for (; p < last && *p != 'e'; p++)
    if (*p != '.') {
      d.m = 10 * d.m + static_cast<unsigned>(*p - '0');
      d.k++;
    }
  int e = 0;
  p++;
  if (*p == '+')
    p++;
  std::from_chars(p, last, e);
  d.q = e - (d.k - 1);
  return d;
}

// The shortest digits that a correctly rounded reader reads back as v.
template <typename T>
decimal shortest_decimal(T v)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return parse_scientific(buf, r.ptr);
}

// v to k significant digits, correctly rounded.
decimal nearest_decimal(double v, int k)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, k - 1);
  return parse_scientific(buf, r.ptr);
}

// True when no neighbour of v can have a nearest k-digit decimal of
// another exponent than d, v's own: a neighbour lies at most 2^-52 v away,
// under 23 units of d's last digit for k <= 17, so a d that far from both
// ends of the k digits keeps it.  Only for normal values, whose units are
// that small, and below the largest, whose neighbour is infinity.
bool neighbours_keep_exponent(double v, const decimal &d)
{
  if (d.k > 17 || v < std::numeric_limits<double>::min() || v >= std::numeric_limits<double>::max())
    return false;
  constexpr digits_t margin = 32;
  digits_t lowest = 1;
  for (int i = 1; i < d.k; i++)
    lowest *= 10;
  return d.m >= lowest + margin && d.m + margin < 10 * lowest;
}

// The nearest k-digit decimals of v and of its two neighbours, where they
// differ in exponent: next to a power of ten the digits on its other side
// ("999..." below "100...") can only be reached from a neighbour.  known,
// when given, is v's shortest decimal, which is its nearest of as many
// digits.
int nearest_decimals(double v, int k, decimal out[3], const decimal *known = nullptr)
{
  int n = 0;
  out[n++] = known != nullptr && known->k == k ? *known : nearest_decimal(v, k);
  if (neighbours_keep_exponent(v, out[0]))
    return n;
  for (double side : { 0.0, std::numeric_limits<double>::infinity() }) {
    // The neighbour of the smallest subnormal towards zero is zero, and
    // that of the largest double upwards infinity: neither has digits to
    // offer.
    const double neighbour = std::nextafter(v, side);
    if (std::isinf(neighbour))
      continue;
    decimal d = nearest_decimal(neighbour, k);
    if (d.q != out[0].q && d.m != 0)
      out[n++] = d;
  }
  return n;
}

// ---------------------------------------------------------------- layouts

// The ways one decimal can be spelt: fixed, with an exponent and the point
// after `split` digits (none when split == k), or "0." and `zeros` zeros
// before the digits and an exponent.
enum class shape : unsigned char { fixed, exponent, zero_lead };

struct layout {
  shape kind;
  int split;
  int zeros;
  int exponent;
  int len;
};

int exponent_len(int e)
{
  return (e < 0) + digit_count(static_cast<std::uint64_t>(e < 0 ? -e : e));
}

int fixed_len(int k, int q)
{
  if (q >= 0)
    return k + q;
  return k + q > 0 ? k + 1 : 2 - q;
}

// The digits of m, most significant first.
char *put_digits(char *out, digits_t m)
{
  if (m <= std::numeric_limits<std::uint64_t>::max())
    return std::to_chars(out, out + 24, static_cast<std::uint64_t>(m)).ptr;
  char reversed[40];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  } while (m != 0);
  return std::reverse_copy(reversed, reversed + n, out);
}

char *put_zeros(char *out, int n)
{
  std::memset(out, '0', static_cast<std::size_t>(n));
  return out + n;
}

char *put_exponent(char *out, int e)
{
  *out++ = 'e';
  return std::to_chars(out, out + 8, e).ptr;
}

// digits holds the k digits of the decimal.
char *put_fixed(char *out, const char *digits, int k, int q)
{
  if (q >= 0) {
    out = std::copy(digits, digits + k, out);
    return put_zeros(out, q);
  }
  if (k + q > 0) {
    out = std::copy(digits, digits + k + q, out);
    *out++ = '.';
    return std::copy(digits + k + q, digits + k, out);
  }
  *out++ = '0';
  *out++ = '.';
  out = put_zeros(out, -(k + q));
  return std::copy(digits, digits + k, out);
}

char *put_layout(char *out, const layout &l, const char *digits, int k, int q)
{
  switch (l.kind) {
  case shape::fixed:
    return put_fixed(out, digits, k, q);
  case shape::exponent:
    out = std::copy(digits, digits + l.split, out);
    if (l.split < k) {
      *out++ = '.';
      out = std::copy(digits + l.split, digits + k, out);
    }
    return put_exponent(out, l.exponent);
  case shape::zero_lead:
    *out++ = '0';
    *out++ = '.';
    out = put_zeros(out, l.zeros);
    out = std::copy(digits, digits + k, out);
    return put_exponent(out, l.exponent);
  }
  return out;
}

// Room for the text of a magnitude; the sign takes one more.
constexpr int body_max = number_text_max - 1;

// s_to_r8 takes exponents up to 308: below 10^-292 or so the point moves
// right behind a run of zeros to keep the exponent in range.
constexpr int zero_lead_exponents = 9;

struct layout_list {
  layout items[1 + 2 * own_digits_max + zero_lead_exponents];
  int count = 0;

  void add(const layout &l)
  {
    if (l.len <= body_max)
      items[count++] = l;
  }
};

// Every spelling of a k-digit decimal times 10^q, shortest first; on equal
// length, fixed, then one digit before the point, then an integer
// mantissa, then the rest.
layout_list layouts_of(int k, int q)
{
  layout_list list;
  list.add({ shape::fixed, 0, 0, 0, fixed_len(k, q) });
  auto add_split = [&](int split) {
    int e = q + k - split;
    if (e != 0)
      list.add({ shape::exponent, split, 0, e, k + (split < k) + 1 + exponent_len(e) });
  };
  add_split(1);
  if (k > 1)
    add_split(k);
  for (int split = 2; split < k; split++)
    add_split(split);
  if (q + k < -290)
    for (int e = -308; e < -308 + zero_lead_exponents; e++) {
      int zeros = e - q - k;
      if (zeros >= 0)
        list.add({ shape::zero_lead, 0, zeros, e, 2 + zeros + k + 1 + exponent_len(e) });
    }
  // Shortest first, equal lengths in the order above: a stable insertion
  // sort, which needs no buffer for these few.
  for (int i = 1; i < list.count; i++) {
    const layout l = list.items[i];
    int j = i;
    for (; j > 0 && list.items[j - 1].len > l.len; j--)
      list.items[j] = list.items[j - 1];
    list.items[j] = l;
  }
  return list;
}

// ---------------------------------------------------------------- readers

// The library's reader: the text read whole, and its value.
bool own_reads(const char *text, int len, double &value)
{
  int lchar = 0;
  bool error = false;
  value = s_to_r8(std::string_view(text, static_cast<std::size_t>(len)), lchar, error);
  return !error && lchar == len;
}

// What own_reads gives for the texts of k-digit decimals m * 10^q in
// layout l, worked out from their digits (own_reading.hpp) at a small part
// of the cost of a scan, the layout's powers of ten once for them all.
// Not usable when the digits are too many for that.
class layout_reading {
public:
  layout_reading(const layout &l, int k, int q)
  {
    int fraction = 0;
    int exponent = 0;
    int zeros = 0;
    switch (l.kind) {
    case shape::fixed:
      zeros = std::max(q, 0);
      fraction = std::max(-q, 0);
      break;
    case shape::exponent:
      fraction = k - l.split;
      exponent = l.exponent;
      break;
    case shape::zero_lead:
      fraction = l.zeros + k;
      exponent = l.exponent;
      break;
    }
    count_ = k + zeros;
    usable_ = count_ <= counted_digits_max;
    for (int i = 0; i < zeros && usable_; i++)
      shift_ *= 10;
    if (usable_)
      scale_ = scale_of(fraction, exponent);
  }

  bool usable() const { return usable_; }

  double of(digits_t m) const
  {
    return own_reading(static_cast<std::uint64_t>(m) * shift_, count_, scale_);
  }

private:
  bool usable_ = false;
  int count_ = 0;
  std::uint64_t shift_ = 1; // 10^zeros, the zeros of an integer's text
  reading_scale scale_ = { 1, 1 };
};

// True when s_to_r8 reads the text whole as v; plain fixed text is read
// from its digits.
bool own_reads_back(const char *first, const char *last, double v)
{
  number_digits digits;
  if (digits_of_fixed(first, last, digits))
    return own_reading(digits) == v;
  double r;
  return own_reads(first, static_cast<int>(last - first), r) && r == v;
}

// A correctly rounded reader on m * 10^q, as a double or as a float.
template <typename T = double>
T correctly_rounded(digits_t m, int q)
{
  char buf[56];
  char *end = put_digits(buf, m);
  end = put_exponent(end, q);
  T value = 0;
  std::from_chars(buf, end, value);
  return value;
}

// ---------------------------------------------------------------- the fast path

// Fixed text whose digits spell an integer below 2^53, with at most 22
// digits after the point: s_to_r8 gathers the integer exactly and divides
// once by an exact power of ten, so it reads what strtod reads.
bool fixed_is_exact(const decimal &d)
{
  constexpr std::uint64_t limit = std::uint64_t{ 1 } << 53;
  if (d.q < 0)
    return d.q >= -22 && d.m < limit;
  if (d.k + d.q > 16)
    return false;
  digits_t n = d.m;
  for (int i = 0; i < d.q; i++)
    n *= 10;
  return n < limit;
}

// True when no spelling with an exponent is shorter than the fixed one.
bool fixed_is_shortest(const decimal &d)
{
  const int fixed = fixed_len(d.k, d.q);
  if (fixed <= d.k + 2) // the shortest exponent text: the digits, "e", one more
    return true;
  for (int split = 1; split <= d.k; split++) {
    int e = d.q + d.k - split;
    if (e != 0 && d.k + (split < d.k) + 1 + exponent_len(e) < fixed)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- the search

struct best_text {
  char text[number_text_max];
  int len = 0; // 0: none found yet

  bool beats(int candidate_len) const { return len == 0 || candidate_len < len; }
};

// One k-digit candidate m in one layout, as text.
struct spelt {
  char text[number_text_max];
  int len;
};

spelt spell(const layout &l, digits_t m, int k, int q)
{
  char digits[40];
  put_digits(digits, m);
  spelt s;
  s.len = static_cast<int>(put_layout(s.text, l, digits, k, q) - s.text);
  return s;
}

// How a text's reading compares with the value sought: -1 below, 0 the
// same, 1 above.  Readings only grow with the digits in one layout, which
// lets a search walk towards the value and stop once it has passed it.
struct target {
  double value;

  int compare(double r) const { return r < value ? -1 : r > value ? 1 : 0; }

  int compare(const spelt &s) const
  {
    double r;
    if (!own_reads(s.text, s.len, r))
      return 1;
    return compare(r);
  }

  // The candidate m in layout l, read from its digits where they fit and
  // spelt and scanned otherwise.
  int compare(const layout_reading &reading, const layout &l, digits_t m, int k, int q) const
  {
    if (reading.usable())
      return compare(reading.of(m));
    return compare(spell(l, m, k, q));
  }
};

void keep(best_text &best, const spelt &s)
{
  std::memcpy(best.text, s.text, static_cast<std::size_t>(s.len));
  best.len = s.len;
}

// The k-digit decimals from lo to hi, among them all that a correctly
// rounded reader takes to the value: the only ones a text for both readers
// can use.
struct digit_range {
  digits_t lo;
  digits_t hi;
  digits_t nearest;
  int k;
  int q;
};

// A candidate outside the k digits, or out of reach of the walks.
constexpr int walk_limit = 64;

bool same_length(digits_t m, int k)
{
  return m > 0 && digit_count(m) == k;
}

// Steps of 10^q from the nearest decimal to the farthest that can lie
// within half a unit of v, and one more: unit / 10^q / 2 + 1 by powers of
// ten.  Where 10^q is a double exactly, one product or quotient does, and
// a hair more than one step covers the rounding of the powers (a few
// units in the last place of a number below 100).  Only from v's own
// nearest decimal: a search from a neighbour's keeps the reach it has
// always had, so that it finds what it always found.
double reach_steps(double unit, int q, bool own_nearest)
{
  if (own_nearest && q >= -22 && q <= 22)
    return (q <= 0 ? unit * exact_ten_to(-q) : unit / exact_ten_to(q)) / 2 + (1 + 1e-9);
  return std::pow(10.0, std::log10(unit) - q) / 2 + 1;
}

// The k-digit decimals that can lie within half a unit in the last place
// of v, around the nearest one d (v's own, or a neighbour's): a few more
// than can, never fewer.  A decimal m that a correctly rounded reader
// takes to v lies within unit / 2 of v, and v's own nearest within half a
// step of v, so m lies at most unit / 10^q / 2 + 1/2 steps from it: fewer
// than reach_steps either way.
digit_range correct_range(double v, const decimal &d, bool own_nearest)
{
  const double unit = std::nextafter(v, std::numeric_limits<double>::infinity()) - v;
  const double steps = reach_steps(unit, d.q, own_nearest);
  const digits_t reach = steps < walk_limit ? static_cast<unsigned>(steps) : walk_limit;
  digits_t lowest = 1; // the least and the greatest k-digit numbers
  for (int i = 1; i < d.k; i++)
    lowest *= 10;
  const digits_t highest = 10 * lowest - 1;
  digit_range r = { d.m - reach, d.m + reach, d.m, d.k, d.q };
  if (d.m < lowest + reach)
    r.lo = lowest;
  if (r.hi > highest)
    r.hi = highest;
  return r;
}

// The first decimal of the range that accept(m) takes, trying the
// nearest first and then outwards; 0 when there is none.
template <typename Accept>
digits_t first_in_range(const digit_range &r, const Accept &accept)
{
  for (digits_t step = 0; r.nearest - step >= r.lo || r.nearest + step <= r.hi; step++) {
    for (int side = 0; side < (step == 0 ? 1 : 2); side++) {
      digits_t m = side == 0 ? r.nearest - step : r.nearest + step;
      if (m < r.lo || m > r.hi)
        continue;
      if (accept(m))
        return m;
    }
    if (step > r.nearest)
      break;
  }
  return 0;
}

// In one layout, the first decimal of the range whose text accept(m, text)
// takes, trying the nearest first and then outwards.
template <typename Accept>
bool find_in_range(const layout &l, const digit_range &r, best_text &best, const Accept &accept)
{
  spelt s;
  const digits_t m = first_in_range(r, [&](digits_t candidate) {
    s = spell(l, candidate, r.k, r.q);
    return accept(candidate, s);
  });
  if (m != 0)
    keep(best, s);
  return m != 0;
}

// What a correctly rounded reader makes of each decimal of a range, as
// the layouts ask it (the same for them all): 0 not asked yet, 1 the
// value, -1 another.
struct rounding_memo {
  signed char known[2 * walk_limit + 1];
};

bool rounds_to(const target &t, const digit_range &r, digits_t m, rounding_memo *memo)
{
  if (memo == nullptr)
    return correctly_rounded(m, r.q) == t.value;
  signed char &known = memo->known[static_cast<std::size_t>(m - r.lo)];
  if (known == 0)
    known = correctly_rounded(m, r.q) == t.value ? 1 : -1;
  return known > 0;
}

// A decimal of the range that s_to_r8 reads as the value and a correctly
// rounded reader too (s_to_r8's readings need not grow with the digits:
// it rounds on the way, so no walk can stop early).  Candidates are read
// from their digits; only the one taken is spelt.
bool find_in_range(const target &t, const layout &l, const digit_range &r, best_text &best,
                   rounding_memo *memo = nullptr)
{
  const layout_reading reading(l, r.k, r.q);
  const digits_t m = first_in_range(r, [&](digits_t candidate) {
    return t.compare(reading, l, candidate, r.k, r.q) == 0 && rounds_to(t, r, candidate, memo);
  });
  if (m != 0)
    keep(best, spell(l, m, r.k, r.q));
  return m != 0;
}

// In one layout, walks from the nearest k-digit decimal towards the value
// until s_to_r8 reads it, or the reading passes it.
bool walk_to(const target &t, const layout &l, const decimal &d, best_text &best)
{
  const layout_reading reading(l, d.k, d.q);
  const int first = t.compare(reading, l, d.m, d.k, d.q);
  if (first == 0) {
    keep(best, spell(l, d.m, d.k, d.q));
    return true;
  }
  // Past 17 digits s_to_r8 rounds the digits away; steps in the 17th
  // digit move its reading.
  digits_t step = 1;
  for (int k = d.k; k > 17; k--)
    step *= 10;
  digits_t m = d.m;
  for (int i = 0; i < walk_limit; i++) {
    m = first < 0 ? m + step : m - step;
    if (!same_length(m, d.k))
      return false;
    int c = t.compare(reading, l, m, d.k, d.q);
    if (c == 0)
      keep(best, spell(l, m, d.k, d.q));
    if (c != first)
      return c == 0;
  }
  return false;
}

// The ranges of k-digit decimals around the nearest ones of a value, of
// each k up to 17, worked out once for both searches of the value.
class value_ranges {
public:
  explicit value_ranges(double v) : v_(v) {}

  double value() const { return v_; }

  // The value's shortest decimal, which is also its nearest of as many
  // digits: given, or worked out once asked for.
  void set_shortest(const decimal &d) { shortest_ = d; }
  const decimal &shortest()
  {
    if (shortest_.k == 0)
      shortest_ = shortest_decimal(v_);
    return shortest_;
  }

  struct of_k {
    int n = -1; // not worked out yet
    digit_range r[3];
    bool fixed_failed[3] = {}; // no text in fixed notation came of r[i]
    rounding_memo rounds[3];
  };

  of_k &ranges(int k)
  {
    of_k &o = by_k_[k];
    if (o.n < 0) {
      decimal starts[3];
      o.n = nearest_decimals(v_, k, starts, &shortest());
      for (int i = 0; i < o.n; i++) {
        o.r[i] = correct_range(v_, starts[i], i == 0);
        std::memset(o.rounds[i].known, 0, sizeof o.rounds[i].known);
      }
    }
    return o;
  }

private:
  double v_;
  decimal shortest_ = { 0, 0, 0 }; // k == 0: not worked out yet
  of_k by_k_[18];
};

// Each range of each digit count from first_k up to 17, while a text of
// as many digits could still beat the best.
template <typename Try>
void each_range(value_ranges &v, int first_k, const best_text &best, const Try &try_range)
{
  for (int k = first_k; k <= 17 && best.beats(k); k++) {
    value_ranges::of_k &o = v.ranges(k);
    for (int i = 0; i < o.n; i++)
      try_range(o, i);
  }
}

// Texts that both readers read as v, up to 17 digits: the digit strings a
// correctly rounded reader takes to v, spelt in every layout, shortest
// first.
void search_both(value_ranges &v, int first_k, best_text &best)
{
  const target t = { v.value() };
  each_range(v, first_k, best, [&](value_ranges::of_k &o, int i) {
    const digit_range &r = o.r[i];
    layout_list list = layouts_of(r.k, r.q);
    for (int li = 0; li < list.count && best.beats(list.items[li].len); li++)
      if ((list.items[li].kind != shape::fixed || !o.fixed_failed[i])
          && find_in_range(t, list.items[li], r, best, &o.rounds[i]))
        break;
  });
}

// The same in fixed notation alone.
void search_fixed(value_ranges &v, int first_k, best_text &best)
{
  const target t = { v.value() };
  each_range(v, first_k, best, [&](value_ranges::of_k &o, int i) {
    const digit_range &r = o.r[i];
    const int len = fixed_len(r.k, r.q);
    if (len <= body_max && best.beats(len))
      o.fixed_failed[i] = !find_in_range(t, { shape::fixed, 0, 0, 0, len }, r, best, &o.rounds[i]);
  });
}

// Units in the last place between two positive doubles.
std::uint64_t ulps_apart(double a, double b)
{
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x > y ? x - y : y - x;
}

// s_to_r8 is off by a few units in the last place at most; a decimal
// further from the value than this many cannot be read as it.
constexpr std::uint64_t own_error_bound = 32;

// The shortest text that s_to_r8 reads as the value, whatever a correctly
// rounded reader makes of it: every digit count whose nearest decimal is
// close enough, every layout, a walk in each.
void search_own(const target &t, int first_k, int last_k, best_text &best)
{
  for (int k = first_k; k <= last_k && best.beats(k); k++) {
    decimal starts[3];
    int n = nearest_decimals(t.value, k, starts);
    for (int i = 0; i < n; i++) {
      const decimal &d = starts[i];
      if (ulps_apart(correctly_rounded(d.m, d.q), t.value) > own_error_bound)
        continue;
      layout_list list = layouts_of(d.k, d.q);
      for (int li = 0; li < list.count && best.beats(list.items[li].len); li++)
        if (walk_to(t, list.items[li], d, best))
          break;
    }
  }
}

char *put_fixed_decimal(char *out, const decimal &d)
{
  char digits[40];
  put_digits(digits, d.m);
  return put_fixed(out, digits, d.k, d.q);
}

char *put_best(char *out, const best_text &best)
{
  std::memcpy(out, best.text, static_cast<std::size_t>(best.len));
  return out + best.len;
}

// A zero keeps its sign: s_to_r8 reads "-0" as -1 * 0.
char *put_zero(bool negative, char *out)
{
  if (negative)
    *out++ = '-';
  *out++ = '0';
  return out;
}

// std::to_chars' shortest text in scientific layout, should every search
// fail (none has in the tests).
template <typename T>
char *put_round_trip(char *out, T v)
{
  const decimal d = shortest_decimal(v);
  char digits[40];
  put_digits(digits, d.m);
  layout l = { shape::exponent, 1, 0, d.q + d.k - 1, 0 };
  return put_layout(out, l, digits, d.k, d.q);
}

// The length and exponent of the digits of fixed text without a sign
// (m is left 0): after any "0." and zeros, before an integer's trailing
// zeros.
decimal shape_of_fixed(const char *first, const char *last)
{
  const char *point = static_cast<const char *>(std::memchr(first, '.', last - first));
  if (point == nullptr) {
    const char *digits_end = last;
    while (digits_end - first > 1 && digits_end[-1] == '0')
      digits_end--;
    return { 0, static_cast<int>(digits_end - first), static_cast<int>(last - digits_end) };
  }
  const char *lead = first;
  if (*first == '0')
    for (lead = point + 1; *lead == '0'; lead++) {
    }
  const int k = static_cast<int>(last - lead) - (lead < point);
  return { 0, k, -static_cast<int>(last - point - 1) };
}

// Most data: std::to_chars' shortest digits in fixed notation, kept when
// there are at most 15 of them and at most 22 after the point (below
// 10^15 and 2^53, so read exactly by both readers, as fixed_is_exact
// says) and no layout is shorter.  The range keeps the text short.
char *put_common_fixed(double v, char *out)
{
  if (v < 1e-7 || v >= 1e15)
    return nullptr;
  char *end = std::to_chars(out, out + body_max, v, std::chars_format::fixed).ptr;
  const decimal d = shape_of_fixed(out, end);
  return d.k <= 15 && d.q >= -22 && fixed_is_shortest(d) ? end : nullptr;
}

// Where data lives, fixed notation is written whenever a fixed text that
// both readers read back exists, however long: "0.000123" and "1200000",
// not "123e-6" and "12e5".
// s_to_r8 reads an exponent by a division or a product of its own, so a
// shorter exponent text of the same digits may read as a neighbouring
// double; the fixed text of the same digits is read as the correctly
// rounded value, and written again as itself.
constexpr double fixed_low = 1e-5;
constexpr double fixed_high = 1e15;

bool in_fixed_range(double v)
{
  return v >= fixed_low && v < fixed_high;
}

// std::to_chars' fixed text of v (from fixed_low to fixed_high, below 2^53
// so its whole part is exact) holds its shortest digits.  Up to 15 of them
// make an integer below 10^15 over at most 10^19, read exactly by both
// readers; 16 or 17 are kept when s_to_r8 reads them back.  Else
// shortest holds them, for put_fixed_searched: the shortest fixed text
// that both readers read as v, if there is one.  (The shortest fixed text
// of a value with a fraction, which std::to_chars writes, has the fewest
// digits, and of those the nearest: the digits of its scientific text.)
char *put_fixed_first(double v, char *out, decimal &shortest)
{
  char *end = std::to_chars(out, out + body_max, v, std::chars_format::fixed).ptr;
  // The text is "0." and zeros before the digits, or the digits with a
  // point inside them, or (below fixed_high) an integer of up to 15.
  number_digits digits;
  if (!digits_of_fixed(out, end, digits))
    return nullptr; // not to be reached: to_chars writes nothing else
  if (digits.fraction == 0 || digits.count <= 15 || own_reading(digits) == v)
    return end;
  shortest = { digits.value, digits.count, -digits.fraction };
  return nullptr;
}

char *put_fixed_searched(value_ranges &ranges, char *out)
{
  best_text best;
  search_fixed(ranges, ranges.shortest().k, best);
  return best.len == 0 ? nullptr : put_best(out, best);
}

char *format_magnitude(double v, char *out)
{
  // Most values end here, before anything is set up for a search.
  decimal fixed_shortest = { 0, 0, 0 };
  if (in_fixed_range(v)) {
    if (char *end = put_fixed_first(v, out, fixed_shortest))
      return end;
  } else if (char *end = put_common_fixed(v, out)) {
    // (In the fixed range put_fixed_first has seen the same text.)
    return end;
  }
  value_ranges ranges(v);
  if (fixed_shortest.k > 0) {
    ranges.set_shortest(fixed_shortest);
    if (char *end = put_fixed_searched(ranges, out))
      return end;
  }

  // The shortest digits in their shortest layout, when s_to_r8 reads it
  // back: nothing shorter reads back through a correctly rounded reader.
  // (In the fixed range that text was put_fixed_first's, refused.)
  const decimal shortest = ranges.shortest();
  if (fixed_shortest.k == 0 && fixed_is_shortest(shortest)) {
    char *end = put_fixed_decimal(out, shortest);
    if (fixed_is_exact(shortest))
      return end;
    if (own_reads_back(out, end, v))
      return end;
  }

  best_text best;
  search_both(ranges, shortest.k, best);
  if (best.len == 0)
    search_own({ v }, 1, own_digits_max, best);
  return best.len == 0 ? put_round_trip(out, v) : put_best(out, best);
}

// shape_of_fixed for the fixed text of a float f from 1e-5 to 2^24, found
// mostly without a search: from 1 up, its whole part has as many digits as
// f's (no decimal that rounds to f lies across a power of ten, these
// being floats themselves), and the rest follows the point; below 1, only
// the zeros after "0." are counted.
decimal shape_of_fixed_float(float f, const char *first, const char *last)
{
  const int len = static_cast<int>(last - first);
  if (f < 1) {
    const char *lead = first + 2;
    while (*lead == '0')
      lead++;
    return { 0, static_cast<int>(last - lead), 2 - len };
  }
  const int whole = 1 + (f >= 1e1f) + (f >= 1e2f) + (f >= 1e3f) + (f >= 1e4f) + (f >= 1e5f)
                    + (f >= 1e6f) + (f >= 1e7f);
  if (len == whole) // an integer, perhaps with zeros to drop
    return shape_of_fixed(first, last);
  return { 0, len - 1, whole + 1 - len };
}

// A float's texts are those whose reading, once converted to float, gives
// the float.  The one written is format_magnitude's text of such a
// reading, so that a second conversion, which reads it as a double and
// writes that double, writes the same text again.
//
// Most floats, from fixed_low to fixed_high: the float's shortest digits
// in fixed notation.  Those are at most 9, so s_to_r8 reads them as the
// double nearest them, whose text in fixed notation they are.  Below 2^24
// a float's whole part is exact, so std::to_chars' fixed text holds those
// digits; above, they are laid out here, with the zeros.
//
// That double gives the float again unless it lands on a midpoint M
// between two floats while the decimal x does not.  Below 2^24, M =
// N * 2^E with E < 0 and N of 25 bits, and an x of a digits after the
// point that differs from M at all differs by at least 2^E / 10^a, while
// the double lies within half a double's unit of x, 2^(E-29) near M.
// With a <= 8 (10^a < 2^29) it cannot be M, and no reading back is
// needed; from 2^24 up, x is an integer below 2^53 and read exactly.
char *put_fixed_float(float f, char *out)
{
  if (!in_fixed_range(f))
    return nullptr;
  if (f >= 16777216.0f) {
    const decimal d = shortest_decimal(f);
    // 10^15 itself may be the shortest text of a float below it.
    return d.k + d.q <= 15 ? put_fixed_decimal(out, d) : nullptr;
  }
  char *end = std::to_chars(out, out + body_max, f, std::chars_format::fixed).ptr;
  if (shape_of_fixed_float(f, out, end).q >= -8)
    return end;
  number_digits digits;
  return digits_of_fixed(out, end, digits) && static_cast<float>(own_reading(digits)) == f
             ? end
             : nullptr;
}

// The double a float's text stands for: the nearest to the float's
// shortest digits when that gives the float again (nearly always), else
// the nearest to its nearest decimal of more digits; at 17 digits that is
// the float's own value.
double float_reading(float f)
{
  const decimal shortest = shortest_decimal(f);
  double r = correctly_rounded(shortest.m, shortest.q);
  for (int k = shortest.k + 1; static_cast<float>(r) != f && k <= 17; k++) {
    const decimal d = nearest_decimal(f, k);
    r = correctly_rounded(d.m, d.q);
  }
  return static_cast<float>(r) == f ? r : f;
}

// The decimals of k digits that a correctly rounded reader takes to f,
// found by walking out from the float's shortest digits, given as many
// digits.
digit_range decimals_naming(float f, const decimal &shortest, int k)
{
  digit_range r = { shortest.m, shortest.m, shortest.m, k, shortest.q };
  for (int i = shortest.k; i < k; i++) {
    r.nearest *= 10;
    r.q--;
  }
  auto names = [&](digits_t m) {
    return same_length(m, k) && correctly_rounded<float>(m, r.q) == f;
  };
  r.lo = r.hi = r.nearest;
  while (names(r.lo - 1))
    r.lo--;
  while (names(r.hi + 1))
    r.hi++;
  return r;
}

// In one layout, a decimal of the range whose text the library's reader
// reads as the double nearest the decimal, when that double gives the
// float: a text that a second conversion writes again as it is (checked,
// as format_magnitude may know a shorter one for that double).
bool find_float_text(float f, const layout &l, const digit_range &r, best_text &best)
{
  return find_in_range(l, r, best, [&](digits_t m, const spelt &s) {
    const double value = correctly_rounded(m, r.q);
    double reading;
    if (static_cast<float>(value) != f || !own_reads(s.text, s.len, reading) || reading != value)
      return false;
    spelt again;
    again.len = static_cast<int>(format_magnitude(value, again.text) - again.text);
    return again.len == s.len && std::memcmp(again.text, s.text, s.len) == 0;
  });
}

// Elsewhere the text is the shortest of those: more than one decimal may
// name the float ("59322343e-43" is shorter than "593.22344e-38", which
// names the same float), and the layouts that read back vary with the
// digits.  The float's fewest digits first, then up to two more while a
// layout of more digits could still be shorter; should none give the
// float again through its double, float_reading finds a decimal that does.
char *format_float_magnitude(float f, char *out)
{
  if (char *end = put_fixed_float(f, out))
    return end;
  const decimal shortest = shortest_decimal(f);
  best_text best;
  // Each digit more holds ten times as many decimals that name the float.
  const int last_k = std::min(shortest.k + 2, 17);
  for (int k = shortest.k; k <= last_k; k++) {
    const digit_range r = decimals_naming(f, shortest, k);
    const layout_list list = layouts_of(k, r.q);
    if (list.count == 0 || !best.beats(list.items[0].len))
      break;
    for (int li = 0; li < list.count && best.beats(list.items[li].len); li++)
      if (find_float_text(f, list.items[li], r, best))
        break;
  }
  return best.len != 0 ? put_best(out, best) : format_magnitude(float_reading(f), out);
}

} // namespace

char *format_double(double value, char *out)
{
  if (value == 0)
    return put_zero(std::signbit(value), out);
  if (value < 0)
    *out++ = '-';
  return format_magnitude(std::fabs(value), out);
}

char *format_float(float value, char *out)
{
  if (value == 0)
    return put_zero(std::signbit(value), out);
  if (value < 0)
    *out++ = '-';
  return format_float_magnitude(std::fabs(value), out);
}

} // namespace xyzio
