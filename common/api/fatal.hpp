// Ending the program on an error the caller cannot recover from.
#ifndef XYZIO_API_FATAL_HPP
#define XYZIO_API_FATAL_HPP

#include "api/xyzio_error.hpp"

#include <string>

namespace xyzio {

// Writes "\n", "TITLE - Fatal error!\n" and "  EXPLANATION\n" to standard
// output, then ends the process through fatal_exit with status 1.
[[noreturn]] void fatal(const char *title, const std::string &explanation);

// The same for an error value: its title and explanation.
[[noreturn]] void fatal(const error &failure);

// How fatal ends the process: std::exit by default.  Tests and fuzz
// targets replace it with a function that throws, so that a fatal error
// can be observed without losing the process.  It must not return.
extern void (*fatal_exit)(int status);

} // namespace xyzio

#endif
