// The error value of xyzkit's modules: what went wrong, as a sentence to
// show after "xyzkit: ".
#ifndef XYZKIT_FAILURE_HPP
#define XYZKIT_FAILURE_HPP

#include <optional>
#include <string>

struct failure {
  std::string message;
};

// A step that gives nothing back but may fail.
using outcome = std::optional<failure>;

#endif
