#include "text_scan.hpp"

#include <cmath>
#include <cstdint>

int s_len_trim(std::string_view s)
{
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ')
    n--;
  return static_cast<int>(n);
}

static bool ch_is_white(char ch)
{
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

int s_word_count(std::string_view s)
{
  bool blank = true;
  int word_count = 0;
  for (char ch : s) {
    if (ch_is_white(ch)) {
      blank = true;
    } else if (blank) {
      word_count++;
      blank = false;
    }
  }
  return word_count;
}

bool ch_eqi(char ch1, char ch2)
{
  if ('a' <= ch1 && ch1 <= 'z')
    ch1 = static_cast<char>(ch1 - 32);
  if ('a' <= ch2 && ch2 <= 'z')
    ch2 = static_cast<char>(ch2 - 32);
  return ch1 == ch2;
}

int ch_to_digit(char ch)
{
  if ('0' <= ch && ch <= '9')
    return ch - '0';
  if (ch == ' ')
    return 0;
  return -1;
}

// ---------------------------------------------------------------- s_to_i4

// Magnitudes up to 2^31 are kept exactly; anything larger only marks the
// value as out of range, so the accumulator can never overflow.
static const std::int64_t i4_magnitude_limit = 2147483648LL;

int s_to_i4(std::string_view s, int &last, bool &error)
{
  error = false;
  int istate = 0;
  int isgn = 1;
  std::int64_t ival = 0;
  std::size_t stop = 0;

  for (std::size_t i = 0;; i++) {
    // The end of the text ends or fails the scan like any other character.
    char c = i < s.size() ? s[i] : '\0';
    if (c == ' ') {
      if (istate == 2) {
        stop = i;
        break;
      }
    } else if (c == '-' || c == '+') {
      if (istate == 0) {
        istate = 1;
        isgn = c == '-' ? -1 : 1;
      } else if (istate == 1) {
        error = true;
        return 0;
      } else {
        stop = i;
        break;
      }
    } else if ('0' <= c && c <= '9') {
      istate = 2;
      if (ival <= i4_magnitude_limit)
        ival = 10 * ival + (c - '0');
    } else {
      if (istate == 2) {
        stop = i;
        break;
      }
      error = true;
      return 0;
    }
  }

  // Out of range is a failure like any other: last stays as it was.
  std::int64_t value = isgn * ival;
  if (value > INT32_MAX || value < INT32_MIN) {
    error = true;
    return 0;
  }
  last = static_cast<int>(stop);
  return static_cast<int>(value);
}

// ---------------------------------------------------------------- s_to_r8

// Character classes of the real scanner, in the order they are tested.
enum r8_class { c_blank, c_separator, c_minus, c_plus, c_point, c_exponent, c_digit, c_other };

static r8_class r8_classify(char c)
{
  if (c == ' ' || c == '\t')
    return c_blank;
  if (c == ',' || c == ';')
    return c_separator;
  if (c == '-')
    return c_minus;
  if (c == '+')
    return c_plus;
  if (c == '.')
    return c_point;
  if (ch_eqi(c, 'E') || ch_eqi(c, 'D'))
    return c_exponent;
  if ('0' <= c && c <= '9')
    return c_digit;
  return c_other;
}

// Moves of the state machine: a positive entry is the next state.
static const signed char r8_stay = 0;
static const signed char r8_stop = -1; // the character is not used
static const signed char r8_end = -2;  // a separator, used, ends the number

// Rows: states 1..11; columns: the classes above.
static const signed char r8_move[11][8] = {
  //  blank    sep     -        +        .        exp      digit    other
  { r8_stay, r8_stay, 2, 2, 4, 6, 3, r8_stop },                                     // 1
  { r8_stay, r8_end, r8_stop, r8_stop, 4, 6, 3, r8_stop },                          // 2
  { 11, r8_end, r8_stop, r8_stop, 4, 6, r8_stay, r8_stop },                         // 3
  { 11, r8_end, r8_stop, r8_stop, r8_stop, 6, 5, r8_stop },                         // 4
  { 11, r8_end, r8_stop, r8_stop, r8_stop, 6, r8_stay, r8_stop },                   // 5
  { r8_stop, r8_end, 7, 7, 9, r8_stop, 8, r8_stop },                                // 6
  { r8_stop, r8_end, r8_stop, r8_stop, 9, r8_stop, 8, r8_stop },                    // 7
  { 11, r8_end, r8_stop, r8_stop, 9, r8_stop, r8_stay, r8_stop },                   // 8
  { 11, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, 10, r8_stop },                  // 9
  { 11, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, r8_stay, r8_stop },             // 10
  { r8_stay, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, r8_stop, r8_stop },        // 11
};

// Exponent digits beyond this no longer change the result (10^(10^15) is
// out of any double's range), so they stop being accumulated; this keeps
// the exponent arithmetic free of overflow.
static const std::int64_t r8_exponent_limit = 1000000000000000LL;

// The running values of one real scan.
struct r8_scan_state {
  int ihave;
  int isgn;
  double rtop;
  double rbot;
  int jsgn;
  std::int64_t jtop;
  std::int64_t jbot;
};

static void r8_add_digit(r8_scan_state &st, int ndig)
{
  switch (st.ihave) {
  case 3:
    st.rtop = 10.0 * st.rtop + ndig;
    break;
  case 5:
    st.rtop = 10.0 * st.rtop + ndig;
    st.rbot = 10.0 * st.rbot;
    break;
  case 8:
    if (st.jtop < r8_exponent_limit)
      st.jtop = 10 * st.jtop + ndig;
    break;
  case 10:
    if (st.jtop < r8_exponent_limit && st.jbot < r8_exponent_limit) {
      st.jtop = 10 * st.jtop + ndig;
      st.jbot = 10 * st.jbot;
    }
    break;
  }
}

// 10^e for e >= 0 by repeated squaring and multiplying.
static double r8_pow10(std::int64_t e)
{
  double result = 1.0;
  double base = 10.0;
  while (e > 0) {
    if (e & 1)
      result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

static double r8_exponent_value(const r8_scan_state &st)
{
  if (st.jtop == 0)
    return 1.0;
  if (st.jbot == 1) {
    double positive = r8_pow10(st.jtop);
    return st.jsgn < 0 ? 1.0 / positive : positive;
  }
  return std::pow(10.0, static_cast<double>(st.jsgn * st.jtop) / static_cast<double>(st.jbot));
}

double s_to_r8(std::string_view s, int &lchar, bool &error)
{
  const int nchar = s_len_trim(s);
  r8_scan_state st = { 1, 1, 0.0, 1.0, 1, 0, 1 };
  error = false;

  bool stopped = false;
  for (lchar = 0; lchar < nchar; lchar++) {
    char c = s[lchar];
    r8_class cls = r8_classify(c);
    signed char move = r8_move[st.ihave - 1][cls];
    if (move == r8_stop) {
      stopped = true;
      break;
    }
    if (move == r8_end) {
      st.ihave = 12;
      lchar++;
      stopped = true;
      break;
    }
    if (cls == c_minus)
      (st.ihave == 1 ? st.isgn : st.jsgn) = -1;
    if (move != r8_stay)
      st.ihave = move;
    if (cls == c_digit)
      r8_add_digit(st, ch_to_digit(c));
  }
  if (!stopped)
    lchar = nchar;

  if (st.ihave == 1 || st.ihave == 2 || st.ihave == 6 || st.ihave == 7) {
    error = true;
    return 0.0;
  }
  double rexp = r8_exponent_value(st);
  return static_cast<double>(st.isgn) * rexp * st.rtop / st.rbot;
}

// ---------------------------------------------------------------- vectors

// One routine in two types: scan n values, each from where the last one
// stopped.  The view is narrowed in place, so no text is copied.
template <typename T, T (*scan)(std::string_view, int &, bool &)>
static bool s_to_vec(std::string_view s, int n, T vec[])
{
  for (int i = 0; i < n; i++) {
    int used = 0;
    bool error = false;
    vec[i] = scan(s, used, error);
    if (error)
      return true;
    s.remove_prefix(static_cast<std::size_t>(used));
  }
  return false;
}

bool s_to_i4vec(std::string_view s, int n, int ivec[])
{
  return s_to_vec<int, s_to_i4>(s, n, ivec);
}

bool s_to_r8vec(std::string_view s, int n, double rvec[])
{
  return s_to_vec<double, s_to_r8>(s, n, rvec);
}
