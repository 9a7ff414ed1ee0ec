// A subcommand's steps, refused in its own words when memory runs out or
// a thread cannot start, with status 1: "xyzkit: cannot render IN: out of
// memory while drawing the picture".  Unwinding from the throw removes
// every temporary the steps opened (their atomic files).
#ifndef XYZKIT_EXHAUSTION_HPP
#define XYZKIT_EXHAUSTION_HPP

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

// steps(doing) runs the subcommand and returns its exit status, keeping
// in doing what it does now ("reading the file"); refused starts the
// refusal ("cannot render IN").
template <typename Steps>
int run_refusing_exhaustion(const std::string &refused, const Steps &steps)
{
  std::string doing = "starting";
  try {
    return steps(doing);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "xyzkit: %s: out of memory while %s\n", refused.c_str(), doing.c_str());
  } catch (const std::system_error &e) {
    std::fprintf(stderr, "xyzkit: %s: cannot start a thread while %s: %s\n", refused.c_str(),
                 doing.c_str(), e.code().message().c_str());
  }
  return 1;
}

#endif
