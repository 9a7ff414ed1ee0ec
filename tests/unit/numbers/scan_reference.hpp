// Slow, literal transcriptions of the scanning rules, for tests to compare
// the real scanners with: the real scanner's transition table stepped one
// character at a time with rtop and rbot as doubles, the integer
// scanner's three states, the word count's blank flag, and the vector
// forms as one scan after another.  Nothing here calls the library.
#ifndef TESTS_UNIT_SCAN_REFERENCE_HPP
#define TESTS_UNIT_SCAN_REFERENCE_HPP

#include <cmath>
#include <cstdint>
#include <string_view>

namespace ref {

// ------------------------------------------------ real scanner

// Length without the trailing spaces.
inline int len_trim(std::string_view s)
{
  int n = static_cast<int>(s.size());
  while (n > 0 && s[static_cast<std::size_t>(n) - 1] == ' ')
    n--;
  return n;
}

// Columns of the table: blank, separator, '-', '+', '.', exponent letter,
// digit, anything else.
inline int r8_class(char c)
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
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
    return 5;
  if ('0' <= c && c <= '9')
    return 6;
  return 7;
}

const int S = 0;  // stay
const int P = -1; // stop, the character is not used
const int N = -2; // end: a separator, used

// Rows: states 1..11.
const int r8_move[11][8] = {
  { S, S, 2, 2, 4, 6, 3, P },  { S, N, P, P, 4, 6, 3, P },  { 11, N, P, P, 4, 6, S, P },
  { 11, N, P, P, P, 6, 5, P }, { 11, N, P, P, P, 6, S, P }, { P, N, 7, 7, 9, P, 8, P },
  { P, N, P, P, 9, P, 8, P },  { 11, N, P, P, 9, P, S, P }, { 11, N, P, P, P, P, 10, P },
  { 11, N, P, P, P, P, S, P }, { S, N, P, P, P, P, P, P },
};

inline double pow10(std::int64_t e)
{
  double result = 1.0, base = 10.0;
  for (; e > 0; e >>= 1) {
    if (e & 1)
      result *= base;
    base *= base;
  }
  return result;
}

inline double s_to_r8(std::string_view s, int &lchar, bool &error)
{
  const std::int64_t limit = 1000000000000000LL;
  int nchar = len_trim(s);
  int ihave = 1, isgn = 1, jsgn = 1;
  double rtop = 0.0, rbot = 1.0;
  std::int64_t jtop = 0, jbot = 1;
  error = false;
  bool iterm = false;
  for (lchar = 0; lchar < nchar; lchar++) {
    char c = s[static_cast<std::size_t>(lchar)];
    int cls = r8_class(c);
    int move = r8_move[ihave - 1][cls];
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
      int ndig = c - '0';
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
      rexp = jsgn < 0 ? 1.0 / pow10(jtop) : pow10(jtop);
    else
      rexp = std::pow(10.0, static_cast<double>(jsgn * jtop) / static_cast<double>(jbot));
  }
  return static_cast<double>(isgn) * rexp * rtop / rbot;
}

// ------------------------------------------------ integer scanner

inline int s_to_i4(std::string_view s, int &last, bool &error)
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

// ------------------------------------------------ word count

inline int s_word_count(std::string_view s)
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

// ------------------------------------------------ vectors

// n values, each scanned from where the one before stopped; true when a
// scan failed, with that element 0 and the later ones not written.
template <typename T>
bool scan_vec(std::string_view s, int n, T vec[], T (*scan)(std::string_view, int &, bool &))
{
  std::size_t at = 0;
  for (int i = 0; i < n; i++) {
    int used = 0;
    bool error = false;
    vec[i] = scan(s.substr(at), used, error);
    if (error)
      return true;
    at += static_cast<std::size_t>(used);
  }
  return false;
}

inline bool s_to_r8vec(std::string_view s, int n, double rvec[])
{
  return scan_vec<double>(s, n, rvec, s_to_r8);
}

inline bool s_to_i4vec(std::string_view s, int n, int ivec[])
{
  return scan_vec<int>(s, n, ivec, s_to_i4);
}

} // namespace ref

#endif
