// The readings of the three files into owned data, and the count and fill
// passes under them (api/xyzio_read.hpp).  The named readers
// (sets/xyz_fatal.hpp, sets/index_fatal.hpp) run the same passes and end
// the program on their error.
#include "api/xyzio_read.hpp"

#include "api/memory_refusal.hpp"
#include "files/huge_pages.hpp"
#include "files/line_file.hpp"
#include "numbers/text_scan.hpp"

#include <climits>
#include <cstdint>
#include <utility>

namespace xyzio {

source file_source(std::string filename)
{
  source from;
  from.name = std::move(filename);
  return from;
}

source text_source(std::string_view text, std::string name)
{
  source from;
  from.name = std::move(name);
  from.in_memory = true;
  from.text = text;
  return from;
}

// This is the first of the two passes. It counts data lines without scanning their numbers, so a
// malformed line is counted here and refused only by the fill pass. The count sizes the array that
// pass writes into.
status count_points(const source &from, int &point_num)
{
  point_num = 0;
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_HEADER_READ", from))
    return failure;
  std::string_view text;
  while (line_file_next_data(input, text)) {
    // Tested before the increment, so exactly 2147483647 points still pass and the next data line
    // is refused instead of overflowing the int.
    if (point_num == INT_MAX)
      return line_file_fail(input, "The input file holds more than 2147483647 points.");
    point_num++;
  }
  // The loop ends the same way at the end of the input and on a read fault, so the fault has to be
  // asked for before the count can be relied on.
  return line_file_fault(input);
}

// The data pass; scan(input, text, values) reads one line's three reals
// and is true when they do not scan.
template <typename scan_fn>
static status fill_points_by(const source &from, int point_num, double xyz[], scan_fn scan)
{
  line_file input;
  if (status failure = line_file_open_source(input, "XYZ_DATA_READ", from))
    return failure;
  std::string_view text;
  // j is tested first, so no line past the counted points is taken and nothing is written beyond
  // the 3 * point_num values xyz must have room for.
  for (int j = 0; j < point_num && line_file_next_data(input, text); j++) {
    // Scanned into a local first, so a line that does not scan leaves its point in xyz untouched.
    double temp[3];
    if (scan(input, text, temp))
      return line_file_fail(input, "S_TO_R8VEC returned error flag.");
    // The index is widened before the multiplication: as an int, 3 * j would overflow from j =
    // 715827883 on.
    double *point = xyz + 3 * static_cast<std::size_t>(j);
    point[0] = temp[0];
    point[1] = temp[1];
    point[2] = temp[2];
  }
  return line_file_fault(input);
}

status fill_points(const source &from, int point_num, double xyz[])
{
  return fill_points_by(from, point_num, xyz,
                        [](const line_file &, std::string_view text, double values[3]) {
                          return s_to_r8vec(text, 3, values);
                        });
}

static status fill_points_noting(const source &from, int point_num, double xyz[],
                                 const line_note &note)
{
  return fill_points_by(from, point_num, xyz,
                        [&note](const line_file &input, std::string_view text, double values[3]) {
                          // Starts true, so a line is noted only when the scan itself clears the
                          // flag. A line that fails is not noted, as it becomes the error.
                          bool usual = true;
                          bool failed = s_to_r8vec_usual(text, 3, values, usual);
                          if (!failed && !usual)
                            note(input.line, text);
                          return failed;
                        });
}

// Opens the source twice, once to count and once to fill, so the array is allocated once at its
// exact size instead of growing as lines come.
static result<point_set> read_whole(const source &from, const line_note &note)
{
  int point_num = 0;
  if (status failure = count_points(from, point_num))
    return *failure;
  point_set points;
  points.xyz.assign(3 * static_cast<std::size_t>(point_num), 0.0);
  // An empty note takes the plain scan; the noting one calls note without testing it, so it must
  // not be given an empty one.
  status failure = note ? fill_points_noting(from, point_num, points.xyz.data(), note)
                        : fill_points(from, point_num, points.xyz.data());
  if (failure)
    return *failure;
  return points;
}

result<point_set> read_points(const source &from, const line_note &note)
{
  // Both passes and the allocation between them run inside this call, so running out of memory
  // while counting also goes under the data title.
  return refuse_exhaustion<result<point_set>>("XYZ_DATA_READ", from.name, "the points",
                                              [&] { return read_whole(from, note); });
}

result<point_set> read_points(const source &from)
{
  return read_points(from, line_note());
}

result<point_set> read_points(const std::string &filename)
{
  return read_points(file_source(filename));
}

const index_format xyzf_format = {
  "XYZF_HEADER_READ",
  "XYZF_DATA_READ",
  "  Number of faces      = ",
  "  Number of face items = ",
};

const index_format xyzl_format = {
  "XYZL_HEADER_READ",
  "XYZL_DATA_READ",
  "  Number of lines      = ",
  "  Number of line items = ",
};

static const index_format &format_of(index_kind kind)
{
  return kind == index_kind::faces ? xyzf_format : xyzl_format;
}

// Adds the item, counted from 0, to the error line_file_fail makes for the current line.
static error item_error(const line_file &input, const std::string &explanation, int item)
{
  error failure = line_file_fail(input, explanation);
  failure.item = item;
  return failure;
}

// On a refusal data_num stays 0, as it is set only after the loop, while item_num holds the lines
// counted so far.
status count_index(const index_format &format, const source &from, int &item_num, int &data_num)
{
  data_num = 0;
  item_num = 0;
  line_file input;
  if (status failure = line_file_open_source(input, format.header_title, from))
    return failure;
  std::int64_t items = 0;
  std::string_view text;
  while (line_file_next_data(input, text)) {
    // Summed in 64 bits so the limit can be tested after the addition: 2147483640 entries and a
    // line of 10 more give 2147483650, refused before the sum is narrowed to int.
    items += s_word_count(text);
    if (items > INT_MAX || item_num == INT_MAX)
      return line_file_fail(input, "The input file holds more than 2147483647 entries.");
    item_num++;
  }
  data_num = static_cast<int>(items);
  return line_file_fault(input);
}

// Any line in full: its words counted, then scanned as integers into
// data, which has room for at most room of them.  -1 after an error.
static int index_line_read(line_file &input, std::string_view text, int room, int data[], int item,
                           status &failure)
{
  int n = s_word_count(text);
  // The counting pass sized data; a file that grew since must not overrun
  // it.
  if (n > room) {
    // With 7 entries counted and 3 already filled, room is 4: a line of 5 words stops here, before
    // anything is scanned into data.
    failure = item_error(input, "The input file changed while it was read.", item);
    return -1;
  }
  if (s_to_i4vec(text, n, data)) {
    failure = item_error(input, "Error from S_TO_I4VEC.", item);
    return -1;
  }
  return n;
}

// The data pass; note, when set, is told of each line the quick scan
// does not take.
static status fill_index_noting(const index_format &format, const source &from, int item_num,
                                int data_num, int pointer[], int data[], const line_note &note)
{
  line_file input;
  if (status failure = line_file_open_source(input, format.data_title, from))
    return failure;
  // Set before the loop because each item starts where the one before ended, and because the
  // closing check reads this entry when there are no items.
  pointer[0] = 0;
  std::string_view text;
  for (int item = 0; item < item_num; item++) {
    if (!line_file_next_data(input, text)) {
      // A read fault also ends the lines, so it is reported ahead of the unexpected end it would
      // otherwise look like.
      if (status fault = line_file_fault(input))
        return fault;
      return item_error(input, "Unexpected end of information.", item);
    }
    int ilo = pointer[item];
    // A negative count means the quick scan did not take the line; the full scan then starts over
    // at the same place in data, and decides whether the line is an error.
    int n = s_to_i4vec_plain(text, data_num - ilo, data + ilo);
    if (n < 0) {
      status failure;
      n = index_line_read(input, text, data_num - ilo, data + ilo, item, failure);
      if (failure)
        return failure;
      if (note)
        note(input.line, text);
    }
    // Lines of 3 and then 4 entries give the offsets 0, 3, 7.
    pointer[item + 1] = ilo + n;
  }
  // Catches lines that now hold fewer entries than were counted, which the room test cannot see.
  if (pointer[item_num] != data_num)
    return line_file_fail(input, "The input file changed while it was read.");
  return line_file_fault(input);
}

status fill_index(const index_format &format, const source &from, int item_num, int data_num,
                  int pointer[], int data[])
{
  return fill_index_noting(format, from, item_num, data_num, pointer, data, line_note());
}

status count_index(index_kind kind, const source &from, int &item_num, int &data_num)
{
  return count_index(format_of(kind), from, item_num, data_num);
}

status fill_index(index_kind kind, const source &from, int item_num, int data_num, int pointer[],
                  int data[])
{
  return fill_index(format_of(kind), from, item_num, data_num, pointer, data);
}

static result<index_list> read_whole(index_kind kind, const source &from, const line_note &note)
{
  int item_num = 0;
  int data_num = 0;
  if (status failure = count_index(kind, from, item_num, data_num))
    return *failure;
  index_list list;
  // One offset more than there are items, so an input without items gives the single 0 an empty
  // index_list holds.
  list.pointer.assign(static_cast<std::size_t>(item_num) + 1, 0);
  list.data.assign(static_cast<std::size_t>(data_num), 0);
  if (status failure = fill_index_noting(format_of(kind), from, item_num, data_num,
                                         list.pointer.data(), list.data.data(), note))
    return *failure;
  return list;
}

result<index_list> read_index(index_kind kind, const source &from, const line_note &note)
{
  const bool faces = kind == index_kind::faces;
  return refuse_exhaustion<result<index_list>>(format_of(kind).data_title, from.name,
                                               faces ? "the faces" : "the lines",
                                               [&] { return read_whole(kind, from, note); });
}

result<index_list> read_index(index_kind kind, const source &from)
{
  return read_index(kind, from, line_note());
}

result<index_list> read_index(index_kind kind, const std::string &filename)
{
  return read_index(kind, file_source(filename));
}

} // namespace xyzio
