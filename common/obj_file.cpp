/*
 * Reads OBJ text into a mesh and writes a mesh as OBJ text. On reading, read_obj cuts the bytes
 * into statements, joining continued lines, and hands each to one obj_reader, which fills its mesh
 * in file order and gives it up in finish; the first error ends the reading. References are
 * resolved at once against the points read so far, so a statement can only name points above it.
 * On writing, colours and references are checked first, then obj_parts sets out v, f, l and p
 * pieces, the last for points nothing else uses.
 */
#include "obj_file.hpp"

#include "atomic_file.hpp"
#include "file_bytes.hpp"
#include "mesh_text.hpp"
#include "message_text.hpp"
#include "real_text.hpp"
#include "text_pieces.hpp"

#include <algorithm>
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

bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

const char *skip_blanks(const char *p, const char *end)
{
  while (p != end && is_blank(*p))
    p++;
  return p;
}

// Only a blank ends a word, so a '#' inside one stays part of it: in "f 1 2 3#x" the last word is
// "3#x", which reference then refuses.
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
  // Has to stay last: it is the number of kinds, and both passed_names and the reader's counters
  // are sized by it and indexed by the kinds before it.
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
    // Digits past 2^40 are dropped and only flagged, so v stays below about 1.1e13 and cannot
    // overflow however long the text is. A number can pass 2^40 unflagged when no digit follows,
    // so the caller still compares the value with its own limit.
    if (v < (1LL << 40))
      v = v * 10 + (*p - '0');
    else
      huge = true;
  }
  value = negative ? -v : v;
  return p != digits;
}

// Turns statements into a mesh: one call of statement for each in file order, then finish once,
// which moves the mesh out. After a failed statement the mesh may hold a half-added face, so the
// reader is to be dropped, as read_obj does.
class obj_reader {
public:
  explicit obj_reader(const std::string &file) : file_(file) {}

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
    // A first word with any other character stops the reading, while a well-formed word that
    // passed_keywords does not list is just counted as unknown.
    if (!is_statement_word(word))
      return fail("the line holds no OBJ statement: it starts with " + quoted(p, end));
    passed_[passed_kind(word)]++;
    // A new object or group keeps the next polyline from joining the one before. Vertices,
    // comments and the other passed statements leave open_line_ set, so polylines still join
    // across them.
    if (word == "o" || word == "g")
      open_line_ = false;
    return std::nullopt;
  }

  mesh finish()
  {
    const std::size_t point_num = m_.points.xyz.size() / 3;
    // Colours are kept only when each point has one, since colours.values then lines up with the
    // points without gaps; otherwise they are cleared and their number goes into dropped.
    if (coloured_ == point_num && point_num > 0) {
      m_.colours.kind = colour_kind::reals;
    } else {
      m_.colours.values.clear();
      if (coloured_ > 0)
        m_.dropped.push_back(
            { "colours, on some points only", static_cast<std::int64_t>(coloured_) });
    }
    for (int k = 0; k < passed_kinds; k++)
      if (passed_[k] > 0)
        m_.dropped.push_back({ passed_names[k], passed_[k] });
    return std::move(m_);
  }

private:
  error fail(std::string explanation, long item = -1) const
  {
    return error{ title, std::move(explanation), file_, line_, item };
  }

  status vertex(const char *p, const char *end)
  {
    std::vector<double> &xyz = m_.points.xyz;
    const std::size_t point = xyz.size() / 3 + 1;
    if (point > static_cast<std::size_t>(INT_MAX))
      return fail("more than " + count_text(INT_MAX) + " points");
    double v[7];
    int n = 0;
    for (;;) {
      p = skip_blanks(p, end);
      if (p == end || *p == '#')
        break;
      // Checked before read_real writes to v[n], so an eighth number never lands outside the
      // array.
      if (n == 7)
        return too_many_numbers(point, p, end);
      const real_read r = read_real(p, end, v[n]);
      // The number has to fill its word: "1.5x" reads as 1.5 with the end at x and is refused.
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
    xyz.insert(xyz.end(), v, v + 3);
    if (n == 6) {
      // Pads with zeros for earlier points that had no colour, so this one lands at its own place:
      // if points 1 and 2 are plain and point 3 is coloured, the size becomes 6 and the colour
      // fills 6 to 8.
      m_.colours.values.resize(3 * (point - 1));
      m_.colours.values.insert(m_.colours.values.end(), v + 3, v + 6);
      coloured_++;
    }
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

  // The point a corner's text names, 0-based; kind and item name the
  // statement in messages.
  status reference(const char *&p, const char *end, const char *kind, std::int64_t item, int corner,
                   int &out)
  {
    const char *start = p;
    long long value = 0;
    bool huge = false;
    bool sound = whole_number(p, end, value, huge);
    const char *number_end = p;
    // The texture and normal references after the point's: a/t, a//n,
    // a/t/n, each a whole number; only the texture part may be empty.
    for (int part = 0; sound && p != end && *p == '/' && part < 2; part++) {
      // In "3//7" the first pass finds no digits but a second slash, so the text stays sound and
      // the second pass reads 7. "3/" and "3/4/" end without digits and are refused; in "3/4/5/6"
      // the third slash is left over and fails the test after the loop.
      p++;
      long long ignored;
      bool ignored_huge = false;
      if (!whole_number(p, end, ignored, ignored_huge))
        sound = part == 0 && p != end && *p == '/';
    }
    if (!sound || (p != end && !is_blank(*p)))
      return fail(where(kind, item, corner) + ": " + quoted(start, end)
                      + " is not a point reference",
                  item);
    const long long point_num = static_cast<long long>(m_.points.xyz.size() / 3);
    if (value == 0 && !huge)
      return fail(where(kind, item, corner)
                      + " refers to point 0, and references count from 1 (or back from -1)",
                  item);
    if (huge || value > point_num || value < -point_num)
      return fail(where(kind, item, corner) + " refers to point " + std::string(start, number_end)
                      + ", and there are " + count_text(point_num) + " points before it",
                  item);
    // With 8 points read, 8 and -1 both give 7, and 1 and -8 give 0. The result fits an int
    // because vertex stops at INT_MAX points.
    out = static_cast<int>(value > 0 ? value - 1 : point_num + value);
    return std::nullopt;
  }

  // The references of a statement added to the end of into, which holds
  // no more than INT_MAX of them.
  status references(const char *p, const char *end, const char *kind, std::int64_t item,
                    std::vector<int> &into)
  {
    const std::size_t first = into.size();
    for (;;) {
      p = skip_blanks(p, end);
      if (p == end || *p == '#')
        return std::nullopt;
      if (into.size() >= static_cast<std::size_t>(INT_MAX))
        return fail("more than " + count_text(INT_MAX) + " references", item);
      int r = 0;
      if (status s = reference(p, end, kind, item, static_cast<int>(into.size() - first) + 1, r))
        return s;
      into.push_back(r);
    }
  }

  status append(index_list &list, const int *first, const int *last, std::int64_t item)
  {
    if (list.data.size() + static_cast<std::size_t>(last - first)
        > static_cast<std::size_t>(INT_MAX))
      return fail("more than " + count_text(INT_MAX) + " references", item);
    list.data.insert(list.data.end(), first, last);
    return std::nullopt;
  }

  status face(const char *p, const char *end)
  {
    index_list &faces = m_.faces;
    const std::int64_t item = faces.count() + 1;
    // The corners go straight into faces.data, with no copy. Until the push to faces.pointer below
    // they belong to no face, and pointer.back() still marks where they begin, which gives the
    // corner count.
    if (status s = references(p, end, "face", item, faces.data))
      return s;
    const std::size_t corners = faces.data.size() - static_cast<std::size_t>(faces.pointer.back());
    if (corners < 3)
      return fail("face " + count_text(item) + " has " + std::to_string(corners)
                      + (corners == 1 ? " corner" : " corners") + ", and a face needs 3",
                  item);
    faces.pointer.push_back(static_cast<int>(faces.data.size()));
    open_line_ = false;
    return std::nullopt;
  }

  status polyline(const char *p, const char *end)
  {
    index_list &lines = m_.lines;
    // Counts l statements, not lines in the mesh, because a joined statement adds no new line;
    // messages thus number polylines as the file has them.
    const std::int64_t item = ++polylines_;
    refs_.clear();
    if (status s = references(p, end, "polyline", item, refs_))
      return s;
    if (refs_.size() < 2)
      return fail("polyline " + count_text(item) + " has " + std::to_string(refs_.size())
                      + (refs_.size() == 1 ? " point" : " points") + ", and a polyline needs 2",
                  item);
    const int *first = refs_.data();
    if (open_line_ && lines.data.back() == refs_.front()) {
      // Continues the polyline before it.
      if (status s = append(lines, first + 1, first + refs_.size(), item))
        return s;
      lines.pointer.back() = static_cast<int>(lines.data.size());
      return std::nullopt;
    }
    if (status s = append(lines, first, first + refs_.size(), item))
      return s;
    lines.pointer.push_back(static_cast<int>(lines.data.size()));
    open_line_ = true;
    return std::nullopt;
  }

  // The references are only checked; refs_ is scratch and nothing is added to the mesh, where the
  // points already stand.
  status points(const char *p, const char *end)
  {
    open_line_ = false;
    refs_.clear();
    return references(p, end, "points statement", ++point_statements_, refs_);
  }

  // Held by reference, so the name passed in has to outlive the reader.
  const std::string &file_;
  long line_ = 0;
  mesh m_;
  std::size_t coloured_ = 0; // points given a colour
  std::int64_t passed_[passed_kinds] = {};
  std::vector<int> refs_;
  std::int64_t polylines_ = 0;
  std::int64_t point_statements_ = 0;
  bool open_line_ = false; // the statement before was a polyline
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
  // The result points at the backslash itself, so the text up to it is what the line adds. A '#'
  // anywhere before it stops the joining, even within a word.
  return std::memchr(p, '#', static_cast<std::size_t>(end - p)) ? nullptr : end - 1;
}

// ---- writing ----

// Which points no face or line uses, once every reference is checked:
// they are written as p statements, so that readers that keep only
// referenced points keep them too.
struct obj_lone_points {
  // In rising order, and complete only when refused is empty: lone_points returns at the first bad
  // reference, before it fills this.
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
        // Tested before r is used as an index into used. The one item at fault then goes through
        // mesh_checks, whose status becomes the refusal.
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
  // An upper estimate: v and the line feed make the 2, and real_space has to cover one number with
  // the blank before it.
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
        // Bytes are brought to the range 0 to 1, so 51 is written as 0.2. Colours are written as
        // doubles whatever m.floats says.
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

// p statements of up to this many points each.
constexpr std::size_t lone_per_line = 16;

void lone_lines(const std::vector<int> &lone, std::size_t first, std::size_t last, std::string &out)
{
  // For 35 points, 35 / 16 + 1 = 3 statements of 16, 16 and 3 points, each with 2 characters for p
  // and the line feed.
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
  // The functions keep references to the mesh, check and lone, so these have to live until the
  // pieces are made. The v part comes first because read_obj accepts only references to points
  // already read. Faces and lines are not checked here: lone_points has gone through their
  // references before.
  const mesh &m = check.m;
  return {
    { static_cast<std::size_t>(m.points.count()),
      [&check](std::size_t a, std::size_t b, std::string &out) -> status {
        if (status s = check.points(a, b))
          return s;
        point_lines(check.m, a, b, out);
        return std::nullopt;
      },
      std::size_t{ 1 } << 15 },
    { static_cast<std::size_t>(m.faces.count()),
      [&m](std::size_t a, std::size_t b, std::string &out) -> status {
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

result<mesh> read_obj(const source &from)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  const std::string_view b = bytes.value().bytes();
  obj_reader reader(from.name);
  std::string joined; // a statement continued over several lines
  const char *p = b.data(), *const end = b.data() + b.size();
  long line = 0;
  while (p != end) {
    const char *feed =
        static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char *stop = feed ? feed : end;
    // A joined statement is reported at the line it starts on, while line goes on counting the
    // lines it takes in.
    const long first_line = ++line;
    const char *cut = continued(p, stop);
    if (!cut) {
      if (status s = reader.statement(p, stop, first_line))
        return *s;
      p = feed ? feed + 1 : end;
      continue;
    }
    joined.clear();
    while (cut && feed) {
      // The blank stands in for the backslash and line feed, so "f 1 2\" followed by "3" gives "f
      // 1 2 3" and not "f 1 23".
      joined.append(p, cut);
      joined += ' ';
      p = feed + 1;
      feed = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      stop = feed ? feed : end;
      line++;
      cut = continued(p, stop);
    }
    // When cut is still set here, the file ends in a backslash with no line feed after it; the
    // backslash is left out.
    joined.append(p, cut ? cut : stop);
    if (status s = reader.statement(joined.data(), joined.data() + joined.size(), first_line))
      return *s;
    p = feed ? feed + 1 : end;
  }
  return reader.finish();
}

// The checks made before anything is written: the colours, and every
// reference (with the points no face or line uses, found on the way).
static status check_before_writing(const mesh_checks &check, obj_lone_points &lone)
{
  if (status s = check.colours())
    return s;
  lone = lone_points(check);
  return lone.refused;
}

result<std::string> obj_text(const mesh &m)
{
  const mesh_checks check{ m, title, "", m.floats };
  obj_lone_points lone;
  if (status s = check_before_writing(check, lone))
    return *s;
  return text_in_parts(obj_parts(check, lone.points));
}

status write_obj(const mesh &m, const std::string &path)
{
  const mesh_checks check{ m, title, path, m.floats };
  obj_lone_points lone;
  if (status s = check_before_writing(check, lone))
    return s;
  // check and lone are locals that the parts refer to, so the parts have to be used up within this
  // call.
  return write_parts(path, title, obj_parts(check, lone.points));
}

} // namespace xyzio
