// The set as bytes, for the import child to send it to its parent: the
// points, then a header with the counts and the other arrays as they are
// in memory.  The reading side trusts nothing: every size is checked
// against the limits before anything is allocated for it, arrays grow as
// their bytes arrive, and the index lists must fit the points.
#ifndef XYZKIT_MESH_WIRE_HPP
#define XYZKIT_MESH_WIRE_HPP

#include "mesh_data.hpp"
#include "mesh_scene.hpp"
#include "xyzio_error.hpp"

#include <cstddef>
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
// the receiver can start on them while the rest is made and sent.  Each
// array is freed once it is sent, so the sender's memory shrinks as the
// receiver's grows.
bool send_points(std::vector<float> xyz, const byte_sink &sink);
// Then the rest of the set: its faces, lines and counts (not its points).
bool send_rest(mesh_data mesh, const byte_sink &sink);
// Both, from one set.
bool send_mesh(mesh_data mesh, const byte_sink &sink);
// The reason is cut to 4096 bytes.
bool send_refusal(std::string_view reason, const byte_sink &sink);

// Given the points as soon as they have come, on a thread of its own
// while the rest of the set comes (or on the caller's, when no thread can
// be had); receive_mesh returns only once it has.
using points_hook = std::function<void(const xyzio::point_set &points)>;

// The set sent, or the refusal sent (naming no file), or what was wrong
// with the bytes.  The points reach early before the rest is checked,
// and the set returned holds the very array early was given.
xyzio::result<mesh_data> receive_mesh(const byte_source &source, const count_limits &limits,
                                      const points_hook &early = {});

} // namespace xyzkit

#endif
