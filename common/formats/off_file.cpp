#include "formats/off_file.hpp"
#include "api/memory_refusal.hpp"

#include "files/atomic_file.hpp"
#include "files/file_bytes.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/text_records.hpp"
#include "numbers/real_text.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace xyzio {
namespace {

const std::string title = "OFF";

// A reading of the header, or of a part of the body.
struct off_reading {
  text_cursor t;
  const std::string &file;
  bool colours = false;
  bool normals = false;
  std::int64_t extra_values = 0; // points with values after x y z that OFF has no use for
  std::int64_t face_colours = 0;
  std::int64_t short_faces = 0;

  error fail(const std::string &reason) const { return mesh_error(title, reason, file, t.line); }
};

// The next line that holds more than blanks and a comment; false at the
// end of the file.
bool next_data_line(text_cursor &t)
{
  while (t.at < t.end) {
    if (!t.line_done('#'))
      return true;
    t.next_line();
  }
  return false;
}

bool word_ends(const text_cursor &t, const char *p)
{
  return p == t.end || is_white(*p) || *p == '#';
}

// A real of the line; no_number when there is none or it is followed by
// more than a blank.
real_status line_real(text_cursor &t, double &v)
{
  if (t.line_done('#'))
    return real_status::no_number;
  real_read r = read_real(t.at, t.end, v);
  if (r.status == real_status::no_number || !word_ends(t, r.end))
    return real_status::no_number;
  t.at = r.end;
  return r.status;
}

status read_keyword(off_reading &r)
{
  if (!next_data_line(r.t))
    return r.fail("the file is empty: it has no OFF header");
  std::string_view w = r.t.word();
  if (w == "OFF" || w == "COFF" || w == "NOFF" || w == "CNOFF") {
    r.colours = w[0] == 'C';
    r.normals = w.find('N') != std::string_view::npos;
  } else if (w.size() > 3 && w.substr(w.size() - 3) == "OFF") {
    return r.fail("the header " + shown_word(w) + " is not read: OFF, COFF, NOFF and CNOFF are");
  } else {
    return r.fail("the file does not start with an OFF header");
  }
  text_cursor look = r.t;
  if (look.word() == "BINARY")
    return r.fail("a binary OFF is not read: only the text form is");
  return std::nullopt;
}

status read_counts(off_reading &r, std::int64_t &points, std::int64_t &faces)
{
  // The counts may follow the keyword on its line.
  if (r.t.line_done('#')) {
    r.t.next_line();
    if (!next_data_line(r.t))
      return r.fail("the file ends before the counts of points and faces");
  }
  std::int64_t edges = 0;
  if (!read_integer(r.t, points) || !read_integer(r.t, faces) || points < 0 || faces < 0)
    return r.fail("the counts line needs the numbers of points and faces (and of edges)");
  if (!r.t.line_done('#') && !read_integer(r.t, edges))
    return r.fail("the counts line needs the numbers of points and faces (and of edges)");
  if (!r.t.line_done('#'))
    return r.fail("the counts line has more than three numbers");
  // A file that cannot hold as many is read to where it ends, and the
  // refusal tells how far it got.  A point takes 6 bytes of text at least
  // ("0 0 0\n"), a face 2 ("0\n").
  const std::int64_t left = r.t.end - r.t.at;
  if ((points > INT_MAX || faces > INT_MAX) && points <= left / 6 && faces <= left / 2)
    return r.fail("more than 2,147,483,647 points or faces");
  r.t.next_line();
  return std::nullopt;
}

// Colour text with no point or exponent (no "nan" or "inf" either):
// integers from 0 to 255, the colour's bytes.
bool integer_text(const char *first, const char *last)
{
  for (const char *p = first; p < last; p++)
    if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'n' || *p == 'N')
      return false;
  return true;
}

status read_colour(off_reading &r, std::int64_t k, point_colours &c, double *out)
{
  const bool first = k == 0;
  r.t.skip_blanks();
  const char *start = r.t.at;
  double v[4];
  int n = 0;
  while (n < 4 && line_real(r.t, v[n]) == real_status::ok)
    n++;
  if (first)
    c.kind = integer_text(start, r.t.at) ? colour_kind::bytes : colour_kind::reals;
  if (n < 3 || !r.t.line_done('#'))
    return r.fail("point " + std::to_string(k) + " needs a colour of 3 or 4 values after its "
                  + (r.normals ? "normal" : "x y z"));
  if (first)
    c.alpha = n == 4;
  if (n != c.channels())
    return r.fail("point " + std::to_string(k) + " has a colour of " + std::to_string(n)
                  + " values, and point 0 one of " + std::to_string(c.channels()));
  for (int j = 0; j < n; j++) {
    bool fits = c.kind == colour_kind::bytes ? v[j] >= 0 && v[j] <= 255 && v[j] == std::floor(v[j])
                                             : std::isfinite(v[j]);
    if (!fits)
      return r.fail("point " + std::to_string(k) + " has a colour value that is not "
                    + (c.kind == colour_kind::bytes
                           ? "an integer from 0 to 255, as the first point's"
                           : "finite"));
    out[j] = v[j];
  }
  return std::nullopt;
}

// Point k, on the line at the cursor: its x y z to xyz, its normal (NOFF)
// to normal, its colour (of the kind c tells, point 0's) to colour.
status read_point(off_reading &r, std::int64_t k, double *xyz, double *normal, point_colours &c,
                  double *colour)
{
  for (int j = 0; j < 3; j++) {
    double v = 0;
    real_status s = line_real(r.t, v);
    if (s == real_status::out_of_range)
      return r.fail("point " + std::to_string(k) + " has a coordinate that is not finite");
    if (s != real_status::ok)
      return r.fail("point " + std::to_string(k) + " needs three coordinates");
    xyz[j] = v;
  }
  if (r.normals)
    for (int j = 0; j < 3; j++) {
      double v = 0;
      real_status s = line_real(r.t, v);
      if (s == real_status::out_of_range)
        return r.fail("point " + std::to_string(k) + " has a normal value that is not finite");
      if (s != real_status::ok)
        return r.fail("point " + std::to_string(k) + " needs a normal after its x y z");
      normal[j] = v;
    }
  if (r.colours)
    return read_colour(r, k, c, colour);
  if (!r.t.line_done('#'))
    r.extra_values++;
  return std::nullopt;
}

// Face k, on the line at the cursor, kept by part p (its corners read
// into few, or into many past few_corners).
constexpr std::int64_t few_corners = 255;

status read_face(off_reading &r, std::int64_t k, std::int64_t point_num, int *few,
                 std::vector<int> &many, face_part &p, index_list &faces)
{
  std::int64_t n = 0;
  if (!read_integer(r.t, n) || n < 0)
    return r.fail("face " + std::to_string(k) + " needs its number of corners first");
  many.clear();
  for (std::int64_t j = 0; j < n; j++) {
    std::int64_t v = 0;
    if (r.t.line_done('#'))
      return r.fail("face " + std::to_string(k) + " ends after " + std::to_string(j) + " of its "
                    + std::to_string(n) + " corners");
    if (!read_integer(r.t, v))
      return r.fail("face " + std::to_string(k) + " corner " + std::to_string(j + 1)
                    + " is not an integer");
    if (v < 0 || v >= point_num)
      return r.fail(corner_refers_outside("face", k, j + 1, v, point_num));
    if (j < few_corners)
      few[j] = static_cast<int>(v);
    else if (j == few_corners)
      many.assign(few, few + few_corners);
    if (j >= few_corners)
      many.push_back(static_cast<int>(v));
  }
  if (!r.t.line_done('#'))
    r.face_colours++;
  if (n < 3) {
    r.short_faces++;
    return std::nullopt;
  }
  if (p.corners + n > static_cast<std::int64_t>(INT_MAX))
    return r.fail("more than 2,147,483,647 face corners");
  keep_face(faces, p, k, n <= few_corners ? few : many.data(), static_cast<std::size_t>(n));
  return std::nullopt;
}

// What the header tells of the body, and what is made of it.
struct off_body {
  const std::string &file;
  bool colours;
  bool normals;
  std::int64_t point_num; // as the counts line declares
  std::int64_t face_num;
  point_colours kind;          // point 0's colour kind, values empty
  std::int64_t point_room = 0; // the points record_room finds room for

  // The records the counts declare (held at what an int64 holds: counts
  // too large for the file are refused once it ends).
  std::int64_t record_num() const
  {
    return point_num > INT64_MAX - face_num ? INT64_MAX : point_num + face_num;
  }
};

// What one part found.
struct off_part {
  status failure;
  long more_line = 0;  // of a record after the last face, when the part holds one
  bool paused = false; // at a sound point past the arrays (points_made_first)
  face_part faces;
  std::int64_t extra_values = 0;
  std::int64_t face_colours = 0;
  std::int64_t short_faces = 0;
};

// The records of one part, each to its place in m.
void read_part(const off_body &o, const record_part &part, off_part &out, mesh &m)
{
  off_reading r{ part.cursor(), o.file, o.colours, o.normals };
  point_colours c = o.kind;
  const std::size_t channels = static_cast<std::size_t>(c.channels());
  const std::size_t room = m.points.xyz.size() / 3;
  int few[few_corners];
  std::vector<int> many;
  std::int64_t k = part.first_record;
  for (; next_data_line(r.t); k++) {
    if (k >= o.record_num()) {
      out.more_line = r.t.line;
      break;
    }
    status s;
    if (k < o.point_num && static_cast<std::size_t>(k) >= room) {
      // Past the arrays: paused, or past the room, where a record before
      // it is refused (record_room).
      double xyz[3], normal[3], colour[4];
      s = read_point(r, k, xyz, normal, c, colour);
      if (!s) {
        out.paused = k < o.point_room;
        break;
      }
    } else if (k < o.point_num) {
      const std::size_t i = static_cast<std::size_t>(k);
      // No colours, no array to point into.
      double *colour = o.colours ? m.colours.values.data() + channels * i : nullptr;
      double *normal = o.normals ? m.normals.xyz.data() + 3 * i : nullptr;
      s = read_point(r, k, m.points.xyz.data() + 3 * i, normal, c, colour);
    } else {
      s = read_face(r, k - o.point_num, o.point_num, few, many, out.faces, m.faces);
    }
    if (s) {
      out.failure = std::move(s);
      break;
    }
    r.t.next_line();
  }
  out.extra_values = r.extra_values;
  out.face_colours = r.face_colours;
  out.short_faces = r.short_faces;
}

std::int64_t clamp(std::int64_t v, std::int64_t low, std::int64_t high)
{
  return std::max(low, std::min(v, high));
}

// The face records of each part.
std::vector<off_part> parts_for_faces(const off_body &o, const std::vector<record_part> &parts)
{
  std::vector<off_part> out(parts.size());
  const std::int64_t last = o.record_num();
  for (std::size_t i = 0; i < parts.size(); i++) {
    const std::int64_t a = clamp(parts[i].first_record, o.point_num, last);
    const std::int64_t b = clamp(parts[i].first_record + parts[i].records, o.point_num, last);
    out[i].faces.first = a - o.point_num;
    out[i].faces.count = b - a;
  }
  return out;
}

// Whether a part paused before any part met a fault.
bool paused_first(const std::vector<off_part> &found)
{
  for (const off_part &f : found)
    if (f.failure || f.paused)
      return !f.failure;
  return false;
}

// Whether the first face is a triangle: the faces are then written in place.
bool triangles_first(const off_body &o, const std::vector<record_part> &parts)
{
  text_cursor t = cursor_at_record(parts, o.point_num, '#');
  std::int64_t n = 0;
  return read_integer(t, n) && n == 3;
}

// The points the arrays make room for (record_room): a point takes two
// bytes a value at least ("0 0 0\n").
std::int64_t room_for_points(const off_body &o, const std::vector<record_part> &parts)
{
  const std::size_t values = 3 + (o.normals ? 3 : 0) + (o.colours ? 3 : 0);
  return record_room(parts, 0, o.point_num, 2 * values, '#', [&](std::int64_t k, text_cursor t) {
    off_reading r{ t, o.file, o.colours, o.normals };
    point_colours c = o.kind;
    double xyz[3], normal[3], colour[4];
    return !read_point(r, k, xyz, normal, c, colour);
  });
}

// The triangles the arrays make room for, of faces: one takes 8 bytes at
// least ("3 0 0 0\n"); the faces past them are kept aside.
std::int64_t room_for_triangles(const off_body &o, const std::vector<record_part> &parts,
                                std::int64_t faces)
{
  if (faces == 0 || !triangles_first(o, parts))
    return 0;
  return record_room(parts, o.point_num, faces, 8, '#', [&](std::int64_t k, text_cursor t) {
    off_reading r{ t, o.file, o.colours, o.normals };
    int few[few_corners];
    std::vector<int> many;
    face_part scratch;
    index_list none;
    return !read_face(r, k - o.point_num, o.point_num, few, many, scratch, none);
  });
}

// Point 0's colour kind, before the parts read their points with it.
status read_colour_kind(off_body &o, const std::vector<record_part> &parts)
{
  off_reading r{ cursor_at_record(parts, 0, '#'), o.file, o.colours, o.normals };
  double xyz[3], normal[3], colour[4];
  return read_point(r, 0, xyz, normal, o.kind, colour);
}

result<mesh> read_body(off_body o, std::string_view body, long line, const file_bytes &bytes,
                       unsigned threads)
{
  const std::vector<record_part> parts = count_records(body, line, '#', threads, &bytes);
  const std::int64_t records = records_of(parts);
  const std::int64_t faces = clamp(records - o.point_num, 0, o.face_num);
  if (o.colours && std::min(o.point_num, records) > 0)
    if (status s = read_colour_kind(o, parts))
      return *s;
  o.point_room = room_for_points(o, parts);
  const std::int64_t points =
      points_made_first(bytes_of(parts), o.point_room,
                        8 * (3 + (o.normals ? 3 : 0) + (o.colours ? o.kind.channels() : 0)));
  mesh m;
  m.points.xyz = zeros_for_threads<double>(3 * static_cast<std::size_t>(points), threads);
  if (o.colours) {
    m.colours.kind = o.kind.kind;
    m.colours.alpha = o.kind.alpha;
    m.colours.values =
        zeros_for_threads<double>(static_cast<std::size_t>(o.kind.channels() * points), threads);
  }
  if (o.normals) {
    m.normals.kind = normal_kind::per_point;
    m.normals.xyz = zeros_for_threads<double>(3 * static_cast<std::size_t>(points), threads);
  }
  make_room_for_triangles(m.faces, room_for_triangles(o, parts, faces), threads);
  std::vector<off_part> found = parts_for_faces(o, parts);
  run_parts(parts.size(), threads, [&](std::size_t i) {
    read_part(o, parts[i], found[i], m);
    bytes.done_with(parts[i].text);
  });
  if (paused_first(found)) {
    grow_points(m.points, m.colours, o.point_room);
    grow_values(m.normals.xyz, 3, o.point_room);
    const std::vector<off_part> fresh = parts_for_faces(o, parts);
    run_parts(parts.size(), threads, [&](std::size_t i) {
      if (!found[i].paused)
        return;
      found[i] = fresh[i];
      read_part(o, parts[i], found[i], m);
      bytes.done_with(parts[i].text);
    });
  }
  for (const off_part &f : found)
    if (f.failure)
      return *f.failure;
  if (records < o.point_num)
    return mesh_error(title,
                      "the file ends after " + count_text(records) + " of "
                          + count_text(o.point_num) + " points",
                      o.file, end_line_of(parts));
  if (faces < o.face_num)
    return mesh_error(title,
                      "the file ends after " + count_text(faces) + " of " + count_text(o.face_num)
                          + " faces",
                      o.file, end_line_of(parts));
  for (const off_part &f : found)
    if (f.more_line > 0)
      return mesh_error(
          title, "more after the " + count_text(o.face_num) + " faces the counts line declares",
          o.file, f.more_line);
  std::vector<face_part> kept;
  for (off_part &f : found)
    kept.push_back(std::move(f.faces));
  if (!join_faces(m.faces, kept)) {
    if (parts.size() > 1)
      return read_body(o, body, line, bytes, 1);
    return mesh_error(title, "more than 2,147,483,647 face corners", o.file);
  }
  std::int64_t extra_values = 0, face_colours = 0, short_faces = 0;
  for (const off_part &f : found) {
    extra_values += f.extra_values;
    face_colours += f.face_colours;
    short_faces += f.short_faces;
  }
  if (extra_values > 0)
    m.dropped.push_back(dropped_part{ "values after a point's x y z", extra_values });
  if (face_colours > 0)
    m.dropped.push_back(dropped_part{ "face colours", face_colours });
  if (short_faces > 0)
    m.dropped.push_back(dropped_part{ "faces of fewer than 3 corners", short_faces });
  return m;
}

} // namespace

static result<mesh> read_whole(const source &from, const read_options &options)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  std::string_view all = bytes.value().bytes();
  off_reading r{ text_cursor{ all.data(), all.data() + all.size() }, from.name };
  if (status s = read_keyword(r))
    return *s;
  off_body o{ from.name, r.colours, r.normals, 0, 0, point_colours{} };
  if (status s = read_counts(r, o.point_num, o.face_num))
    return *s;
  const std::string_view body(r.t.at, static_cast<std::size_t>(r.t.end - r.t.at));
  return read_body(o, body, r.t.line, bytes.value(), part_threads(options.threads));
}

result<mesh> read_off_with(const source &from, const read_options &options)
{
  return refuse_exhaustion<result<mesh>>(title, from.name, "the points and faces",
                                         [&] { return read_whole(from, options); });
}

result<mesh> read_off(const source &from)
{
  return read_off_with(from, read_options{});
}

namespace {

// normals: the normals after x y z, as floats when normal_floats.
void point_lines(const mesh &m, bool normals, bool normal_floats, std::size_t first,
                 std::size_t last, std::string &out)
{
  const bool colours = !m.colours.empty();
  const std::size_t channels = colours ? static_cast<std::size_t>(m.colours.channels()) : 0;
  // A real colour may take ".0" after its text.
  text_room room(out, (last - first)
                          * ((normals ? 6 : 3) * text_room::real_space
                             + channels * (text_room::real_space + 2) + 1));
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++) {
      if (j > 0)
        room.put(' ');
      room.real(m.points.xyz[3 * i + j], m.floats);
    }
    for (std::size_t j = 0; j < 3 && normals; j++) {
      room.put(' ');
      room.real(m.normals.xyz[3 * i + j], normal_floats);
    }
    for (std::size_t c = 0; c < channels; c++) {
      room.put(' ');
      double v = m.colours.values[channels * i + c];
      if (m.colours.kind == colour_kind::bytes) {
        room.integer(static_cast<int>(v));
      } else {
        // Reals keep a point, or a reader takes them for bytes.
        const char *start = room.here();
        room.real(v, false);
        if (room.since(start).find_first_of(".eE") == std::string_view::npos)
          room.put(".0");
      }
    }
    room.put('\n');
  }
}

// The file: its header, then the point lines and the face lines, each
// piece checked as it is made.
std::vector<mesh_part> off_parts(const mesh_checks &check)
{
  const mesh &m = check.m;
  const bool normals = check.normals_written == normal_kind::per_point;
  std::string header = std::string(m.colours.empty() ? "" : "C") + (normals ? "N" : "") + "OFF\n"
                       + std::to_string(m.points.count()) + " " + std::to_string(m.faces.count())
                       + " 0\n";
  const bool floats = normals && normals_as_floats(m);
  const range_text points = [&m, normals, floats](std::size_t a, std::size_t b, std::string &out) {
    point_lines(m, normals, floats, a, b, out);
  };
  const range_text faces = [&m](std::size_t a, std::size_t b, std::string &out) {
    index_lines(m.faces, a, b, out);
  };
  return {
    fixed_part(std::move(header)),
    checked_part(check, &mesh_checks::points, static_cast<std::size_t>(m.points.count()), points),
    checked_part(check, &mesh_checks::faces, static_cast<std::size_t>(m.faces.count()), faces)
  };
}

status put_off(const mesh &m, const off_write_options & /* options */, const file_target &to)
{
  const mesh_checks check{
    m, title, to.path, m.floats, real_colours::finite, true, normals_to_write(m, false)
  };
  if (status s = check.colours(); s || (s = check.normals()))
    return s;
  return put_parts(to, title, off_parts(check));
}

} // namespace

result<std::string> off_bytes(const mesh &m, const off_write_options &options)
{
  return write_to_bytes(title, [&](const file_target &to) { return put_off(m, options, to); });
}

status write_off(const mesh &m, const std::string &path, const off_write_options &options)
{
  return write_to_file(path, title, [&](const file_target &to) { return put_off(m, options, to); });
}

} // namespace xyzio
