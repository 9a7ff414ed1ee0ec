#include "line_file.hpp"

#include "fatal.hpp"
#include "text_scan.hpp"

#include <climits>
#include <cstring>
#include <new>

static const std::size_t line_file_block = 256 * 1024;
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
    line_file_fail(file, "A line of the input file \"" + std::string(file.filename) + "\" is too long.");
  std::size_t capacity = 2 * file.capacity;
  char *buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr)
    line_file_fail(file, "Not enough memory to read the input file.");
  std::memcpy(buffer, file.buffer, file.end);
  delete[] file.buffer;
  file.buffer = buffer;
  file.capacity = capacity;
}

static void line_file_fill(line_file &file)
{
  line_file_make_room(file);
  std::size_t got = std::fread(file.buffer + file.end, 1, file.capacity - file.end, file.input);
  if (got == 0) {
    if (std::ferror(file.input))
      line_file_fail(file, "Cannot read the input file \"" + std::string(file.filename) + "\".");
    file.at_eof = true;
  }
  file.end += got;
}

bool line_file_next(line_file &file, std::string_view &text)
{
  for (;;) {
    const char *start = file.buffer + file.scanned;
    const void *lf = std::memchr(start, '\n', file.end - file.scanned);
    if (lf != nullptr) {
      const char *stop = static_cast<const char *>(lf);
      std::size_t length = static_cast<std::size_t>(stop - (file.buffer + file.begin));
      if (length > line_file_max_line)
        line_file_fail(file, "A line of the input file \"" + std::string(file.filename) + "\" is too long.");
      text = std::string_view(file.buffer + file.begin, length);
      file.begin += length + 1;
      file.scanned = file.begin;
      return true;
    }
    file.scanned = file.end;
    if (file.at_eof)
      return false;
    line_file_fill(file);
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
  if (s_len_trim(text) == 0)
    return line_blank;
  return line_data;
}
