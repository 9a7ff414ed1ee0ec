// Our data set written from a set: PREFIX.xyz, with PREFIX.xyzf when it
// holds faces and PREFIX.xyzl when it holds lines, all replaced together
// once every one is written (atomic_file.hpp).
//
// The text is the library's own (xyzio_write.hpp), made in pieces of some
// thousands of lines on several threads at once (pieces.hpp) and written
// out as the pieces come, so a large set is written in a fraction of the
// time and its text is never held whole in memory.  Errors are the
// library's, naming the file, just as one call for the whole would give.
#ifndef XYZKIT_SET_WRITE_HPP
#define XYZKIT_SET_WRITE_HPP

#include "mesh_data.hpp"
#include "xyzio_error.hpp"

#include <string>

namespace xyzkit {

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix);

} // namespace xyzkit

#endif
