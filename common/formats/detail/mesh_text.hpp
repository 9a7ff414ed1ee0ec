// Pieces shared by the readers and writers of the text mesh formats (OFF,
// ASCII PLY): a cursor that walks the bytes a line at a time, integers
// with the leading '+' those files' writers put, counts written with
// thousands separators for the messages, the checks every writer makes
// before it writes, and the parts every writer's file is made of.
#ifndef XYZIO_FORMATS_DETAIL_MESH_TEXT_HPP
#define XYZIO_FORMATS_DETAIL_MESH_TEXT_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "formats/detail/message_text.hpp"
#include "numbers/blank_chars.hpp"
#include "numbers/real_text.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xyzio {

// Walks text forward: at is where the reading is, line its line from 1.
struct text_cursor {
  const char *at;
  const char *end;
  long line = 1;

  // Past spaces, tabs and carriage returns, not past the end of the line.
  void skip_blanks()
  {
    while (at < end && is_blank(*at))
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
  // Past white space, line ends included, for formats whose words may
  // stand on any line (ASCII STL).
  void skip_white()
  {
    for (skip_blanks(); at < end && *at == '\n'; skip_blanks()) {
      at++;
      line++;
    }
  }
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
  if (n == 0 || n == 18 || (p < text.end && !is_white(*p)))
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

// What the real colours of a format may be: any finite value (OFF, PLY),
// or from 0 to 1 (OBJ, whose readers take them so).
enum class real_colours { finite, from_0_to_1 };

// What a writer checks of what it writes, so that its reader reads back
// what it wrote: every coordinate finite (and one a float holds,
// float_holds, when written as one), the colours one for each point, each
// colour value a byte (an integer from 0 to 255) or a real as reals says,
// every reference to a point that is there.  By ranges, so that each
// piece of a file checks the items it writes, on its thread, and a mesh
// refused half way writes nothing all the same; the first fault by
// point (its coordinates, then its normal, then its colour), then face
// (its references, then its corners' normals), then line is the one told.
// The normals written (normals_written: none, or the kind of the mesh's)
// must be finite (written as floats only when each one is a float:
// normals_as_floats).  Errors titled title, naming path; a point's with the
// point as item.
struct mesh_checks {
  const mesh &m;
  std::string title;
  std::string path;
  bool as_float;
  real_colours reals = real_colours::finite;
  bool alpha_written = true; // the alpha, where the colours have one, is written
  normal_kind normals_written = normal_kind::none;

  status colours() const; // before any point is written
  status normals() const; // the same: as many normals as the kind says
  // The coordinates and the colour values of points first to last.
  status points(std::size_t first, std::size_t last) const;
  // The coordinates of point k alone (a writer that writes no colours).
  status coordinates(std::size_t k) const;
  // Every reference of faces (lines) first to last, numbered from 0 as
  // the mesh holds them: "face 7 corner 2 refers to point 9, and there
  // are 8 points".
  status faces(std::size_t first, std::size_t last) const;
  // A point's refusal: "point K has " and what.
  error point_error(std::size_t k, const std::string &what) const;
  status lines(std::size_t first, std::size_t last) const;
};

// Why a coordinate cannot be written ("is not finite", ...: the end of
// "point N has a coordinate that ..."), as a float when as_float; null
// when it can.
const char *coordinate_fault(double v, bool as_float);

// The normals of m a writer writes: per point ones always, per corner
// ones where the format holds them (corners); none otherwise.
normal_kind normals_to_write(const mesh &m, bool corners);

// Whether a writer writes the normals as floats: when the mesh's points
// are floats and every normal value is a float (NaN counted as one), so
// that none is cut; else as doubles.
bool normals_as_floats(const mesh &m);

// "point 7 has a coordinate that " and why, a fault coordinate_fault tells.
std::string coordinate_refusal(std::size_t point, const char *why);

// Appends the shortest text of v (as a float or a double) that a
// correctly rounded reader reads back as v.
void append_real(std::string &out, double v, bool as_float);

// Room for size more bytes at the end of out, to be filled through the
// pointer returned (a binary record, whose size is known).
inline char *append_room(std::string &out, std::size_t size)
{
  const std::size_t at = out.size();
  out.resize(at + size);
  return &out[at];
}

// Text written in place at the end of out, without an append for each
// value of a hot loop: room for at most most bytes is made, the caller
// writes through it, and out is cut to what was written when the room
// goes.  most must hold all that is written (a real takes at most
// real_space bytes, an integer integer_space, each with a blank).
class text_room {
public:
  static constexpr std::size_t real_space = real_text_max + 1;
  static constexpr std::size_t integer_space = 21;

  text_room(std::string &out, std::size_t most) : out_(out)
  {
    const std::size_t start = out.size();
    out.resize(start + most);
    at_ = &out[start];
  }
  text_room(const text_room &) = delete;
  text_room &operator=(const text_room &) = delete;
  ~text_room() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

  void put(char c) { *at_++ = c; }
  void put(std::string_view s)
  {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  // As append_real writes it.
  void real(double v, bool as_float)
  {
    at_ = as_float ? write_real(static_cast<float>(v), at_) : write_real(v, at_);
  }
  void integer(std::int64_t v) { at_ = std::to_chars(at_, at_ + integer_space, v).ptr; }
  // The text written since mark (a pointer from here()).
  std::string_view since(const char *mark) const
  {
    return std::string_view(mark, static_cast<std::size_t>(at_ - mark));
  }
  const char *here() const { return at_; }

private:
  std::string &out_;
  char *at_;
};

// The lines of faces first to last as OFF and ASCII PLY hold them: the
// corner count, then the 0-based references, one blank between.
void index_lines(const index_list &f, std::size_t first, std::size_t last, std::string &out);

// A run of like items of a file (its points, its faces, ...): make
// appends the text or bytes of items first to last (not included) to
// out, and is called on several threads at once for ranges of piece
// items, so it must only read what they share.
// A refusal of make (a check of mesh_checks) stops the file.
struct mesh_part {
  std::size_t items = 0;
  std::function<status(std::size_t first, std::size_t last, std::string &out)> make;
  std::size_t piece = 32768; // below this many a thread costs more than it saves
};

// A part of bytes given whole (a header, a closing line).
mesh_part fixed_part(std::string bytes);

// A part of items whose every range is first held to check, a check of
// mesh_checks (&mesh_checks::points, ...), then written by write.
using range_check = status (mesh_checks::*)(std::size_t first, std::size_t last) const;
using range_text = std::function<void(std::size_t first, std::size_t last, std::string &out)>;
mesh_part checked_part(const mesh_checks &checks, range_check check, std::size_t items,
                       range_text write);

// The bytes of the parts, one after the other, made in pieces on several
// threads when there are many and handed to take in their order, so
// that only a few pieces are held at any time.
status text_in_parts(const std::vector<mesh_part> &parts,
                     const std::function<status(std::string_view)> &take);

// The same joined into one string: the file in memory.
result<std::string> text_in_parts(const std::vector<mesh_part> &parts);

// The text of n items made by part(begin, end, out) over ranges of them,
// as one part of the above.
std::string text_in_parts(std::size_t n,
                          const std::function<void(std::size_t, std::size_t, std::string &)> &part);

// The parts as the file at path, written whole or not at all
// (atomic_file.hpp); errors titled title.
status write_parts(const std::string &path, const std::string &title,
                   const std::vector<mesh_part> &parts);

// Where a writer's file goes: the file at path, written whole or not at
// all, or, when bytes is given, the end of *bytes (path is then empty:
// the errors name no file).
struct file_target {
  const std::string &path;
  std::string *bytes = nullptr;
};

// The parts to the target; errors titled title.
status put_parts(const file_target &to, const std::string &title,
                 const std::vector<mesh_part> &parts);

// Every format's writer has one shape: a function that checks the mesh
// and puts its file's parts to a target (put_parts), called by its two
// public forms through these, write_FORMAT(m, path, options) and
// FORMAT_bytes(m, options).  Running out of memory, or of threads, is a
// refusal titled title ("out of memory while making the file's contents").
using format_writer = std::function<status(const file_target &to)>;
status write_to_file(const std::string &path, const std::string &title, const format_writer &write);
result<std::string> write_to_bytes(const std::string &title, const format_writer &write);

} // namespace xyzio

#endif
