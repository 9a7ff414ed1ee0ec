// The text report of info: one block for a prefix, its first line the
// prefix and a colon, every other line indented by two spaces and of the
// form "what: value".
#include "info/prefix_facts.hpp"

#include "info/data_set.hpp"

#include <cstdarg>
#include <cstdio>

namespace {

// Collects the report. The two methods differ in who adds the layout: line puts in the indent and
// the newline, raw leaves both to the caller.
struct text_out {
  std::string text;

  // The format string is argument 2 because the hidden this pointer counts as the first; with that
  // the compiler checks the values against the format.
  __attribute__((format(printf, 2, 3))) void line(const char *format, ...)
  {
    // vsnprintf cuts what does not fit, so at most 511 characters of a line survive. File names
    // and quoted words have no such bound and must go through raw.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += "  ";
    text += buffer;
    text += '\n';
  }

  // Text that may be longer than a buffer, as it is.
  void raw(const std::string &part) { text += part; }
};

// Values are parted by one space and shown with %g, six significant digits: 1.23456789 and 2 give
// "1.23457 2". A cut list ends in " ...".
std::string values_text(const std::vector<double> &values, bool cut)
{
  std::string text;
  for (double value : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%g", text.empty() ? "" : " ", value);
    text += number;
  }
  return cut ? text + " ..." : text;
}

// The words of a warning in quotes; a control character in them (a NUL, a
// carriage return) is shown as \xHH, so the report stays one line of text.
std::string quoted(const std::string &text)
{
  std::string shown = "\"";
  for (char c : text) {
    // As a signed char, a byte of 0x80 or more would be negative and fall below 0x20; unsigned,
    // the bytes of UTF-8 text pass unchanged.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
      continue;
    }
    char escape[8];
    // A carriage return becomes \x0d: four characters and the closing NUL, well within the buffer.
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    shown += escape;
  }
  return shown + "\"";
}

std::string warning_what(const warning &found)
{
  const std::string text = quoted(found.text);
  switch (found.kind) {
  case warning_kind::reference_not_whole:
    return text + " is not an integer as a whole";
  case warning_kind::no_digits:
    return text + " has no digits and reads as 0";
  case warning_kind::empty_field:
    return text + " has an empty field between separators, which is skipped";
  case warning_kind::two_numbers:
    return text + " reads as two numbers";
  case warning_kind::sign_apart:
    return text + " has its sign apart from its digits";
  case warning_kind::not_finite:
    return text + " reads as a value that is not finite";
  }
  // Reached by a value outside the named kinds; the switch has no default, so a compiler can warn
  // when a new kind is left out.
  return text;
}

// One line for each kept warning, then a closing line if there were more. With 25 found and 10
// kept it says "25 in FILE, the first 10 shown".
void warnings_lines(const warning_list &list, const std::string &file, text_out &out)
{
  for (const warning &found : list.shown)
    out.raw("  warning: " + found.file + " line " + std::to_string(found.line) + ": "
            + warning_what(found) + "; the line reads as "
            + values_text(found.read_as, found.read_as_cut) + "\n");
  if (list.total > static_cast<long>(list.shown.size()))
    out.raw("  warnings: " + std::to_string(list.total) + " in " + file + ", the first "
            + std::to_string(list.shown.size()) + " shown\n");
}

// No items give "0" without a first one, because counted.first is then no usable index; otherwise
// the form is "3, first point 7".
std::string tally_text(const tally &counted, const char *word)
{
  if (counted.count == 0)
    return "0";
  return std::to_string(counted.count) + ", first " + word + " " + std::to_string(counted.first);
}

// Declared ahead because colour_lines needs it before its definition further down.
std::string place_of(const xyzio::error &failure);

void colour_lines(const prefix_facts &facts, text_out &out)
{
  const colour_facts &colours = facts.colours;
  if (!colours.found)
    return;
  // A refusal replaces the colour lines but not the rest of the points block, which the caller
  // goes on writing.
  if (colours.refusal) {
    out.raw("  colours: not read" + place_of(*colours.refusal) + ": " + colours.refusal->explanation
            + "\n");
    return;
  }
  out.raw(std::string("  colours: red, green, blue in columns 4 to 6")
          + (colours.said ? ", as the first comment line says" : ", as --columns says") + "\n");
  // Without points there is no smallest or largest colour to show.
  if (facts.point_num > 0) {
    const double *low = colours.minimum;
    const double *high = colours.maximum;
    out.line("colour minimum: %g  %g  %g", low[0], low[1], low[2]);
    out.line("colour maximum: %g  %g  %g", high[0], high[1], high[2]);
  }
}

void points_lines(const prefix_facts &facts, text_out &out)
{
  // Nothing else about the points is known when they were not read, so the block ends with this
  // one line.
  if (!facts.points_read) {
    out.raw("  points: not read from " + facts.point_file + "\n");
    return;
  }
  out.raw("  points: " + std::to_string(facts.point_num) + " in " + facts.point_file + "\n");
  if (facts.point_num > 0)
    out.raw(bounds_text(facts.box));
  colour_lines(facts, out);
  std::string repeated = tally_text(facts.repeated.repeated, "point");
  // same_as names a point only when something is repeated, so it is added under that condition:
  // "2, first point 5 (as point 1)".
  if (facts.repeated.repeated.count > 0)
    repeated += " (as point " + std::to_string(facts.repeated.same_as) + ")";
  out.raw("  repeated points: " + repeated + "\n");
  warnings_lines(facts.warnings, facts.point_file, out);
}

void index_lines(const index_facts &facts, text_out &out)
{
  // The viewer's index kind picks all the wording below, including the least size of an item:
  // three corners for a face, two points for a line.
  bool faces = index_kind_of(*facts.viewer) == xyzio::index_kind::faces;
  const char *items = faces ? "faces" : "lines";
  const char *item = faces ? "face" : "line";
  if (!facts.read) {
    out.raw(std::string("  ") + items + ": not read from " + facts.file + "\n");
    return;
  }
  out.raw(std::string("  ") + items + ": " + std::to_string(facts.count) + " in " + facts.file
          + ", " + std::to_string(facts.references) + " references, "
          + (facts.one_based ? "1-based" : "0-based") + "\n");
  out.raw(std::string("  ") + items
          + (faces ? " with fewer than three corners: " : " with fewer than two points: ")
          + tally_text(facts.short_items, item) + "\n");
  out.raw(std::string("  points no ") + item
          + " refers to: " + tally_text(facts.unreferenced, "point") + "\n");
  warnings_lines(facts.warnings, facts.file, out);
}

std::string place_of(const xyzio::error &failure)
{
  if (failure.file.empty())
    return "";
  std::string place = " at " + failure.file;
  if (failure.line > 0)
    place += " line " + std::to_string(failure.line);
  return place;
}

void verdict_lines(const viewer_verdict &verdict, text_out &out)
{
  std::string program = viewer_program(*verdict.viewer);
  if (!verdict.refusal) {
    out.raw("  " + program + ": shows the set\n");
    return;
  }
  const xyzio::error &failure = *verdict.refusal;
  out.raw("  " + program + ": refuses the set" + place_of(failure) + ":\n");
  // The failure is indented two and four spaces deeper than the viewer's own line, which keeps it
  // apart from the lines of the form "what: value".
  out.raw("    " + failure.title + " - Fatal error!\n");
  out.raw("      " + failure.explanation + "\n");
}

} // namespace

// Points come first, then each index file, then each viewer's verdict, in the order the record
// holds them. Parts that were not read still get a line saying so.
std::string facts_text(const prefix_facts &facts)
{
  text_out out;
  out.raw(facts.prefix + ":\n");
  points_lines(facts, out);
  for (const index_facts &index : facts.indexes)
    index_lines(index, out);
  for (const viewer_verdict &verdict : facts.verdicts)
    verdict_lines(verdict, out);
  return out.text;
}
