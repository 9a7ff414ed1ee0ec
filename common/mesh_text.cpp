/*
 * Moves a cursor through mesh text, reads the integers the inline fast path declines, and checks
 * and spells meshes for writing. Reading shares one text_cursor, whose position and line number
 * advance together. Writing starts with the mesh check, which returns the first problem found as a
 * status. Text is then appended number by number, with long lists split into pieces.
 */
#include "mesh_text.hpp"

#include "real_text.hpp"
#include "text_pieces.hpp"

#include "xyzio_number.hpp"

#include <algorithm>
#include <vector>

#include <charconv>
#include <cmath>
#include <cstring>

namespace xyzio {

void text_cursor::next_line_searched()
{
  // Without a further line feed the cursor stops at end and line keeps its number.
  const void *nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  if (!nl) {
    at = end;
    return;
  }
  at = static_cast<const char *>(nl) + 1;
  line++;
}

// Counts the line feed as blank, unlike skip_blanks, so a word ends at its line's end.
static bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view text_cursor::word()
{
  skip_blanks();
  const char *first = at;
  while (at < end && !is_blank(*at))
    at++;
  return std::string_view(first, static_cast<std::size_t>(at - first));
}

bool read_integer_slowly(text_cursor &text, std::int64_t &value)
{
  text.skip_blanks();
  const char *first = text.at;
  // std::from_chars takes no '+', so it is dropped here; "+-5" keeps its plus and is refused.
  if (first < text.end && *first == '+' && first + 1 < text.end && first[1] != '-')
    first++;
  std::from_chars_result r = std::from_chars(first, text.end, value);
  // "12.5" stops at the point and is refused. The cursor then still stands at the word, though
  // value may already hold 12.
  if (r.ec != std::errc() || (r.ptr < text.end && !is_blank(*r.ptr)))
    return false;
  text.at = r.ptr;
  return true;
}

static status check_list(const index_list &list, const char *word, int point_num,
                         const std::string &title, const std::string &path)
{
  // With pointer {0, 3, 7}, data index 4 is reported as item 1, corner 2: items count from 0,
  // corners from 1.
  for (int k = 0; k < list.count(); k++)
    for (int i = list.pointer[k]; i < list.pointer[k + 1]; i++)
      if (list.data[i] < 0 || list.data[i] >= point_num)
        return mesh_error(title,
                          std::string(word) + " " + std::to_string(k) + " corner "
                              + std::to_string(i - list.pointer[k] + 1) + " refers to point "
                              + std::to_string(list.data[i]) + ", and there are "
                              + count_text(point_num) + " points",
                          path);
  return std::nullopt;
}

status check_mesh_for_writing(const mesh &m, const std::string &title, const std::string &path,
                              bool as_float)
{
  const std::vector<double> &xyz = m.points.xyz;
  for (std::size_t i = 0; i < xyz.size(); i++) {
    // 1e39 is a finite double but overflows a float.
    bool fits = std::isfinite(xyz[i]) && (!as_float || std::isfinite(static_cast<float>(xyz[i])));
    if (!fits)
      return mesh_error(title,
                        "point " + std::to_string(i / 3) + " has a coordinate that "
                            + (as_float ? "is no finite float" : "is not finite"),
                        path);
  }
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  if (!m.colours.empty()
      && m.colours.values.size() != channels * static_cast<std::size_t>(m.points.count()))
    return mesh_error(title, "the colours are not one for each point", path);
  if (status s = check_list(m.faces, "face", m.points.count(), title, path))
    return s;
  return check_list(m.lines, "line", m.points.count(), title, path);
}

// These formats are read by correctly rounded readers (ours, and every
// other tool's), for which the shortest text std::to_chars gives reads
// back exactly (write_real, in the library's layout).
void append_real(std::string &out, double v, bool as_float)
{
  // Narrowing comes first, so 0.1f is spelt from the float, not from its longer double value.
  char text[real_text_max];
  char *end = as_float ? write_real(static_cast<float>(v), text) : write_real(v, text);
  out.append(text, end);
}

std::string text_in_parts(std::size_t n,
                          const std::function<void(std::size_t, std::size_t, std::string &)> &part)
{
  // Pieces of this many items: below it a thread costs more than it saves.
  const std::size_t piece = 32768;
  // Rounds up: 70000 items make 3 pieces, the last of 4464; no items still make one empty piece.
  const std::size_t count = std::max<std::size_t>(1, (n + piece - 1) / piece);
  std::string all;
  // Pieces may be made at once on several threads, so part must bear concurrent calls.
  auto make = [&](std::size_t k, std::string &out) -> status {
    part(k * piece, std::min(n, (k + 1) * piece), out);
    return std::nullopt;
  };
  auto take = [&](std::size_t, const std::string &text) -> status {
    all += text;
    return std::nullopt;
  };
  run_pieces(count, count > 1 ? piece_threads() : 1, make, take);
  return all;
}

} // namespace xyzio
