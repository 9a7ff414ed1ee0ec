/*
 * Reads text files in which each data line is one item, a list of integers, and prints what was
 * read. Reading takes two passes: index_header_read counts items and integers, the caller provides
 * arrays of those sizes, and index_data_read fills them. Item k is then data[pointer[k]] up to,
 * but not including, data[pointer[k + 1]], so pointer needs item_num + 1 entries. The xyzf_ and
 * xyzl_ functions run the same code and differ only in the index_format they pass.
 */
#include "index_io.hpp"

#include "line_file.hpp"
#include "text_scan.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>

// Filled by position: the error titles of the counting and the data pass, then the labels of the
// two counts.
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

void index_header_read(const index_format &format, std::string input_filename, int &item_num,
                       int &data_num)
{
  data_num = 0;
  item_num = 0;
  // input keeps a pointer to the characters of input_filename, not a copy, so the string must stay
  // unchanged until the file is closed.
  line_file input;
  line_file_open(input, format.header_title, input_filename);
  std::int64_t items = 0;
  std::string_view text;
  while (line_file_next_data(input, text)) {
    items += s_word_count(text);
    // The sum is kept in 64 bits so that passing INT_MAX is seen before it is narrowed; item_num
    // is tested before its increment for the same reason.
    if (items > INT_MAX || item_num == INT_MAX)
      line_file_fail(input, "The input file holds more than 2147483647 entries.");
    item_num++;
  }
  data_num = static_cast<int>(items);
  line_file_close(input);
}

// Any line in full: its words counted, then scanned as integers into
// data, which has room for at most room of them.
static int index_line_read(line_file &input, std::string_view text, int room, int data[])
{
  int n = s_word_count(text);
  // The counting pass sized data; a file that grew since must not overrun
  // it.
  if (n > room)
    line_file_fail(input, "The input file changed while it was read.");
  if (s_to_i4vec(text, n, data))
    line_file_fail(input, "Error from S_TO_I4VEC.");
  return n;
}

void index_data_read(const index_format &format, std::string input_filename, int item_num,
                     int data_num, int pointer[], int data[])
{
  line_file input;
  line_file_open(input, format.data_title, input_filename);
  // With no items this is the only entry written, and the last check then asks for data_num 0.
  // Lines of 3 and 4 integers give pointer 0, 3, 7 and data_num 7.
  pointer[0] = 0;
  std::string_view text;
  for (int item = 0; item < item_num; item++) {
    if (!line_file_next_data(input, text))
      line_file_fail(input, "Unexpected end of information.");
    int ilo = pointer[item];
    int n = s_to_i4vec_plain(text, data_num - ilo, data + ilo);
    // A negative count means the quick scan did not take the line; it is scanned again from the
    // same ilo, over anything already stored.
    if (n < 0)
      n = index_line_read(input, text, data_num - ilo, data + ilo);
    pointer[item + 1] = ilo + n;
  }
  // Catches lines that now hold fewer integers than were counted, which would leave the end of
  // data unfilled.
  if (pointer[item_num] != data_num)
    line_file_fail(input, "The input file changed while it was read.");
  line_file_close(input);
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
  // The last position is printed inclusive: pointer 0, 3, 7 shows 0 to 2 and 3 to 6.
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
