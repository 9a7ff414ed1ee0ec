// The scanners against the literal transcription of their rules in
// scan_reference.hpp.  Random texts over the characters that matter, and digit
// runs long enough to pass 2^53 in the mantissa and 10^22 in rbot, must
// give the same value (bit for bit), the same count and the same flag.

#include "numbers/text_scan.hpp"
#include "scan_reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------ random texts

// Mostly pieces of numbers, now and then a long run of digits.
std::string random_text(std::mt19937 &rng, const char *alphabet)
{
  std::size_t letters = std::strlen(alphabet);
  int length = static_cast<int>(rng() % 14);
  std::string text;
  for (int i = 0; i < length; i++) {
    if (rng() % 16 == 0) {
      int run = static_cast<int>(rng() % 40) + (rng() % 8 == 0 ? 330 : 0);
      for (int k = 0; k < run; k++)
        text += static_cast<char>('0' + rng() % 10);
    } else {
      text += alphabet[rng() % letters];
    }
  }
  return text;
}

// The text followed in memory by characters that would carry on a number
// or a word: a scanner that reads past the end of its view gives itself
// away.
std::string_view with_digits_after(const std::string &text, std::string &storage)
{
  storage = text + "98765432.1e7x";
  return std::string_view(storage.data(), text.size());
}

// A realistic number: a sign, a few whole digits, a point and up to a
// dozen fraction digits, now and then an exponent, with blanks or a
// separator around it.
std::string random_number(std::mt19937 &rng)
{
  static const char *const before[] = { "", "", " ", "  ", "\t", ",", " ; " };
  static const char *const after[] = { "", "", " ", "  ", ",", " ,", "x", "\r", "-", ".", "e" };
  std::string text = before[rng() % 7];
  if (rng() % 3 == 0)
    text += "-+"[rng() % 2];
  for (int k = static_cast<int>(rng() % 4); k > 0; k--)
    text += static_cast<char>('0' + rng() % 10);
  if (rng() % 8 != 0) {
    text += '.';
    for (int k = static_cast<int>(rng() % 13); k > 0; k--)
      text += static_cast<char>('0' + rng() % 10);
  }
  if (rng() % 4 == 0) {
    text += "eEdD"[rng() % 4];
    if (rng() % 2 == 0)
      text += "-+"[rng() % 2];
    for (int k = static_cast<int>(rng() % 4); k > 0; k--)
      text += static_cast<char>('0' + rng() % 10);
  }
  return text + after[rng() % 11];
}

bool same_bits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

const int text_count = 300000;

// s_to_r8 on text, followed in memory by more digits, against the
// reference: the same value bit for bit, the same count, the same flag.
testing::AssertionResult r8_matches_reference(const std::string &text)
{
  std::string storage;
  int lchar = -7, ref_lchar = -7;
  bool error = false, ref_error = false;
  double value = s_to_r8(with_digits_after(text, storage), lchar, error);
  double ref_value = ref::s_to_r8(text, ref_lchar, ref_error);
  if (same_bits(value, ref_value) && lchar == ref_lchar && error == ref_error)
    return testing::AssertionSuccess();
  std::string shown = text.size() > 60 ? std::to_string(text.size()) + " characters" : text;
  return testing::AssertionFailure()
         << '"' << shown << "\": " << value << " vs " << ref_value << ", lchar " << lchar << " vs "
         << ref_lchar << ", error " << error << " vs " << ref_error;
}

} // namespace

TEST(scanner_reference, s_to_r8_matches_the_transition_table_bit_for_bit)
{
  std::mt19937 rng(12345);
  for (int k = 0; k < text_count; k++)
    ASSERT_TRUE(r8_matches_reference(random_text(rng, "0123456789  \t,;-+..eEdDx#9")));
}

TEST(scanner_reference, realistic_numbers_match_bit_for_bit)
{
  std::mt19937 rng(2468);
  for (int k = 0; k < text_count; k++)
    ASSERT_TRUE(r8_matches_reference(random_number(rng) + random_number(rng)));
}

TEST(scanner_reference, long_mantissas_and_fractions_keep_the_formula)
{
  // Around 2^53 the integer gathering of digits must hand over to the
  // double steps exactly; past 22 fraction digits rbot is no longer exact.
  const char *const texts[] = {
    "9007199254740991",
    "9007199254740992",
    "9007199254740993",
    "900719925474099",
    "900719925474098",
    "900719925474099.9",
    "90071992547409912345",
    "12345678901234567890123",
    "0.9007199254740993",
    "0.12345678901234567890123456789",
    "1.0000000000000000000000001",
    "-.00000000000000000000000000000000001e10",
    "123456789012345678.5e-3",
  };
  for (const char *text : texts)
    EXPECT_TRUE(r8_matches_reference(text));
  std::string zeros = "0." + std::string(400, '0') + "1";
  std::string nines(400, '9');
  for (const std::string &text : { zeros, nines, "1." + nines, nines + "e-300" })
    EXPECT_TRUE(r8_matches_reference(text));
}

TEST(scanner_reference, s_to_i4_matches_the_three_states)
{
  std::mt19937 rng(678);
  for (int k = 0; k < text_count; k++) {
    std::string text = random_text(rng, "0123456789   \t-+,.x");
    std::string storage;
    int last = -7, ref_last = -7;
    bool error = false, ref_error = false;
    int value = s_to_i4(with_digits_after(text, storage), last, error);
    int ref_value = ref::s_to_i4(text, ref_last, ref_error);
    ASSERT_EQ(value, ref_value) << '"' << text << '"';
    ASSERT_EQ(last, ref_last) << '"' << text << '"';
    ASSERT_EQ(error, ref_error) << '"' << text << '"';
  }
}

TEST(scanner_reference, s_word_count_matches_the_blank_flag_over_all_bytes)
{
  std::mt19937 rng(91);
  for (int k = 0; k < text_count; k++) {
    std::string text(rng() % 40, ' ');
    for (char &c : text)
      c = static_cast<char>(rng() % 3 == 0 ? rng() % 256 : " \t\n\v\f\rab"[rng() % 8]);
    std::string storage;
    ASSERT_EQ(s_word_count(with_digits_after(text, storage)), ref::s_word_count(text));
  }
}

// The one-walk reading of an index line against a word count followed by
// the integer scan, on lines of digits and spaces with now and then
// something else, a long run or too little room.
// A line of many references: one to nine digits each, one to three
// spaces between them and around them, now and then a longer run or a
// character that makes the line other than plain.
std::string random_index_line(std::mt19937 &rng)
{
  std::string text(rng() % 3, ' ');
  for (int k = static_cast<int>(rng() % 60); k > 0; k--) {
    int digits =
        rng() % 16 == 0 ? 9 + static_cast<int>(rng() % 30) : 1 + static_cast<int>(rng() % 8);
    for (int d = 0; d < digits; d++)
      text += static_cast<char>('0' + rng() % 10);
    text += std::string(1 + rng() % 3, ' ');
  }
  if (rng() % 6 == 0)
    text.insert(rng() % (text.size() + 1), 1, "\t\r-+x,"[rng() % 6]);
  return text;
}

// The one-walk reading of an index line against a word count followed by
// the integer scan: short lines of digits and spaces and long lines of
// many references, now and then with something else, a long run or too
// little room.
TEST(scanner_reference, plain_index_lines_match_count_and_scan)
{
  std::mt19937 rng(1357);
  int plain = 0;
  for (int k = 0; k < text_count; k++) {
    std::string text = k % 4 == 0 ? random_index_line(rng) : random_text(rng, "0123456789    ");
    if (rng() % 8 == 0)
      text.insert(rng() % (text.size() + 1), 1, "\t\r-+x,"[rng() % 6]);
    int words = ref::s_word_count(text);
    int room = std::max(0, words + static_cast<int>(rng() % 3) - 1);
    std::string storage;
    std::vector<int> ivec(static_cast<std::size_t>(room) + 1, -5);
    std::vector<int> ref_ivec(static_cast<std::size_t>(words) + 1);
    int n = xyzio::s_to_i4vec_plain(with_digits_after(text, storage), room, ivec.data());
    ASSERT_EQ(ivec[static_cast<std::size_t>(room)], -5)
        << "written past the room: \"" << text << '"';
    if (n < 0)
      continue;
    plain++;
    ASSERT_EQ(n, words) << '"' << text << '"';
    ASSERT_LE(n, room) << '"' << text << '"';
    ASSERT_FALSE(s_to_i4vec(text, n, ref_ivec.data())) << '"' << text << '"';
    for (int i = 0; i < n; i++)
      ASSERT_EQ(ivec[i], ref_ivec[i]) << '"' << text << "\" element " << i;
  }
  // Most lines of these alphabets are plain; the reading must take them.
  EXPECT_GT(plain, text_count / 10);
}
