#include "formats/obj_file.hpp"
#include "api/memory_refusal.hpp"

#include "files/atomic_file.hpp"
#include "files/file_bytes.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/message_text.hpp"
#include "formats/detail/text_records.hpp"
#include "numbers/blank_chars.hpp"
#include "numbers/real_text.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace xyzio {
namespace {

const char title[] = "OBJ";

// ---- reading ----

const char *skip_blanks(const char *p, const char *end)
{
  while (p != end && is_blank(*p))
    p++;
  return p;
}

const char *word_end(const char *p, const char *end)
{
  while (p != end && !is_blank(*p))
    p++;
  return p;
}

std::string quoted(const char *p, const char *end)
{
  return quoted_word(std::string_view(p, static_cast<std::size_t>(word_end(p, end) - p)));
}

// The statements passed over, as dropped names them.
enum passed {
  texture,
  normal,
  parameter,
  object,
  group,
  smoothing,
  material,
  library,
  free_form,
  unknown,
  passed_kinds
};

const char *const passed_names[passed_kinds] = {
  "texture coordinates",
  "normals",
  "parameter-space vertices",
  "object names",
  "groups",
  "smoothing groups",
  "material uses",
  "material libraries",
  "free-form statements",
  "unknown statements",
};

struct keyword {
  std::string_view word;
  passed kind;
};

// The statements of the format other than v, f, l and p.
const keyword passed_keywords[] = {
  { "vt", texture },
  { "vn", normal },
  { "vp", parameter },
  { "o", object },
  { "g", group },
  { "s", smoothing },
  { "usemtl", material },
  { "mtllib", library },
  { "cstype", free_form },
  { "deg", free_form },
  { "bmat", free_form },
  { "step", free_form },
  { "curv", free_form },
  { "curv2", free_form },
  { "surf", free_form },
  { "parm", free_form },
  { "trim", free_form },
  { "hole", free_form },
  { "scrv", free_form },
  { "sp", free_form },
  { "end", free_form },
  { "con", free_form },
  { "mg", group },
  { "bevel", material },
  { "c_interp", material },
  { "d_interp", material },
  { "lod", material },
  { "shadow_obj", material },
  { "trace_obj", material },
  { "ctech", free_form },
  { "stech", free_form },
  { "maplib", library },
  { "usemap", material },
};

passed passed_kind(std::string_view word)
{
  for (const keyword &k : passed_keywords)
    if (k.word == word)
      return k.kind;
  return unknown;
}

// A word a statement may start with: letters, digits and '_'.
bool is_statement_word(std::string_view w)
{
  for (char c : w)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// A whole number at p with an optional sign, p moved past it; false when
// there are no digits.  huge tells one too large for any reference.
inline bool whole_number(const char *&p, const char *end, long long &value, bool &huge)
{
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+'))
    p++;
  const char *digits = p;
  long long v = 0;
  for (; p != end && static_cast<unsigned>(*p - '0') < 10; p++) {
    if (v < (1LL << 40))
      v = v * 10 + (*p - '0');
    else
      huge = true;
  }
  value = negative ? -v : v;
  return p != digits;
}

// What a part of the text holds, as the first pass counts it: the
// statements that fill the mesh's arrays and the references they hold.
// Summed over the parts before one, they say where that part's points,
// faces and polylines go, and summed over all, the size of every array,
// made once (OBJ gives no counts).  A statement is counted by its words,
// so for a text read without fault the counts are exactly what the
// second pass reads; where there is a fault, that pass stops at it.
struct obj_counts {
  std::size_t lines = 0;            // lines of text
  std::size_t points = 0;           // v statements that may hold a point
  std::size_t coloured = 0;         // of them, those of six numbers
  std::size_t faces = 0;            // f statements
  std::size_t corners = 0;          // their references
  std::size_t polylines = 0;        // l statements
  std::size_t polyline_points = 0;  // their references
  std::size_t point_statements = 0; // p statements
  std::size_t normals = 0;          // vn statements that may hold a normal

  void add(const obj_counts &o)
  {
    normals += o.normals;
    lines += o.lines;
    points += o.points;
    coloured += o.coloured;
    faces += o.faces;
    corners += o.corners;
    polylines += o.polylines;
    polyline_points += o.polyline_points;
    point_statements += o.point_statements;
  }
};

// The words after a statement's keyword up to a comment: one number or
// one reference each, as vertex() and references() read them.
std::size_t word_count(const char *p, const char *end)
{
  std::size_t n = 0;
  for (;;) {
    p = skip_blanks(p, end);
    if (p == end || *p == '#')
      return n;
    p = word_end(p, end);
    n++;
  }
}

// Whether a word may start a number that vertex() reads: a digit, a
// sign, a point, or "inf" or "nan".
bool starts_number(char c)
{
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'i' || c == 'I'
         || c == 'n' || c == 'N';
}

// The words of a v statement after its keyword, as word_count counts
// them, when vertex() may read them as a point (3, 4 or 6 of them, each
// starting a number); 0 when it refuses them.  Only those are counted, so
// that a file of v lines that hold no point costs no memory for points
// (vertex() writes a point only once it has read it whole).
std::size_t point_words(const char *p, const char *end)
{
  std::size_t n = 0;
  for (;;) {
    p = skip_blanks(p, end);
    if (p == end || *p == '#')
      break;
    if (!starts_number(*p))
      return 0;
    p = word_end(p, end);
    n++;
  }
  return n == 3 || n == 4 || n == 6 ? n : 0;
}

// Counts one statement (continuations joined) into c.
void count_statement(const char *p, const char *end, obj_counts &c)
{
  p = skip_blanks(p, end);
  const char *w = word_end(p, end);
  if (w - p == 2 && p[0] == 'v' && p[1] == 'n')
    c.normals += point_words(w, end) == 3;
  if (w - p != 1)
    return;
  switch (*p) {
  case 'v': {
    const std::size_t n = point_words(w, end);
    c.points += n > 0;
    c.coloured += n == 6;
    break;
  }
  case 'f':
    c.faces++;
    c.corners += word_count(w, end);
    break;
  case 'l':
    c.polylines++;
    c.polyline_points += word_count(w, end);
    break;
  case 'p':
    c.point_statements++;
    break;
  }
}

// How a part's polylines meet those of the parts before it, for joining
// them once every part is read: a polyline that starts where the one of
// the statement just before ends continues it, and the statement just
// before may lie in an earlier part.
struct obj_polylines {
  std::size_t written = 0; // polylines, after joins inside the part
  std::size_t points = 0;  // their references
  bool leads = false;      // an l is the part's first f, l, p, o or g
  bool ends_open = false;  // the part's last f, l, p, o or g is an l
  bool settles = false;    // the part holds an f, l, p, o or g
};

// Reads the statements of one part of the text into a mesh whose arrays
// are made at their full size: the part's points, faces and polylines go
// where the counts of the parts before it (before) say.  Parts read at
// once write to places apart.
// The normals of vn statements, and the one each face corner refers to
// (-1: none), made only when the file holds vn statements (held): they
// become the mesh's normals per corner when every corner refers to one.
// A file without vn statements keeps no normals, and its normal
// references are passed over as the texture ones are.
struct obj_normals {
  bool held = false;
  std::vector<double> xyz;
  std::vector<int> corner;
};

class obj_reader {
public:
  obj_reader(const std::string &file, mesh &m, obj_normals &normals, const obj_counts &before)
      : file_(file), m_(m), normals_(normals), normal_(before.normals), point_(before.points),
        face_(before.faces), corner_(before.corners),
        polylines_(static_cast<std::int64_t>(before.polylines)),
        point_statements_(static_cast<std::int64_t>(before.point_statements)),
        line_point_(before.polyline_points), line_slot_(before.polylines + 1),
        line_first_(before.polyline_points)
  {
  }

  // One statement, continuations joined, without its line feed.
  status statement(const char *p, const char *end, long line)
  {
    line_ = line;
    p = skip_blanks(p, end);
    if (p == end || *p == '#')
      return std::nullopt;
    const char *w = word_end(p, end);
    const std::string_view word(p, static_cast<std::size_t>(w - p));
    if (word == "v")
      return vertex(w, end);
    if (word == "f")
      return face(w, end);
    if (word == "l")
      return polyline(w, end);
    if (word == "p")
      return points(w, end);
    if (word == "vn")
      return normal_statement(w, end);
    if (!is_statement_word(word))
      return fail("the line holds no OBJ statement: it starts with " + quoted(p, end));
    passed_[passed_kind(word)]++;
    if (word == "o" || word == "g")
      ends_polyline();
    return std::nullopt;
  }

  const std::int64_t *passed_counts() const { return passed_; }
  bool paused() const { return paused_; }
  std::size_t coloured() const { return coloured_; }

  obj_polylines polylines() const
  {
    return { written_polylines_, line_point_ - line_first_, leads_, open_line_, settles_ };
  }

private:
  error fail(std::string explanation, long item = -1) const
  {
    return error{ title, std::move(explanation), file_, line_, item };
  }

  // An f, p, o or g: the polyline of the statement before is not
  // continued by the next l.
  void ends_polyline()
  {
    open_line_ = false;
    settles_ = true;
  }

  status vertex(const char *p, const char *end)
  {
    const std::size_t point = point_ + 1;
    if (point > static_cast<std::size_t>(INT_MAX))
      return fail("more than " + count_text(INT_MAX) + " points");
    double v[7];
    int n = 0;
    for (;;) {
      p = skip_blanks(p, end);
      if (p == end || *p == '#')
        break;
      if (n == 7)
        return too_many_numbers(point, p, end);
      const real_read r = read_real(p, end, v[n]);
      if (r.status == real_status::no_number || (r.end != end && !is_blank(*r.end)))
        return fail("point " + count_text(point) + ": " + quoted(p, end) + " is not a number");
      if (r.status == real_status::out_of_range)
        return fail("point " + count_text(point) + " has a "
                    + (n < 3    ? "coordinate"
                       : n == 3 ? "w or colour"
                                : "colour")
                    + " that is not finite");
      p = r.end;
      n++;
    }
    if (n < 3)
      return fail("point " + count_text(point) + " has " + std::to_string(n)
                  + (n == 1 ? " number" : " numbers") + ", and a point needs x y z");
    if (n == 5 || n == 7)
      return too_many_numbers(point, p, end);
    if (3 * point_ >= m_.points.xyz.size()) {
      // Past the arrays made first: the part pauses (make_arrays).
      paused_ = true;
      return error{};
    }
    std::copy(v, v + 3, m_.points.xyz.begin() + static_cast<std::ptrdiff_t>(3 * point_));
    if (n == 6) {
      // Made only when every point has a colour: else they are dropped.
      if (!m_.colours.values.empty())
        std::copy(v + 3, v + 6,
                  m_.colours.values.begin() + static_cast<std::ptrdiff_t>(3 * point_));
      coloured_++;
    }
    point_++;
    return std::nullopt;
  }

  status normal_statement(const char *p, const char *end)
  {
    passed_[passed::normal]++;
    const std::size_t normal = normal_ + 1;
    if (normal > static_cast<std::size_t>(INT_MAX))
      return fail("more than " + count_text(INT_MAX) + " normals");
    double v[3];
    int n = 0;
    for (;;) {
      p = skip_blanks(p, end);
      if (p == end || *p == '#')
        break;
      if (n == 3)
        return fail("normal " + count_text(normal) + " has more than 3 numbers (x y z)");
      const real_read r = read_real(p, end, v[n]);
      if (r.status == real_status::no_number || (r.end != end && !is_blank(*r.end)))
        return fail("normal " + count_text(normal) + ": " + quoted(p, end) + " is not a number");
      if (r.status == real_status::out_of_range)
        return fail("normal " + count_text(normal) + " has a value that is not finite");
      p = r.end;
      n++;
    }
    if (n < 3)
      return fail("normal " + count_text(normal) + " has " + std::to_string(n)
                  + (n == 1 ? " number" : " numbers") + ", and a normal needs x y z");
    if (3 * normal_ >= normals_.xyz.size()) {
      // Past the array made first: the part pauses, as for points.
      paused_ = true;
      return error{};
    }
    std::copy(v, v + 3, normals_.xyz.begin() + static_cast<std::ptrdiff_t>(3 * normal_));
    normal_++;
    return std::nullopt;
  }

  error too_many_numbers(std::size_t point, const char *, const char *) const
  {
    return fail("point " + count_text(point)
                + " has a number count other than 3, 4 (x y z w) or 6 (x y z r g b)");
  }

  static std::string where(const char *kind, std::int64_t item, int corner)
  {
    return std::string(kind) + " " + count_text(item) + " "
           + (kind[0] == 'f' ? "corner " : "point ") + count_text(corner);
  }

  // The point a corner's text names, 0-based, and the normal, to
  // normal_out (-1 when it names none); kind and item name the statement
  // in messages.
  status reference(const char *&p, const char *end, const char *kind, std::int64_t item, int corner,
                   int &out, int &normal_out)
  {
    const char *start = p;
    long long value = 0;
    bool huge = false;
    bool sound = whole_number(p, end, value, huge);
    const char *number_end = p;
    // The texture and normal references after the point's: a/t, a//n,
    // a/t/n, each a whole number; only the texture part may be empty.
    long long normal = 0;
    bool normal_huge = false;
    const char *normal_start = nullptr;
    for (int part = 0; sound && p != end && *p == '/' && part < 2; part++) {
      p++;
      long long value_of_part = 0;
      bool huge_part = false;
      const char *part_start = p;
      if (!whole_number(p, end, value_of_part, huge_part)) {
        sound = part == 0 && p != end && *p == '/';
      } else if (part == 1) {
        normal = value_of_part;
        normal_huge = huge_part;
        normal_start = part_start;
      }
    }
    if (!sound || (p != end && !is_blank(*p)))
      return fail(where(kind, item, corner) + ": " + quoted(start, end)
                      + " is not a point reference",
                  item);
    normal_out = -1;
    if (normal_start && normals_.held) {
      const long long normal_num = static_cast<long long>(normal_);
      if (normal_huge || normal == 0 || normal > normal_num || normal < -normal_num)
        return fail(where(kind, item, corner) + " refers to normal " + std::string(normal_start, p)
                        + ", and there are " + count_text(normal_num) + " normals before it",
                    item);
      normal_out = static_cast<int>(normal > 0 ? normal - 1 : normal_num + normal);
    }
    const long long point_num = static_cast<long long>(point_);
    if (value == 0 && !huge)
      return fail(where(kind, item, corner)
                      + " refers to point 0, and references count from 1 (or back from -1)",
                  item);
    if (huge || value > point_num || value < -point_num)
      return fail(
          refers_outside(where(kind, item, corner),
                         std::string_view(start, static_cast<std::size_t>(number_end - start)),
                         point_num)
              + " before it",
          item);
    out = static_cast<int>(value > 0 ? value - 1 : point_num + value);
    return std::nullopt;
  }

  // The references of a statement written at into[at] on, at moved past
  // them, and the normals they name at normals_into[at] on (when given);
  // into has room for them (the first pass counted them), and at stays
  // below INT_MAX.
  status references(const char *p, const char *end, const char *kind, std::int64_t item, int *into,
                    std::size_t &at, int *normals_into = nullptr)
  {
    const std::size_t first = at;
    for (;;) {
      p = skip_blanks(p, end);
      if (p == end || *p == '#')
        return std::nullopt;
      if (at >= static_cast<std::size_t>(INT_MAX))
        return fail("more than " + count_text(INT_MAX) + " references", item);
      int normal = -1;
      if (status s =
              reference(p, end, kind, item, static_cast<int>(at - first) + 1, into[at], normal))
        return s;
      if (normals_into)
        normals_into[at] = normal;
      at++;
    }
  }

  // The references of an l or p statement, in refs_.
  status statement_references(const char *p, const char *end, const char *kind, std::int64_t item,
                              std::size_t &count)
  {
    refs_.resize(word_count(p, end));
    count = 0;
    return references(p, end, kind, item, refs_.data(), count);
  }

  status face(const char *p, const char *end)
  {
    const std::int64_t item = static_cast<std::int64_t>(face_) + 1;
    std::size_t at = corner_;
    // A face's corners only: the normals of polylines and points are no
    // part of the mesh.
    int *normals = normals_.corner.empty() ? nullptr : normals_.corner.data();
    if (status s = references(p, end, "face", item, m_.faces.data.data(), at, normals))
      return s;
    const std::size_t corners = at - corner_;
    if (corners < 3)
      return fail("face " + count_text(item) + " has " + std::to_string(corners)
                      + (corners == 1 ? " corner" : " corners") + ", and a face needs 3",
                  item);
    corner_ = at;
    m_.faces.pointer[++face_] = static_cast<int>(at);
    ends_polyline();
    return std::nullopt;
  }

  // The references first ... last added to the part's polylines.
  status append(const int *first, const int *last, std::int64_t item)
  {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (line_point_ + n > static_cast<std::size_t>(INT_MAX))
      return fail("more than " + count_text(INT_MAX) + " references", item);
    std::copy(first, last, m_.lines.data.begin() + static_cast<std::ptrdiff_t>(line_point_));
    line_point_ += n;
    return std::nullopt;
  }

  status polyline(const char *p, const char *end)
  {
    const std::int64_t item = ++polylines_;
    std::size_t n = 0;
    if (status s = statement_references(p, end, "polyline", item, n))
      return s;
    if (n < 2)
      return fail("polyline " + count_text(item) + " has " + std::to_string(n)
                      + (n == 1 ? " point" : " points") + ", and a polyline needs 2",
                  item);
    if (!settles_)
      leads_ = true;
    settles_ = true;
    const int *first = refs_.data();
    if (open_line_ && m_.lines.data[line_point_ - 1] == refs_.front()) {
      // Continues the polyline before it.
      if (status s = append(first + 1, first + n, item))
        return s;
      m_.lines.pointer[line_slot_ - 1] = static_cast<int>(line_point_);
      return std::nullopt;
    }
    if (status s = append(first, first + n, item))
      return s;
    m_.lines.pointer[line_slot_++] = static_cast<int>(line_point_);
    written_polylines_++;
    open_line_ = true;
    return std::nullopt;
  }

  status points(const char *p, const char *end)
  {
    ends_polyline();
    std::size_t n = 0;
    return statement_references(p, end, "points statement", ++point_statements_, n);
  }

  const std::string &file_;
  mesh &m_;
  obj_normals &normals_;
  std::size_t normal_; // normals read so far, in the whole file
  long line_ = 0;
  std::size_t point_;  // points read so far, in the whole file
  std::size_t face_;   // faces so far
  std::size_t corner_; // their references
  std::int64_t polylines_;
  std::int64_t point_statements_;
  std::size_t line_point_; // where the part's next polyline reference goes
  std::size_t line_slot_;  // where the end of its next polyline goes
  std::size_t line_first_; // where its first polyline reference went
  std::size_t written_polylines_ = 0;
  std::size_t coloured_ = 0; // points given a colour
  std::int64_t passed_[passed_kinds] = {};
  std::vector<int> refs_;
  bool paused_ = false;    // at a sound point past the arrays
  bool open_line_ = false; // the part's last f, l, p, o or g was an l
  bool leads_ = false;     // an l came before any f, p, o or g
  bool settles_ = false;   // the part holds an f, l, p, o or g
};

// Where the physical line [p, end) continues on the next: at its final
// backslash (before any '\r'), unless that backslash is in a comment (a
// path in a comment must not swallow the statement after it); null when
// it does not continue.
const char *continued(const char *p, const char *end)
{
  while (end != p && end[-1] == '\r')
    end--;
  if (end == p || end[-1] != '\\')
    return nullptr;
  return std::memchr(p, '#', static_cast<std::size_t>(end - p)) ? nullptr : end - 1;
}

// A part gives back the text it has read at least this often...
constexpr std::ptrdiff_t give_back_bytes = 1 << 19;
// ... keeping this much of it, so that no page it is still reading goes
// (a page is at most this long).
constexpr std::ptrdiff_t give_back_keep = 1 << 16;

// Calls take(first, end, line) for each statement of text, its continued
// lines joined (each backslash a blank), line numbering the lines of text
// on from its value on entry (the lines before the text); stops at the
// first failure of take and returns it.  The text read so far goes back
// to bytes as the walk goes.
template <class Take>
status each_statement(std::string_view text, const file_bytes &bytes, long &line, Take &&take)
{
  std::string joined; // a statement continued over several lines
  const char *p = text.data(), *const end = text.data() + text.size();
  const char *kept = p;
  while (p != end) {
    if (p - kept >= give_back_bytes) {
      bytes.done_with(std::string_view(kept, static_cast<std::size_t>(p - kept)));
      kept = p - give_back_keep;
    }
    const char *feed =
        static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char *stop = feed ? feed : end;
    const long first_line = ++line;
    const char *cut = continued(p, stop);
    if (!cut) {
      if (status s = take(p, stop, first_line))
        return s;
      p = feed ? feed + 1 : end;
      continue;
    }
    joined.clear();
    while (cut && feed) {
      joined.append(p, cut);
      joined += ' ';
      p = feed + 1;
      feed = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      stop = feed ? feed : end;
      line++;
      cut = continued(p, stop);
    }
    joined.append(p, cut ? cut : stop);
    if (status s = take(joined.data(), joined.data() + joined.size(), first_line))
      return s;
    p = feed ? feed + 1 : end;
  }
  return std::nullopt;
}

// A part of the text and what reading it gave.
struct obj_part {
  std::string_view text;
  obj_counts counts; // its own, from the first pass
  obj_counts before; // of the parts before it
  status fault;
  obj_polylines polylines;
  std::size_t coloured = 0;
  std::int64_t passed[passed_kinds] = {};
  bool paused = false; // at a sound point past the arrays made first
};

// The first pass: every part counts its statements; then every part
// learns what the parts before it hold, and the whole what they all do.
obj_counts count_parts(std::vector<obj_part> &parts, const file_bytes &bytes, unsigned threads)
{
  run_parts(parts.size(), threads, [&](std::size_t k) {
    obj_part &part = parts[k];
    long line = 0;
    each_statement(part.text, bytes, line, [&](const char *p, const char *end, long) -> status {
      count_statement(p, end, part.counts);
      return std::nullopt;
    });
    part.counts.lines = static_cast<std::size_t>(line);
    bytes.done_with(part.text);
  });
  obj_counts total;
  for (obj_part &part : parts) {
    part.before = total;
    total.add(part.counts);
  }
  return total;
}

// The mesh's arrays at the sizes the first pass found, for the parts'
// threads to fill (zeros_for_threads).
// With more than INT_MAX of a kind, the text is read in one part, which
// stops at the first too many.  The points are first made for no more
// than the text's bytes hold as doubles (points_made_first): a part that
// meets a sound point past them pauses, and when no fault comes before,
// the points are made whole and the paused parts read again (read_obj),
// so that short points refused near the start cost no more than the file.
void make_arrays(mesh &m, obj_normals &normals, const obj_counts &total, std::size_t bytes,
                 unsigned threads)
{
  const std::size_t most = static_cast<std::size_t>(INT_MAX);
  const bool colours = total.coloured == total.points && total.points > 0 && total.points <= most;
  const std::size_t points = static_cast<std::size_t>(points_made_first(
      bytes, static_cast<std::int64_t>(std::min(total.points, most)), colours ? 48 : 24));
  m.points.xyz = zeros_for_threads<double>(3 * points, threads);
  if (colours)
    m.colours.values = zeros_for_threads<double>(3 * points, threads);
  m.faces.pointer = zeros_for_threads<int>(std::min(total.faces, most) + 1, threads);
  m.faces.data = zeros_for_threads<int>(std::min(total.corners, most), threads);
  m.lines.pointer = zeros_for_threads<int>(std::min(total.polylines, most) + 1, threads);
  m.lines.data = zeros_for_threads<int>(std::min(total.polyline_points, most), threads);
  normals.held = total.normals > 0;
  if (normals.held) {
    // The normals as the points are: no more than the bytes hold first.
    const std::size_t first = static_cast<std::size_t>(
        points_made_first(bytes, static_cast<std::int64_t>(std::min(total.normals, most)), 24));
    normals.xyz = zeros_for_threads<double>(3 * first, threads);
    normals.corner = std::vector<int>(std::min(total.corners, most), -1);
  }
}

// The second pass: every part reads its statements into its places.  A
// fault stops the parts after it (the first fault of the file is the one
// told), not those before.
void read_parts(std::vector<obj_part> &parts, mesh &m, obj_normals &normals,
                const file_bytes &bytes, const std::string &file, unsigned threads,
                bool only_paused = false)
{
  std::atomic<std::size_t> first_fault{ parts.size() };
  run_parts(parts.size(), threads, [&](std::size_t k) {
    obj_part &part = parts[k];
    if (only_paused && !part.paused)
      return;
    part.paused = false;
    obj_reader reader(file, m, normals, part.before);
    long line = static_cast<long>(part.before.lines);
    part.fault = each_statement(part.text, bytes, line,
                                [&](const char *p, const char *end, long at) -> status {
                                  if (first_fault.load(std::memory_order_relaxed) < k)
                                    return error{}; // told by an earlier part
                                  return reader.statement(p, end, at);
                                });
    part.paused = reader.paused();
    if (part.paused)
      part.fault = std::nullopt;
    if (part.fault) {
      std::size_t was = first_fault.load();
      while (k < was && !first_fault.compare_exchange_weak(was, k)) {
      }
    }
    bytes.done_with(part.text);
    part.polylines = reader.polylines();
    part.coloured = reader.coloured();
    std::copy(reader.passed_counts(), reader.passed_counts() + passed_kinds, part.passed);
  });
}

// Whether a part paused before any part met a fault.
bool paused_first(const std::vector<obj_part> &parts)
{
  for (const obj_part &part : parts)
    if (part.fault || part.paused)
      return !part.fault;
  return false;
}

// The polylines of the parts as one list: each part's moved down after
// those before it, its first continuing the last before it where the
// file says so (an l that follows an l, across the cut, and starts where
// it ends).
void join_polylines(index_list &lines, const std::vector<obj_part> &parts)
{
  std::size_t at = 0;   // references placed
  std::size_t slot = 1; // polyline ends placed, after pointer[0]
  bool open = false;    // the last f, l, p, o or g so far is an l
  for (const obj_part &part : parts) {
    const obj_polylines &pl = part.polylines;
    const std::size_t from = part.before.polyline_points;
    const std::size_t first_slot = part.before.polylines + 1;
    const bool joins = pl.leads && open && lines.data[from] == lines.data[at - 1];
    const std::size_t skip = joins ? 1 : 0;
    const std::size_t moved = pl.points - skip;
    if (moved > 0)
      std::memmove(lines.data.data() + at, lines.data.data() + from + skip, moved * sizeof(int));
    const int shift = static_cast<int>(from + skip - at);
    for (std::size_t i = 0; i < pl.written; i++) {
      const int end = lines.pointer[first_slot + i] - shift;
      if (i == 0 && joins)
        lines.pointer[slot - 1] = end;
      else
        lines.pointer[slot++] = end;
    }
    at += moved;
    if (pl.settles)
      open = pl.ends_open;
  }
  lines.data.resize(at);
  lines.pointer.resize(slot);
  lines.data.shrink_to_fit();
  lines.pointer.shrink_to_fit();
}

// The normals per corner, when every corner of every face refers to one;
// else none, and the vn statements are dropped.  Gathered in ranges of
// corners on threads.
bool keep_normals(mesh &m, const obj_normals &normals, unsigned threads)
{
  const std::vector<int> &corner = normals.corner;
  if (corner.empty() || m.faces.data.empty())
    return false;
  if (std::find(corner.begin(), corner.end(), -1) != corner.end())
    return false;
  std::vector<double> xyz = zeros_for_threads<double>(3 * corner.size(), threads);
  const std::size_t parts = std::min(corner.size(), parts_for(24 * corner.size(), threads));
  run_parts(parts, threads, [&](std::size_t part) {
    const std::size_t first = corner.size() * part / parts;
    const std::size_t last = corner.size() * (part + 1) / parts;
    for (std::size_t c = first; c < last; c++)
      std::copy_n(normals.xyz.begin() + 3 * static_cast<std::ptrdiff_t>(corner[c]), 3,
                  xyz.begin() + 3 * static_cast<std::ptrdiff_t>(c));
  });
  m.normals.kind = normal_kind::per_corner;
  m.normals.xyz = std::move(xyz);
  return true;
}

// What the file held that the mesh does not keep.
void note_dropped(mesh &m, const std::vector<obj_part> &parts, bool normals_kept)
{
  std::size_t coloured = 0;
  std::int64_t passed[passed_kinds] = {};
  for (const obj_part &part : parts) {
    coloured += part.coloured;
    for (int k = 0; k < passed_kinds; k++)
      passed[k] += part.passed[k];
  }
  if (!m.colours.values.empty())
    m.colours.kind = colour_kind::reals;
  else if (coloured > 0)
    m.dropped.push_back({ "colours, on some points only", static_cast<std::int64_t>(coloured) });
  for (int k = 0; k < passed_kinds; k++)
    if (passed[k] > 0 && !(k == normal && normals_kept))
      m.dropped.push_back({ passed_names[k], passed[k] });
}

// ---- writing ----

// Which points no face or line uses, once every reference is checked:
// they are written as p statements, so that readers that keep only
// referenced points keep them too.
struct obj_lone_points {
  std::vector<int> points;
  status refused;
};

obj_lone_points lone_points(const mesh_checks &check)
{
  const mesh &m = check.m;
  const int point_num = m.points.count();
  std::vector<char> used(static_cast<std::size_t>(point_num), 0);
  obj_lone_points lone;
  for (const index_list *list : { &m.faces, &m.lines })
    for (int k = 0; k < list->count(); k++)
      for (int i = list->pointer[k]; i < list->pointer[k + 1]; i++) {
        const int r = list->data[i];
        if (r < 0 || r >= point_num) {
          const std::size_t item = static_cast<std::size_t>(k);
          lone.refused =
              list == &m.faces ? check.faces(item, item + 1) : check.lines(item, item + 1);
          return lone;
        }
        used[static_cast<std::size_t>(r)] = 1;
      }
  for (std::size_t i = 0; i < used.size(); i++)
    if (!used[i])
      lone.points.push_back(static_cast<int>(i));
  return lone;
}

// Coordinates and colours as the shortest text a correctly rounded
// reader reads back as the same double (or float, for float data).
void point_lines(const mesh &m, std::size_t first, std::size_t last, std::string &out)
{
  const bool colours = !m.colours.empty();
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  const bool bytes = m.colours.kind == colour_kind::bytes;
  text_room room(out, (last - first) * (2 + (colours ? 6 : 3) * text_room::real_space));
  for (std::size_t i = first; i < last; i++) {
    room.put('v');
    const double *p = &m.points.xyz[3 * i];
    for (int j = 0; j < 3; j++) {
      room.put(' ');
      room.real(p[j], m.floats);
    }
    if (colours) {
      const double *c = &m.colours.values[channels * i];
      for (int j = 0; j < 3; j++) {
        room.put(' ');
        room.real(bytes ? c[j] / 255 : c[j], false);
      }
    }
    room.put('\n');
  }
}

// Statements word a b c ... of the items first to last, references from 1.
void list_lines(const index_list &l, char word, std::size_t first, std::size_t last,
                std::string &out)
{
  const std::size_t corners = static_cast<std::size_t>(l.pointer[last] - l.pointer[first]);
  text_room room(out, (last - first) * 2 + corners * text_room::integer_space);
  for (std::size_t k = first; k < last; k++) {
    room.put(word);
    for (int i = l.pointer[k]; i < l.pointer[k + 1]; i++) {
      room.put(' ');
      room.integer(l.data[i] + std::int64_t{ 1 });
    }
    room.put('\n');
  }
}

mesh_part with_piece(mesh_part part, std::size_t piece)
{
  part.piece = piece;
  return part;
}

// vn statements of normals first to last (of the points, or the corners),
// as floats when floats.
void normal_lines(const mesh &m, bool floats, std::size_t first, std::size_t last, std::string &out)
{
  text_room room(out, (last - first) * (3 + 3 * text_room::real_space));
  for (std::size_t i = first; i < last; i++) {
    room.put("vn");
    for (std::size_t j = 0; j < 3; j++) {
      room.put(' ');
      room.real(m.normals.xyz[3 * i + j], floats);
    }
    room.put('\n');
  }
}

// f statements of faces first to last, each corner with its normal: the
// point's own (per point) or the corner's (per corner), references from 1.
void face_lines_with_normals(const mesh &m, std::size_t first, std::size_t last, std::string &out)
{
  const index_list &f = m.faces;
  const bool per_point = m.normals.kind == normal_kind::per_point;
  const std::size_t corners = static_cast<std::size_t>(f.pointer[last] - f.pointer[first]);
  text_room room(out, (last - first) * 2 + corners * (2 * text_room::integer_space + 2));
  for (std::size_t k = first; k < last; k++) {
    room.put('f');
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++) {
      room.put(' ');
      room.integer(f.data[i] + std::int64_t{ 1 });
      room.put("//");
      room.integer((per_point ? f.data[i] : i) + std::int64_t{ 1 });
    }
    room.put('\n');
  }
}

// The vn statements: one a point, checked with the points, or one a face
// corner, checked by face.
mesh_part normals_part(const mesh_checks &check)
{
  const mesh &m = check.m;
  const bool floats = check.normals_written != normal_kind::none && normals_as_floats(m);
  if (check.normals_written == normal_kind::per_point)
    return { static_cast<std::size_t>(m.points.count()),
             [&m, floats](std::size_t a, std::size_t b, std::string &out) -> status {
               normal_lines(m, floats, a, b, out);
               return std::nullopt;
             },
             std::size_t{ 1 } << 15 };
  const std::size_t faces = check.normals_written == normal_kind::per_corner
                                ? static_cast<std::size_t>(m.faces.count())
                                : 0;
  return with_piece(checked_part(check, &mesh_checks::faces, faces,
                                 [&m, floats](std::size_t a, std::size_t b, std::string &out) {
                                   normal_lines(m, floats,
                                                static_cast<std::size_t>(m.faces.pointer[a]),
                                                static_cast<std::size_t>(m.faces.pointer[b]), out);
                                 }),
                    std::size_t{ 1 } << 14);
}

// p statements of up to this many points each.
constexpr std::size_t lone_per_line = 16;

void lone_lines(const std::vector<int> &lone, std::size_t first, std::size_t last, std::string &out)
{
  text_room room(out, (last - first) * text_room::integer_space
                          + 2 * ((last - first) / lone_per_line + 1));
  for (std::size_t i = first; i < last; i += lone_per_line) {
    room.put('p');
    for (std::size_t k = i; k < std::min(last, i + lone_per_line); k++) {
      room.put(' ');
      room.integer(lone[k] + std::int64_t{ 1 });
    }
    room.put('\n');
  }
}

// The file: v, f, l and p statements, each cut into pieces made on
// several threads, the points checked as they are made.
std::vector<mesh_part> obj_parts(const mesh_checks &check, const std::vector<int> &lone)
{
  const mesh &m = check.m;
  const bool normals = check.normals_written != normal_kind::none;
  return {
    with_piece(checked_part(check, &mesh_checks::points, static_cast<std::size_t>(m.points.count()),
                            [&m](std::size_t a, std::size_t b, std::string &out) {
                              point_lines(m, a, b, out);
                            }),
               std::size_t{ 1 } << 15),
    normals_part(check),
    { static_cast<std::size_t>(m.faces.count()),
      [&m, normals](std::size_t a, std::size_t b, std::string &out) -> status {
        if (normals)
          face_lines_with_normals(m, a, b, out);
        else
          list_lines(m.faces, 'f', a, b, out);
        return std::nullopt;
      },
      std::size_t{ 1 } << 15 },
    { static_cast<std::size_t>(m.lines.count()),
      [&m](std::size_t a, std::size_t b, std::string &out) -> status {
        list_lines(m.lines, 'l', a, b, out);
        return std::nullopt;
      },
      std::size_t{ 1 } << 14 },
    // A multiple of lone_per_line, so that pieces hold whole statements.
    { lone.size(),
      [&lone](std::size_t a, std::size_t b, std::string &out) -> status {
        lone_lines(lone, a, b, out);
        return std::nullopt;
      },
      std::size_t{ 1 } << 16 },
  };
}

} // namespace

static result<mesh> read_whole(const source &from, std::size_t parts, unsigned threads)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  const file_bytes &b = bytes.value();
  threads = part_threads(threads);
  if (parts == 0)
    parts = parts_for(b.bytes().size(), threads);
  std::vector<obj_part> pieces;
  for (std::string_view text : cut_at_lines(b.bytes(), parts, true))
    pieces.push_back({ text, {}, {}, std::nullopt, {}, 0, {} });
  const obj_counts total = count_parts(pieces, b, threads);
  const std::size_t most = static_cast<std::size_t>(INT_MAX);
  if (pieces.size() > 1
      && (total.points > most || total.corners > most || total.polyline_points > most)) {
    // Too many for the arrays: one part finds the first too many.
    pieces = { { b.bytes(), total, {}, std::nullopt, {}, 0, {} } };
  }
  mesh m;
  obj_normals normals;
  make_arrays(m, normals, total, b.bytes().size(), threads);
  read_parts(pieces, m, normals, b, from.name, threads);
  if (paused_first(pieces)) {
    const std::size_t points = static_cast<std::size_t>(total.points);
    grow_points(m.points, m.colours, static_cast<std::int64_t>(std::min(points, most)));
    grow_values(normals.xyz, 3, static_cast<std::int64_t>(std::min(total.normals, most)));
    read_parts(pieces, m, normals, b, from.name, threads, true);
  }
  for (const obj_part &part : pieces)
    if (part.fault)
      return *part.fault;
  join_polylines(m.lines, pieces);
  const bool normals_kept = keep_normals(m, normals, threads);
  note_dropped(m, pieces, normals_kept);
  return m;
}

result<mesh> read_obj(const source &from, std::size_t parts, unsigned threads)
{
  return refuse_exhaustion<result<mesh>>(title, from.name, "the points and faces",
                                         [&] { return read_whole(from, parts, threads); });
}

result<mesh> read_obj(const source &from)
{
  return read_obj(from, 0, 0);
}

result<mesh> read_obj_with(const source &from, const read_options &options)
{
  return read_obj(from, 0, options.threads);
}

// The checks made before anything is written: the colours and the normals,
// and every reference (with the points no face or line uses, found on the
// way); then the file.
static status put_obj(const mesh &m, const obj_write_options & /* options */, const file_target &to)
{
  const mesh_checks check{
    m, title, to.path, m.floats, real_colours::from_0_to_1, false, normals_to_write(m, true)
  };
  if (status s = check.colours(); s || (s = check.normals()))
    return s;
  const obj_lone_points lone = lone_points(check);
  if (lone.refused)
    return lone.refused;
  return put_parts(to, title, obj_parts(check, lone.points));
}

result<std::string> obj_bytes(const mesh &m, const obj_write_options &options)
{
  return write_to_bytes(title, [&](const file_target &to) { return put_obj(m, options, to); });
}

status write_obj(const mesh &m, const std::string &path, const obj_write_options &options)
{
  return write_to_file(path, title, [&](const file_target &to) { return put_obj(m, options, to); });
}

} // namespace xyzio
