#include "numbers/text_scan.hpp"
#include "numbers/blank_chars.hpp"

#include "numbers/digit_words.hpp"
#include "numbers/own_reading.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------- several characters at once

#ifdef __SSE2__
// Most index lines are 16 to 32 characters long.  Such a line is looked at
// as its first and its last sixteen characters (which overlap), giving
// one bit per character for each class; positions past the end are 0.
static bool s_is_short(std::string_view s)
{
  return s.size() >= 16 && s.size() <= 32;
}

// The classes of sixteen characters.  Bytes above 127 compare as
// negative, so none of them is a digit or white space.
static __m128i s_load16(const char *p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

static __m128i s_digits16(__m128i v)
{
  return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                       _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
}

static __m128i s_spaces16(__m128i v)
{
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
}

static __m128i s_whites16(__m128i v)
{
  __m128i control = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)),
                                  _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1)));
  return _mm_or_si128(s_spaces16(v), control);
}

// One class over a short text: the head's bits and the tail's, moved to
// their positions.
template <__m128i (*of_class)(__m128i)>
static unsigned s_short_mask(std::string_view s)
{
  const unsigned shift = static_cast<unsigned>(s.size()) - 16;
  unsigned head = static_cast<unsigned>(_mm_movemask_epi8(of_class(s_load16(s.data()))));
  unsigned tail = static_cast<unsigned>(_mm_movemask_epi8(of_class(s_load16(s.data() + shift))));
  return head | tail << shift;
}

// One class over the 32 characters from first on of a text of at least
// 32; near the end, the last 32 moved down, so positions past the end are
// 0.
template <__m128i (*of_class)(__m128i)>
static unsigned s_window_mask(std::string_view s, std::size_t first)
{
  const std::size_t start = std::min(first, s.size() - 32);
  unsigned head = static_cast<unsigned>(_mm_movemask_epi8(of_class(s_load16(s.data() + start))));
  unsigned tail =
      static_cast<unsigned>(_mm_movemask_epi8(of_class(s_load16(s.data() + start + 16))));
  return (head | tail << 16) >> (first - start);
}

// The bits of the positions inside a short text.
static unsigned s_short_inside(std::string_view s)
{
  return s.size() == 32 ? ~0u : (1u << s.size()) - 1;
}

static int s_popcount32(unsigned bits)
{
  bits = bits - ((bits >> 1) & 0x55555555u);
  bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
  return static_cast<int>((((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

static int s_word_count_short(std::string_view s)
{
  unsigned whites = s_short_mask<s_whites16>(s) | ~s_short_inside(s);
  return s_popcount32(~whites & ((whites << 1) | 1));
}

#endif

int s_len_trim(std::string_view s)
{
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ')
    n--;
  return static_cast<int>(n);
}

// A word starts at every character that is not white space and stands
// first or after white space.  Counted without branches, so the loop costs
// the same on any mix of words and blanks and long lines stay cheap.
int s_word_count(std::string_view s)
{
#ifdef __SSE2__
  if (s_is_short(s))
    return s_word_count_short(s);
#endif
  if (s.empty())
    return 0;
  int word_count = !xyzio::is_white(s[0]);
  for (std::size_t i = 1; i < s.size(); i++)
    word_count +=
        static_cast<int>(xyzio::is_white(s[i - 1])) & static_cast<int>(!xyzio::is_white(s[i]));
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

// The plain reading of any line, one character at a time.
static int s_to_i4vec_plain_walk(std::string_view s, int room, int ivec[])
{
  const char *p = s.data();
  const char *end = p + s.size();
  int count = 0;
  while (p < end) {
    if (*p == ' ') {
      p++;
      continue;
    }
    // Unsigned, so a run too long only wraps before its length rejects it.
    const char *first = p;
    unsigned value = 0;
    for (; p < end && ch_is_digit(*p); p++)
      value = 10 * value + static_cast<unsigned>(*p - '0');
    // Not a digit, a tenth digit or one run too many: the caller counts
    // and scans in full.
    if (p == first || p - first > 9 || count == room || (p < end && *p != ' '))
      return -1;
    ivec[count++] = static_cast<int>(value);
  }
  return count;
}

#ifdef __SSE2__
// Eight characters of s from first on; near the end, the last eight
// moved down, with zeros after the end.  s holds at least eight
// characters.
static std::uint64_t s_load8_within(std::string_view s, std::size_t first)
{
  const std::size_t last8 = s.size() - 8;
  if (first <= last8)
    return xyzio::load8(s.data() + first);
  return xyzio::load8(s.data() + last8) >> (8 * (first - last8));
}

// The digit runs of up to 32 characters from first on, where first starts
// the line or follows a space, all found at once from the masks; each is
// then converted on its own.  The window ends after its last space, so no
// run is cut, or at the end of the line.  Returns the characters taken, 0
// to leave the line to the walk (a run of nine digits or more, or 32
// characters without a space), -1 when the line is not plain or has too
// many runs.
__attribute__((always_inline)) static inline int s_plain_window(std::string_view s,
                                                                std::size_t first, unsigned digits,
                                                                unsigned spaces, int room,
                                                                int ivec[], int &count)
{
  const std::size_t left = s.size() - first;
  int step = static_cast<int>(std::min<std::size_t>(left, 32));
  if (left > 32) {
    if (spaces == 0)
      return 0;
    step = 32 - __builtin_clz(spaces);
  }
  const unsigned taken = step == 32 ? ~0u : (1u << step) - 1;
  if (((digits | spaces) & taken) != taken)
    return -1;
  for (unsigned starts = digits & ~(digits << 1) & taken; starts != 0; starts &= starts - 1) {
    const unsigned at = static_cast<unsigned>(__builtin_ctz(starts));
    const int run = __builtin_ctzll(~(std::uint64_t{ digits } >> at));
    if (run > 8)
      return 0;
    if (count == room)
      return -1;
    ivec[count++] = static_cast<int>(xyzio::digits_value(s_load8_within(s, first + at), run));
  }
  return step;
}

// A short line in one window.
static int s_to_i4vec_plain_short(std::string_view s, int room, int ivec[])
{
  int count = 0;
  int step = s_plain_window(s, 0, s_short_mask<s_digits16>(s), s_short_mask<s_spaces16>(s), room,
                            ivec, count);
  if (step == 0)
    return s_to_i4vec_plain_walk(s, room, ivec);
  return step < 0 ? -1 : count;
}

// A line of more than 32 characters, 32 at a time.
static int s_to_i4vec_plain_long(std::string_view s, int room, int ivec[])
{
  int count = 0;
  for (std::size_t first = 0; first < s.size();) {
    int step = s_plain_window(s, first, s_window_mask<s_digits16>(s, first),
                              s_window_mask<s_spaces16>(s, first), room, ivec, count);
    if (step == 0)
      return s_to_i4vec_plain_walk(s, room, ivec);
    if (step < 0)
      return -1;
    first += static_cast<std::size_t>(step);
  }
  return count;
}
#endif

int xyzio::s_to_i4vec_plain(std::string_view s, int room, int ivec[])
{
#ifdef __SSE2__
  if (s_is_short(s))
    return s_to_i4vec_plain_short(s, room, ivec);
  if (s.size() > 32)
    return s_to_i4vec_plain_long(s, room, ivec);
#endif
  return s_to_i4vec_plain_walk(s, room, ivec);
}

// ---------------------------------------------------------------- s_to_r8

// Character classes of the real scanner, in the order they are tested.
enum r8_class { c_blank, c_separator, c_minus, c_plus, c_point, c_exponent, c_digit, c_other };

// The exponent letters are the four that ch_eqi finds equal to E or D.
static constexpr r8_class r8_classify(char c)
{
  if (xyzio::is_space_or_tab(c))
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

// A digit keeps each of the states 3, 5, 8 and 10, so a digit that leads
// into one of them starts a run that is taken whole.
static int r8_add_digits(r8_scan_state &st, std::string_view s, int pos, int nchar)
{
  if (st.ihave == 3 || st.ihave == 5)
    return r8_add_mantissa_digits(st, s, pos, nchar);
  return r8_add_exponent_digits(st, s, pos, nchar);
}

static double r8_exponent_value(const r8_scan_state &st)
{
  if (st.jtop == 0)
    return 1.0;
  if (st.jbot == 1) {
    double positive = xyzio::power_of_ten(st.jtop);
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

// The value once the scan is over: isgn * 10^exponent * rtop / rbot.
static double r8_value(const r8_scan_state &st)
{
  double rexp = r8_exponent_value(st);
  return static_cast<double>(st.isgn) * rexp * st.rtop
         / xyzio::fraction_divisor(st.fraction_digits);
}

// ------------------------------------------------ the usual shape, quickly

static const std::uint64_t r8_pow10_int[9] = { 1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000 };

// Digits from p on into top, one at a time; returns where they end.  The
// gathering is unsigned, so a run too long for it only wraps before its
// length sends the number to the table.
static const char *r8_digits(const char *p, const char *end, std::uint64_t &top)
{
  for (; p < end && ch_is_digit(*p); p++)
    top = 10 * top + static_cast<std::uint64_t>(*p - '0');
  return p;
}

// The same for the digits after the point, usually six to nine of them:
// the first eight are taken as one word where the view holds eight more
// characters (past end it holds only trimmed spaces, which end a run).
__attribute__((always_inline)) static inline const char *
r8_fraction_digits(const char *p, const char *end, const char *view_end, std::uint64_t &top)
{
  if (view_end - p < 8)
    return r8_digits(p, end, top);
  std::uint64_t word = xyzio::load8(p);
  int run = xyzio::digit_run(word);
  if (run == 0)
    return p;
  top = top * r8_pow10_int[run] + xyzio::digits_value(word, run);
  p += run;
  return run < 8 ? p : r8_digits(p, end, top);
}

// Fifteen digits make less than 10^15, under 2^53: every step of
// 10 * rtop + digit on them is exact, so the digits can be gathered as an
// integer.  Longer mantissas are left to the table.
static const int r8_exact_digits = 15;

static bool r8_is_separator(char c)
{
  return c == ',' || c == ';';
}

// The exponent's digits from p on, at most nine of them (more are left to
// the table); returns where they end, or nullptr.
static const char *r8_exponent_digits(const char *p, const char *end, std::int64_t &jtop)
{
  const char *first = p;
  std::uint64_t digits = 0;
  for (; p < end && ch_is_digit(*p); p++)
    digits = 10 * digits + static_cast<std::uint64_t>(*p - '0');
  if (p == first || p - first > 9)
    return nullptr;
  jtop = static_cast<std::int64_t>(digits);
  return p;
}

// The usual shape of a number, taken by the same moves as the table in
// straight code: blanks and separators, a sign, digits, a point and
// digits, an exponent letter, a sign and up to nine digits, then blanks
// and a separator (used) or any other character (not used).  False for
// anything else (no digits, more than fifteen of them, a blank after a
// sign, a point in the exponent): the table takes those from the start.
// usual_only also refuses a separator and a number that is followed by
// anything but blanks or the end.
template <bool usual_only>
__attribute__((always_inline)) static inline bool r8_scan_plain(std::string_view s, int nchar,
                                                                int &lchar, double &value)
{
  const char *p = s.data();
  const char *end = p + nchar;
  while (p < end && r8_class_of(*p) <= (usual_only ? c_blank : c_separator))
    p++;
  int isgn = 1;
  if (p < end && (*p == '-' || *p == '+'))
    isgn = *p++ == '-' ? -1 : 1;

  const char *first = p;
  std::uint64_t top = 0;
  p = r8_digits(p, end, top);
  const int whole_digits = static_cast<int>(p - first);
  int fraction_digits = 0;
  if (p < end && *p == '.') {
    const char *point = ++p;
    p = r8_fraction_digits(p, end, s.data() + s.size(), top);
    fraction_digits = static_cast<int>(p - point);
  }
  if (whole_digits + fraction_digits == 0 || whole_digits + fraction_digits > r8_exact_digits)
    return false;

  double rexp = 1.0;
  if (p < end && r8_class_of(*p) == c_exponent) {
    p++;
    int jsgn = 1;
    if (p < end && (*p == '-' || *p == '+'))
      jsgn = *p++ == '-' ? -1 : 1;
    std::int64_t jtop = 0;
    p = r8_exponent_digits(p, end, jtop);
    if (p == nullptr || (p < end && *p == '.'))
      return false;
    if (jtop != 0)
      rexp = jsgn < 0 ? 1.0 / xyzio::power_of_ten(jtop) : xyzio::power_of_ten(jtop);
  }

  const char *number_end = p;
  while (p < end && xyzio::is_space_or_tab(*p))
    p++;
  if (usual_only && p == number_end && p < end)
    return false;
  if (p < end && r8_is_separator(*p)) {
    if (usual_only)
      return false;
    p++;
  }
  lchar = static_cast<int>(p - s.data());
  value = static_cast<double>(isgn) * rexp * static_cast<double>(top)
          / xyzio::exact_ten[fraction_digits];
  return true;
}

__attribute__((always_inline)) static inline double s_scan_r8(std::string_view s, int &lchar,
                                                              bool &error)
{
  const int nchar = s_len_trim(s);
  error = false;
  double value;
  if (r8_scan_plain<false>(s, nchar, lchar, value))
    return value;

  r8_scan_state st = { 1, 1, 0.0, 0, 1, 0, 1 };
  lchar = r8_scan_by_table(st, s, 0, nchar);
  if (st.ihave == 1 || st.ihave == 2 || st.ihave == 6 || st.ihave == 7) {
    error = true;
    return 0.0;
  }
  return r8_value(st);
}

double s_to_r8(std::string_view s, int &lchar, bool &error)
{
  return s_scan_r8(s, lchar, error);
}

// A real of the usual shape, finite; error for any other, which the full
// scan may still read.  What it takes, it reads as s_scan_r8 does.
__attribute__((always_inline)) static inline double s_scan_r8_usual(std::string_view s, int &lchar,
                                                                    bool &error)
{
  double value = 0.0;
  error = !r8_scan_plain<true>(s, s_len_trim(s), lchar, value) || !std::isfinite(value);
  return value;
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

bool xyzio::s_to_r8vec_usual(std::string_view s, int n, double rvec[], bool &usual)
{
  usual = !s_to_vec<double, s_scan_r8_usual>(s, n, rvec);
  return !usual && s_to_r8vec(s, n, rvec);
}
