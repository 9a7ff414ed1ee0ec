#include "convert/mesh_import.hpp"

#include "convert/mesh_formats.hpp"
#include "convert/mesh_wire.hpp"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define XYZKIT_POLL_RSS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XYZKIT_POLL_RSS 1
#endif
#endif
#ifndef XYZKIT_POLL_RSS
#define XYZKIT_POLL_RSS 0
#endif

namespace xyzkit {
namespace {

using clock_type = std::chrono::steady_clock;

std::string bytes_text(std::uint64_t bytes)
{
  if (bytes % (std::uint64_t{ 1 } << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

std::string seconds_text(double seconds)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// What stopped the child before its answer was complete.
enum class stop { none, time, memory };

// work is "import" or "export".
std::string stop_reason(stop why, const std::string &work, const import_limits &limits)
{
  if (why == stop::time)
    return "the " + work + " took longer than the limit of " + seconds_text(limits.seconds);
  return "the " + work + " needs more memory than the limit of " + bytes_text(limits.memory_bytes);
}

// ---- the child ----

bool out_of_memory = false;

void note_out_of_memory()
{
  out_of_memory = true;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

bool write_all(int fd, const void *bytes, std::size_t size)
{
  const char *p = static_cast<const char *>(bytes);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void quiet_standard_streams()
{
  int null = open("/dev/null", O_RDWR);
  if (null < 0)
    return;
  for (int fd = 0; fd < 3; fd++)
    dup2(null, fd);
  if (null > 2)
    close(null);
}

// The child ends with the parent, however the parent ends: killed when
// it goes, and at once if it went before this could be asked.
void die_with_parent(pid_t parent)
{
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
    _exit(1);
}

// A limit of processor time of its own, a little above the time limit,
// for when the parent cannot keep its watch (stopped, or starved of the
// processor): the child then ends by SIGXCPU, or SIGKILL a second later.
void limit_processor_time(double seconds)
{
  rlim_t soft = static_cast<rlim_t>(std::ceil(seconds * 1.1)) + 1;
  struct rlimit cpu = { soft, soft + 1 };
  setrlimit(RLIMIT_CPU, &cpu);
}

// The child's own limits, before its work; the limits as they hold, the
// memory a lower one that the child was given (ulimit -v) and cannot
// raise.
import_limits limit_child(const import_limits &limits)
{
  if (limits.quiet)
    quiet_standard_streams();
  struct rlimit none = { 0, 0 };
  setrlimit(RLIMIT_CORE, &none);
  limit_processor_time(limits.seconds);
  import_limits held = limits;
  struct rlimit given;
  if (!XYZKIT_POLL_RSS && getrlimit(RLIMIT_AS, &given) == 0) {
    if (given.rlim_max != RLIM_INFINITY && given.rlim_max < held.memory_bytes)
      held.memory_bytes = given.rlim_max;
    struct rlimit memory = { held.memory_bytes, held.memory_bytes };
    setrlimit(RLIMIT_AS, &memory);
  }
  return held;
}

void import_in_child(const std::string &path, const import_limits &limits, const byte_sink &sink)
{
  // The importer and its scene are left to _exit: freeing them is of no
  // use, and a model that breaks the destructors cannot harm the answer.
  auto *importer = new Assimp::Importer();
  const aiScene *scene = importer->ReadFile(path, 0);
  if (out_of_memory)
    throw std::bad_alloc();
  if (!scene)
    send_refusal(importer->GetErrorString(), sink);
  else {
    // The points are sent as soon as they are joined, before the faces
    // are made, and then the faces in batches as they are made.
    bool points_sent = false;
    scene_hooks hooks;
    hooks.points = [&](std::vector<float> &xyz, std::int64_t faces_likely) {
      send_points(std::move(xyz), sink, faces_likely);
      points_sent = true;
    };
    hooks.faces = [&](const xyzio::index_list &faces) { send_faces(faces, sink); };
    xyzio::result<imported_mesh> mesh = scene_to_mesh(*scene, limits.counts, hooks);
    if (!mesh)
      send_refusal(mesh.failure().explanation, sink);
    else if (points_sent)
      send_rest(std::move(mesh.value()), sink);
    else
      send_mesh(std::move(mesh.value()), sink);
  }
}

[[noreturn]] void run_child(int fd, const std::string &work, const import_limits &limits,
                            const child_work &job, const child_refusal &refuse)
{
  byte_sink sink = [fd](const void *b, std::size_t n) { return write_all(fd, b, n); };
  const std::string memory_text = stop_reason(stop::memory, work, limit_child(limits));
  std::set_new_handler(note_out_of_memory);
  try {
    job(sink);
  } catch (const std::bad_alloc &) {
    refuse(memory_text, sink);
  } catch (...) {
    refuse("the " + work + "er failed", sink);
  }
  _exit(0);
}

// ---- the parent ----

long resident_bytes(pid_t pid)
{
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * sysconf(_SC_PAGESIZE);
}

class child_reader {
public:
  child_reader(int fd, pid_t pid, const std::string &work, const import_limits &limits)
      : fd_(fd), pid_(pid), work_(work), limits_(limits), start_(clock_type::now()),
        deadline_(start_
                  + std::chrono::duration_cast<clock_type::duration>(
                      std::chrono::duration<double>(limits.seconds)))
  {
  }

  xyzio::status fill(void *bytes, std::size_t size)
  {
    char *p = static_cast<char *>(bytes);
    while (size > 0) {
      if (xyzio::status s = wait_readable())
        return s;
      ssize_t n = read(fd_, p, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n == 0)
        ended_ = true;
      if (n <= 0)
        return refusal("", "the " + work_ + " ended without an answer");
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
  }

  stop stopped() const { return stopped_; }
  // Whether the child closed its end: it ended, or is ending, by itself.
  bool ended() const { return ended_; }

private:
  xyzio::status wait_readable()
  {
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock_type::now());
      if (left.count() <= 0)
        return end(stop::time);
      int wait_ms = static_cast<int>(std::min<long long>(left.count(), XYZKIT_POLL_RSS ? 20 : 250));
      struct pollfd p = { fd_, POLLIN, 0 };
      int r = poll(&p, 1, wait_ms);
      if (r < 0 && errno != EINTR)
        return refusal("", "cannot wait for the " + work_ + ": " + std::strerror(errno));
      if (XYZKIT_POLL_RSS
          && static_cast<std::uint64_t>(resident_bytes(pid_)) > limits_.memory_bytes)
        return end(stop::memory);
      if (r > 0)
        return std::nullopt;
      if (limits_.waiting)
        limits_.waiting(std::chrono::duration<double>(clock_type::now() - start_).count());
    }
  }

  xyzio::error end(stop why)
  {
    stopped_ = why;
    kill(pid_, SIGKILL);
    return refusal("", stop_reason(why, work_, limits_));
  }

  int fd_;
  pid_t pid_;
  std::string work_;
  import_limits limits_;
  clock_type::time_point start_;
  clock_type::time_point deadline_;
  stop stopped_ = stop::none;
  bool ended_ = false;
};

// Why a child that ended as it did gave no answer, when its end tells.
std::optional<std::string> exit_reason(int wait_status, stop stopped, const std::string &work,
                                       const import_limits &limits)
{
  if (stopped != stop::none)
    return stop_reason(stopped, work, limits);
  if (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGXCPU)
    return stop_reason(stop::time, work, limits);
  if (WIFSIGNALED(wait_status)) {
    const int number = WTERMSIG(wait_status);
    const bool sent =
        number == SIGKILL || number == SIGTERM || number == SIGINT || number == SIGHUP;
    return "the " + work + (sent ? "er was killed" : "er crashed") + " (signal "
           + std::to_string(number) + ", " + strsignal(number) + ")";
  }
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0)
    return "the " + work + "er failed (exit status " + std::to_string(WEXITSTATUS(wait_status))
           + ")";
  return std::nullopt;
}

xyzio::status check_readable(const std::string &path)
{
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return refusal(path, std::strerror(errno));
  struct stat st;
  bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  if (folder)
    return refusal(path, std::strerror(EISDIR));
  return std::nullopt;
}

} // namespace

bool child_out_of_memory()
{
  return out_of_memory;
}

bool assimp_reads(const std::string &path)
{
  // assimp takes the extension with its dot, in any case.
  const std::string ext = extension_of(path);
  return !ext.empty() && Assimp::Importer().IsExtensionSupported("." + ext);
}

xyzio::status run_isolated(const std::string &path, const std::string &work,
                           const import_limits &limits, const child_work &job,
                           const child_refusal &refuse, const answer_reader &answer)
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return refusal(path, "cannot start the " + work + ": " + std::strerror(errno));
  // A larger pipe than the default 64 KiB: fewer turns between the two
  // processes for a large set.  Not having it only costs time.
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(fds[0]);
    close(fds[1]);
    return refusal(path, "cannot start the " + work + ": " + std::strerror(e));
  }
  if (pid == 0) {
    die_with_parent(parent);
    close(fds[0]);
    run_child(fds[1], work, limits, job, refuse);
  }
  close(fds[1]);
  child_reader reader(fds[0], pid, work, limits);
  byte_source source = [&reader](void *b, std::size_t n) { return reader.fill(b, n); };
  xyzio::status failed;
  std::exception_ptr thrown;
  try {
    failed = answer(source);
  } catch (...) {
    // The caller's own failure (bad_alloc): the child is ended and reaped
    // before it goes on its way.
    thrown = std::current_exception();
  }
  // An answer that does not read while the child still holds its end:
  // nothing more is wanted from it.
  const bool killed_here = (failed || thrown) && reader.stopped() == stop::none && !reader.ended()
                           && kill(pid, SIGKILL) == 0;
  close(fds[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (thrown)
    std::rethrow_exception(thrown);
  // A child that had already ended when it was sent SIGKILL ended by
  // itself, and its end is the reason; one that our SIGKILL ended is
  // refused for its answer.
  const bool our_kill = killed_here && WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL;
  std::optional<std::string> reason = exit_reason(wait_status, reader.stopped(), work, limits);
  if (reason && !our_kill)
    return refusal(path, *reason);
  if (failed)
    return refusal(path, failed->explanation);
  return std::nullopt;
}

xyzio::result<imported_mesh> import_isolated(const std::string &path, const import_limits &limits)
{
  if (xyzio::status s = check_readable(path))
    return *s;
  std::optional<xyzio::result<imported_mesh>> mesh;
  xyzio::status failed = run_isolated(
      path, "import", limits, [&](const byte_sink &sink) { import_in_child(path, limits, sink); },
      [](std::string_view reason, const byte_sink &sink) { send_refusal(reason, sink); },
      [&](const byte_source &source) -> xyzio::status {
        mesh.emplace(receive_mesh(source, limits.counts, limits.early));
        if (!*mesh)
          return mesh->failure();
        return std::nullopt;
      });
  if (failed)
    return *failed;
  return std::move(*mesh);
}

} // namespace xyzkit
