// The XYZF face file and the XYZL line file: one face (line) per data
// line, written as the point indices of its corners (vertices), separated
// by spaces.  The line rules are those of the XYZ file.  Read in two
// passes into an index list: item_num faces (lines), data_num items in
// all, an offset array of item_num + 1 ints and the items themselves.
//
// The XYZF and XYZL routines are one implementation; they differ only in
// the names that their messages and printouts carry (index_format).
#ifndef XYZIO_SETS_INDEX_FATAL_HPP
#define XYZIO_SETS_INDEX_FATAL_HPP

#include "api/xyzio_read.hpp"

#include <string>

namespace xyzio {

// Counts the data lines and their words.  A file that cannot be opened
// or read, or counts beyond 32 bits, are fatal.
void index_header_read(const index_format &format, std::string input_filename, int &item_num,
                       int &data_num);

// Fills pointer[0..item_num] and data[0..data_num-1] from the first
// item_num data lines.  Fatal: the file cannot be opened or read, it ends
// early, a line does not scan as integers, or it no longer holds data_num
// items.
void index_data_read(const index_format &format, std::string input_filename, int item_num,
                     int data_num, int pointer[], int data[]);

void index_header_print(const index_format &format, int point_num, int item_num, int data_num);
void index_data_print(int item_num, const int pointer[], const int data[]);

} // namespace xyzio

void xyzf_header_read(std::string input_filename, int &face_num, int &face_data_num);
void xyzf_data_read(std::string input_filename, int face_num, int face_data_num, int face_pointer[],
                    int face_data[]);
void xyzf_header_print(int point_num, int face_num, int face_data_num);
void xyzf_data_print(int point_num, int face_num, int face_data_num, const int face_pointer[],
                     const int face_data[]);

void xyzl_header_read(std::string input_filename, int &line_num, int &line_data_num);
void xyzl_data_read(std::string input_filename, int line_num, int line_data_num, int line_pointer[],
                    int line_data[]);
void xyzl_header_print(int point_num, int line_num, int line_data_num);
void xyzl_data_print(int point_num, int line_num, int line_data_num, const int line_pointer[],
                     const int line_data[]);

#endif
