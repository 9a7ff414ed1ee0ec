// Work cut into numbered pieces of text, made on several threads at once
// and handed over in their order on the calling thread.  Only a few
// pieces are made ahead of the one handed over, so the text held at any
// time stays small however long the whole is.
#ifndef XYZIO_THREADS_ORDERED_WRITE_HPP
#define XYZIO_THREADS_ORDERED_WRITE_HPP

#include "api/xyzio_error.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace xyzio {

// Fills out (given empty) with piece number piece.  Called on the worker
// threads, several at once: it must only read what they share.
using piece_maker = std::function<status(std::size_t piece, std::string &out)>;
// Takes piece number piece, in order from 0, on the calling thread.
using piece_taker = std::function<status(std::size_t piece, const std::string &text)>;

// The processors this process may run on (taskset, a container's
// cpuset), which may be fewer than the machine has; at least 1.
unsigned usable_processors();

// The threads the environment's XYZIO_THREADS asks the library to use,
// when it holds a whole number from 1 (at most 256 taken); else 0.
unsigned threads_asked();

// The threads a writer makes its pieces on: threads_asked() when set, else
// usable_processors(), at most 4 (the pieces are handed over in order on
// one thread, which more workers only wait for; measured on 15 busy
// processors, the 10M-point mesh as OBJ took 0.90 s on 4, 1.13 s on 8,
// 1.66 s on 1, as binary PLY 0.44 s on 4, 0.51 s on 8, 0.31 s on 1).
unsigned piece_threads();

// Makes the count pieces on threads workers and hands each over; the
// first failure of either side stops the rest and is returned.  What a
// maker throws on a worker (bad_alloc) is thrown again here, on the
// calling thread, in the piece's turn.
status run_pieces(std::size_t count, unsigned threads, const piece_maker &make,
                  const piece_taker &take);

} // namespace xyzio

#endif
