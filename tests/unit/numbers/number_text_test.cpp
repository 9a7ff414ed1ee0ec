// Number text: read back by the library's own reader, by a correctly
// rounded one where the header promises it, the grammar, and the shortest
// length against a brute-force search written independently here.
#include "numbers/number_text.hpp"
#include "numbers/text_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string text_of(double v)
{
  char buf[xyzio::number_text_max];
  return std::string(buf, xyzio::format_double(v, buf));
}

std::string text_of_float(float v)
{
  char buf[xyzio::number_text_max];
  return std::string(buf, xyzio::format_float(v, buf));
}

// The own reader on the whole text; NaN when it does not take all of it.
double own_read(const std::string &s)
{
  int lchar = 0;
  bool error = false;
  double v = s_to_r8(s, lchar, error);
  return error || lchar != static_cast<int>(s.size()) ? NAN : v;
}

bool same_bits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

double from_bits(std::uint64_t bits)
{
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

const std::regex grammar("-?(0|[1-9][0-9]*)(\\.[0-9]+)?(e-?[1-9][0-9]*)?");

// Doubles of every exponent, from random bit patterns, plus the edges.
std::vector<double> sample_doubles(int n)
{
  std::mt19937_64 rng(20240611);
  std::vector<double> out = { 0.1,
                              -0.1,
                              1,
                              0.5,
                              1e22,
                              1e23,
                              DBL_MAX,
                              -DBL_MAX,
                              DBL_MIN,
                              std::nextafter(DBL_MIN, 0),
                              DBL_TRUE_MIN,
                              2 * DBL_TRUE_MIN,
                              DBL_EPSILON,
                              9007199254740993.0,
                              123456789012345678.0,
                              1e308,
                              1e-308,
                              1e-300,
                              1e300 };
  while (static_cast<int>(out.size()) < n) {
    double v = from_bits(rng());
    if (std::isfinite(v))
      out.push_back(v);
  }
  for (int i = 0; i < n / 10; i++) // integers
    out.push_back(static_cast<double>(static_cast<std::int64_t>(rng() >> (rng() % 64))));
  return out;
}

// Data as people write it: decimals of 1 to 17 significant digits from
// 1e-9 to 1e17, read by strtod; most take the fixed text of their digits.
std::vector<double> sample_decimals(int n)
{
  std::mt19937_64 rng(515);
  std::vector<double> out;
  for (int i = 0; i < n; i++) {
    const int digits = 1 + static_cast<int>(rng() % 17);
    std::string text = std::to_string(1 + rng() % 9);
    for (int d = 1; d < digits; d++)
      text += static_cast<char>('0' + rng() % 10);
    text += "e" + std::to_string(static_cast<int>(rng() % 27) - 9 - (digits - 1));
    out.push_back(std::strtod(text.c_str(), nullptr));
  }
  return out;
}

TEST(xyzio_number, fixed_values_are_written_as_expected)
{
  const struct {
    double value;
    const char *text;
  } cases[] = {
    { 0.0, "0" },
    { -0.0, "-0" },
    { 1.0, "1" },
    { -2.5, "-2.5" },
    { 0.1, "0.1" },
    { 100.0, "100" },
    { 1200.0, "1200" },
    { 123456.789, "123456.789" },
    { 0.001, "0.001" },          // fixed from 1e-5 up, though "1e-3" is shorter
    { 0.000123, "0.000123" },    // "123e-6" reads as 1.2299999999999998e-4
    { 1e-5, "0.00001" },         // the lowest fixed value
    { 1e-6, "1e-6" },            // below: the shortest text
    { 1200000.0, "1200000" },    // not "12e5"
    { 1e14, "100000000000000" }, // the highest power of ten written fixed
    { 1e15, "1e15" },            // from 1e15 up: the shortest text
    { 1e22, "1e22" },            // the largest exact power of ten
    { 1.5e20, "15e19" },         // 10^19 exact, times 15 exact
    { 0.1000000000000001, "0.1000000000000001" },
    { 0.3333333333333333, "0.3333333333333333" },
    { DBL_TRUE_MIN, "0.0000000000000005e-308" }, // 10^-308 is the smallest exponent
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_of(c.value), c.text);
  }
}

TEST(xyzio_number, minus_zero_reads_back_as_minus_zero)
{
  double v = own_read(text_of(-0.0));
  EXPECT_TRUE(v == 0 && std::signbit(v));
  float f = static_cast<float>(own_read(text_of_float(-0.0f)));
  EXPECT_TRUE(f == 0 && std::signbit(f));
}

// Every text reads back through s_to_r8 and matches the grammar; where
// the header promises it (1e-60 to 1e70 with up to 16 digits, and the
// subnormals below 1e-310), strtod reads it back too.  Above 1e306 the
// header allows a text only strtod reads back.
TEST(xyzio_number, every_double_reads_back)
{
  int own_only = 0;
  std::vector<double> values = sample_doubles(60000);
  for (double v : sample_decimals(20000))
    values.push_back(v);
  for (double v : values) {
    std::string s = text_of(v);
    ASSERT_LE(s.size(), static_cast<std::size_t>(xyzio::number_text_max));
    ASSERT_TRUE(std::regex_match(s, grammar)) << s;
    double strtod_value = std::strtod(s.c_str(), nullptr);
    if (std::fabs(v) > 1e306 && !same_bits(own_read(s), v)) {
      EXPECT_TRUE(same_bits(strtod_value, v)) << s;
      continue;
    }
    ASSERT_TRUE(same_bits(own_read(s), v)) << s << " for " << v;
    char shortest[32];
    std::snprintf(shortest, sizeof shortest, "%.16g", v);
    const bool promised =
        (std::fabs(v) >= 1e-60 && std::fabs(v) <= 1e70 && std::strtod(shortest, nullptr) == v)
        || std::fabs(v) < 1e-310;
    if (promised) {
      EXPECT_TRUE(same_bits(strtod_value, v)) << s << " for " << shortest;
    }
    own_only += !same_bits(strtod_value, v);
  }
  std::printf("own-reader-only texts: %d\n", own_only);
}

// Floats on either side of the powers of ten, where the fixed text's whole
// part gains a digit, and below 1, where zeros follow the point.
TEST(xyzio_number, floats_near_powers_of_ten_are_written_as_expected)
{
  const struct {
    float value;
    const char *text;
  } cases[] = {
    { 0.99999994f, "0.99999994" }, // the float below 1
    { 1.0f, "1" },
    { 1.00000012f, "1.0000001" }, // the float above 1
    { 9.99999905f, "9.999999" },  // the float below 10
    { 10.0f, "10" },
    { 10.0000010f, "10.000001" }, // the float above 10
    { 123.456f, "123.456" },
    { 9999999.0f, "9999999" },
    { 10000000.0f, "10000000" },
    { 10000001.0f, "10000001" },
    { 12000000.0f, "12000000" },
    { 16777215.0f, "16777215" }, // the float below 2^24
    { 16777216.0f, "16777216" },
    { 1.5e14f, "150000000000000" }, // digits and zeros, above 2^24
    { 1e15f, "1e15" },              // 999999986991104, whose shortest digits are 10^15
    { 0.5f, "0.5" },
    { 0.1f, "0.1" },
    { 0.012345678f, "0.012345678" }, // nine digits after the point
    { 0.00012f, "0.00012" },
    { 1e-5f, "0.00001" }, // below 10^-5 as a double, but its text is not
    { 1e-6f, "1e-6" },
    { -2.5f, "-2.5" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_of_float(c.value), c.text);
  }
}

// The fixed text of digits (no leading zero) times 10^q, as people write
// it: "0.000123", "1200000", "2.5".
std::string fixed_text(const std::string &digits, int q)
{
  const int k = static_cast<int>(digits.size());
  if (q >= 0)
    return digits + std::string(static_cast<std::size_t>(q), '0');
  if (k + q > 0)
    return digits.substr(0, static_cast<std::size_t>(k + q)) + "."
           + digits.substr(static_cast<std::size_t>(k + q));
  return "0." + std::string(static_cast<std::size_t>(-(k + q)), '0') + digits;
}

// Random digits: k of them, the first and the last not zero.
std::string random_digits(std::mt19937_64 &rng, int k)
{
  std::string digits;
  for (int i = 0; i < k; i++)
    digits += static_cast<char>('0' + rng() % 10);
  digits.front() = static_cast<char>('1' + rng() % 9);
  digits.back() = static_cast<char>('1' + rng() % 9);
  return digits;
}

// Texts from 10^-5 up to below 10^15 with up to 15 significant digits
// (up to 6 for a float) are read by the library's reader as the nearest
// double and written again as they were; the same numbers written
// otherwise come out in that one form.
TEST(xyzio_number, fixed_texts_come_back_as_they_were)
{
  const struct {
    const char *source;
    const char *text;
  } cases[] = {
    { "0.000123", "0.000123" },
    { "1200000", "1200000" },
    { "0.003963", "0.003963" },
    { "2.5", "2.5" },
    { "1.50", "1.5" },
    { ".5", "0.5" },
    { "+7", "7" },
    { "0012", "12" },
    { "1.2e6", "1200000" },
    { "0.00001", "0.00001" },
    { "1e-5", "0.00001" },
    { "999999", "999999" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(text_of(own_read(c.source)), c.text);
    EXPECT_EQ(text_of_float(static_cast<float>(own_read(c.source))), c.text);
  }
  EXPECT_EQ(text_of(99999999999999.9), "99999999999999.9");
  EXPECT_EQ(text_of(0.000012345678901234), "0.000012345678901234");

  std::mt19937_64 rng(1717);
  for (int i = 0; i < 40000; i++) {
    const int k = 1 + static_cast<int>(rng() % 15);
    const int lead = static_cast<int>(rng() % 20) - 5; // the first digit's power of ten
    const std::string text = fixed_text(random_digits(rng, k), lead - k + 1);
    SCOPED_TRACE(text);
    const double v = own_read(text);
    ASSERT_TRUE(same_bits(v, std::strtod(text.c_str(), nullptr)));
    ASSERT_EQ(text_of(v), text);
    ASSERT_EQ(text_of(-v), "-" + text);
    if (k <= 6) {
      ASSERT_EQ(text_of_float(std::strtof(text.c_str(), nullptr)), text);
      ASSERT_EQ(text_of_float(static_cast<float>(v)), text);
    }
  }
}

// The fewest significant digits that strtof reads back as f (the nearest
// such), as digits and the power of ten of the last one.
std::pair<std::string, int> float_digits(float f)
{
  for (int k = 1; k <= 9; k++) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", k - 1, static_cast<double>(f));
    std::string mantissa(buf, std::strchr(buf, 'e'));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int q = std::atoi(std::strchr(buf, 'e') + 1) - (k - 1);
    const long long m = std::stoll(mantissa);
    std::string best;
    double best_distance = INFINITY;
    for (long long d : { 0LL, -1LL, 1LL }) {
      std::string digits = std::to_string(m + d);
      std::string text = digits + "e" + std::to_string(q);
      double distance = std::fabs(std::strtod(text.c_str(), nullptr) - f);
      if (static_cast<int>(digits.size()) == k && std::strtof(text.c_str(), nullptr) == f
          && distance < best_distance) {
        best = digits;
        best_distance = distance;
      }
    }
    if (!best.empty()) {
      int zeros = 0;
      while (best.size() > 1 && best.back() == '0') {
        best.pop_back();
        zeros++;
      }
      return { best, q + zeros };
    }
  }
  return { "", 0 };
}

// Floats of every size, and decimals of up to 6 and of 7 to 9 digits read
// as floats: the text read by the library's reader gives the float, and
// that reading written as a double gives the same text, so a second
// conversion changes nothing.  A correctly rounded reader reads the same
// double and, as a float, the float.  From 10^-5 to 10^15 the text is
// the float's shortest digits in fixed notation, where the double
// nearest them gives the float.
TEST(xyzio_number, a_float_text_is_written_again_as_itself)
{
  std::mt19937_64 rng(909);
  std::vector<float> floats;
  for (int i = 0; i < 60000; i++) {
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f) && f != 0)
      floats.push_back(f);
  }
  for (int i = 0; i < 60000; i++) {
    const int k = i % 2 == 0 ? 1 + static_cast<int>(rng() % 6) : 7 + static_cast<int>(rng() % 3);
    const int lead = static_cast<int>(rng() % 76) - 38;
    const std::string text = random_digits(rng, k) + "e" + std::to_string(lead - k + 1);
    floats.push_back(std::strtof(text.c_str(), nullptr));
  }
  for (float f : floats) {
    if (f == 0 || !std::isfinite(f))
      continue;
    const std::string t = text_of_float(f);
    SCOPED_TRACE(t);
    const double reading = own_read(t);
    ASSERT_EQ(static_cast<float>(reading), f);
    ASSERT_EQ(text_of(reading), t);
    EXPECT_TRUE(same_bits(std::strtod(t.c_str(), nullptr), reading));
    EXPECT_EQ(std::strtof(t.c_str(), nullptr), f);
    const auto [digits, q] = float_digits(std::fabs(f));
    const std::string own = digits + "e" + std::to_string(q);
    const double nearest = std::strtod(own.c_str(), nullptr);
    if (static_cast<float>(nearest) == std::fabs(f) && nearest >= 1e-5 && nearest < 1e15) {
      EXPECT_EQ(t, (f < 0 ? "-" : "") + fixed_text(digits, q));
    }
  }
}

// The significant digits of a text: after any sign and leading zeros,
// before the exponent, the point left out.
int significant_digits(std::string_view t)
{
  t = t.substr(0, std::min(t.find('e'), t.size()));
  int n = 0;
  bool leading = true;
  for (char c : t) {
    leading = leading && (c == '0' || c == '.' || c == '-');
    n += !leading && c != '.';
  }
  return n;
}

// Data at full precision, 10^6 values over the sizes where data lives and
// a little beyond: every text reads back exactly through the library's
// reader, and from 10^-5 up to below 10^15 a text with an exponent holds
// 16 or 17 digits, for which no fixed text reads back through both
// readers (the brute force below checks that on fewer values), or is one
// that only the library's reader reads back.
TEST(xyzio_number, a_million_doubles_read_back)
{
  std::mt19937_64 rng(4242);
  int in_range = 0, with_exponent = 0;
  char buf[xyzio::number_text_max];
  for (int i = 0; i < 1000000; i++) {
    const double mantissa = 1 + static_cast<double>(rng() >> 11) / 9007199254740992.0;
    double v = mantissa * std::pow(10.0, static_cast<int>(rng() % 24) - 7);
    if (rng() % 2)
      v = -v;
    const int len = static_cast<int>(xyzio::format_double(v, buf) - buf);
    int lchar = 0;
    bool error = false;
    const double back = s_to_r8(std::string_view(buf, static_cast<std::size_t>(len)), lchar, error);
    ASSERT_TRUE(!error && lchar == len && same_bits(back, v)) << std::string(buf, len);
    if (std::fabs(v) >= 1e-5 && std::fabs(v) < 1e15) {
      in_range++;
      const std::string_view t(buf, static_cast<std::size_t>(len));
      if (t.find('e') != std::string_view::npos) {
        with_exponent++;
        const bool own_only = !same_bits(std::strtod(std::string(t).c_str(), nullptr), v);
        ASSERT_TRUE(significant_digits(t) >= 16 || own_only) << t;
      }
    }
  }
  std::printf("from 1e-5 to 1e15: %d of %d with an exponent\n", with_exponent, in_range);
}

TEST(xyzio_number, every_float_reads_back)
{
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; i++) {
    std::uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f))
      continue;
    std::string s = text_of_float(f);
    ASSERT_TRUE(std::regex_match(s, grammar)) << s;
    float back = static_cast<float>(own_read(s));
    ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << s;
  }
}

// Floats from 10^-5 up to 10^15, where the writer takes the fixed text
// mostly without reading it again, evenly through their bit patterns:
// every one reads back through the library's reader, is fixed (but for
// the floats just below 10^15 whose shortest text is 10^15) and is
// written again as itself.
TEST(xyzio_number, fixed_floats_read_back)
{
  std::uint32_t first, last;
  const float low = 1e-5f, high = 1e15f;
  std::memcpy(&first, &low, sizeof first);
  std::memcpy(&last, &high, sizeof last);
  for (std::uint32_t bits = first; bits <= last; bits += 997) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    std::string s = text_of_float(f);
    const double reading = own_read(s);
    float back = static_cast<float>(reading);
    ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << s;
    ASSERT_TRUE(s.find('e') == std::string::npos || s == "1e15") << s;
    ASSERT_EQ(text_of(reading), s);
  }
}

// ------------------------------------------------ brute force

// Every spelling of the decimal digits * 10^q in the grammar, built with
// snprintf: fixed, and an exponent with the point after any digit or
// behind "0." and zeros.
std::vector<std::string> spellings(const std::string &digits, int q)
{
  const int k = static_cast<int>(digits.size());
  std::vector<std::string> out;
  if (q >= 0 && k + q <= 40)
    out.push_back(digits + std::string(q, '0'));
  else if (q < 0 && k + q > 0)
    out.push_back(digits.substr(0, k + q) + "." + digits.substr(k + q));
  else if (q < 0 && -q < 40)
    out.push_back("0." + std::string(-(k + q), '0') + digits);
  for (int split = 1; split <= k; split++) {
    int e = q + k - split;
    std::string mantissa = digits.substr(0, split);
    if (split < k)
      mantissa += "." + digits.substr(split);
    out.push_back(mantissa + "e" + std::to_string(e));
  }
  for (int e = -308; e < -300; e++)
    if (e - q - k >= 0 && e - q - k < 24)
      out.push_back("0." + std::string(e - q - k, '0') + digits + "e" + std::to_string(e));
  return out;
}

// The k-digit decimals around v: the nearest ones of v and of the two
// doubles either side of it, each with its neighbours either way (at 16
// and 17 digits up to 25 of them, as many as can fall within one unit in
// the last place).
std::vector<std::pair<std::string, int>> decimals_around(double v, int k)
{
  std::vector<std::pair<std::string, int>> out;
  double points[5] = { v, std::nextafter(v, 0.0), std::nextafter(v, INFINITY), 0, 0 };
  points[3] = std::nextafter(points[1], 0.0);
  points[4] = std::nextafter(points[2], INFINITY);
  for (double p : points) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", k - 1, p);
    std::string mantissa(buf, std::strchr(buf, 'e'));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    int q = std::atoi(std::strchr(buf, 'e') + 1) - (k - 1);
    long long m = std::stoll(mantissa);
    const long long reach = k >= 16 ? 25 : 3;
    for (long long d = -reach; d <= reach; d++) {
      std::string digits = std::to_string(m + d);
      if (static_cast<int>(digits.size()) == k
          && std::find(out.begin(), out.end(), std::make_pair(digits, q)) == out.end())
        out.emplace_back(digits, q);
    }
  }
  return out;
}

// The length of the shortest text of up to max_digits digits that accept
// takes (1000 when there is none).
template <typename Accept>
std::size_t brute_force_shortest(double v, int max_digits, const Accept &accept)
{
  std::size_t best = 1000;
  for (int k = 1; k <= max_digits; k++)
    for (const auto &[digits, q] : decimals_around(v, k))
      for (const std::string &s : spellings(digits, q))
        if (s.size() < best && accept(s))
          best = s.size();
  return best;
}

TEST(xyzio_number, doubles_are_the_shortest_brute_force_finds)
{
  std::vector<double> values = sample_doubles(600);
  for (double v : sample_decimals(600))
    values.push_back(v);
  for (double v : values) {
    v = std::fabs(v);
    if (v == 0 || v > 1e300)
      continue;
    std::string s = text_of(v);
    auto both = [v](const std::string &t) {
      return same_bits(own_read(t), v) && same_bits(std::strtod(t.c_str(), nullptr), v);
    };
    if (v >= 1e-5 && v < 1e15) {
      auto fixed = [&both](const std::string &t) {
        return t.find('e') == std::string::npos && both(t);
      };
      std::size_t shortest_fixed = brute_force_shortest(v, 17, fixed);
      if (shortest_fixed != 1000) {
        EXPECT_EQ(s.find('e'), std::string::npos) << s;
        EXPECT_EQ(s.size(), shortest_fixed) << s;
        continue;
      }
    }
    std::size_t shortest = brute_force_shortest(v, 17, both);
    if (same_bits(std::strtod(s.c_str(), nullptr), v)) {
      EXPECT_EQ(s.size(), shortest) << s;
    } else {
      EXPECT_EQ(shortest, 1000u) << s << ": a text both readers read exists";
      auto own = [v](const std::string &t) { return same_bits(own_read(t), v); };
      EXPECT_LE(s.size(), brute_force_shortest(v, 17, own)) << s;
      EXPECT_TRUE(same_bits(own_read(s), v)) << s;
    }
  }
}

// Every k-digit decimal that strtof reads as f: from the nearest one
// outwards, as far as strtof still gives f.
std::vector<std::pair<std::string, int>> decimals_naming(float f, int k)
{
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*e", k - 1, static_cast<double>(f));
  std::string mantissa(buf, std::strchr(buf, 'e'));
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  const int q = std::atoi(std::strchr(buf, 'e') + 1) - (k - 1);
  const long long m = std::stoll(mantissa);
  auto names = [&](long long c) {
    const std::string digits = std::to_string(c);
    return static_cast<int>(digits.size()) == k
           && std::strtof((digits + "e" + std::to_string(q)).c_str(), nullptr) == f;
  };
  std::vector<std::pair<std::string, int>> out;
  for (long long c = m; names(c); c--)
    out.emplace_back(std::to_string(c), q);
  for (long long c = m + 1; names(c); c++)
    out.emplace_back(std::to_string(c), q);
  return out;
}

// Of the texts that name the float, that strtod reads as the library's
// reader does and that a second conversion writes again as they are, the
// shortest.
TEST(xyzio_number, floats_are_the_shortest_brute_force_finds)
{
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; i++) {
    std::uint32_t bits = rng() & 0x7fffffffu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f) || f == 0)
      continue;
    std::size_t shortest = 1000;
    for (int k = 1; k <= 10; k++)
      for (const auto &[digits, q] : decimals_naming(f, k))
        for (const std::string &t : spellings(digits, q)) {
          const double r = own_read(t);
          if (t.size() < shortest && static_cast<float>(r) == f
              && same_bits(std::strtod(t.c_str(), nullptr), r) && text_of(r) == t)
            shortest = t.size();
        }
    EXPECT_EQ(text_of_float(f).size(), shortest) << text_of_float(f);
  }
}

// Texts as the writer has always written them, of values that take each
// of its ways: a fixed text kept, one found by the fixed search, one with
// an exponent, the neighbours of powers of ten (whose digits may have
// another exponent), random bit patterns, subnormals and the ends of the
// range.  Files written earlier must compare equal to what is written now.
TEST(xyzio_number, texts_written_before_are_written_again)
{
  struct known {
    std::uint64_t bits;
    const char *text;
  };
  const known table[] = {
    { 0xbfc0c1b0d1d8e388ULL, "-0.1309109711308134" },           // -0.1309109711308134
    { 0x3feecab1c6b72dfaULL, "0.96224297343854848" },           // 0.96224297343854848
    { 0x3fd5c5c5d8d74718ULL, "0.34019609619018487" },           // 0.34019609619018487
    { 0xbfceb8a6d4347ea4ULL, "-24001012193274562e-17" },        // -0.24001012193274562
    { 0xbfbab2410948fbc0ULL, "-10428244091688921e-17" },        // -0.10428244091688921
    { 0xbfcf715267c7d4e0ULL, "-24564580981647221e-17" },        // -0.24564580981647222
    { 0xbfeef57849275f24ULL, "-0.96746458328104668" },          // -0.96746458328104668
    { 0xbfeddb77f8f0f50eULL, "-0.93304060574851789" },          // -0.93304060574851788
    { 0x3ee4f8b588e368f0ULL, "9999999999999999e-21" },          // 9.9999999999999991e-06
    { 0x3ee4f8b588e368efULL, "9.999999999999998e-6" },          // 9.9999999999999974e-06
    { 0x3ee4f8b588e368f2ULL, "0.000010000000000000002" },       // 1.0000000000000003e-05
    { 0x3fb9999999999999ULL, "9.9999999999999987e-2" },         // 0.099999999999999992
    { 0x3fb9999999999998ULL, "0.09999999999999998" },           // 0.099999999999999978
    { 0x3fb999999999999bULL, "0.10000000000000002" },           // 0.10000000000000002
    { 0x3fefffffffffffffULL, "0.99999999999999987" },           // 0.99999999999999989
    { 0x3feffffffffffffeULL, "0.9999999999999998" },            // 0.99999999999999978
    { 0x3ff0000000000001ULL, "1.0000000000000002" },            // 1.0000000000000002
    { 0x4023ffffffffffffULL, "9.999999999999998" },             // 9.9999999999999982
    { 0x4023fffffffffffeULL, "9.999999999999996" },             // 9.9999999999999964
    { 0x4024000000000001ULL, "10.000000000000002" },            // 10.000000000000002
    { 0x416312cfffffffffULL, "9999999.999999998" },             // 9999999.9999999981
    { 0x416312cffffffffeULL, "9999999.999999996" },             // 9999999.9999999963
    { 0x416312d000000001ULL, "10000000.000000002" },            // 10000000.000000002
    { 0x42d6bcc41e8fffffULL, "99999999999999.98" },             // 99999999999999.984
    { 0x42d6bcc41e8ffffeULL, "99999999999999.968" },            // 99999999999999.969
    { 0x42d6bcc41e900001ULL, "100000000000000.02" },            // 100000000000000.02
    { 0x430c6bf52633ffffULL, "999999999999999.87" },            // 999999999999999.88
    { 0x430c6bf52633fffeULL, "999999999999999.8" },             // 999999999999999.75
    { 0x430c6bf526340001ULL, "1000000.0000000001e9" },          // 1000000000000000.1
    { 0x4341c37937e07fffULL, "9999999999999998" },              // 9999999999999998
    { 0x4341c37937e07ffeULL, "9999999999999996" },              // 9999999999999996
    { 0x4341c37937e08001ULL, "10000000000000002" },             // 10000000000000002
    { 0x4480f0cf064dd591ULL, "9999999999999998e6" },            // 9.9999999999999979e+21
    { 0x4480f0cf064dd590ULL, "9999999999999996e6" },            // 9.9999999999999958e+21
    { 0x4480f0cf064dd593ULL, "10000000000000002e6" },           // 1.0000000000000002e+22
    { 0x44b52d02c7e14af6ULL, "1e23" },                          // 9.9999999999999992e+22
    { 0x44b52d02c7e14af5ULL, "9999999999999998e7" },            // 9.9999999999999975e+22
    { 0x44b52d02c7e14af8ULL, "10000000000000002e7" },           // 1.0000000000000003e+23
    { 0x3e7ad7f29abcaf47ULL, "9.999999999999998e-8" },          // 9.9999999999999982e-08
    { 0x3e7ad7f29abcaf46ULL, "9999999999999997e-23" },          // 9.9999999999999969e-08
    { 0x3e7ad7f29abcaf49ULL, "10000000000000001e-23" },         // 1.0000000000000001e-07
    { 0x01a56e1fc2f8f358ULL, "10.000000000000003e-301" },       // 9.9999999999999986e-301
    { 0x01a56e1fc2f8f357ULL, "100.00000e-302" },                // 9.9999999999999969e-301
    { 0x01a56e1fc2f8f35aULL, "1.0000000000000007e-300" },       // 1.0000000000000002e-300
    { 0x7e37e43c8800759bULL, "999999999.9999994e291" },         // 9.999999999999999e+299
    { 0x7e37e43c8800759aULL, "9999999999999994e284" },          // 9.9999999999999976e+299
    { 0x7e37e43c8800759dULL, "1000000000000000101206.45e279" }, // 1.0000000000000002e+300
    { 0x2c4dfb46a4859eb6ULL, "28.072779625818926e-96" },        // 2.8072779625818925e-95
    { 0x09dac8667dc13c60ULL, "34022.0106226644e-265" },         // 3.4022010622664378e-261
    { 0x39ac82c8410c3c68ULL, "702847163924502e-45" },           // 7.0284716392450197e-31
    { 0x2d09e446bf6820e2ULL, "99.30062303439078e-93" },         // 9.9300623034390777e-92
    { 0x172248d38a1f56f4ULL, "3057562978010382e-212" },         // 3.0575629780103805e-197
    { 0x18a9e5bdab7504d1ULL, "7265564040297598e-205" },         // 7.2655640402975953e-190
    { 0x000c40799cc640c3ULL, "1.703830233920719e-308" },        // 1.7038302339207182e-308
    { 0x00024b8a8923be69ULL, "0.319170523675748e-308" },        // 3.1917052367574786e-309
    { 0x0001eecb51a96e38ULL, "0.268787517752935e-308" },        // 2.68787517752935e-309
    { 0x0000000000000001ULL, "0.0000000000000005e-308" },       // 4.9406564584124654e-324
    { 0x7fefffffffffffffULL, "17976931348623145e292" },         // 1.7976931348623157e+308
    { 0x0010000000000000ULL, "2.2250738585072027e-308" },       // 2.2250738585072014e-308
  };
  for (const known &k : table)
    EXPECT_EQ(text_of(from_bits(k.bits)), k.text) << k.bits;
}

} // namespace
