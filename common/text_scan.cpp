#include "text_scan.hpp"

#include <algorithm>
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

// A word starts at every character that is not white space and stands
// first or after white space.  Counted without branches, so the loop costs
// the same on any mix of words and blanks and long lines stay cheap.
int s_word_count(std::string_view s)
{
  if (s.empty())
    return 0;
  int word_count = !ch_is_white(s[0]);
  for (std::size_t i = 1; i < s.size(); i++)
    word_count += static_cast<int>(ch_is_white(s[i - 1])) & static_cast<int>(!ch_is_white(s[i]));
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

static bool ch_is_digit(char ch)
{
  return '0' <= ch && ch <= '9';
}

static std::size_t s_skip_spaces(std::string_view s, std::size_t i)
{
  while (i < s.size() && s[i] == ' ')
    i++;
  return i;
}

// The scanner's three states written out in order: spaces, then an
// optional sign and more spaces (a second sign fails), then at least one
// digit.  Whatever follows the digits, the end of the text included, ends
// the number without being used.
static inline int s_scan_i4(std::string_view s, int &last, bool &error)
{
  error = false;
  int isgn = 1;
  std::size_t i = s_skip_spaces(s, 0);
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    isgn = s[i] == '-' ? -1 : 1;
    i = s_skip_spaces(s, i + 1);
  }
  if (i == s.size() || !ch_is_digit(s[i])) {
    error = true;
    return 0;
  }

  // Ten digits cannot pass the accumulator's range, so they need no check;
  // after them a value past the limit only has to stay past it.
  std::int64_t ival = 0;
  const std::size_t unchecked = std::min(s.size(), i + 10);
  for (; i < unchecked; i++) {
    int digit = s[i] - '0';
    if (digit < 0 || digit > 9)
      break;
    ival = 10 * ival + digit;
  }
  for (; i < s.size() && ch_is_digit(s[i]); i++)
    if (ival <= i4_magnitude_limit)
      ival = 10 * ival + (s[i] - '0');

  // Out of range is a failure like any other: last stays as it was.
  std::int64_t value = isgn * ival;
  if (value > INT32_MAX || value < INT32_MIN) {
    error = true;
    return 0;
  }
  last = static_cast<int>(i);
  return static_cast<int>(value);
}

int s_to_i4(std::string_view s, int &last, bool &error)
{
  return s_scan_i4(s, last, error);
}

// ---------------------------------------------------------------- s_to_r8

// Character classes of the real scanner, in the order they are tested.
enum r8_class { c_blank, c_separator, c_minus, c_plus, c_point, c_exponent, c_digit, c_other };

// The exponent letters are the four that ch_eqi finds equal to E or D.
static constexpr r8_class r8_classify(char c)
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
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
    return c_exponent;
  if ('0' <= c && c <= '9')
    return c_digit;
  return c_other;
}

// The class of every byte, looked up once per character.
struct r8_class_table {
  unsigned char cls[256];
};

static constexpr r8_class_table r8_make_class_table()
{
  r8_class_table table = {};
  for (int byte = 0; byte < 256; byte++)
    table.cls[byte] = static_cast<unsigned char>(r8_classify(static_cast<char>(byte)));
  return table;
}

static constexpr r8_class_table r8_classes = r8_make_class_table();

static r8_class r8_class_of(char c)
{
  return static_cast<r8_class>(r8_classes.cls[static_cast<unsigned char>(c)]);
}

// Moves of the state machine: a positive entry is the next state.
static const signed char r8_stay = 0;
static const signed char r8_stop = -1; // the character is not used
static const signed char r8_end = -2;  // a separator, used, ends the number

// Rows: states 1..11; columns: the classes above.
static const signed char r8_move[11][8] = {
  //  blank    sep     -        +        .        exp      digit    other
  { r8_stay, r8_stay, 2, 2, 4, 6, 3, r8_stop },                              // 1
  { r8_stay, r8_end, r8_stop, r8_stop, 4, 6, 3, r8_stop },                   // 2
  { 11, r8_end, r8_stop, r8_stop, 4, 6, r8_stay, r8_stop },                  // 3
  { 11, r8_end, r8_stop, r8_stop, r8_stop, 6, 5, r8_stop },                  // 4
  { 11, r8_end, r8_stop, r8_stop, r8_stop, 6, r8_stay, r8_stop },            // 5
  { r8_stop, r8_end, 7, 7, 9, r8_stop, 8, r8_stop },                         // 6
  { r8_stop, r8_end, r8_stop, r8_stop, 9, r8_stop, 8, r8_stop },             // 7
  { 11, r8_end, r8_stop, r8_stop, 9, r8_stop, r8_stay, r8_stop },            // 8
  { 11, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, 10, r8_stop },           // 9
  { 11, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, r8_stay, r8_stop },      // 10
  { r8_stay, r8_end, r8_stop, r8_stop, r8_stop, r8_stop, r8_stop, r8_stop }, // 11
};

// Exponent digits beyond this no longer change the result (10^(10^15) is
// out of any double's range), so they stop being accumulated; this keeps
// the exponent arithmetic free of overflow.
static const std::int64_t r8_exponent_limit = 1000000000000000LL;

// The running values of one real scan.  rbot, 10 multiplied into 1.0
// once per digit after the point, is kept as that count of digits.
struct r8_scan_state {
  int ihave;
  int isgn;
  double rtop;
  int fraction_digits;
  int jsgn;
  std::int64_t jtop;
  std::int64_t jbot;
};

// Below this, 10 * rtop + 9 stays under 2^53, so every step of the formula
// on rtop is exact and the same digits can be gathered as an integer.
static const std::int64_t r8_exact_top = 900719925474099LL;

// The digits of a run in state 3 or 5, from pos on; returns the position
// after the run.
static int r8_add_mantissa_digits(r8_scan_state &st, std::string_view s, int pos, int nchar)
{
  const int first = pos;
  if (st.rtop < static_cast<double>(r8_exact_top)) {
    std::int64_t top = static_cast<std::int64_t>(st.rtop);
    for (; pos < nchar && ch_is_digit(s[pos]) && top < r8_exact_top; pos++)
      top = 10 * top + (s[pos] - '0');
    st.rtop = static_cast<double>(top);
  }
  for (; pos < nchar && ch_is_digit(s[pos]); pos++)
    st.rtop = 10.0 * st.rtop + (s[pos] - '0');
  if (st.ihave == 5)
    st.fraction_digits += pos - first;
  return pos;
}

// The digits of a run in state 8 or 10, from pos on.
static int r8_add_exponent_digits(r8_scan_state &st, std::string_view s, int pos, int nchar)
{
  for (; pos < nchar && ch_is_digit(s[pos]); pos++) {
    int ndig = s[pos] - '0';
    if (st.ihave == 8) {
      if (st.jtop < r8_exponent_limit)
        st.jtop = 10 * st.jtop + ndig;
    } else if (st.jtop < r8_exponent_limit && st.jbot < r8_exponent_limit) {
      st.jtop = 10 * st.jtop + ndig;
      st.jbot = 10 * st.jbot;
    }
  }
  return pos;
}

// Fifteen digits make less than 10^15, under 2^53: every step of
// 10 * rtop + digit on them is exact.
static const int r8_exact_digits = 15;

// Digits from pos, but not from stop on, into top; returns the position
// after the last one taken.
static int r8_gather_digits(std::string_view s, int pos, int stop, std::int64_t &top)
{
  for (; pos < stop; pos++) {
    int digit = s[pos] - '0';
    if (digit < 0 || digit > 9)
      break;
    top = 10 * top + digit;
  }
  return pos;
}

// A digit keeps each of the states 3, 5, 8 and 10, so a digit that leads
// into one of them starts a run that is taken whole.
static int r8_add_digits(r8_scan_state &st, std::string_view s, int pos, int nchar)
{
  if (st.ihave == 3 || st.ihave == 5)
    return r8_add_mantissa_digits(st, s, pos, nchar);
  return r8_add_exponent_digits(st, s, pos, nchar);
}

// rbot: 1.0 multiplied by 10 once per digit after the point.  Up to 10^22
// every step is exact, so the table holds the same values.
static double r8_fraction_divisor(int fraction_digits)
{
  static const double exact[23] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
  if (fraction_digits <= 22)
    return exact[fraction_digits];
  double rbot = exact[22];
  for (int k = 22; k < fraction_digits && !std::isinf(rbot); k++)
    rbot = 10.0 * rbot;
  return rbot;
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

// The transition table stepped from pos in the current state, until a
// character stops or ends the number or the text runs out; returns lchar.
static int r8_scan_by_table(r8_scan_state &st, std::string_view s, int pos, int nchar)
{
  while (pos < nchar) {
    char c = s[pos];
    r8_class cls = r8_class_of(c);
    signed char move = r8_move[st.ihave - 1][cls];
    if (move == r8_stop)
      return pos;
    if (move == r8_end) {
      st.ihave = 12;
      return pos + 1;
    }
    if (cls == c_minus)
      (st.ihave == 1 ? st.isgn : st.jsgn) = -1;
    if (move != r8_stay)
      st.ihave = move;
    if (cls == c_digit)
      pos = r8_add_digits(st, s, pos, nchar);
    else
      pos++;
  }
  return pos;
}

static bool r8_is_blank(std::string_view s, int pos, int nchar)
{
  return pos < nchar && (s[pos] == ' ' || s[pos] == '\t');
}

static bool r8_is_separator(std::string_view s, int pos, int nchar)
{
  return pos < nchar && (s[pos] == ',' || s[pos] == ';');
}

static bool r8_is_digit(std::string_view s, int pos, int nchar)
{
  return pos < nchar && ch_is_digit(s[pos]);
}

// The usual shape of a number, taken by the same moves as the table but
// in straight code: blanks and separators, a sign, digits, a point and
// digits, then blanks and a separator or the next character, which stops
// it.  Anything else (an exponent, a second point, a sign after a sign)
// is left to the table from where this stopped: done is false then.
static int r8_scan_usual(r8_scan_state &st, std::string_view s, int nchar, bool &done)
{
  done = false;
  int pos = 0;
  while (r8_is_blank(s, pos, nchar) || r8_is_separator(s, pos, nchar))
    pos++;
  if (pos < nchar && (s[pos] == '-' || s[pos] == '+')) {
    st.isgn = s[pos] == '-' ? -1 : 1;
    st.ihave = 2;
    pos++;
    if (!r8_is_digit(s, pos, nchar))
      return pos;
  }
  // The digits on both sides of the point go into one integer while it
  // stays exact; a longer mantissa is left to the table.
  std::int64_t top = 0;
  int room = r8_exact_digits;
  if (r8_is_digit(s, pos, nchar)) {
    st.ihave = 3;
    int first = pos;
    pos = r8_gather_digits(s, pos, std::min(nchar, pos + room), top);
    room -= pos - first;
  }
  if (pos < nchar && s[pos] == '.') {
    st.ihave = 4;
    pos++;
    if (r8_is_digit(s, pos, nchar)) {
      st.ihave = 5;
      int first = pos;
      pos = r8_gather_digits(s, pos, std::min(nchar, pos + room), top);
      st.fraction_digits = pos - first;
    }
  }
  st.rtop = static_cast<double>(top);
  if (st.ihave == 1 || r8_is_digit(s, pos, nchar))
    return pos;

  // States 3, 4 and 5 go to 11 on a blank, end on a separator; 11 keeps
  // its blanks, ends on a separator and is stopped by anything else.
  if (r8_is_blank(s, pos, nchar)) {
    st.ihave = 11;
    while (r8_is_blank(s, pos, nchar))
      pos++;
  }
  if (r8_is_separator(s, pos, nchar)) {
    st.ihave = 12;
    pos++;
  }
  done = st.ihave >= 11 || pos == nchar;
  return pos;
}

static inline double s_scan_r8(std::string_view s, int &lchar, bool &error)
{
  const int nchar = s_len_trim(s);
  r8_scan_state st = { 1, 1, 0.0, 0, 1, 0, 1 };
  error = false;

  bool done = false;
  lchar = r8_scan_usual(st, s, nchar, done);
  if (!done)
    lchar = r8_scan_by_table(st, s, lchar, nchar);

  if (st.ihave == 1 || st.ihave == 2 || st.ihave == 6 || st.ihave == 7) {
    error = true;
    return 0.0;
  }
  double rexp = r8_exponent_value(st);
  return static_cast<double>(st.isgn) * rexp * st.rtop / r8_fraction_divisor(st.fraction_digits);
}

double s_to_r8(std::string_view s, int &lchar, bool &error)
{
  return s_scan_r8(s, lchar, error);
}

// ---------------------------------------------------------------- vectors

// One routine in two types: scan n values, each from where the last one
// stopped.  The view is narrowed in place, so no text is copied, and the
// scanner is the inline one behind s_to_i4 or s_to_r8, so a value costs
// no call.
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
  return s_to_vec<int, s_scan_i4>(s, n, ivec);
}

bool s_to_r8vec(std::string_view s, int n, double rvec[])
{
  return s_to_vec<double, s_scan_r8>(s, n, rvec);
}
