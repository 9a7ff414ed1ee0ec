// Pieces shared by the readers and writers of the text mesh formats (OFF,
// ASCII PLY): a cursor that walks the bytes a line at a time, integers
// with the leading '+' those files' writers put, counts written with
// thousands separators for the messages, and the checks every writer
// makes before it writes.
#ifndef XYZIO_MESH_TEXT_HPP
#define XYZIO_MESH_TEXT_HPP

#include "message_text.hpp"
#include "xyzio_error.hpp"
#include "xyzio_mesh.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace xyzio {

// Walks text forward: at is where the reading is, line its line from 1.
struct text_cursor {
  const char *at;
  const char *end;
  long line = 1;

  // Past spaces, tabs and carriage returns, not past the end of the line.
  void skip_blanks()
  {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\f' || *at == '\v'))
      at++;
  }
  // Whether only blanks remain on the line (a comment character, when
  // comment is not 0, ends it too).
  bool line_done(char comment = 0)
  {
    skip_blanks();
    return at == end || *at == '\n' || (comment != 0 && *at == comment);
  }
  // To the start of the next line (or the end); at its end already, the
  // common case once a record is read, no search is made.
  void next_line()
  {
    if (at < end && *at == '\n') {
      at++;
      line++;
      return;
    }
    next_line_searched();
  }
  void next_line_searched();
  // The next word of the line (empty at its end), and past it.
  std::string_view word();
};

// An integer word: digits with an optional sign ('+' too), and nothing
// after them up to a blank; false when the text is no such integer or
// is beyond the range of std::int64_t.  Inline for the common short
// unsigned words of face lists; the rest is read by read_integer_slowly.
bool read_integer_slowly(text_cursor &text, std::int64_t &value);

inline bool read_integer(text_cursor &text, std::int64_t &value)
{
  text.skip_blanks();
  const char *p = text.at;
  std::int64_t v = 0;
  int n = 0;
  while (p < text.end && n < 18 && static_cast<unsigned char>(*p - '0') < 10) {
    v = 10 * v + (*p++ - '0');
    n++;
  }
  if (n == 0 || n == 18 || (p < text.end && *p != ' ' && *p != '\n' && *p != '\t' && *p != '\r'))
    return read_integer_slowly(text, value);
  value = v;
  text.at = p;
  return true;
}

// The refusal of a reader: title, the reason, the file, the line (0: none).
inline error mesh_error(const std::string &title, std::string reason, const std::string &file,
                        long line = 0)
{
  return error{ title, std::move(reason), file, line };
}

// Before a writer writes: every coordinate finite (and a finite float when
// written as one), every reference to a point that is there.
status check_mesh_for_writing(const mesh &m, const std::string &title, const std::string &path,
                              bool as_float);

// Appends the shortest text of v (as a float or a double) that a
// correctly rounded reader reads back as v.
void append_real(std::string &out, double v, bool as_float);

// The text of n items made by part(begin, end, out) over ranges of them,
// on several threads when there are many, joined in order.
std::string text_in_parts(std::size_t n,
                          const std::function<void(std::size_t, std::size_t, std::string &)> &part);

} // namespace xyzio

#endif
