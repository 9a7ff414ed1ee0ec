#include "line_file.hpp"

#include "fatal.hpp"
#include "text_scan.hpp"

#include <climits>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

static const std::size_t line_file_block = 64 * 1024;
// Positions within a line are ints throughout the scanners.
static const std::size_t line_file_max_line = INT_MAX;

void line_file_open(line_file &file, const char *title, const std::string &filename)
{
  file = line_file{ nullptr, title, filename.c_str(), nullptr, 0, 0, 0, 0, 0, false };
  file.input = std::fopen(filename.c_str(), "r");
  if (file.input == nullptr)
    fatal(title, "Cannot open the input file \"" + filename + "\".");
  // The blocks go straight into our own buffer.
  std::setvbuf(file.input, nullptr, _IONBF, 0);
  file.buffer = new (std::nothrow) char[line_file_block + line_file_slack];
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
    file.begin = 0;
  }
  if (file.end < file.capacity)
    return;
  if (file.capacity > line_file_max_line)
    line_file_too_long(file);
  std::size_t capacity = 2 * file.capacity;
  char *buffer = new (std::nothrow) char[capacity + line_file_slack];
  if (buffer == nullptr)
    line_file_no_memory(file);
  std::memcpy(buffer, file.buffer, file.end);
  delete[] file.buffer;
  file.buffer = buffer;
  file.capacity = capacity;
}

bool line_file_fill(line_file &file)
{
  if (file.at_eof)
    return false;
  line_file_make_room(file);
  std::size_t got = std::fread(file.buffer + file.end, 1, file.capacity - file.end, file.input);
  if (got == 0) {
    if (std::ferror(file.input))
      line_file_read_error(file);
    file.at_eof = true;
  }
  file.chunk = file.end;
  file.end += got;
  // The 64 bytes after what was read are looked at too (and their bits
  // dropped); they are set, so that nothing undefined is ever read.
  std::memset(file.buffer + file.end, 0, line_file_slack);
  line_file_look(file);
  return true;
}

#ifdef __SSE2__
std::uint64_t line_feeds64(const char *p)
{
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 4; k++) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    std::uint64_t mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    bits |= mask << (16 * k);
  }
  return bits;
}
#else
std::uint64_t line_feeds64(const char *p)
{
  std::uint64_t bits = 0;
  for (int k = 0; k < 64; k++)
    bits |= static_cast<std::uint64_t>(p[k] == '\n') << k;
  return bits;
}
#endif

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
