// Reading a text file one line at a time, for the two-pass readers.
//
// The file is read in blocks into one buffer that holds at most the
// current line and the rest of its block; a line is handed out as a view
// into that buffer, valid until the next call.  Every failure is fatal and
// names the reading routine and the file.
#ifndef COMMON_LINE_FILE_HPP
#define COMMON_LINE_FILE_HPP

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// An open file and its line buffer.
struct line_file {
  std::FILE *input;
  const char *title;    // reading routine, for messages: "XYZ_DATA_READ"
  const char *filename; // exactly as the caller gave it
  char *buffer;
  std::size_t capacity;
  std::size_t begin;   // first byte of the next line
  std::size_t scanned; // bytes before this are known to hold no line feed
  std::size_t end;     // bytes read so far
  bool at_eof;
};

// Kinds of text line shared by the XYZ, XYZF and XYZL formats.
enum line_kind { line_comment, line_blank, line_data };

// Opens filename in text mode; "Cannot open the input file" is fatal.
// filename must outlive the line_file.
void line_file_open(line_file &file, const char *title, const std::string &filename);

// The next line without its line feed.  False at the end of the file; a
// last line without a line feed is never handed out.
bool line_file_next(line_file &file, std::string_view &text);

// The next data line, skipping comment and blank lines.
bool line_file_next_data(line_file &file, std::string_view &text);

void line_file_close(line_file &file);

// Closes the file, then ends the program with the routine's message.
[[noreturn]] void line_file_fail(line_file &file, const std::string &explanation);

// '#' in column 1: comment; nothing but spaces: blank; otherwise data.
line_kind line_classify(std::string_view text);

#endif
