/*
 * Gives the whole content of a named file, or of a source already in memory, as one view of bytes.
 * A regular file with a size is mapped; whatever cannot be mapped is read to its end into a string
 * the object owns. The view therefore points into a mapping, into that string or at text held
 * elsewhere, and moving and releasing depend on which.
 */
#include "files/file_bytes.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace xyzio {
namespace {

error open_failure(const std::string &title, const std::string &name, int errno_value)
{
  return error{ title, "Cannot open " + name + ": " + std::strerror(errno_value) + ".", name };
}

// Closes the descriptor whatever way the reading ends.
struct descriptor {
  int fd;
  ~descriptor()
  {
    if (fd >= 0)
      close(fd);
  }
};

bool read_to_end(int fd, std::string &out)
{
  char block[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    out.append(block, static_cast<std::size_t>(n));
  }
}

} // namespace

file_bytes::file_bytes(file_bytes &&other) noexcept
{
  *this = std::move(other);
}

file_bytes &file_bytes::operator=(file_bytes &&other) noexcept
{
  if (this == &other)
    return *this;
  release();
  // Bytes read into the copy move with it (a short string's bytes move
  // to another address); mapped bytes and a source's text stay put.
  const bool in_copy = other.map_ == nullptr && other.bytes_.data() == other.copy_.data();
  // Whether the view lies in the copy has to be settled before this, since the exchange nulls the
  // map that the test looks at.
  map_ = std::exchange(other.map_, nullptr);
  map_size_ = std::exchange(other.map_size_, 0);
  copy_ = std::move(other.copy_);
  bytes_ = in_copy ? std::string_view(copy_) : other.bytes_;
  other.bytes_ = {};
  return *this;
}

file_bytes::~file_bytes()
{
  release();
}

void file_bytes::release()
{
  if (map_ != nullptr)
    munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
  bytes_ = {};
  copy_.clear();
}

void file_bytes::done_with(std::string_view part) const
{
  if (map_ == nullptr || part.empty())
    return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(part.data());
  const std::uintptr_t last = first + part.size();
  // Rounded inwards to whole pages, as a page shared with neighbouring bytes may still be in use.
  // With 4096-byte pages, a part from 5000 to 13000 gives up only 8192 to 12288.
  const std::uintptr_t from = (first + page - 1) / page * page;
  const std::uintptr_t to = last / page * page;
  if (from < to)
    madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

result<file_bytes> read_file_bytes(const std::string &name, const std::string &title)
{
  descriptor d{ ::open(name.c_str(), O_RDONLY | O_CLOEXEC) };
  if (d.fd < 0)
    return open_failure(title, name, errno);
  struct stat st;
  if (fstat(d.fd, &st) != 0)
    return open_failure(title, name, errno);
  if (S_ISDIR(st.st_mode))
    return open_failure(title, name, EISDIR);
  file_bytes out;
  // A size of 0 goes to the reading loop: an empty mapping is refused, and files under /proc
  // report 0 yet hold text.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // The mapping outlasts the descriptor, which closes on return.
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, d.fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, size, MADV_SEQUENTIAL);
      out.map_ = map;
      out.map_size_ = size;
      out.bytes_ = std::string_view(static_cast<const char *>(map), size);
      return out;
    }
  }
  if (!read_to_end(d.fd, out.copy_))
    return open_failure(title, name, errno);
  out.bytes_ = out.copy_;
  return out;
}

result<file_bytes> source_bytes(const source &from, const std::string &title)
{
  if (!from.in_memory)
    return read_file_bytes(from.name, title);
  file_bytes out;
  // Nothing is copied, so the source's text must outlive the result.
  out.bytes_ = from.text;
  return out;
}

} // namespace xyzio
