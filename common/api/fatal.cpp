#include "api/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace xyzio {

void (*fatal_exit)(int status) = std::exit;

void fatal(const char *title, const std::string &explanation)
{
  std::printf("\n%s - Fatal error!\n  %s\n", title, explanation.c_str());
  fatal_exit(1);
  std::exit(1); // fatal_exit must not return; never come back if it does
}

void fatal(const error &failure)
{
  fatal(failure.title.c_str(), failure.explanation);
}

} // namespace xyzio
