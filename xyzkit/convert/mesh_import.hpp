// Reading a model through assimp, isolated: a child process imports the
// file and sends the set back through a pipe (mesh_wire.hpp), under a
// time limit and a memory limit, so a model that crashes, hangs or
// exhausts the importer ends as a refusal and never harms the caller.
//
// The memory limit is the child's address space (RLIMIT_AS), except in a
// build with AddressSanitizer, whose shadow memory needs a huge address
// space: there the parent polls the child's resident size every 20 ms
// and ends it when it passes the limit.
//
// The child dies with the thread that started it, however that ends
// (PR_SET_PDEATHSIG), and holds a limit of processor time of its own a
// little above the time limit; call import_isolated from a thread that
// lives until it returns.  When the child ends by itself before its
// answer is whole, how it ended is the reason of the refusal.
#ifndef XYZKIT_MESH_IMPORT_HPP
#define XYZKIT_MESH_IMPORT_HPP

#include "api/xyzio_error.hpp"
#include "convert/mesh_data.hpp"
#include "convert/mesh_scene.hpp"
#include "convert/mesh_wire.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace xyzkit {

struct import_limits {
  double seconds = 60;
  std::uint64_t memory_bytes = std::uint64_t{ 4 } << 30;
  count_limits counts;
  // Called about four times a second while the child works, with the
  // seconds since it started (for a progress line).
  std::function<void(double seconds)> waiting;
  // The child's standard streams go to /dev/null (an importer's chatter);
  // else they stay those of this process.
  bool quiet = true;
  // Given the points as soon as they are in, while the rest comes, and
  // the faces a batch at a time as they come (mesh_wire.hpp).
  early_hooks early;
};

// Whether assimp reads files with the extension of path (".obj").
bool assimp_reads(const std::string &path);

// The set of the model at path; refusals name path.
xyzio::result<imported_mesh> import_isolated(const std::string &path, const import_limits &limits);

// What a child does, sending its answer through sink; how it sends a
// refusal (its memory run out: "the export needs more memory than the
// limit of 4 GiB"); and what reads the answer in the parent.
using child_work = std::function<void(const byte_sink &sink)>;
using child_refusal = std::function<void(std::string_view reason, const byte_sink &sink)>;
using answer_reader = std::function<xyzio::status(const byte_source &source)>;

// job run in a child process as the import is (under limits: the time,
// the memory, ending with this process), its answer read by answer here;
// work names it in a refusal ("export"), which names path.  A bad_alloc
// in the child is refused by refuse; what answer throws is thrown again
// once the child is gone.
xyzio::status run_isolated(const std::string &path, const std::string &work,
                           const import_limits &limits, const child_work &job,
                           const child_refusal &refuse, const answer_reader &answer);

// In the child: whether an allocation has failed there, though the code
// that saw it went on (a library that catches bad_alloc).
bool child_out_of_memory();

} // namespace xyzkit

#endif
