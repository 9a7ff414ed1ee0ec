// Errors as values: what went wrong, where, and the result of a call
// that either gives data or an error.  Nothing in the xyzio API prints or
// ends the process; the viewers print an error as their fatal message.
#ifndef XYZIO_API_XYZIO_ERROR_HPP
#define XYZIO_API_XYZIO_ERROR_HPP

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace xyzio {

struct error {
  std::string title;       // who reports it, as the viewers print it: "XYZ_DATA_READ"
  std::string explanation; // the line under the title: "S_TO_R8VEC returned error flag."
  std::string file;        // the file it is about; empty when it is about none
  long line = 0;           // line of that file from 1, comments and blanks counted; 0: none
  long item = -1;          // the point, face or line it is about, as numbered; -1: none
  // The explanation as a phrase of a longer line, where the reporter
  // gives one: "cannot replace out.png: Is a directory" (a file replaced
  // whole, files/atomic_file.hpp); empty otherwise.
  std::string phrase = {};
};

// Nothing when the call did its work, else what stopped it.
using status = std::optional<error>;

// The data a call made, or the error that stopped it.
template <typename T>
class result {
public:
  result(T value) : state_(std::move(value)) {}
  result(error failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T &value() { return std::get<0>(state_); }
  const T &value() const { return std::get<0>(state_); }
  const error &failure() const { return std::get<1>(state_); }

private:
  std::variant<T, error> state_;
};

} // namespace xyzio

#endif
