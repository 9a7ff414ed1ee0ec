// Our data set written from a set: PREFIX.xyz (with its colours, when the
// set has them), with PREFIX.xyzf when it holds faces and PREFIX.xyzl when
// it holds lines, all replaced together once every one is written, all or
// nothing (commit_group in atomic_file.hpp).  The set the prefix names is replaced whole: an old
// PREFIX.xyzf or PREFIX.xyzl the new set has no faces or lines for is
// removed in the same step.  Two of the names that are one file are
// refused before anything is written.
//
// The text is the library's own (xyzio_write.hpp), made in pieces of some
// thousands of lines on several threads at once (pieces.hpp) and written
// out as the pieces come, the points file and the faces or lines file at
// the same time, so a large set is written in a fraction of the time and
// its text is never held whole in memory.  Errors are the
// library's, naming the file, just as one call for the whole would give.
//
// The points file and the faces file can be written early, the faces a
// batch at a time, while the rest of the set is still being read
// (set_writer); nothing is replaced before the whole set is written.
#ifndef XYZKIT_SET_WRITE_HPP
#define XYZKIT_SET_WRITE_HPP

#include "api/xyzio_error.hpp"
#include "mesh_data.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xyzkit {

// The names a write put in place, and the old ones it removed.
struct written_files {
  std::vector<std::string> files;
  std::vector<std::string> removed;
  std::vector<std::string> notes; // what the writer tells of what it made, a line each
};

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix,
                            written_files *written = nullptr);

// Refuses a prefix one of whose names (.xyz, .xyzf, .xyzl) is there and
// is not a regular file, its links followed ("o.xyzf is a FIFO, not a
// file"), or two of whose names are one file.
xyzio::status check_set_names(const std::string &prefix);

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
  // finish.  May run on another thread than finish, before it, and at the
  // same time as write_faces.
  void write_points(const xyzio::point_set &points, bool floats);

  // The faces file, a batch at a time as the faces come, in their order;
  // its error is kept for finish.
  void write_faces(const xyzio::index_list &faces);

  // Every file not written yet, then every file put in place.  The points
  // written early count only if the mesh holds the very array they were
  // written from (moved to it since, never changed), the faces only if the
  // mesh holds as many as the batches did (the batches one after the
  // other, never changed); else they are written again here.  Points
  // with colours are always written here.
  xyzio::status finish(const mesh_data &mesh);

  // Once finished: the files put in place, and the old ones removed.
  const std::vector<std::string> &files_written() const { return written_names_; }
  const std::vector<std::string> &removed() const { return removed_; }

private:
  bool wrote_points(const mesh_data &mesh) const;
  bool wrote_faces(const mesh_data &mesh) const;

  // What the early points were written from.
  struct written {
    const double *xyz = nullptr;
    std::size_t size = 0;
    bool floats = false;
  };

  std::string prefix_;
  std::unique_ptr<set_part> points_;
  written written_;
  xyzio::status points_open_failure_;  // the points file could not be made
  xyzio::status points_write_failure_; // nor written
  std::unique_ptr<set_part> faces_;
  std::int64_t faces_written_ = 0;
  std::int64_t face_refs_written_ = 0;
  xyzio::status faces_open_failure_;
  xyzio::status faces_write_failure_;
  std::vector<std::string> written_names_;
  std::vector<std::string> removed_;
};

} // namespace xyzkit

#endif
