// The characters that stand between words, one test of each kind for
// every reader of text in the library and in xyzkit:
//
//   is_white         white space: ' ', '\t', '\n', '\v', '\f', '\r' (what
//                    isspace gives in the "C" locale, without a locale)
//   is_blank         white space within a line: all of it but '\n'
//   is_space_or_tab  what stands between the columns of our point files
//
// Branch-free, so that loops over many characters stay vectorised.
#ifndef XYZIO_NUMBERS_BLANK_CHARS_HPP
#define XYZIO_NUMBERS_BLANK_CHARS_HPP

namespace xyzio {

constexpr bool is_white(char c)
{
  return (c == ' ') | (static_cast<unsigned char>(c - '\t') < 5);
}

constexpr bool is_blank(char c)
{
  return (c == ' ') | ((static_cast<unsigned char>(c - '\t') < 5) & (c != '\n'));
}

constexpr bool is_space_or_tab(char c)
{
  return (c == ' ') | (c == '\t');
}

} // namespace xyzio

#endif
