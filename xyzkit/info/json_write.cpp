#include "info/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

const char *number_kind(double value)
{
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  return "number";
}

void json_writer::comma()
{
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back())
      out_ += ", ";
    first_.back() = false;
  }
}

void json_writer::begin_object()
{
  comma();
  out_ += '{';
  first_.push_back(true);
}

void json_writer::end_object()
{
  first_.pop_back();
  out_ += '}';
}

void json_writer::begin_array()
{
  comma();
  out_ += '[';
  first_.push_back(true);
}

void json_writer::end_array()
{
  first_.pop_back();
  out_ += ']';
}

void json_writer::key(std::string_view name)
{
  comma();
  quote(name);
  out_ += ": ";
  after_key_ = true;
}

void json_writer::string(std::string_view text)
{
  comma();
  quote(text);
}

// The length of the UTF-8 sequence at the front of text, 0 when it is
// none (a stray byte, an overlong form, a surrogate or a code past
// U+10FFFF).
static std::size_t utf8_sequence(std::string_view text)
{
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead > 0xF4 || size == 0 || text.size() < size)
    return 0;
  unsigned code = lead & (0x7F >> size);
  for (std::size_t k = 1; k < size; k++) {
    const unsigned char next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = code << 6 | (next & 0x3F);
  }
  const unsigned least[5] = { 0, 0, 0x80, 0x800, 0x10000 };
  if (code < least[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return size;
}

// Text in UTF-8 is kept; files and prefixes may hold any bytes, and a
// byte that is not part of UTF-8 becomes U+FFFD, the replacement
// character, so the document stays valid.
void json_writer::quote(std::string_view text)
{
  out_ += '"';
  while (!text.empty()) {
    const char c = text[0];
    const unsigned char byte = static_cast<unsigned char>(c);
    std::size_t used = 1;
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else if (c == '\n') {
      out_ += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out_ += escape;
    } else if (byte < 0x80) {
      out_ += c;
    } else if ((used = utf8_sequence(text)) > 0) {
      out_.append(text.data(), used);
    } else {
      used = 1;
      out_ += "\\ufffd";
    }
    text.remove_prefix(used);
  }
  out_ += '"';
}

void json_writer::integer(long long value)
{
  comma();
  out_ += std::to_string(value);
}

void json_writer::boolean(bool value)
{
  comma();
  out_ += value ? "true" : "false";
}

void json_writer::null()
{
  comma();
  out_ += "null";
}

void json_writer::number(double value)
{
  if (!std::isfinite(value)) {
    null();
    return;
  }
  comma();
  // The shortest text that reads back as the same double.
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  out_.append(text, written.ptr);
}

void json_writer::numbers(std::string_view name, const double values[], std::size_t count)
{
  key(name);
  begin_array();
  bool all_finite = true;
  for (std::size_t k = 0; k < count; k++) {
    number(values[k]);
    all_finite &= std::isfinite(values[k]) != 0;
  }
  end_array();
  if (all_finite)
    return;
  key(std::string(name) + "_kind");
  begin_array();
  for (std::size_t k = 0; k < count; k++)
    string(number_kind(values[k]));
  end_array();
}
