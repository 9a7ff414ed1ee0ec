/*
 * Reads triangle meshes from binary or ASCII STL and writes them in either form. read_whole picks
 * the reader: a size that agrees with the header's triangle count means binary, and only then is
 * the text form tried. Both readers merely supply corner positions, three for a triangle in file
 * order, and joined_mesh turns them into shared points and faces. Writing to a file or to memory
 * runs through put_stl, which makes the facets piece by piece and checks the faces of a piece
 * before making any of its facets. Errors travel as returned values, and the first one ends the
 * work.
 */
#include "formats/stl_file.hpp"
#include "api/memory_refusal.hpp"

#include "files/atomic_file.hpp"
#include "files/file_bytes.hpp"
#include "files/huge_pages.hpp"
#include "formats/detail/byte_order.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/message_text.hpp"
#include "formats/detail/point_join.hpp"
#include "numbers/blank_chars.hpp"
#include "numbers/real_text.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace xyzio {
namespace {

const char title[] = "STL";
// 80 bytes of free text, then the triangle count as four bytes, little endian.
constexpr std::size_t header_bytes = 84;
// Twelve floats (the normal, then three corners) take 48 bytes, and the attribute takes 2.
constexpr std::size_t facet_bytes = 50;

error stl_error(const std::string &file, std::string explanation, long line = 0)
{
  return error{ title, std::move(explanation), file, line };
}

// ---- reading: binary ----

std::uint32_t little_u32(const char *at)
{
  return load<std::uint32_t>(at, little_swap);
}

// The corners joined at their positions (join_all); faces are the
// triangles in their order.
mesh joined_mesh(std::size_t corners, const position_source &positions, unsigned threads)
{
  // Corners must be a multiple of 3 and at most INT_MAX, which both readers ensure by stopping at
  // INT_MAX / 3 triangles; the int casts below rely on it.
  mesh m;
  join_all(corners, positions, threads, m.faces.data, m.points.xyz);
  const int triangles = static_cast<int>(corners / 3);
  m.faces.pointer = reserved_vector<int>(static_cast<std::size_t>(triangles) + 1);
  // One entry more than there are triangles, so that face t runs from entry t to entry t + 1: two
  // triangles give 0, 3, 6.
  append_made(m.faces.pointer, static_cast<std::size_t>(triangles) + 1,
              [](std::size_t t) { return static_cast<int>(3 * t); });
  // Both readers deliver 4-byte floats, so the mesh is marked as holding no finer values.
  m.floats = true;
  return m;
}

// A count of 0 adds no entry, so a file whose attributes are all zero does not have them listed as
// dropped.
void drop(mesh &m, const char *what, std::int64_t count)
{
  if (count > 0)
    m.dropped.push_back({ what, count });
}

// The caller must have matched the file's size to its count already: nothing here checks that a
// facet lies within the bytes.
result<mesh> read_binary(const file_bytes &file, const std::string &name, unsigned threads)
{
  const std::string_view b = file.bytes();
  const std::size_t triangles = little_u32(b.data() + 80);
  // Checked before the count is multiplied by 3, because corner numbers and face offsets are kept
  // as int.
  if (triangles > static_cast<std::size_t>(INT_MAX / 3))
    return stl_error(name, "at byte 80: the header counts " + count_text(triangles)
                               + " triangles, more than a mesh may hold");
  const char *facets = b.data() + header_bytes;
  // Atomic because the ranges of corners may be handled on several threads, each adding its own
  // sum.
  std::atomic<std::int64_t> attributes{ 0 };
  position_source positions;
  positions.read = [facets](std::size_t first, std::size_t last, float *xyz) {
    for (std::size_t v = first; v < last; v++) {
      // Corner v belongs to facet v / 3, and the first 12 skips that facet's normal. Corner 4 is
      // corner 1 of facet 1, at 50 + 12 + 12 = 74 bytes past the header.
      const char *at = facets + (v / 3) * facet_bytes + 12 + (v % 3) * 12;
      for (int i = 0; i < 3; i++)
        *xyz++ = load<float>(at + 4 * i, little_swap);
    }
  };
  // The facets whose first corner is in the range: their attributes
  // counted, and the bytes of those wholly read given back to the file.
  positions.done = [&](std::size_t first, std::size_t last) {
    // Ranges count corners and may split a facet, so rounding up assigns each facet to the range
    // that holds its first corner and none is counted twice. Corners 4 to 10 (10 excluded) give
    // from 2 and to 4: facets 2 and 3, which start at corners 6 and 9.
    const std::size_t from = (first + 2) / 3, to = (last + 2) / 3;
    std::int64_t set = 0;
    for (std::size_t f = from; f < to; f++) {
      const char *facet = facets + f * facet_bytes;
      set += facet[48] != 0 || facet[49] != 0;
    }
    attributes += set;
    // Rounding last down leaves out a facet whose later corners belong to the next range: with
    // last 10 only facet 2 is given back, as corners 10 and 11 of facet 3 may still be unread. The
    // test also keeps the unsigned difference from wrapping when the range holds no whole facet.
    if (last / 3 > from)
      file.done_with({ facets + from * facet_bytes, (last / 3 - from) * facet_bytes });
  };
  mesh m = joined_mesh(3 * triangles, positions, threads);
  drop(m, "facet normals", static_cast<std::int64_t>(triangles));
  drop(m, "facet attributes", attributes);
  return m;
}

// ---- reading: ASCII ----

bool same_word(std::string_view word, std::string_view keyword)
{
  if (word.size() != keyword.size())
    return false;
  // Setting bit 0x20 turns a capital letter into its small one, so keywords match in either case;
  // the keyword itself must be given in small letters.
  for (std::size_t i = 0; i < word.size(); i++)
    if ((word[i] | 0x20) != keyword[i])
      return false;
  return true;
}

// Words of the text one after the other, on any line, with the line
// each is on.
class ascii_reader {
public:
  ascii_reader(std::string_view text, const std::string &file)
      : text_{ text.data(), text.data() + text.size() }, file_(file)
  {
  }

  bool at_end()
  {
    text_.skip_white();
    return text_.at == text_.end;
  }

  std::string_view word()
  {
    text_.skip_white();
    return text_.word();
  }

  // The rest of the line (a solid's name) passed over.
  void skip_line() { text_.next_line(); }

  // Takes the next word whether or not it matches, so a caller with several words to choose from
  // uses word() and same_word instead.
  status expect(std::string_view keyword, const char *where)
  {
    const std::string_view w = word();
    if (same_word(w, keyword))
      return std::nullopt;
    return fail(std::string(where) + ": expected \"" + std::string(keyword) + "\", found "
                + found(w));
  }

  // Three numbers, as floats; out_of_range tells one beyond the float
  // range.
  status numbers(float v[3], bool &out_of_range, const std::string &where)
  {
    out_of_range = false;
    for (int i = 0; i < 3; i++) {
      const std::string_view w = word();
      const real_read r = read_real(w.data(), w.data() + w.size(), v[i]);
      // The number must fill the whole word, so "1.5x" is refused, as is the empty word met at the
      // end of the file.
      if (w.empty() || r.status == real_status::no_number || r.end != w.data() + w.size())
        return fail(where + ": expected a number, found " + found(w));
      // Remembered rather than refused at once, since the caller decides whether the range
      // matters.
      out_of_range = out_of_range || r.status == real_status::out_of_range;
    }
    return std::nullopt;
  }

  // The line told is where the cursor stands now, so call this before reading any further word.
  error fail(std::string explanation) const
  {
    return stl_error(file_, std::move(explanation), text_.line);
  }

  static std::string found(std::string_view w)
  {
    if (w.empty())
      return "the end of the file";
    return quoted_word(w);
  }

private:
  text_cursor text_;
  // A reference, not a copy: the name must outlive the reader, and so must the text the cursor
  // points into.
  const std::string &file_;
};

// Reads what follows the word "facet", which the caller has already taken, and appends nine floats
// to corners on success.
status read_facet(ascii_reader &in, std::int64_t facet, std::vector<float> &corners)
{
  const std::string name = "facet " + count_text(facet);
  float v[3];
  bool out_of_range = false;
  if (status s = in.expect("normal", name.c_str()))
    return s;
  // The normal must be three numbers, but out_of_range is not looked at: the values are discarded,
  // and v is reused for the corners.
  if (status s = in.numbers(v, out_of_range, name + " normal"))
    return s;
  if (status s = in.expect("outer", name.c_str()))
    return s;
  if (status s = in.expect("loop", name.c_str()))
    return s;
  for (int c = 1; c <= 3; c++) {
    const std::string corner = name + " vertex " + std::to_string(c);
    if (status s = in.expect("vertex", corner.c_str()))
      return s;
    if (status s = in.numbers(v, out_of_range, corner))
      return s;
    if (out_of_range)
      return in.fail(corner + " has a coordinate that is not finite");
    corners.insert(corners.end(), v, v + 3);
  }
  // Read as a plain word, not through expect, so that a fourth vertex gets a message of its own.
  const std::string_view w = in.word();
  if (same_word(w, "vertex"))
    return in.fail(name + " has more than 3 vertices, and STL facets are triangles");
  if (!same_word(w, "endloop"))
    return in.fail(name + ": expected \"endloop\", found " + ascii_reader::found(w));
  return in.expect("endfacet", name.c_str());
}

result<mesh> read_ascii(std::string_view text, const std::string &file, unsigned threads)
{
  ascii_reader in(text, file);
  std::vector<float> corners;
  std::int64_t facets = 0;
  while (!in.at_end()) {
    if (status s = in.expect("solid", "after a solid"))
      return *s;
    // The name may hold any words, even "facet", so it must be passed over before words are read
    // again.
    in.skip_line();
    for (;;) {
      const std::string_view w = in.word();
      if (same_word(w, "endsolid")) {
        in.skip_line();
        break;
      }
      if (!same_word(w, "facet"))
        return in.fail("expected \"facet\" or \"endsolid\", found " + ascii_reader::found(w));
      // Tested before the facet is read, which keeps 3 * facets within an int for joined_mesh.
      if (facets == INT_MAX / 3)
        return in.fail("more than " + count_text(INT_MAX / 3) + " facets");
      // Raised before the call, so messages number facets from 1 and the final value is the number
      // read.
      if (status s = read_facet(in, ++facets, corners))
        return *s;
    }
  }
  position_source positions;
  // Three floats to a corner: corners 5 to 7 (7 excluded) start at float 15 and copy six floats.
  positions.read = [&corners](std::size_t first, std::size_t last, float *xyz) {
    std::memcpy(xyz, &corners[3 * first], 3 * (last - first) * sizeof *xyz);
  };
  mesh m = joined_mesh(corners.size() / 3, positions, threads);
  drop(m, "facet normals", facets);
  return m;
}

// The word must stand alone after any leading white space: "solid" at the very end counts,
// "solids" does not.
bool starts_with_solid(std::string_view b)
{
  std::size_t i = 0;
  while (i < b.size() && is_white(b[i]))
    i++;
  return b.size() - i >= 5 && same_word(b.substr(i, 5), "solid")
         && (b.size() - i == 5 || is_white(b[i + 5]));
}

// ---- writing ----

struct facet {
  float normal[3];
  float corner[3][3];
};

// The unit normal of the triangle by the right-hand rule, 0 when it has
// no area.
void facet_normal(const double *a, const double *b, const double *c, float out[3])
{
  // The cross product of two edges from a. For a (0,0,0), b (2,0,0), c (0,3,0) it is (0,0,6), of
  // length 6, and the normal comes out as (0,0,1).
  const double u[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
  const double v[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
  double n[3] = { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0] };
  double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Testing the length avoids a division by 0, and a length that overflowed also gives a normal of
  // zeros.
  for (int i = 0; i < 3; i++)
    out[i] = length > 0 && std::isfinite(length) ? static_cast<float>(n[i] / length) : 0.0f;
}

// Needs three corners that check_face has passed, as neither the indices nor the narrowing to
// float is checked here. The normal is taken from the doubles, before rounding.
facet make_facet(const point_set &points, const int *corners)
{
  facet f;
  const double *p[3];
  for (int i = 0; i < 3; i++) {
    p[i] = &points.xyz[3 * static_cast<std::size_t>(corners[i])];
    for (int j = 0; j < 3; j++)
      f.corner[i][j] = static_cast<float>(p[i][j]);
  }
  facet_normal(p[0], p[1], p[2], f.normal);
  return f;
}

// The fixed words and line ends come to 92 bytes and the blanks to 12, within the 128 that
// text_facet_most allows; a longer layout must raise that figure too.
void append_text_facet(text_room &room, const facet &f)
{
  const auto floats = [&room](const float v[3]) {
    for (int i = 0; i < 3; i++) {
      room.put(' ');
      room.real(v[i], true);
    }
  };
  room.put("  facet normal");
  floats(f.normal);
  room.put("\n    outer loop\n");
  for (const auto &c : f.corner) {
    room.put("      vertex");
    floats(c);
    room.put('\n');
  }
  room.put("    endloop\n  endfacet\n");
}

// The most an ASCII facet takes: its words, nine reals and twelve blanks.
constexpr std::size_t text_facet_most = 128 + 12 * text_room::real_space;

// Writes exactly facet_bytes. The pointer is the function's own copy, so the caller steps to the
// next facet itself.
void put_binary_facet(char *at, const facet &f)
{
  for (float v : f.normal)
    put(at, v, little_swap);
  for (const auto &corner : f.corner)
    for (float v : corner)
      put(at, v, little_swap);
  put(at, std::uint16_t{ 0 }, little_swap); // the attribute
}

// A face of the writer's checks: a triangle of points that are there,
// every corner a value a float holds.
status check_face(const mesh_checks &check, std::size_t k)
{
  // The order matters: the count of 3 is settled before three corners are read, and each index is
  // proved in range before its point's coordinates are looked up.
  const index_list &faces = check.m.faces;
  const int n = faces.pointer[k + 1] - faces.pointer[k];
  if (n != 3)
    return stl_error(check.path, "face " + std::to_string(k) + " has " + count_text(n)
                                     + " corners, and STL holds triangles only");
  for (int c = 0; c < 3; c++) {
    const int p = faces.data[faces.pointer[k] + c];
    if (p < 0 || p >= check.m.points.count())
      return check.faces(k, k + 1); // names this corner, the first outside
    if (status s = check.coordinates(static_cast<std::size_t>(p)))
      return s;
  }
  return std::nullopt;
}

// The facets of the faces first to last, each face checked first.
status facets(const mesh_checks &check, bool ascii, std::size_t first, std::size_t last,
              std::string &out)
{
  // A pass of its own over the whole range: on a refusal nothing has been added to out, and the
  // loops below can index points without further tests.
  for (std::size_t k = first; k < last; k++)
    if (status s = check_face(check, k))
      return s;
  const point_set &points = check.m.points;
  const index_list &faces = check.m.faces;
  if (ascii) {
    text_room room(out, (last - first) * text_facet_most);
    for (std::size_t k = first; k < last; k++)
      append_text_facet(room, make_facet(points, &faces.data[faces.pointer[k]]));
    return std::nullopt;
  }
  // Binary facets have a fixed size, so the exact room is taken once and filled in place.
  char *at = append_room(out, (last - first) * facet_bytes);
  for (std::size_t k = first; k < last; k++, at += facet_bytes)
    put_binary_facet(at, make_facet(points, &faces.data[faces.pointer[k]]));
  return std::nullopt;
}

std::string binary_header(int triangles)
{
  std::string out(header_bytes, '\0');
  // Six bytes replace six, so the length stays 84 and the count still falls at byte 80.
  out.replace(0, 6, "xyzio ");
  char *count = &out[80];
  put(count, static_cast<std::uint32_t>(triangles), little_swap);
  return out;
}

// The faces' facets, in pieces of some thousands made and checked on
// several threads; the first face refused in order is the one told.
// The coordinates are checked as floats, of the points faces use alone.
status put_stl(const mesh &m, const stl_write_options &options, const file_target &to)
{
  // Refused first, so neither form is ever written with zero facets.
  if (m.faces.count() == 0)
    return stl_error(to.path, "STL holds triangles only, and there are no faces");
  const mesh_checks check{ m, title, to.path, true };
  // Order in the file is the order here: opening line or binary header, facets, then the ASCII
  // closing line. A full piece is 16384 faces, or 819200 bytes in binary. The lambda refers to
  // check and options, which live until put_parts returns.
  std::vector<mesh_part> parts{
    fixed_part(options.ascii ? "solid xyzio\n" : binary_header(m.faces.count())),
    { static_cast<std::size_t>(m.faces.count()),
      [&](std::size_t first, std::size_t last, std::string &out) {
        return facets(check, options.ascii, first, last, out);
      },
      std::size_t{ 1 } << 14 },
  };
  if (options.ascii)
    parts.push_back(fixed_part("endsolid xyzio\n"));
  return put_parts(to, title, parts);
}

} // namespace

static result<mesh> read_whole(const source &from, const read_options &options)
{
  const unsigned threads = part_threads(options.threads);
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  const std::string_view b = bytes.value().bytes();
  if (b.size() >= header_bytes) {
    const std::uint64_t triangles = little_u32(b.data() + 80);
    // Size decides before the text is looked at, so a binary file whose header begins with "solid"
    // is still read as binary. A count of 2 needs 84 + 100 = 184 bytes. The sum is made in 64
    // bits, where even the largest 32-bit count cannot overflow.
    if (b.size() == header_bytes + facet_bytes * triangles)
      return read_binary(bytes.value(), from.name, threads);
  }
  // ASCII STL never holds a zero byte; a binary file of the wrong size may
  // well start with "solid".
  const bool text = b.empty() || std::memchr(b.data(), 0, b.size()) == nullptr;
  if (text && starts_with_solid(b))
    return read_ascii(b, from.name, threads);
  // Must come before the count is read again below, since a shorter file has no four bytes at 80.
  if (b.size() < header_bytes)
    return stl_error(from.name, "the file has " + count_text(b.size())
                                    + (b.size() == 1 ? " byte" : " bytes")
                                    + ", too few for a binary STL (84 at least), and does "
                                      "not start with \"solid\"");
  const std::uint64_t triangles = little_u32(b.data() + 80);
  return stl_error(from.name, "at byte 80: the header counts " + count_text(triangles)
                                  + " triangles, which need "
                                  + count_text(header_bytes + facet_bytes * triangles)
                                  + " bytes, and the file has " + count_text(b.size()));
}

result<mesh> read_stl_with(const source &from, const read_options &options)
{
  return refuse_exhaustion<result<mesh>>(title, from.name, "the points and faces",
                                         [&] { return read_whole(from, options); });
}

result<mesh> read_stl(const source &from)
{
  return read_stl_with(from, read_options{});
}

result<std::string> stl_bytes(const mesh &m, const stl_write_options &options)
{
  // Shares put_stl with write_stl, so both give the same bytes and refuse the same meshes.
  return write_to_bytes(title, [&](const file_target &to) { return put_stl(m, options, to); });
}

status write_stl(const mesh &m, const std::string &path, const stl_write_options &options)
{
  return write_to_file(path, title, [&](const file_target &to) { return put_stl(m, options, to); });
}

} // namespace xyzio
