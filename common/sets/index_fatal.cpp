#include "sets/index_fatal.hpp"

#include "api/fatal.hpp"
#include "files/huge_pages.hpp"
#include "files/line_file.hpp"
#include "numbers/text_scan.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace xyzio {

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

static error item_error(const line_file &input, const std::string &explanation, int item)
{
  error failure = line_file_fail(input, explanation);
  failure.item = item;
  return failure;
}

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
  pointer[0] = 0;
  std::string_view text;
  for (int item = 0; item < item_num; item++) {
    if (!line_file_next_data(input, text)) {
      if (status fault = line_file_fault(input))
        return fault;
      return item_error(input, "Unexpected end of information.", item);
    }
    int ilo = pointer[item];
    int n = s_to_i4vec_plain(text, data_num - ilo, data + ilo);
    if (n < 0) {
      status failure;
      n = index_line_read(input, text, data_num - ilo, data + ilo, item, failure);
      if (failure)
        return failure;
      if (note)
        note(input.line, text);
    }
    pointer[item + 1] = ilo + n;
  }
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

result<index_list> read_index(index_kind kind, const source &from, const line_note &note)
{
  int item_num = 0;
  int data_num = 0;
  if (status failure = count_index(kind, from, item_num, data_num))
    return *failure;
  index_list list;
  list.pointer = huge_page_vector<int>(static_cast<std::size_t>(item_num) + 1);
  list.data = huge_page_vector<int>(static_cast<std::size_t>(data_num));
  if (status failure = fill_index_noting(format_of(kind), from, item_num, data_num,
                                         list.pointer.data(), list.data.data(), note))
    return *failure;
  return list;
}

result<index_list> read_index(index_kind kind, const source &from)
{
  return read_index(kind, from, line_note());
}

result<index_list> read_index(index_kind kind, const std::string &filename)
{
  return read_index(kind, file_source(filename));
}

void index_header_read(const index_format &format, std::string input_filename, int &item_num,
                       int &data_num)
{
  if (status failure = count_index(format, file_source(input_filename), item_num, data_num))
    fatal(*failure);
}

void index_data_read(const index_format &format, std::string input_filename, int item_num,
                     int data_num, int pointer[], int data[])
{
  if (status failure =
          fill_index(format, file_source(input_filename), item_num, data_num, pointer, data))
    fatal(*failure);
}

void index_header_print(const index_format &format, int point_num, int item_num, int data_num)
{
  std::printf("\n");
  std::printf("  Number of points     = %d\n", point_num);
  std::printf("%s%d\n", format.count_label, item_num);
  std::printf("%s%d\n", format.items_label, data_num);
}

void index_data_print(int item_num, const int pointer[], const int data[])
{
  std::printf("\n");
  for (int k = 0; k < item_num; k++)
    std::printf("  %4d    %8d  %8d\n", k, pointer[k], pointer[k + 1] - 1);

  std::printf("\n");
  for (int k = 0; k < item_num; k++) {
    std::printf("  %4d  ", k);
    for (int j = pointer[k]; j < pointer[k + 1]; j++)
      std::printf("  %4d", data[j]);
    std::printf("\n");
  }
}

} // namespace xyzio

using xyzio::index_data_print;
using xyzio::index_data_read;
using xyzio::index_header_print;
using xyzio::index_header_read;
using xyzio::xyzf_format;
using xyzio::xyzl_format;

void xyzf_header_read(std::string input_filename, int &face_num, int &face_data_num)
{
  index_header_read(xyzf_format, std::move(input_filename), face_num, face_data_num);
}

void xyzf_data_read(std::string input_filename, int face_num, int face_data_num, int face_pointer[],
                    int face_data[])
{
  index_data_read(xyzf_format, std::move(input_filename), face_num, face_data_num, face_pointer,
                  face_data);
}

void xyzf_header_print(int point_num, int face_num, int face_data_num)
{
  index_header_print(xyzf_format, point_num, face_num, face_data_num);
}

void xyzf_data_print(int, int face_num, int, const int face_pointer[], const int face_data[])
{
  index_data_print(face_num, face_pointer, face_data);
}

void xyzl_header_read(std::string input_filename, int &line_num, int &line_data_num)
{
  index_header_read(xyzl_format, std::move(input_filename), line_num, line_data_num);
}

void xyzl_data_read(std::string input_filename, int line_num, int line_data_num, int line_pointer[],
                    int line_data[])
{
  index_data_read(xyzl_format, std::move(input_filename), line_num, line_data_num, line_pointer,
                  line_data);
}

void xyzl_header_print(int point_num, int line_num, int line_data_num)
{
  index_header_print(xyzl_format, point_num, line_num, line_data_num);
}

void xyzl_data_print(int, int line_num, int, const int line_pointer[], const int line_data[])
{
  index_data_print(line_num, line_pointer, line_data);
}
