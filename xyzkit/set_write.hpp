// Our data set written from a set: PREFIX.xyz, with PREFIX.xyzf when it
// holds faces and PREFIX.xyzl when it holds lines, all replaced together
// once every one is written (atomic_file.hpp).
//
// The text is the library's own (xyzio_write.hpp), made in pieces of some
// thousands of lines on several threads at once (pieces.hpp) and written
// out as the pieces come, so a large set is written in a fraction of the
// time and its text is never held whole in memory.  Errors are the
// library's, naming the file, just as one call for the whole would give.
//
// The points file can be written first, on its own, while the rest of the
// set is still being read (set_writer); nothing is replaced before the
// whole set is written.
#ifndef XYZKIT_SET_WRITE_HPP
#define XYZKIT_SET_WRITE_HPP

#include "mesh_data.hpp"
#include "xyzio_error.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace xyzkit {

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix);

struct set_part;

// One set written in two steps.  Dropped before finish, it leaves the old
// files as they were.
class set_writer {
public:
  explicit set_writer(std::string prefix);
  set_writer(const set_writer &) = delete;
  set_writer &operator=(const set_writer &) = delete;
  ~set_writer();

  // The points file, short of putting it in place; its error is kept for
  // finish.  May run on another thread than finish, before it.
  void write_points(const xyzio::point_set &points, bool floats);

  // The index files of the set, then every file put in place.  The points
  // are written here too, unless write_points wrote the very array the
  // mesh holds (moved to it since, never changed).
  xyzio::status finish(const mesh_data &mesh);

private:
  bool wrote(const mesh_data &mesh) const;

  struct written {
    const double *xyz = nullptr;
    std::size_t size = 0;
    bool floats = false;
  };

  std::string prefix_;
  std::unique_ptr<set_part> points_;
  written written_;
  xyzio::status open_failure_;  // the points file could not be made
  xyzio::status write_failure_; // nor written
};

} // namespace xyzkit

#endif
