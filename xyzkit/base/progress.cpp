/*
 * Keeps one line of progress text on standard error, and only where that is a terminal. Text given
 * to say or update is stored under the mutex but stays unseen until the delay has passed, when the
 * timer thread or the next call shows it. The destructor stops the timer, then wipes the line.
 */
#include "base/progress.hpp"

#include <unistd.h>

#include <cstdio>
#include <system_error>

progress_line::progress_line(std::string what, int total)
    : what_(std::move(what)), total_(total), terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now())
{
  if (!terminal_)
    return;
  try {
    timer_ = std::thread([this] { wait_to_show(); });
  } catch (const std::system_error &) {
    // No thread to spare: the line shows at the first say or update after
    // the delay, as it did before there was a timer.
  }
}

progress_line::~progress_line()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  ended_.notify_all();
  // Joined with the mutex free: the timer must take it again to wake and see ending_.
  if (timer_.joinable())
    timer_.join();
  clear();
}

void progress_line::wait_to_show()
{
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_until(lock, start_ + delay, [this] { return ending_; }))
    return;
  shown_ = true;
  show();
}

// The caller holds mutex_, which guards the text and both flags.
void progress_line::show()
{
  if (!shown_ || text_.empty())
    return;
  visible_ = true;
  std::fprintf(stderr, "\r\033[Kxyzkit: %s", text_.c_str());
  std::fflush(stderr);
}

void progress_line::clear()
{
  std::lock_guard<std::mutex> lock(mutex_);
  text_.clear();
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
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
  if (!shown_ && std::chrono::steady_clock::now() - start_ >= delay)
    shown_ = true;
  show();
}
