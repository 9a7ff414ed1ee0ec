// The point file end to end: counting pass, allocation, reading pass and
// bounds, and the colour columns, on text in memory made of the input
// bytes, against the file's data lines and the reference scanner.
#include "api/xyzio_read.hpp"
#include "fuzz_support.hpp"
#include "scan_reference.hpp"
#include "sets/point_colours.hpp"
#include "sets/xyz_fatal.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static bool same_double(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// A line of three plain integers separated by single spaces scans to them.
static void check_plain_line(std::string_view line, const double point[3])
{
  std::vector<std::string_view> words = fuzz_words(line);
  if (words.size() != 3 || line.size() != words[0].size() + words[1].size() + words[2].size() + 2)
    return;
  for (int k = 0; k < 3; k++) {
    if (!fuzz_plain_int(words[k]))
      return;
  }
  for (int k = 0; k < 3; k++) {
    std::string word(words[k]);
    fuzz_check(point[k] == std::strtod(word.c_str(), nullptr), "plain integers scan exactly");
  }
}

// Each per-axis bound is one of the values, and no value lies beyond it.
static void check_bounds(int point_num, const double xyz[])
{
  double *low = r83vec_min(point_num, xyz);
  double *high = r83vec_max(point_num, xyz);
  for (int k = 0; k < 3; k++) {
    bool low_seen = false;
    bool high_seen = false;
    for (int j = 0; j < point_num; j++) {
      double v = xyz[3 * j + k];
      fuzz_check(!(v < low[k]) && !(v > high[k]), "no value lies beyond its bounds");
      low_seen = low_seen || same_double(v, low[k]);
      high_seen = high_seen || same_double(v, high[k]);
    }
    fuzz_check(low_seen && high_seen, "each bound is one of the values");
  }
  delete[] low;
  delete[] high;
}

// A colour value the file may hold.
static bool is_byte(double value)
{
  return value >= 0 && value <= 255 && value == std::floor(value);
}

// Taken as xyzrgb, either a colour for each data line, its 4th to 6th
// reals, or the error of the first line that does not hold them; taken as
// the file says, either of those or none.
static void check_colours(const xyzio::source &from, const std::string &file,
                          const std::vector<std::string_view> &lines)
{
  xyzio::result<xyzio::point_colours> told =
      xyzio::read_point_colours(from, xyzio::colour_columns::xyzrgb);
  std::size_t bad = lines.size();
  for (std::size_t j = 0; j < lines.size() && bad == lines.size(); j++) {
    double expect[6];
    if (ref::s_to_r8vec(lines[j], 6, expect) || !is_byte(expect[3]) || !is_byte(expect[4])
        || !is_byte(expect[5])) {
      bad = j;
      break;
    }
    for (int k = 0; told && k < 3; k++)
      fuzz_check(told.value().values[3 * j + k] == expect[3 + k],
                 "each colour is its line's 4th to 6th reals");
  }
  if (bad < lines.size()) {
    fuzz_check(!told && told.failure().title == "XYZ_COLOUR_READ"
                   && told.failure().line == fuzz_line_number(file, lines[bad]),
               "a line without its colours is an error naming it");
  } else {
    fuzz_check(told && told.value().kind == xyzio::colour_kind::bytes
                   && told.value().values.size() == 3 * lines.size(),
               "a text whose lines hold colours gives one for each");
  }
  xyzio::result<xyzio::point_colours> said = xyzio::read_point_colours(from);
  fuzz_check(!said || said.value().empty() || said.value().values.size() == 3 * lines.size(),
             "colours as said are none or one for each data line");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  fuzz_input in = { data, size };
  std::size_t pad = fuzz_take_pad(in);
  std::string file =
      fuzz_padded_file(std::string_view(reinterpret_cast<const char *>(in.data), in.size), pad);
  xyzio::source from = xyzio::text_source(file, "fuzz.xyz");
  std::vector<std::string_view> lines = fuzz_data_lines(file);

  bool printed = false;
  int point_num = -1;
  xyzio::status failure;
  std::string out = fuzz_run([&] { failure = xyzio::count_points(from, point_num); }, printed);
  fuzz_check(!printed && out.empty() && !failure,
             "the counting pass accepts any readable text, silently");
  fuzz_check(point_num == static_cast<int>(lines.size()), "point_num counts the data lines");

  double *xyz = new double[3 * static_cast<std::size_t>(point_num)]();
  out = fuzz_run([&] { failure = xyzio::fill_points(from, point_num, xyz); }, printed);
  fuzz_check(!printed && out.empty(), "the reading pass prints nothing and never ends the run");

  // The first line that does not give three reals is the one that fails.
  int bad = point_num;
  for (int j = 0; j < point_num && bad == point_num; j++) {
    double expect[3];
    if (ref::s_to_r8vec(lines[j], 3, expect)) {
      bad = j;
      break;
    }
    for (int k = 0; k < 3; k++)
      fuzz_check(same_double(xyz[3 * j + k], expect[k]), "each point is its line's three reals");
    check_plain_line(lines[j], xyz + 3 * j);
  }
  if (bad < point_num) {
    fuzz_check(failure.has_value(), "a line that does not scan is an error");
    fuzz_check(failure->title == "XYZ_DATA_READ"
                   && failure->explanation == "S_TO_R8VEC returned error flag.",
               "the scan failure carries the reader's message");
    fuzz_check(failure->file == "fuzz.xyz" && failure->line == fuzz_line_number(file, lines[bad]),
               "the scan failure names the file and the line");
  } else {
    fuzz_check(!failure, "a text that scans is read without error");
    if (point_num > 0)
      check_bounds(point_num, xyz);
  }
  delete[] xyz;
  check_colours(from, file, lines);
  return 0;
}
