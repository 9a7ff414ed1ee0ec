// The digits-only reading of plain number text against the library's own
// reader, s_to_r8, on millions of random texts of every shape the number
// writer spells: the two must give the very same double, bit for bit.
#include "numbers/own_reading.hpp"
#include "numbers/text_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

bool same_bits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

double scanned(const std::string &text)
{
  int lchar = 0;
  bool error = false;
  double v = s_to_r8(text, lchar, error);
  EXPECT_FALSE(error) << text;
  EXPECT_EQ(lchar, static_cast<int>(text.size())) << text;
  return v;
}

// A random text of the shape: 1 to counted_digits_max counting digits
// (a run of leading zeros before them sometimes), the point anywhere in
// them or after some zeros, perhaps an exponent; and its parts, worked
// out here from the text's own construction.
struct sample {
  std::string text;
  xyzio::number_digits parts;
};

sample random_text(std::mt19937_64 &rng, bool with_exponent)
{
  sample s;
  const int count = 1 + static_cast<int>(rng() % xyzio::counted_digits_max);
  std::string digits(1, static_cast<char>('1' + rng() % 9));
  for (int i = 1; i < count; i++)
    digits += static_cast<char>('0' + rng() % 10);
  // Trailing zeros are common in the candidates: an integer's, or a
  // decimal's whose last digits are zero.
  if (rng() % 4 == 0)
    for (int i = count - 1; i >= 1 && rng() % 3 != 0; i--)
      digits[static_cast<std::size_t>(i)] = '0';
  std::uint64_t value = 0;
  for (char c : digits)
    value = 10 * value + static_cast<std::uint64_t>(c - '0');
  s.parts.value = value;
  s.parts.count = count;
  switch (rng() % 3) {
  case 0: // an integer
    s.text = digits;
    break;
  case 1: { // the point inside the digits
    const int whole = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
    s.text = digits.substr(0, static_cast<std::size_t>(whole));
    if (whole < count || rng() % 2 == 0)
      s.text += "." + digits.substr(static_cast<std::size_t>(whole));
    s.parts.fraction = count - whole;
    break;
  }
  default: { // "0." and zeros before the digits, up to 30 of them
    const int zeros = static_cast<int>(rng() % 31);
    s.text = "0." + std::string(static_cast<std::size_t>(zeros), '0') + digits;
    s.parts.fraction = zeros + count;
    break;
  }
  }
  if (with_exponent) {
    int e = 1 + static_cast<int>(rng() % 330);
    if (rng() % 2 == 0)
      e = -e;
    s.text += "e" + std::to_string(e);
    s.parts.exponent = e;
  }
  return s;
}

TEST(own_reading, equals_the_scan_on_random_texts)
{
  std::mt19937_64 rng(20261226);
  long compared = 0;
  for (int i = 0; i < 3000000; i++) {
    const sample s = random_text(rng, i % 2 == 1);
    const double expected = scanned(s.text);
    const double got = xyzio::own_reading(s.parts);
    if (!same_bits(expected, got)) {
      ADD_FAILURE() << s.text << " scans as " << expected << ", read from its digits as " << got;
      return;
    }
    compared++;
  }
  EXPECT_EQ(compared, 3000000);
}

// The digits of fixed text as the writer finds them, against the parts the
// text was made from.
TEST(own_reading, digits_of_fixed_text)
{
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; i++) {
    const sample s = random_text(rng, false);
    xyzio::number_digits d;
    ASSERT_TRUE(xyzio::digits_of_fixed(s.text.data(), s.text.data() + s.text.size(), d)) << s.text;
    ASSERT_EQ(d.value, s.parts.value) << s.text;
    ASSERT_EQ(d.count, s.parts.count) << s.text;
    ASSERT_EQ(d.fraction, s.parts.fraction) << s.text;
    ASSERT_EQ(d.exponent, 0) << s.text;
  }
}

TEST(own_reading, digits_of_fixed_refuses_other_text)
{
  const char *refused[] = {
    "", ".", "1e5", "-1", "+1", "1.2.3", " 1", "1 ", "1a", "0x10", "12345678901234567890"
  };
  for (const char *text : refused) {
    xyzio::number_digits d;
    EXPECT_FALSE(xyzio::digits_of_fixed(text, text + std::strlen(text), d)) << text;
  }
  xyzio::number_digits d;
  const std::string zeros = "0.000000000000000000000000000001234";
  ASSERT_TRUE(xyzio::digits_of_fixed(zeros.data(), zeros.data() + zeros.size(), d));
  EXPECT_EQ(d.value, 1234u);
  EXPECT_EQ(d.count, 4);
  EXPECT_EQ(d.fraction, 33);
}

} // namespace
