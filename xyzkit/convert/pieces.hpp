// Work cut into numbered pieces of text, made on several threads at once:
// the library's (threads/ordered_write.hpp), which its own writers use too.
#ifndef XYZKIT_PIECES_HPP
#define XYZKIT_PIECES_HPP

#include "threads/ordered_write.hpp"

namespace xyzkit {

using xyzio::piece_maker;
using xyzio::piece_taker;
using xyzio::piece_threads;
using xyzio::run_pieces;

} // namespace xyzkit

#endif
