// What the viewers read without complaint but a writer of the file would
// hardly mean, found in the lines that the library's readers note as out
// of the usual shape, with the library's scanners.
#ifndef XYZKIT_DATA_WARNINGS_HPP
#define XYZKIT_DATA_WARNINGS_HPP

#include "api/xyzio_read.hpp"

#include <cstddef>
#include <string>
#include <vector>

enum class warning_kind {
  reference_not_whole, // a face or line word that is no integer as a whole: "3,4", "1+2"
  no_digits,           // a coordinate without mantissa digits, read as 0: ".", "E5"
  empty_field,         // separators with nothing between them: "1,,3"
  two_numbers,         // one word read as two coordinates: "0.1.2", "1-2"
  sign_apart,          // a sign and its digits apart: "- 2"
  not_finite,          // a coordinate read as infinity or not a number: "1.7e309"
};

// "reference_not_whole", ...: the kind's name in info's output.
const char *warning_kind_name(warning_kind kind);

struct warning {
  std::string file;
  long line = 0;
  warning_kind kind = warning_kind::reference_not_whole;
  std::string text;            // the words concerned, as written
  std::vector<double> read_as; // the line's values as the viewers read them
  bool read_as_cut = false;    // the line holds more than read_as_limit of them
};

// The first warnings of a file and how many it has in all.
struct warning_list {
  std::vector<warning> shown;
  long total = 0;
};

// At most this many values of a line are kept in read_as.
const std::size_t read_as_limit = 16;

// What a reading of the point file notes (xyzio::line_note), looked at
// for warnings that go into list; lines that do not scan are the viewers'
// errors, not warnings.  keep: the most warnings kept in shown.  Only a
// regular file is looked at (nothing for a pipe or a device); filename
// and list must outlive the note.
xyzio::line_note point_warning_note(const std::string &filename, std::size_t keep,
                                    warning_list &list);

// The same for a face or line file.
xyzio::line_note index_warning_note(const std::string &filename, std::size_t keep,
                                    warning_list &list);

#endif
