/*
 * Builds JSON text by appending to one string. Every value and key first goes through comma(),
 * which looks at the stack of open containers to see whether a separator is due, so callers only
 * open, fill and close in nesting order. A list of doubles goes through numbers(), which adds a
 * second array of kinds when some value has no JSON form.
 */
#include "json_write.hpp"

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
  // A value right after its key takes no comma: key() has already called this and marked the
  // container as no longer empty.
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

void json_writer::quote(std::string_view text)
{
  out_ += '"';
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else if (c == '\n') {
      out_ += "\\n";
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Files hold any bytes; each byte outside ASCII stands for the code
      // point of the same number, so the text stays valid UTF-8.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out_ += escape;
    } else {
      out_ += c;
    }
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
  // null() calls comma() itself, so this branch must leave before the call below.
  if (!std::isfinite(value)) {
    null();
    return;
  }
  comma();
  char text[32];
  // Seventeen significant digits read back as the same double; 0.1 is written 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  out_ += text;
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
  // For 1 and infinity under "x", x is [1, null] and x_kind is ["number", "inf"].
  key(std::string(name) + "_kind");
  begin_array();
  for (std::size_t k = 0; k < count; k++)
    string(number_kind(values[k]));
  end_array();
}
