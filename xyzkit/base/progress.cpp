#include "base/progress.hpp"

#include <unistd.h>

#include <cstdio>

progress_line::progress_line(std::string what, int total)
    : what_(std::move(what)), total_(total), terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now())
{
}

progress_line::~progress_line()
{
  clear();
}

void progress_line::clear()
{
  if (!visible_)
    return;
  visible_ = false;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

void progress_line::update(int done)
{
  if (terminal_)
    say(what_ + " " + std::to_string(done) + " of " + std::to_string(total_));
}

void progress_line::say(const std::string &text)
{
  if (!terminal_)
    return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
    return;
  shown_ = true;
  visible_ = true;
  std::fprintf(stderr, "\r\033[Kxyzkit: %s", text.c_str());
  std::fflush(stderr);
}
