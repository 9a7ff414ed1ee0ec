/*
 * Builds pieces of message text: numbers with thousands commas, complaints about references out of
 * range, and file words made printable. The corner form words its place and hands on to the
 * general one, which groups only the count of points; both word functions share one escaping loop.
 */
#include "formats/detail/message_text.hpp"

namespace xyzio {

std::string count_text(std::int64_t n)
{
  // Working on the decimal text avoids negating n, which would overflow for the lowest int64.
  const std::string digits = std::to_string(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  std::string out = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); i++) {
    // 75408 gets its comma at i = 2, where three digits remain; i > sign keeps -123456 from
    // becoming "-,123,456".
    if (i > sign && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return out;
}

std::string refers_outside(std::string_view place, std::string_view point, std::int64_t point_num)
{
  return std::string(place) + " refers to point " + std::string(point) + ", and there are "
         + count_text(point_num) + " points";
}

std::string corner_refers_outside(std::string_view what, std::int64_t item, std::int64_t corner,
                                  std::int64_t point, std::int64_t point_num)
{
  return refers_outside(std::string(what) + " " + std::to_string(item) + " corner "
                            + std::to_string(corner),
                        std::to_string(point), point_num);
}

namespace {

// At most 40 bytes of word, then "..."; bytes outside printable ASCII, and
// the quote and backslash when the word is to stand in quotes, as \xNN.
std::string escaped(std::string_view word, bool in_quotes)
{
  constexpr std::size_t most = 40;
  static const char hex[] = "0123456789abcdef";
  std::string out;
  // The limit counts bytes of word, not of output: forty escaped bytes give 160 characters before
  // the dots.
  for (std::size_t i = 0; i < word.size() && i < most; i++) {
    // Unsigned, so that c >> 4 stays within hex for bytes from 0x80 up.
    const auto c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7f && !(in_quotes && (c == '"' || c == '\\'))) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (word.size() > most)
    out += "...";
  return out;
}

} // namespace

std::string shown_word(std::string_view word)
{
  return escaped(word, false);
}

std::string quoted_word(std::string_view word)
{
  return "\"" + escaped(word, true) + "\"";
}

} // namespace xyzio
