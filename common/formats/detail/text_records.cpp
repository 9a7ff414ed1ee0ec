#include "formats/detail/text_records.hpp"

#include "files/huge_pages.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "numbers/blank_chars.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xyzio {
namespace {

// What a stretch of text holds, counted byte by byte from its second
// byte on (the first starts a line of its own).
struct line_counts {
  std::size_t feeds = 0;
  std::size_t starts = 0;       // lines that start with a record's first byte
  std::size_t blank_starts = 0; // lines that start with a blank
};

// Bytes from to last of c, each looked at with the one before it.
void count_plainly(const unsigned char *c, std::size_t from, std::size_t last, char comment,
                   line_counts &n)
{
  const unsigned char hash = static_cast<unsigned char>(comment);
  const unsigned char no_comment = comment == 0;
  // Blocks short enough for byte counters, which a compiler's vector code
  // adds up many at a time.
  for (std::size_t block = from; block < last; block += 255) {
    const std::size_t end = std::min(last, block + 255);
    unsigned char f = 0, s = 0, b = 0;
    for (std::size_t i = block; i < end; i++) {
      const unsigned char x = c[i];
      const unsigned char start = c[i - 1] == '\n';
      const unsigned char blank = is_blank(static_cast<char>(x));
      f += x == '\n';
      b += start & blank;
      s += start & (blank ^ 1) & (x != '\n') & ((x != hash) | no_comment);
    }
    n.feeds += f;
    n.starts += s;
    n.blank_starts += b;
  }
}

#ifdef __SSE2__
// The same, sixteen bytes at a time, for as many sixteens as there are;
// returns where it stopped.
std::size_t count_by_sixteen(const unsigned char *c, std::size_t from, std::size_t last,
                             char comment, line_counts &n)
{
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i below_tab = _mm_set1_epi8('\t' - 1);
  const __m128i above_return = _mm_set1_epi8('\r' + 1);
  const __m128i hash = _mm_set1_epi8(comment);
  std::size_t i = from;
  for (; i + 16 <= last; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i - 1));
    const __m128i feeds = _mm_cmpeq_epi8(v, feed);
    const __m128i controls =
        _mm_and_si128(_mm_cmpgt_epi8(v, below_tab), _mm_cmplt_epi8(v, above_return));
    const __m128i blanks =
        _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_andnot_si128(feeds, controls));
    const unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, feed)));
    const unsigned blank = static_cast<unsigned>(_mm_movemask_epi8(blanks));
    const unsigned feed_bits = static_cast<unsigned>(_mm_movemask_epi8(feeds));
    const unsigned hash_bits =
        comment == 0 ? 0u : static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, hash)));
    n.feeds += static_cast<std::size_t>(__builtin_popcount(feed_bits));
    n.blank_starts += static_cast<std::size_t>(__builtin_popcount(starts & blank));
    n.starts +=
        static_cast<std::size_t>(__builtin_popcount(starts & ~blank & ~feed_bits & ~hash_bits));
  }
  return i;
}
#endif

// The records and line feeds of p's text when no line starts with a blank
// (the common case), many bytes at a time; false, nothing counted, when a
// line does.
bool count_part_quickly(record_part &p, char comment)
{
  const unsigned char *c = reinterpret_cast<const unsigned char *>(p.text.data());
  const std::size_t size = p.text.size();
  if (size == 0)
    return true;
  // The text starts a line; a blank there is left to count_part.
  const unsigned char x0 = c[0];
  if (is_blank(static_cast<char>(x0)))
    return false;
  line_counts n;
  n.feeds = x0 == '\n';
  n.starts = x0 != '\n' && (comment == 0 || x0 != static_cast<unsigned char>(comment));
  std::size_t from = 1;
#ifdef __SSE2__
  from = count_by_sixteen(c, from, size, comment, n);
#endif
  count_plainly(c, from, size, comment, n);
  if (n.blank_starts > 0)
    return false;
  p.records = static_cast<std::int64_t>(n.starts);
  p.feeds = static_cast<long>(n.feeds);
  return true;
}

// The records and line feeds of p's text, as text_cursor::line_done and
// next_line walk it.
void count_part(record_part &p, char comment)
{
  if (count_part_quickly(p, comment))
    return;
  const char *at = p.text.data();
  const char *end = at + p.text.size();
  while (at < end) {
    while (at < end && is_blank(*at))
      at++;
    if (at < end && *at != '\n' && (comment == 0 || *at != comment))
      p.records++;
    const void *feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (feed == nullptr)
      break;
    p.feeds++;
    at = static_cast<const char *>(feed) + 1;
  }
}

} // namespace

std::vector<record_part> count_records(std::string_view body, long first_line, char comment,
                                       unsigned threads, const file_bytes *from)
{
  std::vector<record_part> parts;
  for (std::string_view piece : cut_at_lines(body, parts_for(body.size(), threads)))
    parts.push_back(record_part{ piece });
  if (parts.empty())
    parts.push_back(record_part{ body });
  run_parts(parts.size(), threads, [&](std::size_t i) {
    count_part(parts[i], comment);
    if (from)
      from->done_with(parts[i].text);
  });
  std::int64_t record = 0;
  long line = first_line;
  for (record_part &p : parts) {
    p.first_record = record;
    p.first_line = line;
    record += p.records;
    line += p.feeds;
  }
  return parts;
}

text_cursor cursor_at_record(const std::vector<record_part> &parts, std::int64_t record,
                             char comment)
{
  std::size_t i = 0;
  while (i + 1 < parts.size() && parts[i + 1].first_record <= record)
    i++;
  text_cursor t = parts[i].cursor();
  for (std::int64_t k = parts[i].first_record;; k++) {
    while (t.at < t.end && t.line_done(comment))
      t.next_line();
    if (k == record || t.at == t.end)
      return t;
    t.next_line();
  }
}

std::int64_t record_room(const std::vector<record_part> &parts, std::int64_t first,
                         std::int64_t count, std::size_t least, char comment,
                         const std::function<bool(std::int64_t, text_cursor)> &sound)
{
  const std::size_t bytes = bytes_of(parts);
  const std::int64_t held = records_of(parts) - first;
  const std::int64_t fit = static_cast<std::int64_t>((bytes + 1) / std::max<std::size_t>(least, 1));
  std::int64_t room = std::max<std::int64_t>(0, std::min({ count, held, fit }));
  for (const record_part &p : parts) {
    const std::int64_t k = std::max(p.first_record, first);
    if (k >= first + room)
      break;
    if (k >= p.first_record + p.records)
      continue;
    if (!sound(k, cursor_at_record(parts, k, comment)))
      return k - first;
  }
  return room;
}

std::int64_t points_made_first(std::size_t body_bytes, std::int64_t room, std::size_t bytes_each)
{
  const std::size_t least_bytes = std::size_t{ 16 } << 20;
  const std::size_t fit = std::max(body_bytes, least_bytes) / std::max<std::size_t>(bytes_each, 1);
  return std::min(room, static_cast<std::int64_t>(fit));
}

void grow_values(std::vector<double> &values, std::size_t each, std::int64_t count)
{
  if (values.empty())
    return;
  const std::size_t n = each * static_cast<std::size_t>(count);
  std::vector<double> grown = reserved_vector<double>(n);
  grown.insert(grown.end(), values.begin(), values.end());
  grown.resize(n);
  values = std::move(grown);
}

void grow_points(point_set &points, point_colours &colours, std::int64_t count)
{
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<double> xyz = reserved_vector<double>(3 * n);
  xyz.insert(xyz.end(), points.xyz.begin(), points.xyz.end());
  xyz.resize(3 * n);
  points.xyz = std::move(xyz);
  grow_values(colours.values, static_cast<std::size_t>(colours.channels()), count);
}

std::size_t bytes_of(const std::vector<record_part> &parts)
{
  std::size_t bytes = 0;
  for (const record_part &p : parts)
    bytes += p.text.size();
  return bytes;
}

std::int64_t records_of(const std::vector<record_part> &parts)
{
  return parts.back().first_record + parts.back().records;
}

long end_line_of(const std::vector<record_part> &parts)
{
  return parts.back().first_line + parts.back().feeds;
}

// Large arrays with their pages put in place on the parts' threads:
// touched first by a single thread, they would cost more in page faults
// than the parts take to read.
void make_room_for_triangles(index_list &faces, std::int64_t count, unsigned threads)
{
  // Beyond this the corners are more than an int counts.
  if (count > INT_MAX / 3)
    count = 0;
  faces.data = zeros_for_threads<int>(3 * static_cast<std::size_t>(count), threads);
  faces.pointer = zeros_for_threads<int>(static_cast<std::size_t>(count) + 1, threads);
}

void keep_face(index_list &faces, face_part &p, std::int64_t k, const int *corners, std::size_t n)
{
  p.corners += static_cast<std::int64_t>(n);
  const std::size_t end = 3 * static_cast<std::size_t>(k + 1);
  if (n == 3 && p.aside.count() == 0 && k == p.first + p.placed && end <= faces.data.size()) {
    int *at = faces.data.data() + 3 * k;
    at[0] = corners[0];
    at[1] = corners[1];
    at[2] = corners[2];
    faces.pointer[static_cast<std::size_t>(k) + 1] = static_cast<int>(end);
    p.placed++;
    return;
  }
  p.aside.data.insert(p.aside.data.end(), corners, corners + n);
  p.aside.pointer.push_back(static_cast<int>(p.aside.data.size()));
}

bool join_faces(index_list &faces, std::vector<face_part> &parts)
{
  std::int64_t face_num = 0, corner_num = 0;
  bool in_place = true;
  for (const face_part &p : parts) {
    face_num += p.placed + p.aside.count();
    corner_num += p.corners;
    in_place = in_place && p.placed == p.count;
  }
  if (face_num > INT_MAX || corner_num > INT_MAX)
    return false;
  if (in_place)
    return true;
  // Some part kept faces aside: the list is made anew, a part at a time,
  // each part's own list given back once copied.
  index_list joined;
  joined.data.reserve(static_cast<std::size_t>(corner_num));
  joined.pointer.reserve(static_cast<std::size_t>(face_num) + 1);
  for (face_part &p : parts) {
    const std::size_t from = 3 * static_cast<std::size_t>(p.first);
    const int base = static_cast<int>(joined.data.size());
    joined.data.insert(joined.data.end(), faces.data.begin() + from,
                       faces.data.begin() + from + 3 * p.placed);
    for (std::int64_t i = 1; i <= p.placed; i++)
      joined.pointer.push_back(base + static_cast<int>(3 * i));
    const int aside_base = static_cast<int>(joined.data.size());
    joined.data.insert(joined.data.end(), p.aside.data.begin(), p.aside.data.end());
    for (std::size_t i = 1; i < p.aside.pointer.size(); i++)
      joined.pointer.push_back(aside_base + p.aside.pointer[i]);
    p.aside = index_list{};
  }
  faces = std::move(joined);
  return true;
}

} // namespace xyzio
