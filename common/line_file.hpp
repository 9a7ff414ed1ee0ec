// Reading a text file one line at a time, for the two-pass readers.
//
// The file is read in blocks into one buffer that holds at most the
// current line and the rest of its block; a line is handed out as a view
// into that buffer, valid until the next call.  Every failure is fatal and
// names the reading routine and the file.
#ifndef COMMON_LINE_FILE_HPP
#define COMMON_LINE_FILE_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// An open file and its line buffer.
struct line_file {
  std::FILE *input;
  const char *title;    // reading routine, for messages: "XYZ_DATA_READ"
  const char *filename; // exactly as the caller gave it
  char *buffer;         // capacity bytes, then line_file_slack more
  std::size_t capacity;
  std::size_t begin;   // first byte of the next line
  std::size_t end;     // bytes read so far
  std::size_t chunk;   // the 64 bytes from here on are looked at
  std::uint64_t feeds; // bit k: a line feed not yet handed out at chunk + k
  bool at_eof;
};

// The buffer reaches this far past its capacity, so that 64 bytes can
// always be looked at from any chunk before the end of what was read.
const std::size_t line_file_slack = 64;

// Kinds of text line shared by the XYZ, XYZF and XYZL formats.
enum line_kind { line_comment, line_blank, line_data };

// Opens filename in text mode; "Cannot open the input file" is fatal.
// filename must outlive the line_file.
void line_file_open(line_file &file, const char *title, const std::string &filename);

// The next line without its line feed.  False at the end of the file; a
// last line without a line feed is never handed out.
inline bool line_file_next(line_file &file, std::string_view &text);

// The next data line, skipping comment and blank lines.
inline bool line_file_next_data(line_file &file, std::string_view &text);

void line_file_close(line_file &file);

// Closes the file, then ends the program with the routine's message.
[[noreturn]] void line_file_fail(line_file &file, const std::string &explanation);

// '#' in column 1: comment; nothing but spaces: blank; otherwise data.
line_kind line_classify(std::string_view text);

// Reads the next block after the unread bytes, all of which are known to
// hold no line feed, and looks at its first chunk.  False at the end of
// the file.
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

#endif
