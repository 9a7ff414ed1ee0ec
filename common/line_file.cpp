#include "line_file.hpp"

#include "fatal.hpp"
#include "text_scan.hpp"

#include <climits>
#include <cstring>
#include <new>

static const std::size_t line_file_block = 64 * 1024;
// Positions within a line are ints throughout the scanners.
static const std::size_t line_file_max_line = INT_MAX;

void line_file_open(line_file &file, const char *title, const std::string &filename)
{
  file = line_file{ nullptr, title, filename.c_str(), nullptr, 0, 0, 0, 0, false };
  file.input = std::fopen(filename.c_str(), "r");
  if (file.input == nullptr)
    fatal(title, "Cannot open the input file \"" + filename + "\".");
  // The blocks go straight into our own buffer.
  std::setvbuf(file.input, nullptr, _IONBF, 0);
  file.buffer = new (std::nothrow) char[line_file_block];
  if (file.buffer == nullptr)
    line_file_fail(file, "Not enough memory to read the input file.");
  file.capacity = line_file_block;
}

void line_file_close(line_file &file)
{
  if (file.input != nullptr)
    std::fclose(file.input);
  delete[] file.buffer;
  file.input = nullptr;
  file.buffer = nullptr;
}

void line_file_fail(line_file &file, const std::string &explanation)
{
  const char *title = file.title;
  line_file_close(file);
  fatal(title, explanation);
}

// The messages are built out of the way of the line loop, so that the
// loop itself stays small.
[[noreturn]] __attribute__((noinline)) static void line_file_too_long(line_file &file)
{
  line_file_fail(file,
                 "A line of the input file \"" + std::string(file.filename) + "\" is too long.");
}

[[noreturn]] __attribute__((noinline)) static void line_file_no_memory(line_file &file)
{
  line_file_fail(file, "Not enough memory to read the input file.");
}

[[noreturn]] __attribute__((noinline)) static void line_file_read_error(line_file &file)
{
  line_file_fail(file, "Cannot read the input file \"" + std::string(file.filename) + "\".");
}

// Makes room after the unread bytes: moves them to the front, and doubles
// the buffer when a single line fills it.
static void line_file_make_room(line_file &file)
{
  if (file.begin > 0) {
    std::memmove(file.buffer, file.buffer + file.begin, file.end - file.begin);
    file.end -= file.begin;
    file.scanned -= file.begin;
    file.begin = 0;
  }
  if (file.end < file.capacity)
    return;
  if (file.capacity > line_file_max_line)
    line_file_too_long(file);
  std::size_t capacity = 2 * file.capacity;
  char *buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr)
    line_file_no_memory(file);
  std::memcpy(buffer, file.buffer, file.end);
  delete[] file.buffer;
  file.buffer = buffer;
  file.capacity = capacity;
}

// Reads the next block after the unread bytes, all of which are known to
// hold no line feed.  False at the end of the file.
__attribute__((noinline)) static bool line_file_fill(line_file &file)
{
  file.scanned = file.end;
  if (file.at_eof)
    return false;
  line_file_make_room(file);
  std::size_t got = std::fread(file.buffer + file.end, 1, file.capacity - file.end, file.input);
  if (got == 0) {
    if (std::ferror(file.input))
      line_file_read_error(file);
    file.at_eof = true;
  }
  file.end += got;
  return true;
}

bool line_file_next(line_file &file, std::string_view &text)
{
  for (;;) {
    const char *start = file.buffer + file.scanned;
    const void *lf = std::memchr(start, '\n', file.end - file.scanned);
    if (lf != nullptr) {
      const char *first = file.buffer + file.begin;
      std::size_t length = static_cast<std::size_t>(static_cast<const char *>(lf) - first);
      if (length > line_file_max_line)
        line_file_too_long(file);
      text = std::string_view(first, length);
      file.begin += length + 1;
      file.scanned = file.begin;
      return true;
    }
    if (!line_file_fill(file))
      return false;
  }
}

bool line_file_next_data(line_file &file, std::string_view &text)
{
  while (line_file_next(file, text))
    if (line_classify(text) == line_data)
      return true;
  return false;
}

line_kind line_classify(std::string_view text)
{
  if (!text.empty() && text[0] == '#')
    return line_comment;
  // Most lines end in something other than a space: data, with no need
  // to trim.
  if (!text.empty() && text.back() != ' ')
    return line_data;
  if (s_len_trim(text) == 0)
    return line_blank;
  return line_data;
}
