// The one writer of our data set: PREFIX.xyz (with its colours, when the
// set has them), with PREFIX.xyzf when it holds faces and PREFIX.xyzl when
// it holds lines, all replaced together once every one is written, all or
// nothing (commit_group in atomic_file.hpp).  The set the prefix names is
// replaced whole: an old PREFIX.xyzf or PREFIX.xyzl the new set has no
// faces or lines for is removed in the same step.  write_set
// (xyzio_write.hpp) is this writer behind the public API.
//
// The text is the one of xyzio_write.hpp, made in pieces of some thousands
// of lines on several threads at once (threads/ordered_write.hpp) and
// written out as the pieces come, the points file and the faces or lines
// file at the same time, so a large set is written in a fraction of the
// time and its text is never held whole in memory.  The errors are those
// of one call for the whole file (append_points, append_index), naming
// the file, with the line and item counted from the file's start.
//
// The points file and the faces file can be written early, the faces a
// batch at a time, while the rest of the set is still being read
// (set_writer); nothing is replaced before the whole set is written.
//
// Running out of memory, or a thread that cannot start, is thrown here
// (bad_alloc, system_error) for the caller to refuse in its own words;
// write_set turns it into an error value.
#ifndef XYZIO_API_SET_WRITE_HPP
#define XYZIO_API_SET_WRITE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_write.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xyzio {

// The names a write put in place, and the old ones it removed.
struct written_files {
  std::vector<std::string> files;
  std::vector<std::string> removed;
  std::vector<std::string> notes; // what a writer tells of what it made, a line each
};

// The files of one set: the points, and the faces and lines each written
// when given (null: that file is not written, an old one is removed).
// options gives the comments, which start every file, and the colours
// and floats of the points.
struct set_contents {
  const point_set *points = nullptr;
  const index_list *faces = nullptr;
  const index_list *lines = nullptr;
  write_options options;
};

// The set as above.  Only the references' signs are checked: one to a
// point that is not there is the caller's to refuse (write_set does).
status write_set_contents(const std::string &prefix, const set_contents &set,
                          written_files *written = nullptr);

// The mesh's points, its faces when it has some and its lines when it has
// some, with its colours, written as its floats say.
status write_mesh_set(const std::string &prefix, const mesh &m, written_files *written = nullptr);

// Refuses a prefix one of whose names (.xyz, .xyzf, .xyzl) is there and
// is not a regular file, its links followed ("o.xyzf is a FIFO, not a
// file"), or two of whose names are one file.
status check_set_names(const std::string &prefix);

struct set_part;

// One set of a mesh written in two steps.  Dropped before finish, it
// leaves the old files as they were.
class set_writer {
public:
  explicit set_writer(std::string prefix);
  set_writer(const set_writer &) = delete;
  set_writer &operator=(const set_writer &) = delete;
  ~set_writer();

  // The points file, short of putting it in place; its error is kept for
  // finish.  May run on another thread than finish, before it, and at the
  // same time as write_faces.
  void write_points(const point_set &points, bool floats);

  // The faces file, a batch at a time as the faces come, in their order;
  // its error is kept for finish.
  void write_faces(const index_list &faces);

  // Every file not written yet, then every file put in place, as
  // write_mesh_set puts them.  The points written early count only if the
  // mesh holds the very array they were written from (moved to it since,
  // never changed), the faces only if the mesh holds as many as the
  // batches did (the batches one after the other, never changed); else
  // they are written again here.  Points with colours are always written
  // here.
  status finish(const mesh &m);

  // Once finished: the files put in place, and the old ones removed.
  const written_files &written() const { return written_; }

private:
  bool wrote_points(const mesh &m) const;
  bool wrote_faces(const mesh &m) const;

  // What the early points were written from.
  struct early_points {
    const double *xyz = nullptr;
    std::size_t size = 0;
    bool floats = false;
  };

  std::string prefix_;
  std::unique_ptr<set_part> points_;
  early_points early_;
  status points_open_failure_;  // the points file could not be made
  status points_write_failure_; // nor written
  std::unique_ptr<set_part> faces_;
  std::int64_t faces_written_ = 0;
  std::int64_t face_refs_written_ = 0;
  status faces_open_failure_;
  status faces_write_failure_;
  written_files written_;
};

} // namespace xyzio

#endif
