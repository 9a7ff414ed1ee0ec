#include "info/data_warnings.hpp"

#include "info/data_set.hpp"
#include "numbers/blank_chars.hpp"
#include "numbers/text_scan.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

const char *warning_kind_name(warning_kind kind)
{
  switch (kind) {
  case warning_kind::reference_not_whole:
    return "reference_not_whole";
  case warning_kind::no_digits:
    return "no_digits";
  case warning_kind::empty_field:
    return "empty_field";
  case warning_kind::two_numbers:
    return "two_numbers";
  case warning_kind::sign_apart:
    return "sign_apart";
  case warning_kind::not_finite:
    return "not_finite";
  }
  return "";
}

namespace {

// The warnings of one line, added to the file's list.
struct line_warnings {
  warning_list &list;
  std::size_t keep;
  const std::string &file;
  long line;
  std::vector<double> read_as;
  bool read_as_cut = false;

  void add(warning_kind kind, std::string_view text)
  {
    if (list.total++ >= static_cast<long>(keep))
      return;
    warning found;
    found.file = file;
    found.line = line;
    found.kind = kind;
    found.text = std::string(text);
    found.read_as = read_as;
    found.read_as_cut = read_as_cut;
    list.shown.push_back(std::move(found));
  }
};

bool is_separator(char c)
{
  return c == ',' || c == ';';
}

bool is_digit(char c)
{
  return '0' <= c && c <= '9';
}

bool r8_exponent_letter(char c)
{
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Where one real of a point line stands, as s_to_r8 took it: the blanks
// and separators before it, its own characters (core), and a separator
// it used at its end.
struct real_span {
  std::size_t start = 0; // in the line
  std::size_t core_start = 0;
  std::size_t core_end = 0;
  int separators_before = 0;
  bool separator_after = false;
  bool ends_clean = false; // the last character it took is a blank or a separator
  bool sign_apart = false;
  bool mantissa_digits = false;
};

real_span span_of(std::string_view line, std::size_t start, std::size_t used)
{
  real_span span;
  span.start = start;
  std::size_t k = start;
  const std::size_t end = start + used;
  for (; k < end && (xyzio::is_space_or_tab(line[k]) || is_separator(line[k])); k++)
    span.separators_before += is_separator(line[k]);
  span.core_start = k;
  if (k < end && (line[k] == '-' || line[k] == '+')) {
    k++;
    span.sign_apart = k < end && xyzio::is_space_or_tab(line[k]);
  }
  for (; k < end && (is_digit(line[k]) || line[k] == '.' || xyzio::is_space_or_tab(line[k])); k++)
    span.mantissa_digits |= is_digit(line[k]);
  std::size_t core_end = end;
  span.ends_clean =
      end > start && (xyzio::is_space_or_tab(line[end - 1]) || is_separator(line[end - 1]));
  if (core_end > span.core_start && is_separator(line[core_end - 1])) {
    span.separator_after = true;
    core_end--;
  }
  while (core_end > span.core_start && xyzio::is_space_or_tab(line[core_end - 1]))
    core_end--;
  span.core_end = core_end;
  return span;
}

std::string_view between(std::string_view line, std::size_t from, std::size_t to)
{
  return line.substr(from, to - from);
}

// The three reals of a point line, read as the point reader reads them;
// false when the line does not scan.
bool read_reals(std::string_view line, real_span spans[3], double values[3])
{
  std::size_t at = 0;
  for (int k = 0; k < 3; k++) {
    int used = 0;
    bool error = false;
    values[k] = s_to_r8(line.substr(at), used, error);
    if (error)
      return false;
    spans[k] = span_of(line, at, static_cast<std::size_t>(used));
    at += static_cast<std::size_t>(used);
  }
  return true;
}

// The usual number at the front of text, with nothing a warning is about:
// a sign right before its digits, at least one mantissa digit, at most
// seventeen of them and a two-digit exponent (so the value is finite).
// Returns the characters taken, 0 when the number is anything else.
std::size_t plain_real(std::string_view text)
{
  std::size_t k = 0;
  if (k < text.size() && (text[k] == '-' || text[k] == '+'))
    k++;
  std::size_t digits = 0;
  for (; k < text.size() && is_digit(text[k]); k++)
    digits++;
  if (k < text.size() && text[k] == '.')
    for (k++; k < text.size() && is_digit(text[k]); k++)
      digits++;
  if (digits == 0 || digits > 17)
    return 0;
  if (k < text.size() && r8_exponent_letter(text[k])) {
    k++;
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
      k++;
    std::size_t exponent_start = k;
    for (; k < text.size() && is_digit(text[k]); k++) {
    }
    if (k == exponent_start || k - exponent_start > 2)
      return 0;
  }
  return k;
}

// A point line whose three reals are plain numbers apart by blanks only
// has no warning; most lines are such, and this test is far cheaper than
// scanning them again.
bool plain_point_line(std::string_view line)
{
  std::size_t at = 0;
  for (int k = 0; k < 3; k++) {
    const std::size_t start = at;
    while (at < line.size() && xyzio::is_space_or_tab(line[at]))
      at++;
    if (k > 0 && at == start)
      return false;
    std::size_t used = plain_real(line.substr(at));
    if (used == 0)
      return false;
    at += used;
  }
  return true;
}

void check_point_line(std::string_view line, line_warnings &found)
{
  if (plain_point_line(line))
    return;
  real_span spans[3];
  double values[3];
  if (!read_reals(line, spans, values))
    return;
  found.read_as.assign(values, values + 3);
  for (int k = 0; k < 3; k++) {
    const real_span &span = spans[k];
    std::string_view core = between(line, span.core_start, span.core_end);
    std::size_t from = k == 0 ? 0 : spans[k - 1].core_start;
    int separators = span.separators_before + (k > 0 && spans[k - 1].separator_after);
    if (separators > (k == 0 ? 0 : 1))
      found.add(warning_kind::empty_field, between(line, from, span.core_end));
    if (k > 0 && span.core_start == span.start && !spans[k - 1].ends_clean)
      found.add(warning_kind::two_numbers, between(line, from, span.core_end));
    if (span.sign_apart)
      found.add(warning_kind::sign_apart, core);
    if (!span.mantissa_digits)
      found.add(warning_kind::no_digits, core);
    if (!std::isfinite(values[k]))
      found.add(warning_kind::not_finite, core);
  }
}

bool scans_whole(std::string_view word)
{
  int last = 0;
  bool error = false;
  s_to_i4(word, last, error);
  return !error && static_cast<std::size_t>(last) == word.size();
}

// Digits and spaces only: every word scans whole.
bool plain_index_line(std::string_view line)
{
  for (char c : line)
    if (!is_digit(c) && c != ' ')
      return false;
  return true;
}

void check_index_line(std::string_view line, std::vector<int> &values, line_warnings &found)
{
  if (plain_index_line(line))
    return;
  values.resize(static_cast<std::size_t>(s_word_count(line)));
  if (s_to_i4vec(line, static_cast<int>(values.size()), values.data()))
    return;
  std::size_t shown = std::min(values.size(), read_as_limit);
  found.read_as.assign(values.begin(), values.begin() + static_cast<long>(shown));
  found.read_as_cut = shown < values.size();
  for (std::size_t k = 0; k < line.size();) {
    if (xyzio::is_white(line[k])) {
      k++;
      continue;
    }
    std::size_t start = k;
    while (k < line.size() && !xyzio::is_white(line[k]))
      k++;
    std::string_view word = between(line, start, k);
    if (!scans_whole(word))
      found.add(warning_kind::reference_not_whole, word);
  }
}

} // namespace

xyzio::line_note point_warning_note(const std::string &filename, std::size_t keep,
                                    warning_list &list)
{
  if (!is_regular_file(filename))
    return {};
  return [&filename, keep, &list](long line, std::string_view text) {
    line_warnings found{ list, keep, filename, line, {}, false };
    check_point_line(text, found);
  };
}

xyzio::line_note index_warning_note(const std::string &filename, std::size_t keep,
                                    warning_list &list)
{
  if (!is_regular_file(filename))
    return {};
  return [&filename, keep, &list, values = std::vector<int>()](long line,
                                                               std::string_view text) mutable {
    line_warnings found{ list, keep, filename, line, {}, false };
    check_index_line(text, values, found);
  };
}
