// Scanning integers and reals out of a line of text.
//
// Every routine takes its text by value as a view of single bytes with a
// known length; none of them prints, allocates or keeps state.  A failed
// scan is reported through a flag that is true on failure, with a value
// of 0.
#ifndef XYZIO_NUMBERS_TEXT_SCAN_HPP
#define XYZIO_NUMBERS_TEXT_SCAN_HPP

#include <string_view>

// Length of s without its trailing spaces (tabs are kept).
int s_len_trim(std::string_view s);

// Number of maximal runs of characters that are not white space
// (space and codes 9 to 13).
int s_word_count(std::string_view s);

// True when ch1 and ch2 are equal once 'a'..'z' are taken as capitals.
bool ch_eqi(char ch1, char ch2);

// 0..9 for '0'..'9', 0 for a space, -1 for anything else.
int ch_to_digit(char ch);

// One integer: leading spaces, an optional sign, spaces, digits.  On
// success last is the number of characters used; on failure last is left
// as it was.  A value outside the 32-bit range fails.
int s_to_i4(std::string_view s, int &last, bool &error);

// n integers, each scan starting where the one before stopped.  Returns
// true when a scan failed; that element is 0 and later ones are untouched.
bool s_to_i4vec(std::string_view s, int n, int ivec[]);

// The usual index line in one walk: when s holds nothing but spaces and
// at most room runs of one to nine digits, the runs go into ivec and
// their number is returned, the same as s_word_count and s_to_i4vec give.
// Otherwise -1, with up to room elements of ivec overwritten.
namespace xyzio {
int s_to_i4vec_plain(std::string_view s, int room, int ivec[]);
} // namespace xyzio

// One real in free form: blanks (space, tab) and separators (',', ';')
// before it, an optional sign, digits with an optional point, and an
// optional exponent (E, e, D or d).  lchar is the number of characters
// used.  The value is isgn * 10^exponent * digits / 10^fraction_digits,
// worked out in that order.
double s_to_r8(std::string_view s, int &lchar, bool &error);

// n reals, each scan starting where the one before stopped.  Returns true
// when a scan failed; that element is 0 and later ones are untouched.
bool s_to_r8vec(std::string_view s, int n, double rvec[]);

// The same, telling also whether the line has the usual shape: each real
// after blanks only, a sign right before its digits, one to fifteen
// mantissa digits, an exponent of at most nine digits, a finite value,
// and blanks (or the end) after it.  Such a line holds nothing its writer
// would hardly mean; usual is false for any other, read or not.
namespace xyzio {
bool s_to_r8vec_usual(std::string_view s, int n, double rvec[], bool &usual);
} // namespace xyzio

#endif
