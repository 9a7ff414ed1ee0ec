/*
 * Rewrites a single status line in place on standard error, and erases it when the object is
 * destroyed.
 */
#include "progress.hpp"

#include <unistd.h>

#include <cstdio>

progress_line::progress_line(std::string what, int total)
    : what_(std::move(what)), total_(total), terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now())
{
}

progress_line::~progress_line()
{
  if (shown_)
    std::fprintf(stderr, "\r\033[K");
}

void progress_line::update(int done)
{
  if (!terminal_)
    return;
  // The delay holds back only the first showing; later calls print at once.
  if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
    return;
  shown_ = true;
  std::fprintf(stderr, "\rxyzkit: %s %d of %d", what_.c_str(), done, total_);
  std::fflush(stderr);
}
