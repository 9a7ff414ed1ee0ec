// The scanners of text_scan.hpp, as tables of texts and what each gives.
#include "numbers/text_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Spaces and tabs made visible in failure messages.
std::string shown(const std::string &s)
{
  // Bytes other than space, tab and newline go out as they are, so a carriage return or a byte
  // above 127 still reaches the message raw.
  std::string out = "\"";
  for (char c : s) {
    if (c == ' ')
      out += "\xC2\xB7";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

// Comparing bits is stricter than comparing doubles: 0.0 == -0.0 holds, yet their bits differ, and
// a result off by one unit in the last place shows up as well. The copy through memcpy avoids
// reading a double through a pointer of another type.
std::uint64_t bits_of(double x)
{
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// One text with everything a scan reports about it. A failed scan still has a definite outcome:
// the value is 0.0 and lchar says where the scan stopped, so "1e+-2" gives 3 and "abc" gives 0.
struct r8_case {
  const char *text;
  double result;
  // Characters used, not the index of the last one. A comma or semicolon that ends the number is
  // counted ("12,34" gives 3), a character that merely stops it is not ("1-2" gives 1), and
  // trailing spaces are left out ("  5  " gives 3).
  int lchar;
  bool error;
};

// A minus sign without any digits still marks the result, as -1 times zero is -0.0.
const double minus_zero = -0.0;

// The first row shows the arithmetic: "  -12.5E+1" gathers 125 over 10 with exponent 1, so -1 * 10
// * 125 / 10 is -125. An exponent letter with nothing after it is an error, but a separator
// straight after it ends the number as if the exponent were zero, hence "1E" fails and "1E," gives
// 1.
TEST(s_to_r8, scans_as_the_state_machine_says)
{
  const r8_case cases[] = {
    { "  -12.5E+1", -125.0, 10, false },
    { "1.D2", 100.0, 4, false },
    { "2.5e-1", 0.25, 6, false },
    { ".5", 0.5, 2, false },
    { "+.5e1", 5.0, 5, false },
    { "12.", 12.0, 3, false },
    { "- 12", -12.0, 4, false },
    { "12abc", 12.0, 2, false },
    { "12 34", 12.0, 3, false },
    { "12,34", 12.0, 3, false },
    { "12 , 34", 12.0, 4, false },
    { ", ;5", 5.0, 4, false },
    { "7\t", 7.0, 2, false },
    { "  5  ", 5.0, 3, false },
    { "1..2", 1.0, 2, false },
    { "1-2", 1.0, 1, false },
    { ".", 0.0, 1, false },
    { "-.", minus_zero, 2, false },
    { "E5", 0.0, 2, false },
    { "1e2.5", std::pow(10.0, 2.5), 5, false },
    { "1E,", 1.0, 3, false },
    { "-,", minus_zero, 2, false },
    { "1E", 0.0, 2, true },
    { "1E 2", 0.0, 2, true },
    { "1e+-2", 0.0, 3, true },
    { "-+1", 0.0, 1, true },
    { "+", 0.0, 1, true },
    { "abc", 0.0, 0, true },
    { "", 0.0, 0, true },
    { "   ", 0.0, 0, true },
    // The exponent letter's other spellings, and a sign on it.
    { "5d-1", 0.5, 4, false },
    { "3D1", 30.0, 3, false },
    { "-2E1;", -20.0, 5, false },
    { "1e;", 1.0, 3, false },
    // A separator right after the exponent sign ends the number.
    { "5e-,", 5.0, 4, false },
    { "5e-", 0.0, 3, true },
    { "\t\t8", 8.0, 3, false },
    // Bytes above 127 are of the class other.
    { "5\xE9", 5.0, 1, false },
    { "\xA0"
      "5",
      0.0, 0, true },
  };
  for (const r8_case &c : cases) {
    SCOPED_TRACE(shown(c.text));
    int lchar = -99;
    // The flag starts as the opposite of what is wanted, so a scan that forgets to set it fails in
    // both directions; -99 does the same for the count.
    bool error = !c.error;
    double r = s_to_r8(c.text, lchar, error);
    EXPECT_EQ(bits_of(r), bits_of(c.result)) << r << " != " << c.result;
    EXPECT_EQ(lchar, c.lchar);
    EXPECT_EQ(error, c.error);
  }
}

TEST(s_to_r8, text_past_the_view_is_not_read)
{
  // The view covers "12" while more digits follow in memory. A scanner that looked for a
  // terminating zero instead of the view's size would go on to 12345 and a count of 5.
  const char buffer[] = "12345";
  int lchar = 0;
  bool error = true;
  EXPECT_EQ(s_to_r8(std::string_view(buffer, 2), lchar, error), 12.0);
  EXPECT_EQ(lchar, 2);
  EXPECT_FALSE(error);
}

// An exponent too large for the double range is not an error: the value becomes infinity or a zero
// that keeps its sign, and lchar still counts every exponent digit. Gathering those digits without
// a bound would overflow an integer and could turn a huge exponent into a small or negative one.
TEST(s_to_r8, huge_exponents_overflow_or_underflow_without_wrapping)
{
  // The zeros after the 5 scale the exponent's numerator and denominator alike, 25/10 or
  // 2500/1000, so wherever the gathering of digits stops the quotient is 2.5 and the result can be
  // compared bit for bit.
  const std::string thirty_fraction_digits = "1e2.500000000000000000000000000000";
  // Here the digits differ to the end, so the value depends slightly on where the gathering stops.
  // That is why this text is checked with a tolerance below and not in the table.
  const std::string odd_fraction = "1e0.123456789012345678901234567890";
  const std::string long_mantissa(400, '9');
  const r8_case cases[] = {
    { "1e999999999999", std::numeric_limits<double>::infinity(), 14, false },
    { "-1e999999999999", -std::numeric_limits<double>::infinity(), 15, false },
    { "1e-99999999999", 0.0, 14, false },
    { "-1e-99999999999", minus_zero, 15, false },
    { "1e99999999999999999999999999999999999999", std::numeric_limits<double>::infinity(), 40,
      false },
    { "1e400", std::numeric_limits<double>::infinity(), 5, false },
    { "1e-400", 0.0, 6, false },
    { thirty_fraction_digits.c_str(), std::pow(10.0, 2.5),
      static_cast<int>(thirty_fraction_digits.size()), false },
  };
  for (const r8_case &c : cases) {
    SCOPED_TRACE(shown(c.text));
    int lchar = -99;
    bool error = true;
    double r = s_to_r8(c.text, lchar, error);
    EXPECT_EQ(bits_of(r), bits_of(c.result)) << r << " != " << c.result;
    EXPECT_EQ(lchar, c.lchar);
    EXPECT_FALSE(error);
  }

  int lchar = 0;
  bool error = true;
  double r = s_to_r8(odd_fraction, lchar, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(lchar, static_cast<int>(odd_fraction.size()));
  // Dropping digits after the fifteenth shifts the exponent by less than 1e-15, which moves a
  // result near 1.33 by a few 1e-15, well inside this bound.
  EXPECT_NEAR(r, std::pow(10.0, 0.12345678901234568), 1e-13);

  // 400 digits before the point: rtop leaves the double range.
  r = s_to_r8(long_mantissa, lchar, error);
  // Overflow of the mantissa is reported through the value alone; the flag is for texts that do
  // not form a number.
  EXPECT_FALSE(error);
  EXPECT_EQ(lchar, 400);
  EXPECT_TRUE(std::isinf(r));
}

// The result is isgn * rexp * rtop / rbot in that order, which is not
// always the double nearest to the decimal text.
TEST(s_to_r8, result_is_the_formula_not_the_nearest_double)
{
  // Both columns are kept as bit patterns because the two values differ by one unit in the last
  // place, which printed decimals would easily hide.
  struct bits_case {
    const char *text;
    std::uint64_t formula; // (1/10) * 11 / 10 and the like
    std::uint64_t nearest; // what a correctly rounded conversion gives
  };
  // For "3e-5" the power is 1/100000, rounded once, and multiplying by 3 rounds again; a single
  // correctly rounded conversion ends one unit lower.
  const bits_case cases[] = {
    { "1.1e-1", 0x3fbc28f5c28f5c2aULL, 0x3fbc28f5c28f5c29ULL },
    { "3e-5", 0x3eff75104d551d6aULL, 0x3eff75104d551d69ULL },
  };
  for (const bits_case &c : cases) {
    SCOPED_TRACE(c.text);
    int lchar = 0;
    bool error = true;
    double r = s_to_r8(c.text, lchar, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(bits_of(r), c.formula);
    // Checking the library conversion too proves that each row really separates the formula from
    // the nearest double; without that, a row where both agree would pass and show nothing.
    EXPECT_EQ(bits_of(std::strtod(c.text, nullptr)), c.nearest);
  }
}

struct i4_case {
  const char *text;
  int result;
  int last; // unchanged_last when the scan fails
  bool error;
};

// Unlike s_to_r8, which sets its count on failure too, s_to_i4 must leave last alone when it
// fails. The value is one no successful row expects.
const int unchanged_last = -77;

// The character that ends the digits is not used, so "12,3" gives 2 where s_to_r8 would give 3.
// Spaces may come before the digits and even after the sign, but a tab there is an error. Leading
// zeros do not count towards the limit: "  +0002147483647 " is accepted with last 16.
TEST(s_to_i4, scans_as_the_state_machine_says)
{
  // Far more digits than any built-in integer holds: the scan has to notice the overflow and
  // refuse, not wrap round to some value that happens to fit.
  const std::string digits400(400, '7');
  const std::string minus_digits400 = "-" + digits400;
  const i4_case cases[] = {
    { "12", 12, 2, false },
    { "  -34 x", -34, 5, false },
    { "- 5", -5, 3, false },
    { "+7", 7, 2, false },
    { "007", 7, 3, false },
    { "0x10", 0, 1, false },
    { "12,3", 12, 2, false },
    { "1.5", 1, 1, false },
    { "3-4", 3, 1, false },
    { "3+4", 3, 1, false },
    { "+", 0, unchanged_last, true },
    { "+-3", 0, unchanged_last, true },
    { "\t5", 0, unchanged_last, true },
    { "-\t5", 0, unchanged_last, true },
    { "", 0, unchanged_last, true },
    { "  ", 0, unchanged_last, true },
    { ".5", 0, unchanged_last, true },
    { "7\xB2", 7, 1, false },
    { "\xB2"
      "7",
      0, unchanged_last, true },
    // The 32-bit limits.
    { "2147483647", 2147483647, 10, false },
    { "-2147483648", -2147483647 - 1, 11, false },
    { "  +0002147483647 ", 2147483647, 16, false },
    { "2147483648", 0, unchanged_last, true },
    { "-2147483649", 0, unchanged_last, true },
    { "99999999999 1", 0, unchanged_last, true },
    { digits400.c_str(), 0, unchanged_last, true },
    { minus_digits400.c_str(), 0, unchanged_last, true },
  };
  for (const i4_case &c : cases) {
    SCOPED_TRACE(shown(c.text));
    int last = unchanged_last;
    bool error = !c.error;
    EXPECT_EQ(s_to_i4(c.text, last, error), c.result);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(error, c.error);
  }
}

TEST(s_to_i4, text_past_the_view_is_not_read)
{
  // The view ends after "-98" though 7 and 6 follow.
  const char buffer[] = "-9876";
  int last = 0;
  bool error = true;
  EXPECT_EQ(s_to_i4(std::string_view(buffer, 3), last, error), -98);
  EXPECT_EQ(last, 3);
  EXPECT_FALSE(error);
}

// Elements the run does not reach keep this value.
const int i4_untouched = 4444;
// Neither marker is a value that the tables expect from a scan, so an element still holding it was
// not written.
const double r8_untouched = 4444.5;

struct r8vec_case {
  const char *text;
  int n;
  bool result;
  // What all three elements hold afterwards, also those beyond n.
  double after[3];
};

// The result is true on failure. The element that fails is set to 0 and those after it stay
// untouched: "1.0 x 3.0" leaves 1, 0 and the marker. Text left over after n values is fine, and an
// n of zero or less succeeds without writing.
TEST(s_to_r8vec, runs_of_reals)
{
  const r8vec_case cases[] = {
    { "1.0 2.0 3.0", 3, false, { 1, 2, 3 } },
    { "1.0, 2.0; 3.0  ", 3, false, { 1, 2, 3 } },
    { "1.0\t-2.5e1;+3,", 3, false, { 1, -25, 3 } },
    { "1 2 3 4", 3, false, { 1, 2, 3 } },
    { "1,,2", 2, false, { 1, 2, r8_untouched } },
    { "1,,2", 3, true, { 1, 2, 0 } },
    { "1.0 2.0", 3, true, { 1, 2, 0 } },
    { "1.0 x 3.0", 3, true, { 1, 0, r8_untouched } },
    { "x", 3, true, { 0, r8_untouched, r8_untouched } },
    { "1 2 3", 0, false, { r8_untouched, r8_untouched, r8_untouched } },
    { "1 2 3", -1, false, { r8_untouched, r8_untouched, r8_untouched } },
  };
  for (const r8vec_case &c : cases) {
    SCOPED_TRACE(shown(c.text) + " n=" + std::to_string(c.n));
    double rvec[3] = { r8_untouched, r8_untouched, r8_untouched };
    EXPECT_EQ(s_to_r8vec(c.text, c.n, rvec), c.result);
    // The loop covers the whole array and not just n elements, so a write past n is caught.
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(rvec[i], c.after[i]) << "element " << i;
  }
}

// The usual shape is what holds nothing a writer would hardly mean; every
// other line is still read as s_to_r8vec reads it.
TEST(s_to_r8vec_usual, tells_the_usual_shape_and_reads_as_the_full_scan)
{
  // "1.7e308" fits a double, but the formula multiplies 1e308 by 17 before it divides by 10, so it
  // passes through infinity and stays there.
  const double inf = std::numeric_limits<double>::infinity();
  // The usual flag and the result are separate answers. "1,2;3" is not usual yet reads without
  // error, while "1 2" is not usual because it runs out of values, and that also makes the result
  // true. Text after the last value keeps a line usual only when a blank parts them: "1 2 3 rest"
  // does, "1 2 3x" does not.
  const struct {
    const char *text;
    bool usual;
    bool result;
    double after[3];
  } cases[] = {
    { "1.0 2.0 3.0", true, false, { 1, 2, 3 } },
    { "  -0.25\t1.5e+01  +3.  ", true, false, { -0.25, 15, 3 } },
    { "-.5 1e-1 4E+22", true, false, { -0.5, 0.1, 4e22 } },
    { "1 2 3 rest", true, false, { 1, 2, 3 } },
    { "1 2 3x", false, false, { 1, 2, 3 } },
    { "1,2;3", false, false, { 1, 2, 3 } },
    { ",1 2 3", false, false, { 1, 2, 3 } },
    { "1-2 3", false, false, { 1, -2, 3 } },
    { "0.1.2 3", false, false, { 0.1, 0.2, 3 } },
    { "- 2 3 4", false, false, { -2, 3, 4 } },
    { ". 1 2", false, false, { 0, 1, 2 } },
    { "E5 1 2", false, false, { 0, 1, 2 } },
    { "1.7e308 0 0", false, false, { inf, 0, 0 } },
    { "1234567890123456 1 2", false, false, { 1234567890123456.0, 1, 2 } },
    { "1 2", false, true, { 1, 2, 0 } },
    { "x 1 2", false, true, { 0, r8_untouched, r8_untouched } },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(shown(c.text));
    double rvec[3] = { r8_untouched, r8_untouched, r8_untouched };
    bool usual = !c.usual;
    EXPECT_EQ(xyzio::s_to_r8vec_usual(c.text, 3, rvec, usual), c.result);
    EXPECT_EQ(usual, c.usual);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(rvec[i], c.after[i]) << "element " << i;
  }
}

struct i4vec_case {
  const char *text;
  int n;
  bool result;
  int after[3];
};

// Commas fail here although s_to_r8vec takes them: the integer scan stops before the comma, so the
// next scan starts on it and finds no number. "1,2,3" therefore leaves 1, 0 and the marker.
TEST(s_to_i4vec, runs_of_integers)
{
  const i4vec_case cases[] = {
    { "  4   5   6  ", 3, false, { 4, 5, 6 } },
    { "-1 +2 3", 3, false, { -1, 2, 3 } },
    { "1,2,3", 3, true, { 1, 0, i4_untouched } },
    { "1\t2", 2, true, { 1, 0, i4_untouched } },
    { "\t1 2", 2, true, { 0, i4_untouched, i4_untouched } },
    { "1 2 # remark", 3, true, { 1, 2, 0 } },
    { "1 2", 3, true, { 1, 2, 0 } },
    { "7 8 9 10", 2, false, { 7, 8, i4_untouched } },
    { "1 2147483648 3", 3, true, { 1, 0, i4_untouched } },
    { "1 2 3", 0, false, { i4_untouched, i4_untouched, i4_untouched } },
    { "", 0, false, { i4_untouched, i4_untouched, i4_untouched } },
  };
  for (const i4vec_case &c : cases) {
    SCOPED_TRACE(shown(c.text) + " n=" + std::to_string(c.n));
    int ivec[3] = { i4_untouched, i4_untouched, i4_untouched };
    EXPECT_EQ(s_to_i4vec(c.text, c.n, ivec), c.result);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(ivec[i], c.after[i]) << "element " << i;
  }
}

// The result is the number of values, or -1 when the line must be read some other way. Nine digits
// are the longest run taken, as 999999999 fits an int; ten are refused even where the value would
// fit, as 1234567890 does.
TEST(s_to_i4vec_plain, takes_only_lines_of_spaces_and_short_digit_runs)
{
  const struct {
    const char *text;
    int room;
    int result;
    // For a refused line just the elements from room on are compared, so the values listed inside
    // the room are not binding.
    int after[3];
  } cases[] = {
    { "4 5 6", 3, 3, { 4, 5, 6 } },
    { "  12   345  ", 3, 2, { 12, 345, i4_untouched } },
    { "123456789 0", 2, 2, { 123456789, 0, i4_untouched } },
    { "", 0, 0, { i4_untouched, i4_untouched, i4_untouched } },
    { "    ", 0, 0, { i4_untouched, i4_untouched, i4_untouched } },
    { "4 5 6", 2, -1, { 4, 5, i4_untouched } }, // one run too many
    { "1234567890", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    { "1\t2", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    { "1 2\r", 3, -1, { 1, i4_untouched, i4_untouched } },
    { "-1 2", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    { "1 +2", 3, -1, { 1, i4_untouched, i4_untouched } },
    { "7x", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    // 16 to 32 characters: the runs are found together.
    { "12345678 123456789 7", 3, 3, { 12345678, 123456789, 7 } },
    { "  1000002  999999   1000001   ", 3, 3, { 1000002, 999999, 1000001 } },
    { "1234567890 1 2 3 4 5", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    { "12345678901234567890123456789012", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
    { "11 22 33 44 55 66 77", 3, -1, { 11, 22, 33 } },
    { "11 22 33 44 55 66 7\t", 3, -1, { i4_untouched, i4_untouched, i4_untouched } },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(shown(c.text) + " room=" + std::to_string(c.room));
    int ivec[3] = { i4_untouched, i4_untouched, i4_untouched };
    EXPECT_EQ(xyzio::s_to_i4vec_plain(c.text, c.room, ivec), c.result);
    // A refused line may leave any of its room written, never more.
    for (int i = c.result < 0 ? c.room : 0; i < 3; i++)
      EXPECT_EQ(ivec[i], c.after[i]) << "element " << i;
  }
}

// A tab is kept and also protects the spaces before it: "a \t " loses one space and has length 3.
TEST(s_len_trim, cuts_trailing_spaces_only)
{
  const struct {
    const char *text;
    int length;
  } cases[] = {
    { "ab  ", 2 }, { "   ", 0 }, { "ab\t", 3 }, { " ab", 3 }, { "", 0 }, { "a \t ", 3 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(shown(c.text));
    EXPECT_EQ(s_len_trim(c.text), c.length);
  }
}

TEST(s_word_count, counts_runs_between_white_space)
{
  const struct {
    // A std::string and not a pointer, because the last row has a zero byte inside, which must
    // count as part of a word and not as the end of the text.
    std::string text;
    int words;
  } cases[] = {
    { "", 0 },
    { "   ", 0 },
    { "a b  c", 3 },
    { " a\tb\n", 2 },
    { "1,2,3", 1 },
    { "\t\t", 0 },
    { "a\vb\fc\rd", 4 },
    { "x\xC3\xA9 \xA0", 2 }, // bytes above 127 belong to words
    { std::string("a\0b", 3), 1 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(shown(c.text));
    EXPECT_EQ(s_word_count(c.text), c.words);
  }
}

// The pairs '{' and '[', '~' and '^', '`' and '@' lie 32 apart just like 'e' and 'E', so folding
// by clearing that bit without checking for a letter would wrongly call them equal.
TEST(ch_eqi, folds_only_lower_case_letters)
{
  const struct {
    char a, b;
    bool equal;
  } cases[] = {
    { 'e', 'E', true },  { 'd', 'D', true },  { 'z', 'Z', true },  { 'a', 'a', true },
    { 'Q', 'q', true },  { '{', '[', false }, { '~', '^', false }, { '`', '@', false },
    { 'a', 'b', false }, { '1', '1', true },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.a) + " " + c.b);
    EXPECT_EQ(ch_eqi(c.a, c.b), c.equal);
  }
}

// A space counts as the digit 0. '/' and ':' are the neighbours of '0' and '9' and test both ends
// of the range; the byte above 127 is negative where char is signed.
TEST(ch_to_digit, digits_space_and_the_rest)
{
  const struct {
    char ch;
    int digit;
  } cases[] = {
    { '0', 0 },  { '7', 7 },   { '9', 9 },  { ' ', 0 },  { 'a', -1 },
    { '.', -1 }, { '\t', -1 }, { '/', -1 }, { ':', -1 }, { '\xB9', -1 },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.ch));
    EXPECT_EQ(ch_to_digit(c.ch), c.digit);
  }
}

} // namespace
