#include "convert/mesh_wire.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace xyzkit {
namespace {

constexpr std::uint32_t magic = 0x4B5A5958; // "XYZK"
constexpr std::uint32_t kind_mesh = 1;
constexpr std::uint32_t kind_refusal = 2;
constexpr std::uint32_t kind_points = 3;
constexpr std::uint32_t kind_faces = 4;
constexpr std::size_t reason_max = 4096;

struct header {
  std::uint32_t magic;
  std::uint32_t kind;
  std::int64_t counts[7];
  std::int64_t sizes[5]; // points, faces, face references, lines, line references
};

// The points go first, on their own (kind_points, sizes[0], with the faces
// likely in sizes[1]), as floats; then any number of face batches
// (kind_faces, sizes[1] and [2]); then the rest (kind_mesh, sizes[1] on),
// or a refusal in any place.

header header_of(std::uint32_t kind)
{
  header h{};
  h.magic = magic;
  h.kind = kind;
  return h;
}

void pack_counts(const import_counts &c, std::int64_t out[7])
{
  const std::int64_t v[7] = { c.meshes,       c.vertices,     c.segments,      c.point_primitives,
                              c.with_normals, c.with_colours, c.with_texcoords };
  std::copy(v, v + 7, out);
}

import_counts unpack_counts(const std::int64_t v[7])
{
  return import_counts{ v[0], v[1], v[2], v[3], v[4], v[5], v[6] };
}

// Gives the whole pages of [from, to) back to the system: their bytes are
// sent and never read again, and the sender's memory then shrinks while
// the receiver's grows, not after.
void release_pages(const char *from, const char *to)
{
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

// Sent in steps, each step's pages released once it is through.
template <typename T>
bool send_array(std::vector<T> &a, const byte_sink &sink)
{
  constexpr std::size_t step = std::size_t{ 1 } << 22;
  const char *p = reinterpret_cast<const char *>(a.data());
  const char *const end = p + a.size() * sizeof(T);
  bool sent = true;
  while (sent && p < end) {
    const std::size_t n = std::min<std::size_t>(step, static_cast<std::size_t>(end - p));
    sent = sink(p, n);
    release_pages(p, p + n);
    p += n;
  }
  std::vector<T>().swap(a);
  return sent;
}

// Sent as it is, kept by the sender.
template <typename T>
bool send_kept(const std::vector<T> &a, const byte_sink &sink)
{
  return a.empty() || sink(a.data(), a.size() * sizeof(T));
}

xyzio::error malformed(const std::string &what)
{
  return refusal("", "the import sent a malformed answer (" + what + ")");
}

// Reads n items in steps, so a size that was lied about costs no more
// memory than the bytes that really came.  Up to a gigabyte the room for
// all is taken at once, which is address space only until the bytes fill
// it, and spares the copies of growing.
template <typename T>
xyzio::status receive_array(const byte_source &source, std::int64_t n, std::vector<T> &out)
{
  constexpr std::size_t step = (std::size_t{ 1 } << 22) / sizeof(T);
  constexpr std::size_t at_once = (std::size_t{ 1 } << 30) / sizeof(T);
  out.clear();
  std::size_t total = static_cast<std::size_t>(n);
  if (total <= at_once)
    out.reserve(total);
  while (out.size() < total) {
    std::size_t at = out.size();
    std::size_t more = std::min(step, total - at);
    if (out.capacity() < at + more)
      out.reserve(std::max(at + more, std::min(total, 2 * out.capacity())));
    out.resize(at + more);
    if (xyzio::status s = source(out.data() + at, more * sizeof(T)))
      return s;
  }
  return std::nullopt;
}

// n floats, read in steps as receive_array reads, kept as doubles.
xyzio::status receive_floats(const byte_source &source, std::int64_t n, std::vector<double> &out)
{
  constexpr std::size_t step = (std::size_t{ 1 } << 22) / sizeof(float);
  out.clear();
  const std::size_t total = static_cast<std::size_t>(n);
  if (total <= (std::size_t{ 1 } << 30) / sizeof(double))
    out.reserve(total);
  std::vector<float> chunk;
  while (out.size() < total) {
    chunk.resize(std::min(step, total - out.size()));
    if (xyzio::status s = source(chunk.data(), chunk.size() * sizeof(float)))
      return s;
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return std::nullopt;
}

xyzio::error receive_refusal(const byte_source &source, const header &h)
{
  if (h.sizes[0] < 0 || h.sizes[0] > static_cast<std::int64_t>(reason_max))
    return malformed("reason");
  std::string reason(static_cast<std::size_t>(h.sizes[0]), '\0');
  if (xyzio::status s = source(reason.data(), reason.size()))
    return *s;
  return refusal("", reason);
}

xyzio::status check_list(const xyzio::index_list &list, int min_size, int point_num,
                         const char *what)
{
  if (list.pointer.empty() || list.pointer[0] != 0
      || list.pointer.back() != static_cast<int>(list.data.size()))
    return malformed(std::string(what) + " offsets");
  for (std::size_t k = 1; k < list.pointer.size(); k++)
    if (list.pointer[k] - list.pointer[k - 1] < min_size)
      return malformed(std::string(what) + " offsets");
  for (int r : list.data)
    if (r < 0 || r >= point_num)
      return malformed(std::string(what) + " references");
  return std::nullopt;
}

// A header of the kind expected; a refusal in its place is the answer.
xyzio::status receive_header(const byte_source &source, std::uint32_t kind, header &h)
{
  if (xyzio::status s = source(&h, sizeof h))
    return s;
  if (h.magic != magic)
    return malformed("header");
  if (h.kind == kind_refusal)
    return receive_refusal(source, h);
  if (h.kind != kind)
    return malformed("header");
  return std::nullopt;
}

// Batches handed to a hook on a thread of its own, in their order, so
// that the pipe is read on while the hook works; a few may wait at a time.
// Every batch pushed is handed over by the time join returns.  With no
// thread to be had, each is handed over as it is pushed.  Once the hook
// throws (bad_alloc), the batches after are dropped, and rethrow throws
// it again on the caller's thread.
class hook_line {
public:
  explicit hook_line(const faces_hook &hook) : hook_(hook)
  {
    if (!hook_)
      return;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
    }
  }
  hook_line(const hook_line &) = delete;
  hook_line &operator=(const hook_line &) = delete;
  ~hook_line() { join(); }

  void push(xyzio::index_list batch)
  {
    if (!hook_)
      return;
    if (!thread_.joinable()) {
      hook_(batch);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return waiting_.size() < max_waiting; });
    waiting_.push_back(std::move(batch));
    lock.unlock();
    ready_.notify_one();
  }

  void join()
  {
    if (!thread_.joinable())
      return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

  void rethrow() const
  {
    if (thrown_)
      std::rethrow_exception(thrown_);
  }

private:
  static constexpr std::size_t max_waiting = 4;

  void run()
  {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
      if (waiting_.empty())
        return;
      xyzio::index_list batch = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      room_.notify_one();
      if (thrown_)
        continue;
      try {
        hook_(batch);
      } catch (...) {
        thrown_ = std::current_exception();
      }
    }
  }

  const faces_hook &hook_;
  std::deque<xyzio::index_list> waiting_;
  std::mutex mutex_;
  std::condition_variable ready_; // a batch waits, or no more come
  std::condition_variable room_;  // a batch may be pushed
  bool closed_ = false;
  std::exception_ptr thrown_; // set and read on the hook's thread until join
  std::thread thread_;
};

// Room for the faces announced, as far as the limit allows and up to a
// gigabyte: address space only until the faces fill it.
void reserve_faces(std::int64_t likely, const count_limits &limits, xyzio::index_list &faces)
{
  constexpr std::int64_t at_once = (std::int64_t{ 1 } << 30) / (4 * sizeof(int));
  const std::int64_t n = std::min({ likely, limits.references, at_once });
  if (n <= 0)
    return;
  faces.pointer.reserve(static_cast<std::size_t>(n) + 1);
  faces.data.reserve(3 * static_cast<std::size_t>(n));
}

// A batch of faces on faces.
void append_faces(const xyzio::index_list &batch, xyzio::index_list &faces)
{
  const int base = static_cast<int>(faces.data.size());
  for (std::size_t k = 1; k < batch.pointer.size(); k++)
    faces.pointer.push_back(base + batch.pointer[k]);
  faces.data.insert(faces.data.end(), batch.data.begin(), batch.data.end());
}

// n faces of refs references, checked against the points and the faces
// before them, added to the set's and handed on.
xyzio::status receive_faces(const byte_source &source, std::int64_t n, std::int64_t refs,
                            const count_limits &limits, int point_num, hook_line &line,
                            xyzio::index_list &faces)
{
  if (n < 0 || refs < 0 || n > limits.references - faces.count()
      || refs > limits.references - static_cast<std::int64_t>(faces.data.size()))
    return malformed("sizes");
  xyzio::index_list batch;
  xyzio::status s = receive_array(source, n + 1, batch.pointer);
  if (!s)
    s = receive_array(source, refs, batch.data);
  if (!s)
    s = check_list(batch, 3, point_num, "face");
  if (s)
    return s;
  append_faces(batch, faces);
  if (n > 0)
    line.push(std::move(batch));
  return std::nullopt;
}

// The rest of the answer after the points: batches of faces, then the
// last faces, the lines and the counts.
xyzio::status receive_rest(const byte_source &source, const count_limits &limits, int point_num,
                           hook_line &line, imported_mesh &set)
{
  header h;
  for (;;) {
    if (xyzio::status s = source(&h, sizeof h))
      return s;
    if (h.magic != magic)
      return malformed("header");
    if (h.kind != kind_faces)
      break;
    if (h.sizes[1] < 1)
      return malformed("sizes");
    if (xyzio::status s =
            receive_faces(source, h.sizes[1], h.sizes[2], limits, point_num, line, set.mesh.faces))
      return s;
  }
  if (h.kind == kind_refusal)
    return receive_refusal(source, h);
  if (h.kind != kind_mesh)
    return malformed("header");
  const std::int64_t *n = h.sizes;
  if (xyzio::status s = receive_faces(source, n[1], n[2], limits, point_num, line, set.mesh.faces))
    return s;
  const std::int64_t face_refs = static_cast<std::int64_t>(set.mesh.faces.data.size());
  if (n[3] < 0 || n[4] < 0 || n[3] > limits.references || n[4] > limits.references - face_refs)
    return malformed("sizes");
  set.counts = unpack_counts(h.counts);
  xyzio::status s = receive_array(source, n[3] + 1, set.mesh.lines.pointer);
  if (!s)
    s = receive_array(source, n[4], set.mesh.lines.data);
  if (!s)
    s = check_list(set.mesh.lines, 2, point_num, "line");
  return s;
}

// A job (if any) on a thread of its own, joined at the latest when this
// goes; done here and now when no thread can be had.  What the job throws
// on its thread (bad_alloc), rethrow throws again once it is joined.
class side_job {
public:
  explicit side_job(const std::function<void()> &job)
  {
    if (!job)
      return;
    try {
      thread_ = std::thread([this, job] {
        try {
          job();
        } catch (...) {
          thrown_ = std::current_exception();
        }
      });
    } catch (const std::system_error &) {
      job();
    }
  }
  side_job(const side_job &) = delete;
  side_job &operator=(const side_job &) = delete;
  ~side_job() { join(); }

  void join()
  {
    if (thread_.joinable())
      thread_.join();
  }

  void rethrow() const
  {
    if (thrown_)
      std::rethrow_exception(thrown_);
  }

private:
  std::exception_ptr thrown_;
  std::thread thread_;
};

} // namespace

bool send_points(std::vector<float> xyz, const byte_sink &sink, std::int64_t faces_likely)
{
  header h = header_of(kind_points);
  h.sizes[0] = static_cast<std::int64_t>(xyz.size() / 3);
  h.sizes[1] = faces_likely;
  return sink(&h, sizeof h) && send_array(xyz, sink);
}

bool send_faces(const xyzio::index_list &faces, const byte_sink &sink)
{
  header h = header_of(kind_faces);
  h.sizes[1] = faces.count();
  h.sizes[2] = static_cast<std::int64_t>(faces.data.size());
  return sink(&h, sizeof h) && send_kept(faces.pointer, sink) && send_kept(faces.data, sink);
}

bool send_rest(imported_mesh set, const byte_sink &sink)
{
  header h = header_of(kind_mesh);
  pack_counts(set.counts, h.counts);
  h.sizes[1] = set.mesh.faces.count();
  h.sizes[2] = static_cast<std::int64_t>(set.mesh.faces.data.size());
  h.sizes[3] = set.mesh.lines.count();
  h.sizes[4] = static_cast<std::int64_t>(set.mesh.lines.data.size());
  return sink(&h, sizeof h) && send_array(set.mesh.faces.pointer, sink)
         && send_array(set.mesh.faces.data, sink) && send_array(set.mesh.lines.pointer, sink)
         && send_array(set.mesh.lines.data, sink);
}

bool send_mesh(imported_mesh set, const byte_sink &sink)
{
  std::vector<float> xyz(set.mesh.points.xyz.begin(), set.mesh.points.xyz.end());
  std::vector<double>().swap(set.mesh.points.xyz);
  const int faces = set.mesh.faces.count();
  return send_points(std::move(xyz), sink, faces) && send_rest(std::move(set), sink);
}

bool send_refusal(std::string_view reason, const byte_sink &sink)
{
  header h = header_of(kind_refusal);
  h.sizes[0] = static_cast<std::int64_t>(std::min(reason.size(), reason_max));
  return sink(&h, sizeof h) && sink(reason.data(), static_cast<std::size_t>(h.sizes[0]));
}

xyzio::result<imported_mesh> receive_mesh(const byte_source &source, const count_limits &limits,
                                          const early_hooks &early)
{
  header h;
  if (xyzio::status s = receive_header(source, kind_points, h))
    return *s;
  const std::int64_t point_num = h.sizes[0];
  if (point_num < 1 || point_num > limits.points)
    return malformed("sizes");

  imported_mesh set;
  set.mesh.floats = true;
  if (xyzio::status s = receive_floats(source, 3 * point_num, set.mesh.points.xyz))
    return *s;
  reserve_faces(h.sizes[1], limits, set.mesh.faces);
  side_job points_job(early.points ? std::function<void()>([&] { early.points(set.mesh.points); })
                                   : nullptr);
  hook_line faces_line(early.faces);
  xyzio::status s = receive_rest(source, limits, static_cast<int>(point_num), faces_line, set);
  faces_line.join();
  points_job.join();
  points_job.rethrow();
  faces_line.rethrow();
  if (s)
    return *s;
  return set;
}

namespace {

// A file's record: a byte 'F', the sizes of its name and of its bytes,
// then both; 'R' with the size of a reason and the reason; 'E' at the end.
bool send_record(char kind, std::string_view name, std::string_view bytes, const byte_sink &sink)
{
  const std::uint64_t sizes[2] = { name.size(), bytes.size() };
  return sink(&kind, 1) && sink(sizes, sizeof sizes) && sink(name.data(), name.size())
         && sink(bytes.data(), bytes.size());
}

constexpr std::uint64_t name_max = 4096;

// size bytes appended to out, a mebibyte at a time.
xyzio::status receive_bytes(const byte_source &source, std::uint64_t size, std::string &out)
{
  constexpr std::uint64_t step = 1 << 20;
  while (size > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min(size, step));
    const std::size_t at = out.size();
    out.resize(at + n);
    if (xyzio::status s = source(out.data() + at, n))
      return s;
    size -= n;
  }
  return std::nullopt;
}

xyzio::error files_malformed()
{
  return refusal("", "the child process sent a malformed answer (files)");
}

} // namespace

bool send_file(std::string_view name, std::string_view bytes, const byte_sink &sink)
{
  return send_record('F', name.substr(0, name_max), bytes, sink);
}

bool send_files_end(const byte_sink &sink)
{
  return send_record('E', "", "", sink);
}

bool send_files_refusal(std::string_view reason, const byte_sink &sink)
{
  return send_record('R', "", reason.substr(0, reason_max), sink);
}

xyzio::status receive_files(const byte_source &source, std::vector<wire_file> &files, bool *refused)
{
  for (;;) {
    char kind = 0;
    std::uint64_t sizes[2] = { 0, 0 };
    if (xyzio::status s = source(&kind, 1))
      return s;
    if (xyzio::status s = source(sizes, sizeof sizes))
      return s;
    if (kind == 'E' && sizes[0] == 0 && sizes[1] == 0)
      return std::nullopt;
    if (kind == 'R' && sizes[0] == 0 && sizes[1] <= reason_max) {
      std::string reason;
      if (xyzio::status s = receive_bytes(source, sizes[1], reason))
        return s;
      if (refused)
        *refused = true;
      return refusal("", reason);
    }
    if (kind != 'F' || sizes[0] > name_max)
      return files_malformed();
    wire_file file;
    if (xyzio::status s = receive_bytes(source, sizes[0], file.name))
      return s;
    if (xyzio::status s = receive_bytes(source, sizes[1], file.bytes))
      return s;
    files.push_back(std::move(file));
  }
}

} // namespace xyzkit
