// Writing one JSON document into a string: objects, arrays, strings,
// numbers.  JSON has no infinity or not-a-number, so a number that is not
// finite is written as null and its kind given beside it.
#ifndef XYZKIT_JSON_WRITE_HPP
#define XYZKIT_JSON_WRITE_HPP

#include <string>
#include <string_view>
#include <vector>

class json_writer {
public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);
  void string(std::string_view text);
  void integer(long long value);
  void boolean(bool value);
  void null();
  // A finite number, or null.
  void number(double value);
  // name: the numbers; when one is not finite, also name_kind: "number",
  // "inf", "-inf" or "nan" for each.
  void numbers(std::string_view name, const double values[], std::size_t count);

  const std::string &text() const { return out_; }

private:
  void comma();
  void quote(std::string_view text);
  std::string out_;
  std::vector<bool> first_; // per open container: nothing written in it yet
  bool after_key_ = false;
};

// "number", "inf", "-inf" or "nan".
const char *number_kind(double value);

#endif
