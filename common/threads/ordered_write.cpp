#include "threads/ordered_write.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace xyzio {
namespace {

struct slot {
  bool ready = false;
  std::string text;
  status failure;
  // What the maker threw (bad_alloc), thrown again on the taking thread.
  std::exception_ptr thrown;
};

// Piece i goes to slot i % window; a worker starts piece i only once
// piece i - window has been handed over, so its slot is free.
class piece_queue {
public:
  piece_queue(std::size_t count, std::size_t window, const piece_maker &make)
      : count_(count), make_(make), slots_(window)
  {
  }

  void work()
  {
    for (;;) {
      std::size_t piece;
      std::string text;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock,
                   [&] { return stop_ || next_ >= count_ || next_ < taken_ + slots_.size(); });
        if (stop_ || next_ >= count_)
          return;
        piece = next_++;
        // The slot's text was handed over and cleared: its room is
        // reused, so no piece grows its text from nothing.
        text.swap(slots_[piece % slots_.size()].text);
      }
      status failure;
      std::exception_ptr thrown;
      try {
        failure = make_(piece, text);
      } catch (...) {
        thrown = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot &s = slots_[piece % slots_.size()];
        s.text = std::move(text);
        s.failure = std::move(failure);
        s.thrown = std::move(thrown);
        s.ready = true;
      }
      made_.notify_all();
    }
  }

  // The next piece in order, once it is made; it stays in its slot, which
  // no worker touches, until release.
  const slot &next()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const slot &s = slots_[taken_ % slots_.size()];
    made_.wait(lock, [&] { return s.ready; });
    return s;
  }

  // The piece from next is done with: its slot is free for a later piece.
  void release()
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot &s = slots_[taken_ % slots_.size()];
      s.text.clear();
      s.failure.reset();
      s.thrown = nullptr;
      s.ready = false;
      taken_++;
    }
    room_.notify_all();
  }

  void stop()
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
  }

private:
  const std::size_t count_;
  const piece_maker &make_;
  std::vector<slot> slots_;
  std::mutex mutex_;
  std::condition_variable room_; // a worker may start a piece
  std::condition_variable made_; // a piece is ready
  std::size_t next_ = 0;         // the next piece a worker starts
  std::size_t taken_ = 0;        // pieces handed over and released
  bool stop_ = false;
};

// The workers, stopped and joined however the taking ends.
class workers {
public:
  workers(piece_queue &queue, unsigned threads) : queue_(queue)
  {
    try {
      threads_.reserve(threads);
      for (unsigned i = 0; i < threads; i++)
        threads_.emplace_back([&queue] { queue.work(); });
    } catch (const std::system_error &) {
      // Fewer threads than asked for; with none the caller works alone.
    } catch (const std::bad_alloc &) {
      // The same, when not even a thread's state finds room.
    }
  }
  workers(const workers &) = delete;
  workers &operator=(const workers &) = delete;
  ~workers()
  {
    queue_.stop();
    for (std::thread &t : threads_)
      t.join();
  }

  std::size_t started() const { return threads_.size(); }

private:
  piece_queue &queue_;
  std::vector<std::thread> threads_;
};

status run_here(std::size_t count, const piece_maker &make, const piece_taker &take)
{
  std::string text;
  for (std::size_t piece = 0; piece < count; piece++) {
    text.clear();
    if (status failure = make(piece, text))
      return failure;
    if (status failure = take(piece, text))
      return failure;
  }
  return std::nullopt;
}

} // namespace

unsigned usable_processors()
{
  unsigned count = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    count = static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(count, 1u);
}

unsigned threads_asked()
{
  const char *text = std::getenv("XYZIO_THREADS");
  if (!text || *text < '1' || *text > '9')
    return 0;
  unsigned long n = 0;
  for (; *text >= '0' && *text <= '9'; text++)
    n = std::min(10 * n + static_cast<unsigned long>(*text - '0'), 256ul);
  return *text == '\0' ? static_cast<unsigned>(n) : 0;
}

unsigned piece_threads()
{
  const unsigned asked = threads_asked();
  return asked > 0 ? asked : std::min(usable_processors(), 4u);
}

status run_pieces(std::size_t count, unsigned threads, const piece_maker &make,
                  const piece_taker &take)
{
  threads = std::max(threads, 1u);
  piece_queue queue(count, 2 * static_cast<std::size_t>(threads), make);
  workers running(queue, threads);
  if (running.started() == 0)
    return run_here(count, make, take);
  for (std::size_t piece = 0; piece < count; piece++) {
    const slot &s = queue.next();
    if (s.thrown)
      std::rethrow_exception(s.thrown);
    if (s.failure)
      return s.failure;
    if (status failure = take(piece, s.text))
      return failure;
    queue.release();
  }
  return std::nullopt;
}

} // namespace xyzio
