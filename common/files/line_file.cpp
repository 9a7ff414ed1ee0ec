#include "files/line_file.hpp"

#include "numbers/text_scan.hpp"

#include <climits>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xyzio {

static const std::size_t line_file_block = 64 * 1024;
// Positions within a line are ints throughout the scanners.
static const std::size_t line_file_max_line = INT_MAX;

// The buffer is set up before the source is known to open, so that a
// fault needs no special case for a missing one.
static xyzio::status line_file_start(line_file &file, const char *title, const char *filename)
{
  file.title = title;
  file.filename = filename;
  file.buffer = new (std::nothrow) char[line_file_block + line_file_slack];
  if (file.buffer == nullptr)
    return line_file_fail(file, "Not enough memory to read the input file.");
  file.capacity = line_file_block;
  return std::nullopt;
}

xyzio::status line_file_open(line_file &file, const char *title, const std::string &filename)
{
  line_file_close(file);
  file.title = title;
  file.filename = filename.c_str();
  file.input = std::fopen(filename.c_str(), "r");
  if (file.input == nullptr)
    return line_file_fail(file, "Cannot open the input file \"" + filename + "\".");
  // The blocks go straight into our own buffer.
  std::setvbuf(file.input, nullptr, _IONBF, 0);
  return line_file_start(file, title, filename.c_str());
}

xyzio::status line_file_open_text(line_file &file, const char *title, const std::string &name,
                                  std::string_view text)
{
  line_file_close(file);
  file.memory = text.data();
  file.memory_left = text.size();
  return line_file_start(file, title, name.c_str());
}

xyzio::status line_file_open_source(line_file &file, const char *title, const xyzio::source &from)
{
  if (from.in_memory)
    return line_file_open_text(file, title, from.name, from.text);
  return line_file_open(file, title, from.name);
}

void line_file_close(line_file &file)
{
  if (file.input != nullptr)
    std::fclose(file.input);
  delete[] file.buffer;
  file.input = nullptr;
  file.buffer = nullptr;
  file.memory = nullptr;
  file.memory_left = 0;
  file.capacity = file.begin = file.end = file.chunk = 0;
  file.feeds = 0;
  file.line = 0;
  file.fault = line_fault_none;
  file.at_eof = false;
}

line_file::~line_file()
{
  line_file_close(*this);
}

xyzio::error line_file_fail(const line_file &file, const std::string &explanation)
{
  xyzio::error failure;
  failure.title = file.title;
  failure.explanation = explanation;
  failure.file = file.filename;
  failure.line = file.line;
  return failure;
}

xyzio::status line_file_fault(const line_file &file)
{
  switch (file.fault) {
  case line_fault_none:
    return std::nullopt;
  case line_fault_too_long:
    return line_file_fail(file, "A line of the input file \"" + std::string(file.filename)
                                    + "\" is too long.");
  case line_fault_no_memory:
    return line_file_fail(file, "Not enough memory to read the input file.");
  case line_fault_read:
    break;
  }
  return line_file_fail(file, "Cannot read the input file \"" + std::string(file.filename) + "\".");
}

// A fault ends the reading: what follows is never handed out.
static bool line_file_stop(line_file &file, line_fault fault)
{
  file.fault = fault;
  file.at_eof = true;
  file.feeds = 0;
  file.chunk = file.end;
  return false;
}

// Makes room after the unread bytes: moves them to the front, and doubles
// the buffer when a single line fills it.  False on a fault.
static bool line_file_make_room(line_file &file)
{
  if (file.begin > 0) {
    std::memmove(file.buffer, file.buffer + file.begin, file.end - file.begin);
    file.end -= file.begin;
    file.begin = 0;
  }
  if (file.end < file.capacity)
    return true;
  if (file.capacity > line_file_max_line)
    return line_file_stop(file, line_fault_too_long);
  std::size_t capacity = 2 * file.capacity;
  char *buffer = new (std::nothrow) char[capacity + line_file_slack];
  if (buffer == nullptr)
    return line_file_stop(file, line_fault_no_memory);
  std::memcpy(buffer, file.buffer, file.end);
  delete[] file.buffer;
  file.buffer = buffer;
  file.capacity = capacity;
  return true;
}

// Up to room bytes of the file or text into to; 0 at the end.
static std::size_t line_file_read(line_file &file, char *to, std::size_t room)
{
  if (file.input != nullptr)
    return std::fread(to, 1, room, file.input);
  std::size_t got = room < file.memory_left ? room : file.memory_left;
  std::memcpy(to, file.memory, got);
  file.memory += got;
  file.memory_left -= got;
  return got;
}

bool line_file_fill(line_file &file)
{
  if (file.at_eof)
    return false;
  if (!line_file_make_room(file))
    return false;
  std::size_t got = line_file_read(file, file.buffer + file.end, file.capacity - file.end);
  if (got == 0) {
    if (file.input != nullptr && std::ferror(file.input))
      return line_file_stop(file, line_fault_read);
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

} // namespace xyzio
