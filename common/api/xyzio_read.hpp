// Reading the three formats into owned data, from a file or from text in
// memory, with every failure handed back as an error value: the title
// and explanation the viewers print for it, the file and the line.
//
// Each reading is the viewers' own two passes, a count and then a fill at
// the exact size; the named readers (sets/xyz_fatal.hpp, sets/index_fatal.hpp) are these
// same passes with the error passed on to the fatal message.
#ifndef XYZIO_API_XYZIO_READ_HPP
#define XYZIO_API_XYZIO_READ_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"

#include <functional>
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

// How the readers of the mesh formats (OFF, PLY, OBJ, STL) read: on at
// most threads threads, the calling one among them.  0 takes the count in
// the environment's XYZIO_THREADS (a whole number from 1), else one
// thread for each processor the process may run on, at most 16.  Any
// count gives the same mesh or the same error.
struct read_options {
  unsigned threads = 0;
};

// Told, during a reading, of each data line read but not in the usual
// shape: the number of the line (from 1, comments and blanks counted) and
// its text, valid for the call only.  The usual shape of a point line is
// that of s_to_r8vec_usual; of a face or line line, spaces and runs of up
// to nine digits.  A line of the usual shape holds nothing its writer
// would hardly mean, so only the others need a closer look.
using line_note = std::function<void(long line, std::string_view text)>;

// The points of an XYZ file.
result<point_set> read_points(const source &from);
result<point_set> read_points(const source &from, const line_note &note);
result<point_set> read_points(const std::string &filename);

// The faces (XYZF) or lines (XYZL) of an index file, references as
// written.
result<index_list> read_index(index_kind kind, const source &from);
result<index_list> read_index(index_kind kind, const source &from, const line_note &note);
result<index_list> read_index(index_kind kind, const std::string &filename);

// The titles and labels of one side of the index family (XYZF, XYZL):
// its messages and printouts carry them.
struct index_format {
  const char *header_title; // "XYZF_HEADER_READ"
  const char *data_title;   // "XYZF_DATA_READ"
  const char *count_label;  // "  Number of faces      = "
  const char *items_label;  // "  Number of face items = "
};

extern const index_format xyzf_format;
extern const index_format xyzl_format;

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

// The passes of the index readers for either side of the family.
status count_index(const index_format &format, const source &from, int &item_num, int &data_num);
status fill_index(const index_format &format, const source &from, int item_num, int data_num,
                  int pointer[], int data[]);

} // namespace xyzio

#endif
