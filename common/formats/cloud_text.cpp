/*
 * Reads and writes point clouds as text, one point a line, as XYZN, XYZRGB or PTS. A read first
 * settles the shape of a line, from the kind or, for pts, from the first point's line. It then
 * counts the records, sizes the arrays to them and parses the parts of the text on several
 * threads, each filling its own stretch of the arrays. A write checks the mesh and builds a list
 * of parts, which goes to a string or to a file.
 */
#include "formats/cloud_text.hpp"

#include "files/file_bytes.hpp"
#include "formats/detail/cloud_values.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/text_records.hpp"
#include "numbers/real_text.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace xyzio {
namespace {

const char *title_of(cloud_text_kind kind)
{
  return kind == cloud_text_kind::xyzn     ? "XYZN"
         : kind == cloud_text_kind::xyzrgb ? "XYZRGB"
                                           : "PTS";
}

// What a line holds: its values, and where the colours are (0: none).
struct line_shape {
  int values = 3;
  int colour_at = 0;
  bool reals = false; // colours from 0 to 1, else integers 0 to 255
  bool normals = false;
  bool intensity = false;
};

struct reading {
  std::string title;
  const std::string &file;
  line_shape shape;

  error fail(const std::string &reason, long line) const
  {
    return mesh_error(title, reason, file, line);
  }
};

// A number has to reach the end of its word: 12abc is refused rather than taken as 12.
bool word_ends(const text_cursor &t, const char *p)
{
  return p == t.end || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
}

// Point k on the line at t.
status read_point(text_cursor &t, const reading &r, std::size_t k, double *xyz, double *rgb,
                  double *normal)
{
  const line_shape &s = r.shape;
  for (int j = 0; j < s.values; j++) {
    t.skip_blanks();
    double v = 0;
    const real_read rr = read_real(t.at, t.end, v);
    if (rr.status == real_status::no_number || !word_ends(t, rr.end)) {
      if (t.line_done())
        return r.fail("point " + std::to_string(k) + " has " + std::to_string(j) + " values, not "
                          + std::to_string(s.values),
                      t.line);
      return r.fail("point " + std::to_string(k) + " value " + std::to_string(j + 1)
                        + " is not a number",
                    t.line);
    }
    t.at = rr.end;
    if (j < 3) {
      if (rr.status == real_status::out_of_range)
        return r.fail("point " + std::to_string(k) + " has a coordinate that is not finite",
                      t.line);
      xyz[j] = v;
    } else if (s.normals) {
      normal[j - 3] = v;
    } else if (s.colour_at == 0) {
      // A pts line's intensity: the mesh holds none, so it is read as a
      // number and counted as dropped.
    } else if (j >= s.colour_at) {
      // A whole number is one equal to its floor: 128 passes, 128.5 and 256 do not. With seven
      // values the colours start at index 4, so the intensity at index 3 reaches no branch and is
      // only parsed.
      const bool fits = s.reals ? v >= 0 && v <= 1 : v >= 0 && v <= 255 && v == std::floor(v);
      if (!fits)
        return r.fail("point " + std::to_string(k) + " has a colour " + real_words(v)
                          + (s.reals ? " outside 0 to 1" : " that is no integer from 0 to 255"),
                      t.line);
      rgb[j - s.colour_at] = v;
    }
  }
  if (!t.line_done())
    return r.fail("point " + std::to_string(k) + " has more than " + std::to_string(s.values)
                      + " values",
                  t.line);
  return std::nullopt;
}

// Stops at the next line with something on it but does not step past it, so a loop must call
// next_line itself or see the same line again.
bool next_point_line(text_cursor &t)
{
  while (t.at < t.end) {
    if (!t.line_done())
      return true;
    t.next_line();
  }
  return false;
}

// The values on the line at t (not moved).
int values_on_line(text_cursor t)
{
  int n = 0;
  while (!t.word().empty())
    n++;
  return n;
}

// pts: the count line, and the shape of the first point's line.
status read_pts_head(text_cursor &t, reading &r, std::int64_t &count)
{
  if (!next_point_line(t))
    return r.fail("the file is empty: it has no count line", t.line);
  const long line = t.line;
  // The count must stand alone: 10 20 30 is refused because words remain after the 10, which
  // catches a file without its count line.
  if (!read_integer(t, count) || count < 0 || !t.line_done())
    return r.fail("the first line is not a count of points", line);
  t.next_line();
  // Only a copy looks ahead. t stays just after the count line, so the first point is still
  // counted and parsed with the others.
  text_cursor first = t;
  if (!next_point_line(first))
    return std::nullopt;
  line_shape &s = r.shape;
  s.values = values_on_line(first);
  if (s.values != 3 && s.values != 4 && s.values != 6 && s.values != 7)
    return r.fail("point 0 has " + std::to_string(s.values)
                      + " values, not 3 (x y z), 4 (and intensity), 6 (and r g b) or 7",
                  first.line);
  s.intensity = s.values == 4 || s.values == 7;
  s.colour_at = s.values >= 6 ? s.values - 3 : 0;
  return std::nullopt;
}

line_shape shape_of(cloud_text_kind kind)
{
  line_shape s;
  if (kind == cloud_text_kind::pts)
    return s; // told by the first point's line
  s.values = 6;
  if (kind == cloud_text_kind::xyzn)
    s.normals = true;
  else
    s.colour_at = 3, s.reals = true;
  return s;
}

} // namespace

result<mesh> read_cloud_text(cloud_text_kind kind, const source &from)
{
  reading r{ title_of(kind), from.name, shape_of(kind) };
  result<file_bytes> bytes = source_bytes(from, r.title);
  if (!bytes)
    return bytes.failure();
  const std::string_view all = bytes.value().bytes();
  text_cursor t{ all.data(), all.data() + all.size() };
  // -1 stands for no stated count and switches off both comparisons below.
  std::int64_t count = -1;
  if (kind == cloud_text_kind::pts)
    if (status s = read_pts_head(t, r, count))
      return *s;
  const unsigned threads = part_threads();
  const std::string_view body(t.at, static_cast<std::size_t>(t.end - t.at));
  // Counting first tells each part the index of its first record, so the threads can place points
  // without waiting for one another.
  const std::vector<record_part> parts = count_records(body, t.line, 0, threads, &bytes.value());
  const std::int64_t records = records_of(parts);
  // The arrays are sized from the lines found, not from the stated count, so a count far too large
  // ends here before memory is taken for it.
  if (count >= 0 && records < count)
    return r.fail("the file ends after " + count_text(records) + " of " + count_text(count)
                      + " points",
                  end_line_of(parts));
  // Records are numbered from 0, so with a count of 3 the record numbered 3 is the first one too
  // many, and its line is named.
  if (count >= 0 && records > count)
    return r.fail("a point more than the count line's " + count_text(count),
                  cursor_at_record(parts, count, 0).line);
  if (records > INT_MAX)
    return r.fail("more than 2,147,483,647 points", 0);
  const std::size_t n = static_cast<std::size_t>(records);
  mesh m;
  m.points.xyz = zeros_for_threads<double>(3 * n, part_threads());
  if (r.shape.colour_at > 0) {
    m.colours.kind = r.shape.reals ? colour_kind::reals : colour_kind::bytes;
    m.colours.values = zeros_for_threads<double>(3 * n, part_threads());
  }
  if (r.shape.normals) {
    m.normals.kind = normal_kind::per_point;
    m.normals.xyz = zeros_for_threads<double>(3 * n, part_threads());
  }
  // One slot a part, so the threads need no lock. The slots are looked through in part order, so
  // the failure reported does not depend on which thread was faster.
  std::vector<status> failures(parts.size());
  run_parts(parts.size(), threads, [&](std::size_t p) {
    text_cursor c = parts[p].cursor();
    std::size_t k = static_cast<std::size_t>(parts[p].first_record);
    // k is not checked against n: this loop has to meet exactly the lines count_records counted,
    // or points would land in the wrong place.
    for (; next_point_line(c); c.next_line(), k++) {
      double *rgb = r.shape.colour_at > 0 ? m.colours.values.data() + 3 * k : nullptr;
      double *normal = r.shape.normals ? m.normals.xyz.data() + 3 * k : nullptr;
      if (status s = read_point(c, r, k, m.points.xyz.data() + 3 * k, rgb, normal)) {
        failures[p] = std::move(s);
        return;
      }
    }
    bytes.value().done_with(parts[p].text);
  });
  for (status &s : failures)
    if (s)
      return *s;
  if (r.shape.intensity)
    count_dropped(m, "intensity", records);
  return m;
}

result<mesh> read_xyzn(const source &from)
{
  return read_cloud_text(cloud_text_kind::xyzn, from);
}

result<mesh> read_xyzrgb(const source &from)
{
  return read_cloud_text(cloud_text_kind::xyzrgb, from);
}

result<mesh> read_pts(const source &from)
{
  return read_cloud_text(cloud_text_kind::pts, from);
}

// ---- writing ----

namespace {

void text_points(cloud_text_kind kind, const mesh_checks &check, std::size_t first,
                 std::size_t last, std::string &out)
{
  const mesh &m = check.m;
  const bool normals = check.normals_written == normal_kind::per_point;
  const bool floats = normals && normals_as_floats(m);
  const bool colours = !m.colours.empty() && kind != cloud_text_kind::xyzn;
  // The stride is the mesh's own channel count, though three are written: with 4 channels, point 2
  // starts at value 8.
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  // Room for six reals and a line feed a point, the widest line written here; another column needs
  // this raised.
  text_room room(out, (last - first) * (6 * text_room::real_space + 1));
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++) {
      if (j > 0)
        room.put(' ');
      room.real(m.points.xyz[3 * i + j], m.floats);
    }
    for (std::size_t j = 0; normals && j < 3; j++) {
      room.put(' ');
      room.real(m.normals.xyz[3 * i + j], floats);
    }
    // An xyzn line has six values even without normals, since read_point refuses a shorter one.
    if (kind == cloud_text_kind::xyzn && !normals)
      room.put(" 0 0 0");
    for (std::size_t c = 0; colours && c < 3; c++) {
      room.put(' ');
      const double v = m.colours.values[channels * i + c];
      // pts takes bytes and xyzrgb reals from 0 to 1, so reals are clamped to what read_point
      // accepts and a byte is divided by 255: 51 becomes 0.2.
      if (kind == cloud_text_kind::pts)
        room.integer(colour_byte(m.colours.kind, v));
      else if (m.colours.kind == colour_kind::reals)
        room.real(std::clamp(v, 0.0, 1.0), false);
      else
        room.real(colour_byte(m.colours.kind, v) / 255.0, false);
    }
    room.put('\n');
  }
}

// xyzn writes the mesh's normals per point, where it has them.
normal_kind normals_written(cloud_text_kind kind, const mesh &m)
{
  return kind == cloud_text_kind::xyzn && m.normals.kind == normal_kind::per_point
             ? normal_kind::per_point
             : normal_kind::none;
}

result<std::vector<mesh_part>> text_parts(cloud_text_kind kind, const mesh_checks &check)
{
  const mesh &m = check.m;
  if (kind == cloud_text_kind::xyzrgb && m.colours.empty())
    return mesh_error(check.title, "the points have no colours, and XYZRGB is x y z r g b",
                      check.path);
  std::vector<mesh_part> parts;
  if (kind == cloud_text_kind::pts)
    parts.push_back(fixed_part(std::to_string(m.points.count()) + "\n"));
  // The lambda keeps a reference to check, so the caller's check must live until the parts have
  // been written.
  parts.push_back(
      checked_part(check, &mesh_checks::points, static_cast<std::size_t>(m.points.count()),
                   [&check, kind](std::size_t first, std::size_t last, std::string &out) {
                     text_points(kind, check, first, last, out);
                   }));
  return parts;
}

} // namespace

result<std::string> cloud_text_bytes(cloud_text_kind kind, const mesh &m, const std::string &path)
{
  const mesh_checks check{ m,    title_of(kind),          path, m.floats, real_colours::finite,
                           true, normals_written(kind, m) };
  if (status s = check.colours(); s || (s = check.normals()))
    return *s;
  result<std::vector<mesh_part>> parts = text_parts(kind, check);
  if (!parts)
    return parts.failure();
  return text_in_parts(parts.value());
}

status write_cloud_text(cloud_text_kind kind, const mesh &m, const std::string &path)
{
  const mesh_checks check{ m,    title_of(kind),          path, m.floats, real_colours::finite,
                           true, normals_written(kind, m) };
  // A mesh refused here or by text_parts never reaches write_parts, so nothing is written at path.
  if (status s = check.colours(); s || (s = check.normals()))
    return s;
  result<std::vector<mesh_part>> parts = text_parts(kind, check);
  if (!parts)
    return parts.failure();
  return write_parts(path, check.title, parts.value());
}

} // namespace xyzio
