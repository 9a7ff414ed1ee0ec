/*
 * Reads a PCD point cloud into a mesh and writes a mesh back, with the body as text, as binary
 * records or as one LZF block. A read parses the header line by line, works out where the fields
 * lie in a record, and holds the body's length or line count against the header before the large
 * arrays are made. Threads then fill those arrays through one shared sink, and need no lock
 * because their point ranges do not overlap. A write checks the mesh, settles one layout, and
 * takes both the header and the body from it, so the two agree on order and sizes.
 */
#include "formats/pcd_file.hpp"

#include "files/file_bytes.hpp"
#include "formats/detail/cloud_values.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/text_records.hpp"
#include "numbers/real_text.hpp"
#include "threads/parallel_read.hpp"

#include <liblzf/lzf.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace xyzio {
namespace {

const std::string title = "PCD";

// ---- the header ----

// What a field is kept as.
enum class role : unsigned char { skip, x, y, z, rgb, rgba, nx, ny, nz };

// size and type stay 0 until the SIZE and TYPE lines are read, and lay_out refuses a field still
// at 0. count stays 1 when the header has no COUNT line.
struct field {
  std::string name;
  int size = 0;  // bytes of one value: 1, 2, 4 or 8
  char type = 0; // 'I', 'U' or 'F'
  int count = 1; // values a point
  role use = role::skip;
  std::size_t offset = 0; // of its first value in a binary record
};

struct header {
  std::string version;
  std::vector<field> fields;
  // -1 marks a count the header has not given: lay_out refuses a missing width, and takes missing
  // points as width times height. A missing height counts as 1.
  std::int64_t width = -1;
  std::int64_t height = 1;
  std::int64_t points = -1;
  std::array<double, 7> viewpoint{ 0, 0, 0, 1, 0, 0, 0 };
  pcd_data data = pcd_data::ascii;
  std::size_t record = 0; // bytes of a binary record
  std::size_t values = 0; // values of an ascii line
  std::size_t body = 0;   // offset of the first byte after the DATA line
  long body_line = 0;     // the line of that byte
};

// Holds the file's name by reference, so the source being read must outlive it. Callers with no
// line to name, such as the checks of a binary body, leave line at 0.
struct reading {
  const std::string &file;
  error fail(const std::string &reason, long line = 0) const
  {
    return mesh_error(title, reason, file, line);
  }
};

// Both tests are needed: "12x" parses as 12 but stops before the x, and a value beyond 64 bits
// stops at the end of the word but sets an error. An empty word and a leading '+' are refused too.
bool whole_number(std::string_view w, std::int64_t &v)
{
  auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// The words are views into the file's bytes and copy nothing. read_header skips blank and comment
// lines first, which is why header_line may use w[0] without asking.
std::vector<std::string_view> words_of(text_cursor &t)
{
  std::vector<std::string_view> words;
  for (std::string_view w = t.word(); !w.empty(); w = t.word())
    words.push_back(w);
  return words;
}

// Serves SIZE, TYPE and COUNT alike. Word k + 1 belongs to field k, so the fields must have been
// named before, and there must be exactly one value for each of them.
status read_sizes(const std::vector<std::string_view> &w, header &h, const reading &r, long line)
{
  if (w.size() != h.fields.size() + 1)
    return r.fail(std::string(w[0]) + " gives " + std::to_string(w.size() - 1) + " values for "
                      + std::to_string(h.fields.size()) + " fields",
                  line);
  for (std::size_t k = 0; k < h.fields.size(); k++) {
    std::string_view v = w[k + 1];
    field &f = h.fields[k];
    if (w[0] == "SIZE") {
      std::int64_t n = 0;
      if (!whole_number(v, n) || (n != 1 && n != 2 && n != 4 && n != 8))
        return r.fail("field " + f.name + " has a SIZE of " + std::string(v) + ", not 1, 2, 4 or 8",
                      line);
      f.size = static_cast<int>(n);
    } else if (w[0] == "TYPE") {
      if (v != "I" && v != "U" && v != "F")
        return r.fail("field " + f.name + " has a TYPE of " + std::string(v) + ", not I, U or F",
                      line);
      f.type = v[0];
    } else {
      std::int64_t n = 0;
      // The upper bound keeps the cast to int exact and one field to at most 8,000,000 bytes of a
      // record.
      if (!whole_number(v, n) || n < 1 || n > 1000000)
        return r.fail("field " + f.name + " has a COUNT of " + std::string(v), line);
      f.count = static_cast<int>(n);
    }
  }
  return std::nullopt;
}

// out is written on success alone, and a negative count is refused, so the -1 for "not given"
// cannot come from a file.
status read_count(const std::vector<std::string_view> &w, std::int64_t &out, const reading &r,
                  long line)
{
  std::int64_t n = 0;
  if (w.size() != 2 || !whole_number(w[1], n) || n < 0)
    return r.fail(std::string(w[0]) + " needs one count of 0 or more", line);
  out = n;
  return std::nullopt;
}

status read_viewpoint(const std::vector<std::string_view> &w, header &h, const reading &r,
                      long line)
{
  if (w.size() != 8)
    return r.fail("VIEWPOINT needs 7 numbers (tx ty tz qw qx qy qz)", line);
  for (std::size_t k = 0; k < 7; k++) {
    const char *first = w[k + 1].data(), *last = first + w[k + 1].size();
    real_read rr = read_real(first, last, h.viewpoint[k]);
    // Any status but ok is refused here, which is stricter than ascii_point, where no_number alone
    // is refused.
    if (rr.status != real_status::ok || rr.end != last)
      return r.fail("VIEWPOINT value " + std::string(w[k + 1]) + " is not a number", line);
  }
  return std::nullopt;
}

status read_data_kind(const std::vector<std::string_view> &w, header &h, const reading &r,
                      long line)
{
  if (w.size() == 2 && w[1] == "ascii")
    h.data = pcd_data::ascii;
  else if (w.size() == 2 && w[1] == "binary")
    h.data = pcd_data::binary;
  else if (w.size() == 2 && w[1] == "binary_compressed")
    h.data = pcd_data::compressed;
  else
    return r.fail("DATA is ascii, binary or binary_compressed", line);
  return std::nullopt;
}

// One header line, by its keyword; seen tells which came before.
status header_line(const std::vector<std::string_view> &w, header &h, const reading &r, long line,
                   std::string &seen)
{
  const std::string key(w[0]);
  // seen begins as one space and each key is followed by another, so a key is found as a whole
  // word and not inside a longer one.
  if (seen.find(" " + key + " ") != std::string::npos)
    return r.fail("the header gives " + key + " twice", line);
  const bool sized = key == "SIZE" || key == "TYPE" || key == "COUNT";
  if (sized && seen.find(" FIELDS ") == std::string::npos)
    return r.fail(key + " comes before FIELDS", line);
  seen += key + " ";
  if (key == "VERSION") {
    // The version is kept as the file writes it and not checked. A VERSION line without a word
    // gives an empty one.
    h.version = w.size() > 1 ? std::string(w[1]) : "";
    return std::nullopt;
  }
  if (key == "FIELDS" || key == "COLUMNS") {
    if (w.size() < 2)
      return r.fail("FIELDS names no field", line);
    for (std::size_t k = 1; k < w.size(); k++)
      h.fields.push_back(field{ std::string(w[k]) });
    return std::nullopt;
  }
  if (sized)
    return read_sizes(w, h, r, line);
  if (key == "WIDTH")
    return read_count(w, h.width, r, line);
  if (key == "HEIGHT")
    return read_count(w, h.height, r, line);
  if (key == "POINTS")
    return read_count(w, h.points, r, line);
  if (key == "VIEWPOINT")
    return read_viewpoint(w, h, r, line);
  if (key == "DATA")
    return read_data_kind(w, h, r, line);
  return r.fail("the header line " + key + " is none of PCD's", line);
}

// The normals are kept when normal_x, normal_y and normal_z are each one
// real, once; else none of them is (they are counted as dropped).
void keep_whole_normals(std::vector<field> &fields)
{
  // An axis passes with exactly one field in its role. With normal_x and normal_y but no normal_z,
  // the count for nz is 0 and all three roles go back to skip; a second normal_x does the same.
  // Once that is done the other axes need no look.
  for (role axis : { role::nx, role::ny, role::nz })
    if (std::count_if(fields.begin(), fields.end(),
                      [axis](const field &f) { return f.use == axis; })
        != 1) {
      for (field &f : fields)
        if (f.use == role::nx || f.use == role::ny || f.use == role::nz)
          f.use = role::skip;
      return;
    }
}

bool is_normal(role use)
{
  return use == role::nx || use == role::ny || use == role::nz;
}

// The roles of the fields, the layout of a record, and the checks of the
// counts against each other.
status lay_out(header &h, const reading &r)
{
  // This has to come before the offsets are summed, as a field of size 0 would share its offset
  // with the next one.
  for (const field &f : h.fields)
    if (f.size == 0 || f.type == 0)
      return r.fail("field " + f.name + " needs its SIZE and TYPE");
  // Skipped fields move the offset on as well, since their bytes are in the record. With x, y, z
  // and rgb of 4 bytes each, the offsets are 0, 4, 8 and 12, the record is 16 bytes and a text
  // line has 4 values.
  std::size_t offset = 0;
  for (field &f : h.fields) {
    if (f.type == 'F' && f.size != 4 && f.size != 8)
      return r.fail("field " + f.name + " is a real of " + std::to_string(f.size)
                    + " bytes, not 4 or 8");
    f.offset = offset;
    offset += static_cast<std::size_t>(f.size) * static_cast<std::size_t>(f.count);
    h.values += static_cast<std::size_t>(f.count);
    // Only fields of one value get a role, and the rest stay skip. A colour must be 4 bytes
    // because it is loaded as 32 bits. The normal's role is reckoned from its last letter, 'y'
    // giving nx + 1, which relies on nx, ny and nz standing in that order in the enum.
    const bool one = f.count == 1;
    if (one && (f.name == "x" || f.name == "y" || f.name == "z"))
      f.use = f.name == "x" ? role::x : f.name == "y" ? role::y : role::z;
    else if (one && f.size == 4 && (f.name == "rgb" || f.name == "rgba"))
      f.use = f.name == "rgb" ? role::rgb : role::rgba;
    else if (one && f.type == 'F' && f.name.size() == 8 && f.name.compare(0, 7, "normal_") == 0
             && f.name[7] >= 'x' && f.name[7] <= 'z')
      f.use = static_cast<role>(static_cast<int>(role::nx) + (f.name[7] - 'x'));
  }
  keep_whole_normals(h.fields);
  h.record = offset;
  // Past this check a record has at least three bytes, which keeps the later divisions by h.record
  // away from zero.
  for (role need : { role::x, role::y, role::z })
    if (std::none_of(h.fields.begin(), h.fields.end(),
                     [need](const field &f) { return f.use == need; }))
      return r.fail("the file has no x, y and z fields of one value each");
  // Two fields in one role would write the same slots of the sink. Normals are not in the list
  // because keep_whole_normals has already dropped any given twice.
  for (role twice : { role::x, role::y, role::z, role::rgb, role::rgba })
    if (std::count_if(h.fields.begin(), h.fields.end(),
                      [twice](const field &f) { return f.use == twice; })
        > 1)
      return r.fail("the file has a field twice");
  // Both rgb and rgba: rgba is the colour.
  if (std::any_of(h.fields.begin(), h.fields.end(),
                  [](const field &f) { return f.use == role::rgba; }))
    for (field &f : h.fields)
      if (f.use == role::rgb)
        f.use = role::skip;
  if (h.width < 0)
    return r.fail("the header gives no WIDTH");
  // The test divides because the product itself could overflow. With a height of 4 the largest
  // width let through is 2305843009213693951. A height of 0 skips the division, and its product is
  // 0.
  if (h.height > 0 && h.width > std::numeric_limits<std::int64_t>::max() / h.height)
    return r.fail("WIDTH times HEIGHT is beyond any file");
  if (h.points < 0)
    h.points = h.width * h.height;
  if (h.points != h.width * h.height)
    return r.fail("POINTS " + count_text(h.points) + " is not WIDTH times HEIGHT ("
                  + count_text(h.width * h.height) + ")");
  if (h.points > INT_MAX)
    return r.fail("more than 2,147,483,647 points");
  return std::nullopt;
}

result<header> read_header(std::string_view bytes, const reading &r)
{
  header h;
  text_cursor t{ bytes.data(), bytes.data() + bytes.size() };
  std::string seen = " ";
  while (t.at < t.end) {
    const long line = t.line;
    if (t.line_done('#')) {
      t.next_line();
      continue;
    }
    const std::vector<std::string_view> w = words_of(t);
    if (status s = header_line(w, h, r, line, seen))
      return *s;
    // The cursor moves past the line before the DATA test, so that at DATA it stands on the first
    // byte of the body. Parsing stops there, and a binary body is not looked at as text.
    t.next_line();
    if (w[0] == "DATA") {
      if (status s = lay_out(h, r))
        return *s;
      h.body = static_cast<std::size_t>(t.at - bytes.data());
      h.body_line = t.line;
      return h;
    }
  }
  if (seen == " ")
    return r.fail("the file is empty, or holds comments alone");
  return r.fail("the header ends without its DATA line", t.line);
}

// ---- the values ----

double load_value(const field &f, const char *p)
{
  // The defaults stand for 'U' and for 8 bytes. That holds because read_sizes lets through only I,
  // U and F and sizes of 1, 2, 4 and 8, and lay_out only reals of 4 or 8 bytes.
  switch (f.type) {
  case 'F':
    return f.size == 4 ? static_cast<double>(load_le<float>(p)) : load_le<double>(p);
  case 'I':
    switch (f.size) {
    case 1:
      return load_le<std::int8_t>(p);
    case 2:
      return load_le<std::int16_t>(p);
    case 4:
      return load_le<std::int32_t>(p);
    default:
      // A double holds each integer exactly only up to 2^53, so larger ones are rounded:
      // 9007199254740993 arrives as 9007199254740992.
      return static_cast<double>(load_le<std::int64_t>(p));
    }
  default:
    switch (f.size) {
    case 1:
      return load_le<std::uint8_t>(p);
    case 2:
      return load_le<std::uint16_t>(p);
    case 4:
      return load_le<std::uint32_t>(p);
    default:
      return static_cast<double>(load_le<std::uint64_t>(p));
    }
  }
}

// Where the kept values go.
struct sink {
  // The pointers are borrowed from the mesh's vectors, which must not be resized while a sink is
  // in use. Point i touches its own slots alone, so threads with different points can share one
  // sink.
  double *xyz;
  double *rgb; // null without colours
  bool alpha;
  double *normals = nullptr; // null without normals

  // Where value use (x, y, z, nx, ny or nz) of point i goes.
  double &value(std::size_t i, role use) const
  {
    // The index comes from the order of the roles: x, y, z are 1, 2, 3 and nx, ny, nz are 6, 7, 8.
    // For y of point 2 it is 3 * 2 + 2 - 1 = 7, and for its nz it is 6 + 8 - 6 = 8. Reordering the
    // enum would send values to the wrong slots.
    return is_normal(use)
               ? normals[3 * i + static_cast<std::size_t>(use) - static_cast<std::size_t>(role::nx)]
               : xyz[3 * i + static_cast<std::size_t>(use) - 1];
  }

  // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha in the top byte. 16744512
  // is 0xFF8040 and gives 255, 128, 64. Without alpha the top byte is ignored and a point takes
  // three slots, not four.
  void colour(std::size_t i, std::uint32_t packed) const
  {
    double *c = rgb + (alpha ? 4 : 3) * i;
    c[0] = (packed >> 16) & 0xff;
    c[1] = (packed >> 8) & 0xff;
    c[2] = packed & 0xff;
    if (alpha)
      c[3] = packed >> 24;
  }
};

// The kept fields of points first to last, value k of a field at
// base + start(field) + k * stride(field): a binary record's layout or the
// compressed block's field by field.
struct binary_layout {
  const char *base;
  bool by_field; // the compressed block's layout
  std::size_t record;
  std::size_t points;

  const char *at(const field &f, std::size_t i) const
  {
    // With x, y, z of 4 bytes and 10 points, z has offset 8. For point 2 it lies at 10 * 8 + 2 * 4
    // = 88 in the block and at 2 * 12 + 8 = 32 among records. Stepping by one size per point is
    // right because lay_out gives a role only to fields of one value.
    return by_field ? base + points * f.offset + i * static_cast<std::size_t>(f.size)
                    : base + i * record + f.offset;
  }
};

void fill_binary(const header &h, const binary_layout &l, const sink &s, std::size_t first,
                 std::size_t last)
{
  for (const field &f : h.fields) {
    if (f.use == role::skip)
      continue;
    if (f.use == role::rgb || f.use == role::rgba) {
      // The 32 bits are taken as they are, whatever the field's TYPE. In a real field the colour
      // is the bit pattern, and converting the number would destroy it.
      for (std::size_t i = first; i < last; i++)
        s.colour(i, load_le<std::uint32_t>(l.at(f, i)));
      continue;
    }
    // load_value would give the same result here; the separate loop spares choosing the type again
    // for each value.
    if (f.type == 'F' && f.size == 4)
      for (std::size_t i = first; i < last; i++)
        s.value(i, f.use) = load_le<float>(l.at(f, i));
    else
      for (std::size_t i = first; i < last; i++)
        s.value(i, f.use) = load_value(f, l.at(f, i));
  }
}

void fill_in_parts(const header &h, const binary_layout &l, const sink &s, const file_bytes *file)
{
  const std::size_t n = l.points;
  const unsigned threads = part_threads();
  // No more parts than points, so that no part is empty, and at least one even for a cloud without
  // points.
  const std::size_t parts = std::max<std::size_t>(1, std::min(n, parts_for(n * h.record, threads)));
  run_parts(parts, threads, [&](std::size_t part) {
    // The end of one part is computed as the start of the next, so the ranges meet without gap or
    // overlap. 10 points in 4 parts give 0 to 2, 2 to 5, 5 to 7 and 7 to 10, each end left out.
    const std::size_t first = n * part / parts, last = n * (part + 1) / parts;
    fill_binary(h, l, s, first, last);
    // The file is told which of its bytes are finished with. That makes sense for records alone:
    // in the field by field layout base points into the unpacked block, not into the file.
    if (file && !l.by_field)
      file->done_with({ l.base + first * h.record, (last - first) * h.record });
  });
}

// A binary body has no lines, so its errors give an offset instead. It counts from the start of
// the file, not of the body, which is why callers add h.body.
error at_byte(const reading &r, std::size_t byte, const std::string &reason)
{
  return r.fail("at byte " + count_text(static_cast<std::int64_t>(byte)) + ": " + reason);
}

std::string points_text(std::int64_t n)
{
  return count_text(n) + (n == 1 ? " point" : " points");
}

// Whether bytes are zero bytes alone: the padding some writers put after
// the points, up to the end of a page.
bool zeros_alone(std::string_view bytes)
{
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

status read_binary(std::string_view all, const header &h, const reading &r, const sink &s,
                   const file_bytes &file)
{
  const std::size_t n = static_cast<std::size_t>(h.points);
  const std::size_t left = all.size() - h.body;
  // The division avoids a product that could overflow, and once it passes, n * h.record is at most
  // left. With records of 16 bytes, 100 bytes left and 10 points, the error says 6 of 10 points
  // and names the byte 96 past the body's start.
  if (h.record > 0 && left / h.record < n)
    return at_byte(r, h.body + left / h.record * h.record,
                   "the file ends after " + count_text(static_cast<std::int64_t>(left / h.record))
                       + " of " + points_text(h.points));
  // Zero padding is let through, but other bytes mean that the header declares fewer points than
  // the body holds, and ignoring them would cut the cloud without a word.
  if (left > n * h.record && !zeros_alone(all.substr(h.body + n * h.record)))
    return at_byte(r, h.body + n * h.record,
                   count_text(static_cast<std::int64_t>(left - n * h.record))
                       + " bytes more after the last point the header declares, not all zero");
  fill_in_parts(h, binary_layout{ all.data() + h.body, false, h.record, n }, s, &file);
  return std::nullopt;
}

// LZF gives back at most this many bytes for each byte of its block (a
// back reference of 3 bytes repeats at most 264).
constexpr std::uint64_t lzf_most_growth = 88;

// The compressed block checked against the header and unpacked, before
// the arrays are made: its values field by field.  The file's pages go
// once it is unpacked, so that the block, the file and the arrays are
// never held at once.
result<std::unique_ptr<char[]>> unpack(std::string_view all, const header &h, const reading &r,
                                       const file_bytes &file)
{
  const std::size_t left = all.size() - h.body;
  if (left < 8)
    return at_byte(r, all.size(), "the file ends before the sizes of its compressed block");
  // The block opens with two little-endian 32-bit sizes, packed then unpacked, and the LZF data
  // starts at byte 8.
  const char *p = all.data() + h.body;
  const std::uint64_t packed = load_le<std::uint32_t>(p);
  const std::uint64_t unpacked = load_le<std::uint32_t>(p + 4);
  const std::uint64_t want = static_cast<std::uint64_t>(h.points) * h.record;
  // The header already fixes the unpacked size, so the block's own figure must match it. As that
  // figure has 32 bits, the casts to unsigned further down lose nothing.
  if (unpacked != want)
    return at_byte(r, h.body + 4,
                   "the compressed block unpacks to "
                       + count_text(static_cast<std::int64_t>(unpacked)) + " bytes, and "
                       + points_text(h.points) + " take "
                       + count_text(static_cast<std::int64_t>(want)));
  if (packed > left - 8)
    return at_byte(r, all.size(),
                   "the file ends " + count_text(static_cast<std::int64_t>(left - 8))
                       + " bytes into a compressed block of "
                       + count_text(static_cast<std::int64_t>(packed)));
  if (packed < left - 8 && !zeros_alone(all.substr(h.body + 8 + packed)))
    return at_byte(r, h.body + 8 + packed,
                   count_text(static_cast<std::int64_t>(left - 8 - packed))
                       + " bytes more after the compressed block, not all zero");
  // A block of 100 bytes can give at most 8800, so a larger claim is refused before memory is
  // taken for it. This also catches a packed size of 0 with values declared.
  if (unpacked > packed * lzf_most_growth)
    return at_byte(r, h.body,
                   "a compressed block of " + count_text(static_cast<std::int64_t>(packed))
                       + " bytes cannot unpack to "
                       + count_text(static_cast<std::int64_t>(unpacked)));
  // Every byte is written by the unpacking (or the block refused): no
  // zeros first.
  std::unique_ptr<char[]> block(new char[std::max<std::uint64_t>(unpacked, 1)]);
  // lzf_decompress returns 0 for a failure, so an empty result could not be told from one. A cloud
  // without points returns here with its one-byte block.
  if (unpacked == 0)
    return block;
  if (unpacked >= populated_least_bytes)
    populate_pages(block.get(), static_cast<std::size_t>(unpacked));
  const unsigned got = lzf_decompress(p + 8, static_cast<unsigned>(packed), block.get(),
                                      static_cast<unsigned>(unpacked));
  // This covers both a broken block, which returns 0, and one that unpacks to less than declared,
  // whose tail would otherwise be read without having been written.
  if (got != unpacked)
    return at_byte(r, h.body + 8, "the compressed block does not unpack to its declared size");
  file.done_with(all.substr(h.body));
  return block;
}

// ---- the ascii body ----

bool is_digits(std::string_view w)
{
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A packed colour as a text word: an integer, or (written as a float of
// the same bits, as some writers do) a real.
bool packed_colour(std::string_view w, const field &f, std::uint32_t &packed)
{
  // A word of digits alone is taken as an integer even in a real field. Negative values are let in
  // down to the least 32-bit integer and wrap: -16777216 becomes 0xFF000000, the same bits an
  // unsigned field would show. In a real field "1.0" has the bits 0x3F800000 and gives the colour
  // 128, 0, 0.
  if (is_digits(w) || f.type != 'F') {
    std::int64_t v = 0;
    if (!whole_number(w, v) || v < std::numeric_limits<std::int32_t>::min()
        || v > std::numeric_limits<std::uint32_t>::max())
      return false;
    packed = static_cast<std::uint32_t>(v);
    return true;
  }
  float real = 0;
  const char *first = w.data(), *last = first + w.size();
  real_read rr = read_real(first, last, real);
  // Any status but no_number will do, because a colour's bits need not make an ordinary float:
  // with a top byte of 0 and red below 128 they are a subnormal one.
  if (rr.status == real_status::no_number || rr.end != last)
    return false;
  // The bits are copied, not the value converted; reading the float through an integer pointer
  // would be undefined behaviour.
  std::memcpy(&packed, &real, 4);
  return true;
}

// One for each part, so that a thread records its failure in its own slot without a lock.
struct ascii_part {
  status failure;
};

status ascii_point(text_cursor &t, const header &h, const reading &r, const sink &s, std::size_t i)
{
  // Takes exactly h.values words from the line. The words of skipped fields are read past too, or
  // the later fields would get the wrong values. The cursor stays on the line, and read_ascii
  // moves it on.
  for (const field &f : h.fields)
    for (int k = 0; k < f.count; k++) {
      const std::string_view w = t.word();
      if (w.empty())
        return r.fail("point " + std::to_string(i) + " has fewer values than its fields' "
                          + std::to_string(h.values),
                      t.line);
      // A skipped word is not looked at, so it need not be a number.
      if (f.use == role::skip)
        continue;
      if (f.use == role::rgb || f.use == role::rgba) {
        std::uint32_t packed = 0;
        if (!packed_colour(w, f, packed))
          return r.fail("point " + std::to_string(i) + " has a colour " + std::string(w)
                            + " that is no packed colour",
                        t.line);
        s.colour(i, packed);
        continue;
      }
      // A value as its field's type holds it: a float field's text
      // rounded to a float, as the binary kinds hold it.
      double v = 0;
      const char *first = w.data(), *last = first + w.size();
      // Starts as no_number so that an integer field whose word whole_number refuses reaches the
      // same refusal as a bad real.
      real_read rr{ first, real_status::no_number };
      if (f.type == 'F' && f.size == 4) {
        float single = 0;
        rr = read_real(first, last, single);
        v = single;
      } else if (f.type == 'F') {
        rr = read_real(first, last, v);
      } else {
        std::int64_t integer = 0;
        if (whole_number(w, integer))
          rr = real_read{ last, real_status::ok }, v = static_cast<double>(integer);
      }
      if (rr.status == real_status::no_number || rr.end != last)
        return r.fail("point " + std::to_string(i) + " has a " + f.name + " of " + std::string(w)
                          + " that is not a number",
                      t.line);
      s.value(i, f.use) = v;
    }
  if (!t.line_done())
    return r.fail("point " + std::to_string(i) + " has more values than its fields' "
                      + std::to_string(h.values),
                  t.line);
  return std::nullopt;
}

status read_ascii(const header &h, const reading &r, const sink &s,
                  const std::vector<record_part> &parts)
{
  std::vector<ascii_part> out(parts.size());
  run_parts(parts.size(), part_threads(), [&](std::size_t p) {
    text_cursor t = parts[p].cursor();
    // Each part starts from the point number found while counting, so it needs nothing from the
    // parts before it. Blank lines take no number. count_ascii has already matched the lines to
    // POINTS, which keeps i inside the arrays.
    std::size_t i = static_cast<std::size_t>(parts[p].first_record);
    for (; t.at < t.end; t.next_line()) {
      if (t.line_done())
        continue;
      if (status st = ascii_point(t, h, r, s, i)) {
        // The part stops at its first bad point, while the others run on.
        out[p].failure = std::move(st);
        return;
      }
      i++;
    }
  });
  // Taken in the order of the parts, not in the order the threads finished, so the same file gives
  // the same error each time.
  for (ascii_part &p : out)
    if (p.failure)
      return p.failure;
  return std::nullopt;
}

// The ascii body counted, its lines against POINTS, before the arrays are made.
result<std::vector<record_part>> count_ascii(std::string_view all, const header &h,
                                             const reading &r, const file_bytes &file)
{
  std::vector<record_part> parts =
      count_records(all.substr(h.body), h.body_line, 0, part_threads(), &file);
  const std::int64_t records = records_of(parts);
  if (records < h.points)
    return r.fail("the file ends after " + count_text(records) + " of " + points_text(h.points),
                  end_line_of(parts));
  // Records count from 0, so the record numbered h.points is the first one too many: with POINTS 5
  // it is record 5, and the error names its line.
  if (records > h.points) {
    text_cursor t = cursor_at_record(parts, h.points, 0);
    return r.fail("a point more than the header's " + points_text(h.points), t.line);
  }
  return parts;
}

// ---- what is kept ----

void name_dropped(const header &h, mesh &m)
{
  bool normals = false;
  for (const field &f : h.fields) {
    // A field named "_" is padding in PCD and is not reported. An rgb passed over in favour of
    // rgba has the role skip by now and is reported like any other field.
    if (f.use != role::skip || f.name == "_")
      continue;
    if (f.name == "normal_x" || f.name == "normal_y" || f.name == "normal_z") {
      // Normals not kept (not three reals, once each) are named once.
      normals = true;
      continue;
    }
    count_dropped(m, "field " + f.name, h.points);
  }
  if (normals)
    count_dropped(m, "normals", h.points);
}

// The points whose x, y or z is not a number left out (a missing point of
// an organised cloud); their number.
std::int64_t leave_out_missing(mesh &m)
{
  std::vector<double> &xyz = m.points.xyz;
  std::vector<double> &rgb = m.colours.values;
  std::vector<double> &normals = m.normals.xyz;
  // Zero without colours, so that the resize further down leaves the empty colour array empty.
  const std::size_t channels =
      m.colours.empty() ? 0 : static_cast<std::size_t>(m.colours.channels());
  const std::size_t n = xyz.size() / 3;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; i++) {
    const double *p = &xyz[3 * i];
    if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]))
      continue;
    // Points move down in place. kept is never above i, so a copy lands on slots already dealt
    // with. If point 1 of three is missing, point 2 moves to slot 1, two points are left and the
    // result is 1. Until the first gap nothing has to move.
    if (kept != i) {
      std::copy(p, p + 3, xyz.data() + 3 * kept);
      // No colours, no array: nothing to move.
      if (channels > 0)
        std::copy_n(rgb.data() + channels * i, channels, rgb.data() + channels * kept);
      if (!normals.empty())
        std::copy_n(normals.data() + 3 * i, 3, normals.data() + 3 * kept);
    }
    kept++;
  }
  xyz.resize(3 * kept);
  rgb.resize(channels * kept);
  if (!normals.empty())
    normals.resize(3 * kept);
  return static_cast<std::int64_t>(n - kept);
}

} // namespace

result<pcd_cloud> read_pcd(const source &from)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  // all, and the cursors of the ascii parts, are views into bytes, which therefore has to live
  // until the arrays are filled.
  const std::string_view all = bytes.value().bytes();
  const reading r{ from.name };
  result<header> read = read_header(all, r);
  if (!read)
    return read.failure();
  const header &h = read.value();
  std::vector<record_part> parts;
  if (h.data == pcd_data::ascii) {
    result<std::vector<record_part>> counted = count_ascii(all, h, r, bytes.value());
    if (!counted)
      return counted.failure();
    parts = std::move(counted.value());
  }
  pcd_cloud c;
  c.data = h.data;
  c.version = h.version;
  c.width = h.width;
  c.height = h.height;
  c.viewpoint = h.viewpoint;
  mesh &m = c.m;
  const auto has = [&h](role use) {
    return std::any_of(h.fields.begin(), h.fields.end(),
                       [use](const field &f) { return f.use == use; });
  };
  // Only x, y and z decide this: the mesh counts as floats when all three are 4-byte reals. The
  // writer picks the size of its coordinates by the same flag.
  m.floats = std::all_of(h.fields.begin(), h.fields.end(), [](const field &f) {
    return f.use == role::skip || f.use == role::rgb || f.use == role::rgba || is_normal(f.use)
           || (f.type == 'F' && f.size == 4);
  });
  name_dropped(h, m);
  const bool alpha = has(role::rgba);
  const bool colours = alpha || has(role::rgb);
  // A binary body too short is refused before the arrays are made.
  const std::size_t n = static_cast<std::size_t>(h.points);
  // read_binary makes the same test first and returns before it touches the sink, so the empty
  // sink is not used and the status is sure to hold an error to dereference.
  if (h.data == pcd_data::binary && (all.size() - h.body) / std::max<std::size_t>(h.record, 1) < n)
    return *read_binary(all, h, r, sink{}, bytes.value());
  std::unique_ptr<char[]> block;
  if (h.data == pcd_data::compressed) {
    result<std::unique_ptr<char[]>> unpacked = unpack(all, h, r, bytes.value());
    if (!unpacked)
      return unpacked.failure();
    block = std::move(unpacked.value());
  }
  m.points.xyz = zeros_for_threads<double>(3 * n, part_threads());
  if (colours) {
    m.colours.kind = colour_kind::bytes;
    m.colours.alpha = alpha;
    m.colours.values = zeros_for_threads<double>((alpha ? 4 : 3) * n, part_threads());
  }
  // Asking for nx is enough, since keep_whole_normals leaves either all three roles or none.
  const bool normals = has(role::nx);
  if (normals) {
    m.normals.kind = normal_kind::per_point;
    m.normals.xyz = zeros_for_threads<double>(3 * n, part_threads());
  }
  // The pointers are taken after the arrays have their full size, as a later resize could move
  // them.
  const sink s{ m.points.xyz.data(), colours ? m.colours.values.data() : nullptr, alpha,
                normals ? m.normals.xyz.data() : nullptr };
  if (h.data == pcd_data::compressed) {
    fill_in_parts(h, binary_layout{ block.get(), true, h.record, n }, s, nullptr);
    block.reset();
  } else if (status st = h.data == pcd_data::ascii ? read_ascii(h, r, s, parts)
                                                   : read_binary(all, h, r, s, bytes.value())) {
    return *st;
  }
  // In a cloud of one row, points that are not numbers stay in the mesh. Here width and height
  // keep the grid as the file gave it, so their product is the points left in the mesh plus
  // missing.
  if (h.height > 1)
    c.missing = leave_out_missing(m);
  return c;
}

// ---- writing ----

namespace {

// The one description of what is written. The header and the three bodies all follow it, so a
// change to the fields has to reach each of them.
struct layout {
  bool floats;
  bool colours;
  bool alpha;
  std::size_t coord;  // bytes of a coordinate
  std::size_t normal; // bytes of a normal value: 4, 8, or 0 for no normals
  bool float_normals() const { return normal == 4; }
  // Floats with float normals and colours take 12 + 12 + 4 = 28 bytes a point, and bare doubles
  // 24.
  std::size_t record() const { return 3 * coord + 3 * normal + (colours ? 4 : 0); }
};

layout layout_of(const mesh_checks &check)
{
  const mesh &m = check.m;
  // The check decides whether normals are written, not the mesh's own array, so that the header,
  // the body and the checks agree.
  const bool normals = check.normals_written == normal_kind::per_point;
  return layout{ m.floats, !m.colours.empty(), !m.colours.empty() && m.colours.alpha,
                 m.floats ? std::size_t(4) : std::size_t(8),
                 !normals               ? std::size_t(0)
                 : normals_as_floats(m) ? std::size_t(4)
                                        : std::size_t(8) };
}

// v as a float or a double, at o and past it.
void store_real(char *&o, double v, bool as_float)
{
  if (as_float)
    store_le(o, static_cast<float>(v));
  else
    store_le(o, v);
}

const char *data_name(pcd_data d)
{
  return d == pcd_data::ascii ? "ascii" : d == pcd_data::binary ? "binary" : "binary_compressed";
}

std::string header_text(const mesh &m, const layout &l, pcd_data d)
{
  // The cloud is written as one row, WIDTH being the number of points and HEIGHT 1. When it is
  // read back, leave_out_missing is therefore not called.
  const std::string n = std::to_string(m.points.count());
  const std::string size = l.floats ? "4" : "8";
  const std::string normal = " " + std::to_string(l.normal);
  const bool normals = l.normal > 0;
  // The order here, coordinates, normals, colour, is the one in which text_points, binary_points
  // and by_field store the values. Each column must also have its entry in the SIZE, TYPE and
  // COUNT lines.
  std::string h = "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\nFIELDS x y z";
  if (normals)
    h += " normal_x normal_y normal_z";
  if (l.colours)
    h += l.alpha ? " rgba" : " rgb";
  h += "\nSIZE " + size + " " + size + " " + size + (normals ? normal + normal + normal : "")
       + (l.colours ? " 4" : "");
  h += std::string("\nTYPE F F F") + (normals ? " F F F" : "") + (l.colours ? " U" : "");
  h += std::string("\nCOUNT 1 1 1") + (normals ? " 1 1 1" : "") + (l.colours ? " 1" : "");
  h += "\nWIDTH " + n + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + n + "\nDATA "
       + data_name(d) + "\n";
  return h;
}

// The reverse of sink::colour: 255, 128, 64 give 16744512, and an alpha of 255 on top makes it
// 4294934592.
std::uint32_t packed_of(const mesh &m, std::size_t i, bool alpha)
{
  const std::size_t channels = alpha ? 4 : 3;
  const double *c = &m.colours.values[channels * i];
  const colour_kind kind = m.colours.kind;
  std::uint32_t packed = static_cast<std::uint32_t>(colour_byte(kind, c[0])) << 16
                         | static_cast<std::uint32_t>(colour_byte(kind, c[1])) << 8
                         | colour_byte(kind, c[2]);
  // The cast comes before the shift because 255 << 24 does not fit an int.
  if (alpha)
    packed |= static_cast<std::uint32_t>(colour_byte(kind, c[3])) << 24;
  return packed;
}

void text_points(const mesh &m, const layout &l, std::size_t first, std::size_t last,
                 std::string &out)
{
  // Room for the widest line: three coordinates, three normal values, one colour and the line
  // break. A further column would have to raise the 7.
  text_room room(out, (last - first) * (7 * text_room::real_space + 1));
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++) {
      if (j > 0)
        room.put(' ');
      room.real(m.points.xyz[3 * i + j], l.floats);
    }
    for (std::size_t j = 0; l.normal > 0 && j < 3; j++) {
      room.put(' ');
      room.real(m.normals.xyz[3 * i + j], l.float_normals());
    }
    if (l.colours) {
      room.put(' ');
      // The colour goes out as a plain integer, matching TYPE U in the header, and packed_colour
      // reads it back by its digits.
      room.integer(packed_of(m, i, l.alpha));
    }
    room.put('\n');
  }
}

void binary_points(const mesh &m, const layout &l, std::size_t first, std::size_t last,
                   std::string &out)
{
  // The room is exact: the loop below must store l.record() bytes for each point, neither more nor
  // less.
  char *o = append_room(out, (last - first) * l.record());
  const double *xyz = m.points.xyz.data();
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++)
      store_real(o, xyz[3 * i + j], l.floats);
    for (std::size_t j = 0; l.normal > 0 && j < 3; j++)
      store_real(o, m.normals.xyz[3 * i + j], l.float_normals());
    if (l.colours)
      store_le(o, packed_of(m, i, l.alpha));
  }
}

// The values field by field, the compressed block's layout, unpacked.
std::vector<char> by_field(const mesh &m, const layout &l)
{
  const std::size_t n = static_cast<std::size_t>(m.points.count());
  std::vector<char> block = zeros_for_threads<char>(n * l.record(), part_threads());
  const unsigned threads = part_threads();
  const std::size_t parts =
      std::max<std::size_t>(1, std::min(n, parts_for(n * l.record(), threads)));
  run_parts(parts, threads, [&](std::size_t part) {
    const std::size_t first = n * part / parts, last = n * (part + 1) / parts;
    // Each column is n values long, and a part fills its own stretch of each. With 10 points,
    // floats, float normals and colours, x starts at byte 0, y at 40, z at 80, the normals at 120,
    // 160 and 200 and the colours at 240, which makes 280 in all. A part that begins at point 5
    // writes its colours from byte 260.
    for (std::size_t j = 0; j < 3; j++) {
      char *o = block.data() + j * n * l.coord + first * l.coord;
      for (std::size_t i = first; i < last; i++)
        store_real(o, m.points.xyz[3 * i + j], l.floats);
    }
    for (std::size_t j = 0; l.normal > 0 && j < 3; j++) {
      char *o = block.data() + 3 * n * l.coord + j * n * l.normal + first * l.normal;
      for (std::size_t i = first; i < last; i++)
        store_real(o, m.normals.xyz[3 * i + j], l.float_normals());
    }
    if (l.colours) {
      char *o = block.data() + 3 * n * (l.coord + l.normal) + 4 * first;
      for (std::size_t i = first; i < last; i++)
        store_le(o, packed_of(m, i, l.alpha));
    }
  });
  return block;
}

result<std::vector<mesh_part>> compressed_parts(const mesh_checks &check, const layout &l)
{
  const mesh &m = check.m;
  // All points are checked at once because the whole block is packed before anything is handed
  // back. The other two kinds pass the check along with the part that writes the points.
  if (status s = check.points(0, static_cast<std::size_t>(m.points.count())))
    return *s;
  std::vector<char> block = by_field(m, l);
  // The limit of 2147483647 bytes leaves space for the extra room below, so that both sizes given
  // to lzf_compress fit 32 bits.
  if (block.size() > std::numeric_limits<std::uint32_t>::max() / 2)
    return mesh_error(title, "more than 2 GiB of values for one compressed block", check.path);
  // LZF may grow what it cannot shorten by a byte in 32, and a little.
  std::string out(8 + block.size() + block.size() / 16 + 64, '\0');
  // Bytes 0 to 7 are kept free for the two sizes. lzf_compress returns 0 when its output does not
  // fit, so an empty block is not given to it and a 0 for any other block is a failure.
  unsigned packed = block.empty() ? 0
                                  : lzf_compress(block.data(), static_cast<unsigned>(block.size()),
                                                 &out[8], static_cast<unsigned>(out.size() - 8));
  if (packed == 0 && !block.empty())
    return mesh_error(title, "the values do not compress into a block", check.path);
  char *o = &out[0];
  // Packed size first, then unpacked, the order in which unpack reads them. The string is then cut
  // to what the packing really used.
  store_le(o, static_cast<std::uint32_t>(packed));
  store_le(o, static_cast<std::uint32_t>(block.size()));
  out.resize(8 + packed);
  std::vector<mesh_part> parts{ fixed_part(header_text(m, l, pcd_data::compressed)) };
  parts.push_back(fixed_part(std::move(out)));
  return parts;
}

result<std::vector<mesh_part>> pcd_parts(const mesh_checks &check, const pcd_write_options &o)
{
  const mesh &m = check.m;
  const layout l = layout_of(check);
  if (o.data == pcd_data::compressed)
    return compressed_parts(check, l);
  const bool ascii = o.data == pcd_data::ascii;
  std::vector<mesh_part> parts{ fixed_part(header_text(m, l, o.data)) };
  // The layout is captured by value because this function returns before the points are written.
  // The mesh is captured by reference and has to outlive the parts.
  parts.push_back(
      checked_part(check, &mesh_checks::points, static_cast<std::size_t>(m.points.count()),
                   [&m, ascii, l](std::size_t first, std::size_t last, std::string &out) {
                     if (ascii)
                       text_points(m, l, first, last, out);
                     else
                       binary_points(m, l, first, last, out);
                   }));
  return parts;
}

} // namespace

result<std::string> pcd_bytes(const mesh &m, const pcd_write_options &options,
                              const std::string &path)
{
  const mesh_checks check{
    m, title, path, m.floats, real_colours::finite, true, normals_to_write(m, false)
  };
  // Colours and normals are checked in full before a part is made. s holds the first failure, so
  // normals are looked at only when the colours pass.
  if (status s = check.colours(); s || (s = check.normals()))
    return *s;
  result<std::vector<mesh_part>> parts = pcd_parts(check, options);
  if (!parts)
    return parts.failure();
  return text_in_parts(parts.value());
}

// The same checks and parts as pcd_bytes, so both give the same contents. They differ in the last
// step, which here writes the parts to the path instead of joining them in memory.
status write_pcd(const mesh &m, const std::string &path, const pcd_write_options &options)
{
  const mesh_checks check{
    m, title, path, m.floats, real_colours::finite, true, normals_to_write(m, false)
  };
  if (status s = check.colours(); s || (s = check.normals()))
    return s;
  result<std::vector<mesh_part>> parts = pcd_parts(check, options);
  if (!parts)
    return parts.failure();
  return write_parts(path, title, parts.value());
}

} // namespace xyzio
