// A large text read on several threads at once: cut into parts at the
// start of a line, each part read by one call, the calls run on a few
// threads.  The readers of the text mesh formats count, then read, their
// lines this way; the binary readers share run_parts.
#ifndef XYZIO_THREADS_PARALLEL_READ_HPP
#define XYZIO_THREADS_PARALLEL_READ_HPP

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace xyzio {

// Text at least this long is worth cutting; a shorter one is one part.
constexpr std::size_t part_least_bytes = 1 << 20;

// text cut into at most parts pieces of about equal length, one after the
// other and together the whole; every cut is just after a line feed, so
// every piece but the first starts a line.  With continued set, no cut
// follows a line that ends in a backslash, before any carriage returns
// (an OBJ line continued onto the next).  Empty text gives no piece.
std::vector<std::string_view> cut_at_lines(std::string_view text, std::size_t parts,
                                           bool continued = false);

// Parts on one thread are about this long: each part's pages go back to
// the file once it is read, so a large file is never held whole.
constexpr std::size_t one_thread_part_bytes = std::size_t{ 16 } << 20;

// The parts text may be cut into for threads: 1 below part_least_bytes,
// else a few for each thread, so that a slow part does not hold the rest
// (on one thread, one for each one_thread_part_bytes).
std::size_t parts_for(std::size_t bytes, unsigned threads);

// The threads a reader reads its parts on: asked when not 0, else
// threads_asked() (threads/ordered_write.hpp) when set, else
// usable_processors(), at most 16.  Reading scales further than writing:
// no part waits for another (measured on 15 processors: the OFF of a
// 1M-point sphere read in 0.033 s on 15 threads, 0.048 s on 8).
unsigned part_threads(unsigned asked = 0);

// Calls work(0) ... work(count - 1), each once, on up to threads threads
// (the calling one among them), and returns once every call has returned.
// An exception thrown by a call (bad_alloc) is thrown again here, after
// the other calls have ended.
void run_parts(std::size_t count, unsigned threads, const std::function<void(std::size_t)> &work);

} // namespace xyzio

#endif
