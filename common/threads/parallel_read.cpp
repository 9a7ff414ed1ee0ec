/*
 * Splits a text at line feeds and spreads one call for each piece over a few threads. The count
 * from part_threads feeds parts_for, whose result bounds the pieces cut_at_lines makes. Those
 * pieces are views, so the text must outlive them. run_parts knows only part numbers, drawn from
 * one shared counter.
 */
#include "threads/parallel_read.hpp"

#include "threads/ordered_write.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace xyzio {
namespace {

// The first line start at or after at (text.size() when none), past lines
// a backslash continues when continued is set.
std::size_t line_start_from(std::string_view text, std::size_t at, bool continued)
{
  while (at < text.size()) {
    const void *feed = std::memchr(text.data() + at, '\n', text.size() - at);
    if (feed == nullptr)
      return text.size();
    const std::size_t f = static_cast<std::size_t>(static_cast<const char *>(feed) - text.data());
    std::size_t back = f;
    // The look back may pass at, so a backslash still counts when the search began on the line
    // feed itself.
    while (back > 0 && text[back - 1] == '\r')
      back--;
    if (!continued || back == 0 || text[back - 1] != '\\')
      return f + 1;
    at = f + 1;
  }
  return text.size();
}

} // namespace

std::vector<std::string_view> cut_at_lines(std::string_view text, std::size_t parts, bool continued)
{
  std::vector<std::string_view> pieces;
  parts = std::max<std::size_t>(parts, 1);
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= parts && begin < text.size(); i++) {
    const std::size_t goal = text.size() / parts * i;
    // A long line can carry begin past the goal, hence the maximum. For "ab", "cd" and "ef", each
    // with a line feed, and 2 parts, the goal is 4 and the next line feed is at 5: pieces of 6 and
    // 3 bytes.
    std::size_t end =
        i == parts ? text.size() : line_start_from(text, std::max(goal, begin), continued);
    pieces.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

std::size_t parts_for(std::size_t bytes, unsigned threads)
{
  if (bytes < part_least_bytes)
    return 1;
  if (threads <= 1)
    return (bytes + one_thread_part_bytes - 1) / one_thread_part_bytes;
  // With 8 threads, 2 MiB gives min(32, 8) = 8 parts; from 8 MiB on it is 32.
  return std::min<std::size_t>(4 * threads, bytes / (part_least_bytes / 4));
}

unsigned part_threads(unsigned asked)
{
  if (asked == 0)
    asked = threads_asked();
  return asked > 0 ? std::min(asked, 256u) : std::min(usable_processors(), 16u);
}

void run_parts(std::size_t count, unsigned threads, const std::function<void(std::size_t)> &work)
{
  std::atomic<std::size_t> next{ 0 };
  std::atomic<bool> failed{ false };
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto take = [&] {
    // After a failure no new part is taken, though calls already running finish.
    for (std::size_t part; !failed && (part = next++) < count;) {
      try {
        work(part);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_lock);
        if (!failure)
          failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(threads, count);
  try {
    helpers.reserve(wanted);
    for (std::size_t i = 1; i < wanted; i++)
      helpers.emplace_back(take);
  } catch (const std::system_error &) {
    // Fewer threads than asked for: the calling one takes the rest.
  } catch (const std::bad_alloc &) {
    // The same, when not even a thread's state finds room.
  }
  take();
  // The helpers use this function's locals by reference, so they must end before it returns or
  // throws.
  for (std::thread &t : helpers)
    t.join();
  if (failure)
    std::rethrow_exception(failure);
}

} // namespace xyzio
