/*
 * Reads and prints face and line index files on top of count_index and fill_index, handing their
 * failures to fatal instead of returning them. The global xyzf_ and xyzl_ functions only bind a
 * format and forward to the shared index_ routines. Callers run the header read first, size both
 * arrays from its counts, then pass the same counts to the data read.
 */
#include "sets/index_fatal.hpp"

#include "api/fatal.hpp"

#include <cstdio>
#include <utility>

namespace xyzio {

void index_header_read(const index_format &format, std::string input_filename, int &item_num,
                       int &data_num)
{
  // A status holds a value only on failure, so the condition is true exactly when there is
  // something to report.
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
  // The label is printed directly against the number, so any indent, padding and equals sign must
  // be part of the format's label.
  std::printf("%s%d\n", format.count_label, item_num);
  std::printf("%s%d\n", format.items_label, data_num);
}

void index_data_print(int item_num, const int pointer[], const int data[])
{
  std::printf("\n");
  // The last column is the inclusive end: offsets 0, 3, 7 print as 0 to 2 and 3 to 6. An empty
  // item shows an end one below its start.
  for (int k = 0; k < item_num; k++)
    std::printf("  %4d    %8d  %8d\n", k, pointer[k], pointer[k + 1] - 1);

  std::printf("\n");
  for (int k = 0; k < item_num; k++) {
    std::printf("  %4d  ", k);
    // The last item reads pointer[item_num], which is why the offset array needs one more entry
    // than there are items.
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

// The point and data counts stay unnamed because the offsets alone bound what is printed.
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
