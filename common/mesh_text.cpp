#include "mesh_text.hpp"

#include "real_text.hpp"
#include "xyzio_number.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace xyzio {

void text_cursor::next_line()
{
  const void *nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  if (!nl) {
    at = end;
    return;
  }
  at = static_cast<const char *>(nl) + 1;
  line++;
}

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
  if (first < text.end && *first == '+' && first + 1 < text.end && first[1] != '-')
    first++;
  std::from_chars_result r = std::from_chars(first, text.end, value);
  if (r.ec != std::errc() || (r.ptr < text.end && !is_blank(*r.ptr)))
    return false;
  text.at = r.ptr;
  return true;
}

std::string shown_word(std::string_view w)
{
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < w.size() && i < 40; i++) {
    unsigned char c = static_cast<unsigned char>(w[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return w.size() > 40 ? out + "..." : out;
}

std::string count_text(std::int64_t n)
{
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

static status check_list(const index_list &list, const char *word, int point_num,
                         const std::string &title, const std::string &path)
{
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

// The library's number text is made for its own point reader, which is
// not correctly rounded; these formats are read by correctly rounded
// readers (ours, and every other tool's).  Where the two disagree (a few
// values of large or small exponent, or of 17 digits), the shortest text
// a correctly rounded reader reads back is written instead.
void append_real(std::string &out, double v, bool as_float)
{
  char text[number_text_max];
  char *end = nullptr;
  bool same = false;
  if (as_float) {
    const float f = static_cast<float>(v);
    end = format_float(f, text);
    float back = 0;
    same = read_real(text, end, back).status == real_status::ok && back == f;
    if (!same)
      end = std::to_chars(text, text + sizeof text, f).ptr;
  } else {
    end = format_double(v, text);
    double back = 0;
    same = read_real(text, end, back).status == real_status::ok && back == v;
    if (!same)
      end = std::to_chars(text, text + sizeof text, v).ptr;
  }
  out.append(text, end);
}

} // namespace xyzio
