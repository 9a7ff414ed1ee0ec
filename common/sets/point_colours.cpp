/*
 * Extracts the colour columns of a point file in two passes and converts colour values to bytes.
 * read_point_colours has count_coloured decide whether colours are present and count the data
 * lines, sizes the array from that, then has fill_colours open the source again and scan each line
 * into it. A failure in either pass is returned in place of the colours.
 */
#include "sets/point_colours.hpp"

#include "files/line_file.hpp"
#include "numbers/blank_chars.hpp"
#include "numbers/text_scan.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace xyzio {

const char colour_line[] = "# x y z red green blue";

namespace {

// The next word of text after blanks, taken off its front.
std::string_view next_word(std::string_view &text)
{
  // With only blanks left the word comes back empty and text ends up empty. The word is a view
  // into the caller's characters, not a copy.
  std::size_t begin = 0;
  while (begin < text.size() && is_space_or_tab(text[begin]))
    begin++;
  std::size_t end = begin;
  while (end < text.size() && !is_space_or_tab(text[end]))
    end++;
  std::string_view word = text.substr(begin, end - begin);
  text.remove_prefix(end);
  return word;
}

bool same_word(std::string_view word, std::string_view expected)
{
  if (word.size() != expected.size())
    return false;
  for (std::size_t k = 0; k < word.size(); k++)
    if (!ch_eqi(word[k], expected[k]))
      return false;
  return true;
}

const char *const channel_names[3] = { "red", "green", "blue" };

// The count pass: whether the file holds colours (always, for xyzrgb),
// and its data lines when it does.
status count_coloured(const source &from, colour_columns columns, bool &coloured, int &point_num)
{
  coloured = columns == colour_columns::xyzrgb;
  point_num = 0;
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_COLOUR_READ", from))
    return failure;
  // For xyzrgb this starts true, so no comment line can switch the colours off.
  bool said = coloured;
  std::string_view text;
  while (line_file_next(input, text)) {
    line_kind kind = line_classify(text);
    if (kind == line_blank)
      continue;
    if (kind == line_comment) {
      // Only the first comment line says it, and only before the data.
      if (!said && point_num == 0)
        coloured = is_colour_line(text);
      // Any first comment settles the question, so a colour line that follows another comment is
      // ignored.
      said = true;
      continue;
    }
    if (!coloured)
      return std::nullopt; // data before any saying: no colours
    // Tested before the increment, so the int count cannot overflow.
    if (point_num == INT_MAX)
      return line_file_fail(input, "The input file holds more than 2147483647 points.");
    point_num++;
  }
  return line_file_fault(input);
}

// The three colours of one data line, or the reason they are not there.
std::string scan_colours(std::string_view text, double rgb[3])
{
  double values[6];
  // s_to_r8vec returns true on error. It stops after six values, so further columns are ignored.
  if (s_to_r8vec(text, 6, values))
    return "The line does not hold six numbers: x, y, z, red, green and blue.";
  for (int k = 0; k < 3; k++) {
    double value = values[3 + k];
    // Written as a negated range so that NaN fails too: 0e999 scans as infinity times 0, which is
    // NaN.
    if (!(value >= 0 && value <= 255 && value == std::floor(value))) {
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", value);
      return std::string("The ") + channel_names[k] + " value " + number
             + " is not an integer from 0 to 255.";
    }
    rgb[k] = value;
  }
  return "";
}

status fill_colours(const source &from, int point_num, double values[])
{
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_COLOUR_READ", from))
    return failure;
  std::string_view text;
  // The bound is tested before a line is fetched, so a file that has grown since the count cannot
  // overrun values.
  for (int j = 0; j < point_num && line_file_next_data(input, text); j++) {
    // The index is widened first because 3 * j passes the int range from j = 715827883.
    std::string why = scan_colours(text, values + 3 * static_cast<std::size_t>(j));
    if (!why.empty())
      return line_file_fail(input, why);
  }
  return line_file_fault(input);
}

} // namespace

bool is_colour_line(std::string_view text)
{
  if (text.empty() || text[0] != '#')
    return false;
  text.remove_prefix(1);
  for (const char *expected : { "x", "y", "z", "red", "green", "blue" })
    if (!same_word(next_word(text), expected))
      return false;
  // A seventh word disqualifies the line, while trailing blanks do not.
  return next_word(text).empty();
}

result<point_colours> read_point_colours(const source &from, colour_columns columns)
{
  point_colours colours;
  // Returns before the source is opened.
  if (columns == colour_columns::xyz)
    return colours;
  bool coloured = false;
  int point_num = 0;
  if (status failure = count_coloured(from, columns, coloured, point_num))
    return *failure;
  if (!coloured)
    return colours;
  colours.kind = colour_kind::bytes;
  colours.values.assign(3 * static_cast<std::size_t>(point_num), 0.0);
  if (status failure = fill_colours(from, point_num, colours.values.data()))
    return *failure;
  return colours;
}

int colour_byte(colour_kind kind, double value)
{
  if (kind == colour_kind::reals)
    value *= 255;
  // The negated test sends NaN to 0 along with zero and negatives.
  if (!(value > 0))
    return 0;
  if (value >= 255)
    return 255;
  // Halves round away from zero: a real 0.5 becomes 127.5 and then 128.
  return static_cast<int>(std::lround(value));
}

} // namespace xyzio
