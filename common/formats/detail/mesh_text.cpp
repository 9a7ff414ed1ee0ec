/*
 * Holds a mesh to what a reader can read back and turns it into the bytes of a file, next to the
 * slower paths of the text cursor. A writer gives its file as a list of parts, which text_in_parts
 * cuts into numbered pieces and hands on in order, to a string or to a file written atomically.
 * The range checks run inside the pieces, just before the same items are written, so a refusal
 * stops the output. The size checks, colours() and normals(), have to pass first, because points()
 * and faces() index the value arrays without testing their bounds.
 */
#include "formats/detail/mesh_text.hpp"

#include "api/memory_refusal.hpp"
#include "files/atomic_file.hpp"
#include "numbers/real_text.hpp"
#include "threads/ordered_write.hpp"

#include "numbers/number_text.hpp"

#include <algorithm>
#include <vector>

#include <charconv>
#include <cmath>
#include <cstring>

namespace xyzio {

void text_cursor::next_line_searched()
{
  const void *nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  if (!nl) {
    // Without a line end the text is over: line keeps its number, so an error raised here still
    // names the last line.
    at = end;
    return;
  }
  at = static_cast<const char *>(nl) + 1;
  line++;
}

std::string_view text_cursor::word()
{
  skip_blanks();
  const char *first = at;
  while (at < end && !is_white(*at))
    at++;
  // The view points into the cursor's own text and is valid only as long as that buffer.
  return std::string_view(first, static_cast<std::size_t>(at - first));
}

bool read_integer_slowly(text_cursor &text, std::int64_t &value)
{
  text.skip_blanks();
  const char *first = text.at;
  // std::from_chars takes no leading '+', so it is stepped over here. The '+' of "+-5" stays and
  // makes the parse fail; skipped, the word would read as -5.
  if (first < text.end && *first == '+' && first + 1 < text.end && first[1] != '-')
    first++;
  std::from_chars_result r = std::from_chars(first, text.end, value);
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is refused
  // only by the test of what follows. On false the cursor stands at the word's start, but value
  // may already be overwritten.
  if (r.ec != std::errc() || (r.ptr < text.end && !is_white(*r.ptr)))
    return false;
  text.at = r.ptr;
  return true;
}

static status check_list(const index_list &list, const char *word, std::size_t first,
                         std::size_t last, int point_num, const std::string &title,
                         const std::string &path)
{
  // pointer needs an entry at last, the end of the final item. Items are told from 0 and corners
  // from 1: with pointer 0, 3, 7, a bad data[4] is corner 2 of item 1.
  for (std::size_t k = first; k < last; k++)
    for (int i = list.pointer[k]; i < list.pointer[k + 1]; i++)
      if (list.data[i] < 0 || list.data[i] >= point_num)
        return mesh_error(title,
                          corner_refers_outside(word, static_cast<std::int64_t>(k),
                                                i - list.pointer[k] + 1, list.data[i], point_num),
                          path);
  return std::nullopt;
}

status mesh_checks::colours() const
{
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  if (!m.colours.empty()
      && m.colours.values.size() != channels * static_cast<std::size_t>(m.points.count()))
    return mesh_error(title, "the colours are not one for each point", path);
  return std::nullopt;
}

status mesh_checks::normals() const
{
  if (normals_written == normal_kind::none)
    return std::nullopt;
  // Corner normals go one to each entry of faces.data, so a point shared by three faces counts
  // three times.
  const std::size_t each = normals_written == normal_kind::per_point
                               ? static_cast<std::size_t>(m.points.count())
                               : m.faces.data.size();
  if (m.normals.xyz.size() != 3 * each)
    return mesh_error(title,
                      normals_written == normal_kind::per_point
                          ? "the normals are not one for each point"
                          : "the normals are not one for each face corner",
                      path);
  return std::nullopt;
}

bool normals_as_floats(const mesh &m)
{
  if (!m.floats)
    return false;
  // A NaN compares unequal even to itself, so without the isnan test a single one would turn all
  // the normals into doubles.
  for (double v : m.normals.xyz)
    if (static_cast<double>(static_cast<float>(v)) != v && !std::isnan(v))
      return false;
  return true;
}

normal_kind normals_to_write(const mesh &m, bool corners)
{
  // Normals per corner are left out, not refused, where the format has no place for them.
  if (m.normals.kind == normal_kind::per_corner && !corners)
    return normal_kind::none;
  return m.normals.kind;
}

const char *coordinate_fault(double v, bool as_float)
{
  if (!std::isfinite(v))
    return as_float ? "is no finite float" : "is not finite";
  if (!as_float || float_holds(v))
    return nullptr;
  // Two ways a finite double fails as a float: 1e300 becomes infinite, 1e-60 becomes 0.
  return std::isfinite(static_cast<float>(v)) ? "is too small for a float, which holds it as 0"
                                              : "is no finite float";
}

std::string coordinate_refusal(std::size_t point, const char *why)
{
  return "point " + std::to_string(point) + " has a coordinate that " + why;
}

namespace {

// Why a colour value cannot be written, or null.
const char *colour_fault(colour_kind kind, double v, real_colours reals)
{
  // A NaN fails both comparisons and is refused; 127.5 lies in the range but differs from its
  // floor, so it is refused too.
  if (kind == colour_kind::bytes)
    return v >= 0 && v <= 255 && v == std::floor(v) ? nullptr : "not an integer from 0 to 255";
  if (reals == real_colours::from_0_to_1)
    return v >= 0 && v <= 1 ? nullptr : "not a real from 0 to 1";
  return std::isfinite(v) ? nullptr : "not finite";
}

} // namespace

error mesh_checks::point_error(std::size_t k, const std::string &what) const
{
  return error{ title, "point " + std::to_string(k) + " has " + what, path, 0,
                static_cast<long>(k) };
}

status mesh_checks::points(std::size_t first, std::size_t last) const
{
  const std::size_t channels =
      m.colours.empty() ? 0 : static_cast<std::size_t>(m.colours.channels());
  // An alpha that is not written is not checked, so a bad one cannot refuse the file.
  const std::size_t checked = channels == 4 && !alpha_written ? 3 : channels;
  for (std::size_t k = first; k < last; k++) {
    if (status s = coordinates(k))
      return s;
    // Passing false asks only that the normal be finite; a value too small for a float is not
    // refused here.
    if (normals_written == normal_kind::per_point)
      for (std::size_t i = 3 * k; i < 3 * k + 3; i++)
        if (const char *why = coordinate_fault(m.normals.xyz[i], false))
          return point_error(k, std::string("a normal value that ") + why);
    // The stride stays channels even where fewer are checked: with four channels and no alpha
    // written, point 2 tests values 8 to 10 and passes over 11.
    for (std::size_t c = 0; c < checked; c++)
      if (const char *why = colour_fault(m.colours.kind, m.colours.values[channels * k + c], reals))
        return point_error(k, std::string("a colour value that is ") + why);
  }
  return std::nullopt;
}

status mesh_checks::coordinates(std::size_t k) const
{
  for (std::size_t i = 3 * k; i < 3 * k + 3; i++)
    if (const char *why = coordinate_fault(m.points.xyz[i], as_float))
      return error{ title, coordinate_refusal(k, why), path, 0, static_cast<long>(k) };
  return std::nullopt;
}

status mesh_checks::faces(std::size_t first, std::size_t last) const
{
  if (status s = check_list(m.faces, "face", first, last, m.points.count(), title, path))
    return s;
  if (normals_written != normal_kind::per_corner)
    return std::nullopt;
  const index_list &f = m.faces;
  // Corner normals are found by the position i in f.data, not by the point it refers to: position
  // 4 has values 12 to 14.
  for (std::size_t k = first; k < last; k++)
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++)
      for (std::size_t j = 3 * static_cast<std::size_t>(i); j < 3 * static_cast<std::size_t>(i) + 3;
           j++)
        if (const char *why = coordinate_fault(m.normals.xyz[j], false))
          return mesh_error(title,
                            "face " + std::to_string(k) + " corner "
                                + std::to_string(i - f.pointer[k] + 1) + " has a normal value that "
                                + why,
                            path);
  return std::nullopt;
}

status mesh_checks::lines(std::size_t first, std::size_t last) const
{
  return check_list(m.lines, "line", first, last, m.points.count(), title, path);
}

// These formats are read by correctly rounded readers (ours, and every
// other tool's), for which the shortest text std::to_chars gives reads
// back exactly (write_real, in the library's layout).
void append_real(std::string &out, double v, bool as_float)
{
  char text[real_text_max];
  // The cast decides the length of the text: the float nearest 0.1 is written as 0.1, but as a
  // double it would need 0.10000000149011612.
  char *end = as_float ? write_real(static_cast<float>(v), text) : write_real(v, text);
  out.append(text, end);
}

void index_lines(const index_list &f, std::size_t first, std::size_t last, std::string &out)
{
  // The room is an upper bound, since text_room does not test for overrun: a count and a line end
  // for each face, a blank and a reference for each corner. Two triangles get 2 * 22 + 6 * 21 =
  // 170 bytes, and the unused rest is cut when room goes.
  const std::size_t corners = static_cast<std::size_t>(f.pointer[last] - f.pointer[first]);
  text_room room(out, (last - first) * (text_room::integer_space + 1)
                          + corners * text_room::integer_space);
  for (std::size_t k = first; k < last; k++) {
    room.integer(f.pointer[k + 1] - f.pointer[k]);
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++) {
      room.put(' ');
      room.integer(f.data[i]);
    }
    room.put('\n');
  }
}

mesh_part checked_part(const mesh_checks &checks, range_check check, std::size_t items,
                       range_text write)
{
  // checks is held by reference and must outlive the part; write is moved in and owned by it.
  return { items,
           [&checks, check, write = std::move(write)](std::size_t first, std::size_t last,
                                                      std::string &out) -> status {
             // The whole range is checked before any of it is written, so a refused piece appends
             // nothing.
             if (status s = (checks.*check)(first, last))
               return s;
             write(first, last, out);
             return std::nullopt;
           } };
}

mesh_part fixed_part(std::string bytes)
{
  // One item makes exactly one piece, so the bytes appear once and the range can be ignored.
  return mesh_part{ 1,
                    [bytes = std::move(bytes)](std::size_t, std::size_t,
                                               std::string &out) -> status {
                      out += bytes;
                      return std::nullopt;
                    } };
}

namespace {

std::size_t piece_items(const mesh_part &part)
{
  // A piece of 0 would divide by zero in first_pieces.
  return std::max<std::size_t>(1, part.piece);
}

// Where each part's pieces start in the numbering of all pieces.
std::vector<std::size_t> first_pieces(const std::vector<mesh_part> &parts)
{
  std::vector<std::size_t> first(parts.size() + 1, 0);
  // Rounded up, so a last short piece counts: parts of 1, 70000 and 0 items in pieces of 32768
  // give 0, 1, 4, 4. The last entry is the number of all pieces.
  for (std::size_t k = 0; k < parts.size(); k++)
    first[k + 1] = first[k] + (parts[k].items + piece_items(parts[k]) - 1) / piece_items(parts[k]);
  return first;
}

} // namespace

status text_in_parts(const std::vector<mesh_part> &parts,
                     const std::function<status(std::string_view)> &take)
{
  const std::vector<std::size_t> first = first_pieces(parts);
  const std::size_t count = first.back();
  auto make = [&](std::size_t piece, std::string &out) -> status {
    // The last part that starts at or before piece (parts of no items
    // start where the next one does).
    const auto after = std::upper_bound(first.begin(), first.end(), piece);
    const std::size_t k = static_cast<std::size_t>(after - first.begin()) - 1;
    const mesh_part &part = parts[k];
    // With those starts, piece 3 falls in part 1 and begins at item (3 - 1) * 32768 = 65536; its
    // end is held to the part's 70000 items.
    const std::size_t begin = (piece - first[k]) * piece_items(part);
    return part.make(begin, std::min(part.items, begin + piece_items(part)), out);
  };
  // No more threads than pieces: a small file is made on one.
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(piece_threads(), count));
  return run_pieces(count, threads, make,
                    [&](std::size_t, const std::string &text) { return take(text); });
}

result<std::string> text_in_parts(const std::vector<mesh_part> &parts)
{
  std::string all;
  // On a refusal the text gathered so far is dropped and only the error is returned.
  if (status s = text_in_parts(parts, [&](std::string_view text) -> status {
        all += text;
        return std::nullopt;
      }))
    return *s;
  return all;
}

std::string text_in_parts(std::size_t n,
                          const std::function<void(std::size_t, std::size_t, std::string &)> &part)
{
  const mesh_part one{ n, [&part](std::size_t a, std::size_t b, std::string &out) -> status {
                        part(a, b, out);
                        return std::nullopt;
                      } };
  // part returns nothing and so cannot refuse, which is why value() is taken without a test.
  return text_in_parts(std::vector<mesh_part>{ one }).value();
}

status write_parts(const std::string &path, const std::string &title,
                   const std::vector<mesh_part> &parts)
{
  return refuse_exhaustion<status>(title, path, "the file's contents", [&] {
    // The sink takes each piece as it comes, so the whole file is not joined in memory first. A
    // refusal by a check is returned through write_file_atomic.
    return write_file_atomic(path, title,
                             [&](const byte_sink &sink) { return text_in_parts(parts, sink); });
  });
}

} // namespace xyzio

namespace xyzio {

status put_parts(const file_target &to, const std::string &title,
                 const std::vector<mesh_part> &parts)
{
  if (!to.bytes)
    return write_parts(to.path, title, parts);
  return text_in_parts(parts, [&to](std::string_view text) -> status {
    // A refusal half way leaves the earlier pieces in *bytes, so a caller must look at the status
    // before using them.
    to.bytes->append(text);
    return std::nullopt;
  });
}

status write_to_file(const std::string &path, const std::string &title, const format_writer &write)
{
  // This guard also covers what write does before it reaches write_parts, which has its own.
  return refuse_exhaustion<status>(title, path, "the file's contents",
                                   [&] { return write(file_target{ path }); });
}

result<std::string> write_to_bytes(const std::string &title, const format_writer &write)
{
  return refuse_exhaustion<result<std::string>>(
      title, "", "the file's contents", [&]() -> result<std::string> {
        // file_target keeps its path as a reference, so the empty path is a named string that
        // outlives the call.
        static const std::string no_file;
        std::string bytes;
        // bytes is local and returned only on success, so pieces appended before a refusal do not
        // reach the caller.
        if (status s = write(file_target{ no_file, &bytes }))
          return *s;
        return bytes;
      });
}

} // namespace xyzio
