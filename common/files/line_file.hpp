// Reading a text file one line at a time, for the two-pass readers.
//
// The file, or a text in memory, is read in blocks into one buffer that
// holds at most the current line and the rest of its block; a line is
// handed out as a view into that buffer, valid until the next call.  A
// failure ends the reading and is handed back as an error value that
// names the reading routine, the file and the line.
#ifndef XYZIO_FILES_LINE_FILE_HPP
#define XYZIO_FILES_LINE_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_read.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace xyzio {

// What stopped a reading before the end of the file.
enum line_fault { line_fault_none, line_fault_too_long, line_fault_no_memory, line_fault_read };

// An open file (or text) and its line buffer; closed when it goes.
struct line_file {
  std::FILE *input = nullptr; // null when the text is in memory
  const char *memory = nullptr;
  std::size_t memory_left = 0;
  const char *title = "";    // reading routine, for messages: "XYZ_DATA_READ"
  const char *filename = ""; // exactly as the caller gave it
  char *buffer = nullptr;    // capacity bytes, then line_file_slack more
  std::size_t capacity = 0;
  std::size_t begin = 0;   // first byte of the next line
  std::size_t end = 0;     // bytes read so far
  std::size_t chunk = 0;   // the 64 bytes from here on are looked at
  std::uint64_t feeds = 0; // bit k: a line feed not yet handed out at chunk + k
  long line = 0;           // lines handed out so far: the number of the last one
  line_fault fault = line_fault_none;
  bool at_eof = false;

  line_file() = default;
  line_file(const line_file &) = delete;
  line_file &operator=(const line_file &) = delete;
  ~line_file();
};

// The buffer reaches this far past its capacity, so that 64 bytes can
// always be looked at from any chunk before the end of what was read.
const std::size_t line_file_slack = 64;

// Kinds of text line shared by the XYZ, XYZF and XYZL formats.
enum line_kind { line_comment, line_blank, line_data };

// Opens filename in text mode; the error is "Cannot open the input file".
// filename must outlive the line_file.
xyzio::status line_file_open(line_file &file, const char *title, const std::string &filename);

// Reads text in memory as the file name says; name must outlive the
// line_file, and so must text.
xyzio::status line_file_open_text(line_file &file, const char *title, const std::string &name,
                                  std::string_view text);

// The next line without its line feed.  False at the end of the file or
// on a fault (line_file_fault tells which); a last line without a line
// feed is never handed out.
inline bool line_file_next(line_file &file, std::string_view &text);

// The next data line, skipping comment and blank lines.
inline bool line_file_next_data(line_file &file, std::string_view &text);

// Opens the file or the text in memory that from names.
xyzio::status line_file_open_source(line_file &file, const char *title, const xyzio::source &from);

void line_file_close(line_file &file);

// The error of the reading routine about the last line handed out.
xyzio::error line_file_fail(const line_file &file, const std::string &explanation);

// Nothing when the file was read to its end, else the error of its fault.
xyzio::status line_file_fault(const line_file &file);

// '#' in column 1: comment; nothing but spaces: blank; otherwise data.
line_kind line_classify(std::string_view text);

// Reads the next block after the unread bytes, all of which are known to
// hold no line feed, and looks at its first chunk.  False at the end of
// the file or on a fault.
bool line_file_fill(line_file &file);

// Bit k set when byte k of the 64 from p on is a line feed.
std::uint64_t line_feeds64(const char *p);

// Looks at the 64 bytes from chunk on: feeds gets the line feeds among
// the bytes read so far.
inline void line_file_look(line_file &file);

// ---------------------------------------------------------------- inline
// A line costs a few instructions beyond finding its line feed, so the
// step from line to line is written here, where the readers' loops can
// take it in.  Line feeds are found 64 bytes at a time, as bits; only
// reading a block leaves the loop.

inline void line_file_look(line_file &file)
{
  file.feeds = line_feeds64(file.buffer + file.chunk);
  if (file.end - file.chunk < 64)
    file.feeds &= (std::uint64_t{ 1 } << (file.end - file.chunk)) - 1;
}

inline bool line_file_next(line_file &file, std::string_view &text)
{
  for (;;) {
    if (file.feeds != 0) {
      // The buffer never grows past 2^31 bytes, so a line found in it is
      // never longer than INT_MAX.
      std::size_t feed = file.chunk + static_cast<std::size_t>(__builtin_ctzll(file.feeds));
      file.feeds &= file.feeds - 1;
      text = std::string_view(file.buffer + file.begin, feed - file.begin);
      file.begin = feed + 1;
      file.line++;
      return true;
    }
    file.chunk += 64;
    if (file.chunk >= file.end) {
      if (!line_file_fill(file))
        return false;
      continue;
    }
    line_file_look(file);
  }
}

inline bool line_file_next_data(line_file &file, std::string_view &text)
{
  while (line_file_next(file, text)) {
    // Most lines start with something other than '#' and end in something
    // other than a space: data, with no need to look further.
    if (!text.empty() && text[0] != '#' && text.back() != ' ')
      return true;
    if (line_classify(text) == line_data)
      return true;
  }
  return false;
}

} // namespace xyzio

#endif
