// The mesh formats' number text: read_real reads as strtod does, what
// write_real writes reads back as the same value.
#include "numbers/real_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Bits must be an unsigned integer as wide as T, since memcpy takes sizeof(Bits) bytes from each
// value. The text's length comes from the returned end pointer, not from a terminator. Comparing
// bits keeps -0.0 distinct from 0.0.
template <typename T, typename Bits>
void expect_read_back(T value)
{
  char text[xyzio::real_text_max];
  char *end = xyzio::write_real(value, text);
  T back;
  const xyzio::real_read r = xyzio::read_real(text, end, back);
  // The reader has to consume exactly what the writer produced; stopping early could still give a
  // plausible value.
  ASSERT_EQ(r.end, end) << std::string(text, end);
  Bits a, b;
  std::memcpy(&a, &value, sizeof a);
  std::memcpy(&b, &back, sizeof b);
  EXPECT_EQ(a, b) << std::string(text, end);
}

TEST(real_text, doubles_read_back_as_themselves)
{
  // Among them values whose library number text a correctly rounded reader
  // reads as a neighbour (1e-300, 17-digit values).
  const double hard[] = { 0.0,
                          -0.0,
                          1e-300,
                          0.1 + 0.2,
                          2.37912,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::min(),
                          -1.7976931348623157e308,
                          123456789.123456789 };
  for (double v : hard)
    expect_read_back<double, std::uint64_t>(v);
  // The fixed seed makes a failure repeatable. Raw 64-bit patterns spread over all exponents,
  // subnormals included, where uniformly drawn values would almost never reach the small ones.
  std::mt19937_64 bits(18);
  for (int i = 0; i < 100000; i++) {
    std::uint64_t b = bits();
    double v;
    std::memcpy(&v, &b, sizeof v);
    // Infinities and NaNs are left out of the round trip. The condition covers only the next
    // statement; the plain decimals from 0 to 99.999 are checked on every pass.
    if (std::isfinite(v))
      expect_read_back<double, std::uint64_t>(v);
    expect_read_back<double, std::uint64_t>(i * 1e-3);
  }
}

TEST(real_text, floats_read_back_as_themselves)
{
  // The literals are rounded before the test sees them: 1e-45f becomes the smallest subnormal, and
  // 16777217.0f, which is 2^24 + 1, becomes 16777216.
  const float hard[] = { 0.1f, -0.0f, 3.4028235e38f, 1e-45f, 1.17549435e-38f, 16777217.0f };
  for (float v : hard)
    expect_read_back<float, std::uint32_t>(v);
  std::mt19937 bits(18);
  for (int i = 0; i < 100000; i++) {
    std::uint32_t b = bits();
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v))
      expect_read_back<float, std::uint32_t>(v);
  }
}

// strtod is the oracle: correctly rounded, and it knows a leading '+'.
TEST(read_real, reads_as_strtod_does)
{
  // The used column counts the characters consumed, which stops at the first one that cannot
  // continue the number: "1e5 7" uses 3. An out-of-range number is still consumed whole, so
  // "-1e309" uses 6.
  const struct {
    const char *text;
    std::size_t used;
    xyzio::real_status status;
  } cases[] = {
    { "2.37912", 7, xyzio::real_status::ok },
    { "+1.5", 4, xyzio::real_status::ok },
    { "-0", 2, xyzio::real_status::ok },
    { "1e5 7", 3, xyzio::real_status::ok },
    { "0.1x", 3, xyzio::real_status::ok },
    { "4e-324", 6, xyzio::real_status::ok },  // the smallest subnormal
    { "2e-324", 6, xyzio::real_status::ok },  // rounds to 0
    { "1e-400", 6, xyzio::real_status::ok },  // below every subnormal: 0
    { "-1e-400", 7, xyzio::real_status::ok }, // -0
    { "1.7976931348623157e308", 22, xyzio::real_status::ok },
    { "1.7976931348623159e308", 22, xyzio::real_status::out_of_range },
    { "-1e309", 6, xyzio::real_status::out_of_range },
    { "+1e309", 6, xyzio::real_status::out_of_range },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const char *end = c.text + std::strlen(c.text);
    // No row expects this starting value, so the checks below also show that a result is stored
    // when the number underflows to zero or overflows to infinity.
    double value = 12345;
    xyzio::real_read r = xyzio::read_real(c.text, end, value);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(static_cast<std::size_t>(r.end - c.text), c.used);
    const double expected = std::strtod(c.text, nullptr);
    // The equality check below cannot tell -0 from 0, so the sign is compared separately;
    // "-1e-400" depends on it.
    EXPECT_EQ(std::signbit(value), std::signbit(expected));
    EXPECT_EQ(value, expected);
  }
}

TEST(read_real, refuses_what_is_no_number)
{
  // Stricter than strtod, which would skip the blank in " 1". One leading sign is accepted, but a
  // second one or a sign without digits is not.
  for (const char *text : { "", "+", "-", "++1", "+-1", "x1", " 1", "e5", "." }) {
    SCOPED_TRACE(text);
    double value = 7;
    float single = 7;
    const char *end = text + std::strlen(text);
    xyzio::real_read r = xyzio::read_real(text, end, value);
    // A refusal consumes nothing and leaves the caller's variable as it was, here 7.
    EXPECT_EQ(r.status, xyzio::real_status::no_number);
    EXPECT_EQ(r.end, text);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(xyzio::read_real(text, end, single).status, xyzio::real_status::no_number);
  }
}

TEST(read_real, floats_as_strtof_does)
{
  // "1e-46" is less than half the smallest float subnormal, so it rounds to 0 and still counts as
  // ok; underflow is not reported as out of range.
  for (const char *text : { "2.37912", "+0.1", "1e-46", "3e38", "1.4e-45" }) {
    SCOPED_TRACE(text);
    float value = 0;
    xyzio::real_read r = xyzio::read_real(text, text + std::strlen(text), value);
    EXPECT_EQ(r.status, xyzio::real_status::ok);
    EXPECT_EQ(value, std::strtof(text, nullptr));
  }
  // 4e38 fits a double but exceeds the largest float, about 3.4e38, so the limit applied is that
  // of the destination type.
  const char *huge = "4e38";
  float value = 0;
  EXPECT_EQ(xyzio::read_real(huge, huge + 4, value).status, xyzio::real_status::out_of_range);
  EXPECT_TRUE(std::isinf(value));
}

// The short decimals mesh files are full of ("0.00443726", "-1.5e-05")
// take a quicker way than the rest: bit for bit as strtod and strtof, on
// both sides of where that way ends (2^53 and 2^24 digits, 10^22 and 10^10,
// 19 digits and more), in every layout of point and exponent.
TEST(read_real, short_decimals_as_strtod_and_strtof)
{
  // 9007199254740993 is 2^53 + 1 and 16777217 is 2^24 + 1, the first integers a double and a float
  // cannot hold. 10^22 and 10^10 are the largest powers of ten each holds exactly. In "1e", "1e+"
  // and "1e-" the exponent has no digits, so only the "1" is used.
  std::vector<std::string> texts = {
    "9007199254740992",
    "9007199254740993",
    "9007199254740993e-3",
    "16777216e-10",
    "16777217e-10",
    "16777217",
    "1e22",
    "1e23",
    "3e-22",
    "3e-23",
    "1e10",
    "1e11",
    "1234567890123456789",
    "12345678901234567890",
    "0.0000000000000000000000001",
    "-0.0",
    "-0",
    "0e5",
    "007.50",
    ".5",
    "-.5",
    "5.",
    "1.e3",
    "1e",
    "1e+",
    "1e-",
    "2.5E+03",
    "1e0003",
    "1e00003",
    "4.35e-5 ",
    "0.1234567890123456789",
  };
  std::mt19937_64 random(53);
  const char *layouts[] = { "%.*f", "%.*e", "%.*g" };
  for (int i = 0; i < 200000; i++) {
    char text[64];
    // The shift leaves 53 bits, which a double holds exactly, and ldexp then divides by a power of
    // two from 2^0 to 2^79.
    const double v =
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80))
        * (random() % 2 ? 1 : -1);
    // The longest text is fixed layout with 17 decimals: a sign, 16 whole digits, the point and 17
    // more make 35 characters, well inside the buffer.
    std::snprintf(text, sizeof text, layouts[i % 3], static_cast<int>(random() % 18), v);
    texts.push_back(text);
  }
  for (const std::string &t : texts) {
    SCOPED_TRACE(t);
    // strtod takes no end pointer and relies on the terminator c_str() supplies, while read_real
    // is bounded by last.
    const char *first = t.c_str();
    const char *last = first + t.size();
    double value = 0;
    float single = 0;
    const xyzio::real_read r = xyzio::read_real(first, last, value);
    char *expected_end = nullptr;
    const double expected = std::strtod(first, &expected_end);
    ASSERT_EQ(r.end, expected_end);
    std::uint64_t a, b;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &expected, sizeof b);
    ASSERT_EQ(a, b);
    xyzio::read_real(first, last, single);
    const float expected_single = std::strtof(first, nullptr);
    std::uint32_t c, d;
    std::memcpy(&c, &single, sizeof c);
    std::memcpy(&d, &expected_single, sizeof d);
    ASSERT_EQ(c, d);
  }
}

// Nothing past the end given is read: the digits after it are not seen.
TEST(read_real, stops_at_the_end_given)
{
  const char text[] = "1234e5";
  double value = 0;
  // Only "12" lies inside the range. A reader that ran on to the terminator would return
  // 123400000.
  xyzio::real_read r = xyzio::read_real(text, text + 2, value);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(r.end, text + 2);
}

} // namespace
