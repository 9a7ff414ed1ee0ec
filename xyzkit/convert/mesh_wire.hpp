// The set as bytes, for the import child to send it to its parent: the
// points, batches of faces, then a header with the counts and the other
// arrays as they are in memory.  The reading side trusts nothing: every
// size is checked against the limits before anything is allocated for it,
// arrays grow as their bytes arrive, and the index lists must fit the
// points.
#ifndef XYZKIT_MESH_WIRE_HPP
#define XYZKIT_MESH_WIRE_HPP

#include "api/xyzio_error.hpp"
#include "convert/mesh_data.hpp"
#include "convert/mesh_scene.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xyzkit {

// Writes all of bytes, or fails.
using byte_sink = std::function<bool(const void *bytes, std::size_t size)>;
// Fills exactly size bytes, or fails (the error says why: end of data, a
// time-out).
using byte_source = std::function<xyzio::status(void *bytes, std::size_t size)>;

// The points go first and on their own, as floats (an import's are), so
// the receiver can start on them while the rest is made and sent, with
// the number of faces likely to come (for the receiver's room only).
// Each array is freed once it is sent, so the sender's memory shrinks as
// the receiver's grows.
bool send_points(std::vector<float> xyz, const byte_sink &sink, std::int64_t faces_likely = 0);
// Then, any number of times, faces as they are made (a list from 0, kept
// by the sender), so the receiver can start on them too.
bool send_faces(const xyzio::index_list &faces, const byte_sink &sink);
// Then the rest of the set: its last faces, its lines and counts (not its
// points).
bool send_rest(imported_mesh mesh, const byte_sink &sink);
// Points and rest, from one set.
bool send_mesh(imported_mesh mesh, const byte_sink &sink);
// The reason is cut to 4096 bytes.
bool send_refusal(std::string_view reason, const byte_sink &sink);

// Given the points as soon as they have come, on a thread of its own
// while the rest of the set comes (or on the caller's, when no thread can
// be had); receive_mesh returns only once it has.
using points_hook = std::function<void(const xyzio::point_set &points)>;
// Given each batch of faces as it comes, checked against the points, in
// their order, on a thread of its own while the points hook may still run
// (or on the caller's, when no thread can be had); receive_mesh returns
// only once every batch is handed over.
using faces_hook = std::function<void(const xyzio::index_list &faces)>;

// What is handed on before the whole set is returned; either may be empty.
struct early_hooks {
  points_hook points;
  faces_hook faces;
};

// The set sent, or the refusal sent (naming no file), or what was wrong
// with the bytes.  The points reach early before the rest is checked, and
// the set returned holds the very point array the hook was given and the
// faces batches one after the other.
xyzio::result<imported_mesh> receive_mesh(const byte_source &source, const count_limits &limits,
                                          const early_hooks &early = {});

// Files a child made, for its parent to write them (an export's, a
// picture): each file's name and bytes, then the end; or a refusal
// instead of the rest (cut to 4096 bytes).
struct wire_file {
  std::string name;
  std::string bytes;
};
bool send_file(std::string_view name, std::string_view bytes, const byte_sink &sink);
bool send_files_end(const byte_sink &sink);
bool send_files_refusal(std::string_view reason, const byte_sink &sink);
// The files sent, or the refusal sent (naming no file; refused, if given,
// is then set), or what was wrong with the bytes; a file's bytes grow as
// they come, whatever size it announces.
xyzio::status receive_files(const byte_source &source, std::vector<wire_file> &files,
                            bool *refused = nullptr);

} // namespace xyzkit

#endif
