// The bytes of a whole file at once, for the readers of the mesh formats,
// which walk a file forward in one pass: a regular file is mapped into
// memory, anything else (a pipe, a terminal) read to its end.  The bytes
// stay valid as long as the file_bytes lives.
//
// A source (xyzio_read.hpp) in memory gives its own text without a copy.
#ifndef XYZIO_FILES_FILE_BYTES_HPP
#define XYZIO_FILES_FILE_BYTES_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_read.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace xyzio {

class file_bytes {
public:
  file_bytes() = default;
  file_bytes(file_bytes &&other) noexcept;
  file_bytes &operator=(file_bytes &&other) noexcept;
  file_bytes(const file_bytes &) = delete;
  file_bytes &operator=(const file_bytes &) = delete;
  ~file_bytes();

  std::string_view bytes() const { return bytes_; }

  // The reader is done with part (a view into bytes()): the whole pages
  // of a mapped file inside it leave the process's memory, and are read
  // again from the file should they be touched after all.  So a reader
  // holds no more of a large file at once than it is reading.  Safe from
  // several threads at once; nothing for bytes read into memory.
  void done_with(std::string_view part) const;

private:
  friend result<file_bytes> read_file_bytes(const std::string &name, const std::string &title);
  friend result<file_bytes> source_bytes(const source &from, const std::string &title);
  void release();

  std::string_view bytes_;
  void *map_ = nullptr; // the mapping, when the file is mapped
  std::size_t map_size_ = 0;
  std::string copy_; // the bytes, when the file was read
};

// The file's bytes; an error (title as given, "Cannot open NAME: REASON.")
// when it cannot be opened or read.
result<file_bytes> read_file_bytes(const std::string &name, const std::string &title);

// The bytes of a source: its text when in memory, else its file's.
result<file_bytes> source_bytes(const source &from, const std::string &title);

} // namespace xyzio

#endif
