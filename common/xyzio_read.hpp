// Reading the three formats into owned data, from a file or from text in
// memory, with every failure handed back as an error value: the title
// and explanation the viewers print for it, the file and the line.
//
// Each reading is the viewers' own two passes, a count and then a fill at
// the exact size; the named readers (xyz_io.hpp, index_io.hpp) are these
// same passes with the error passed on to the fatal message.
#ifndef XYZIO_READ_HPP
#define XYZIO_READ_HPP

#include "xyzio_data.hpp"
#include "xyzio_error.hpp"

#include <string>
#include <string_view>

namespace xyzio {

// Where a reading gets its bytes: the file of that name, or, when
// in_memory, text, with name standing for the file in messages.
struct source {
  std::string name;
  bool in_memory = false;
  std::string_view text;
};

source file_source(std::string filename);
source text_source(std::string_view text, std::string name);

// The points of an XYZ file.
result<point_set> read_points(const source &from);
result<point_set> read_points(const std::string &filename);

// The faces (XYZF) or lines (XYZL) of an index file, references as
// written.
result<index_list> read_index(index_kind kind, const source &from);
result<index_list> read_index(index_kind kind, const std::string &filename);

// The two passes on their own, for callers with arrays of their own.
// count_points gives the number of data lines; fill_points scans the
// first point_num of them into xyz (3 doubles each) and leaves the
// points of a file that ends early as they were.
status count_points(const source &from, int &point_num);
status fill_points(const source &from, int point_num, double xyz[]);

// count_index gives the number of data lines and of their words;
// fill_index fills pointer (item_num + 1) and data (data_num).
status count_index(index_kind kind, const source &from, int &item_num, int &data_num);
status fill_index(index_kind kind, const source &from, int item_num, int data_num, int pointer[],
                  int data[]);

} // namespace xyzio

#endif
