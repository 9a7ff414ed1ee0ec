// The scanners against a literal transcription of their rules: the real
// scanner's transition table stepped one character at a time with rtop and
// rbot as doubles, the integer scanner's three states, the word count's
// blank flag.  Random texts over the characters that matter, and digit
// runs long enough to pass 2^53 in the mantissa and 10^22 in rbot, must
// give the same value (bit for bit), the same count and the same flag.

#include "text_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------ reference real scanner

int ref_class(char c)
{
  if (c == ' ' || c == '\t')
    return 0;
  if (c == ',' || c == ';')
    return 1;
  if (c == '-')
    return 2;
  if (c == '+')
    return 3;
  if (c == '.')
    return 4;
  if (ch_eqi(c, 'E') || ch_eqi(c, 'D'))
    return 5;
  if ('0' <= c && c <= '9')
    return 6;
  return 7;
}

const int S = 0;  // stay
const int P = -1; // stop, the character is not used
const int N = -2; // end: a separator, used

const int ref_move[11][8] = {
  { S, S, 2, 2, 4, 6, 3, P },  { S, N, P, P, 4, 6, 3, P },  { 11, N, P, P, 4, 6, S, P },
  { 11, N, P, P, P, 6, 5, P }, { 11, N, P, P, P, 6, S, P }, { P, N, 7, 7, 9, P, 8, P },
  { P, N, P, P, 9, P, 8, P },  { 11, N, P, P, 9, P, S, P }, { 11, N, P, P, P, P, 10, P },
  { 11, N, P, P, P, P, S, P }, { S, N, P, P, P, P, P, P },
};

double ref_pow10(std::int64_t e)
{
  double result = 1.0, base = 10.0;
  for (; e > 0; e >>= 1) {
    if (e & 1)
      result *= base;
    base *= base;
  }
  return result;
}

double ref_s_to_r8(std::string_view s, int &lchar, bool &error)
{
  const std::int64_t limit = 1000000000000000LL;
  int nchar = s_len_trim(s);
  int ihave = 1, isgn = 1, jsgn = 1;
  double rtop = 0.0, rbot = 1.0;
  std::int64_t jtop = 0, jbot = 1;
  error = false;
  bool iterm = false;
  for (lchar = 0; lchar < nchar; lchar++) {
    char c = s[lchar];
    int cls = ref_class(c);
    int move = ref_move[ihave - 1][cls];
    if (move == P) {
      iterm = true;
      break;
    }
    if (move == N) {
      ihave = 12;
      lchar++;
      iterm = true;
      break;
    }
    if (cls == 2)
      (ihave == 1 ? isgn : jsgn) = -1;
    if (move != S)
      ihave = move;
    if (cls == 6) {
      int ndig = ch_to_digit(c);
      if (ihave == 3) {
        rtop = 10.0 * rtop + ndig;
      } else if (ihave == 5) {
        rtop = 10.0 * rtop + ndig;
        rbot = 10.0 * rbot;
      } else if (ihave == 8) {
        if (jtop < limit)
          jtop = 10 * jtop + ndig;
      } else if (ihave == 10 && jtop < limit && jbot < limit) {
        jtop = 10 * jtop + ndig;
        jbot = 10 * jbot;
      }
    }
  }
  if (!iterm)
    lchar = nchar;
  if (ihave == 1 || ihave == 2 || ihave == 6 || ihave == 7) {
    error = true;
    return 0.0;
  }
  double rexp = 1.0;
  if (jtop != 0) {
    if (jbot == 1)
      rexp = jsgn < 0 ? 1.0 / ref_pow10(jtop) : ref_pow10(jtop);
    else
      rexp = std::pow(10.0, static_cast<double>(jsgn * jtop) / static_cast<double>(jbot));
  }
  return static_cast<double>(isgn) * rexp * rtop / rbot;
}

// ------------------------------------------------ reference integer scanner

int ref_s_to_i4(std::string_view s, int &last, bool &error)
{
  error = false;
  int istate = 0, isgn = 1;
  std::int64_t ival = 0;
  std::size_t i = 0;
  for (;; i++) {
    char c = i < s.size() ? s[i] : '\0';
    bool digit = '0' <= c && c <= '9';
    bool sign = c == '-' || c == '+';
    if (istate == 2 && !digit)
      break;
    if (c == ' ')
      continue;
    if (sign && istate == 0) {
      istate = 1;
      isgn = c == '-' ? -1 : 1;
    } else if (digit) {
      istate = 2;
      if (ival <= 2147483648LL)
        ival = 10 * ival + (c - '0');
    } else {
      error = true;
      return 0;
    }
  }
  std::int64_t value = isgn * ival;
  if (value > INT32_MAX || value < INT32_MIN) {
    error = true;
    return 0;
  }
  last = static_cast<int>(i);
  return static_cast<int>(value);
}

int ref_s_word_count(std::string_view s)
{
  bool blank = true;
  int words = 0;
  for (char c : s) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      blank = true;
    } else if (blank) {
      words++;
      blank = false;
    }
  }
  return words;
}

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
  double ref_value = ref_s_to_r8(text, ref_lchar, ref_error);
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
    int ref_value = ref_s_to_i4(text, ref_last, ref_error);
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
    ASSERT_EQ(s_word_count(with_digits_after(text, storage)), ref_s_word_count(text));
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
    int words = ref_s_word_count(text);
    int room = std::max(0, words + static_cast<int>(rng() % 3) - 1);
    std::string storage;
    std::vector<int> ivec(static_cast<std::size_t>(room) + 1, -5);
    std::vector<int> ref_ivec(static_cast<std::size_t>(words) + 1);
    int n = s_to_i4vec_plain(with_digits_after(text, storage), room, ivec.data());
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
