// Replacing files whole: the new bytes go to a temporary file in the
// target's folder, are flushed and synced, and only then renamed over the
// target, so a reader sees the old file or the new one, never a part.
// A failure (no space, no permission, a bad value found half way) leaves
// no temporary behind and the old file as it was.
//
// The new file gets the mode of the file it replaces, or the one a plain
// create would give (0666 less the umask).  A symbolic link at the target
// is followed: the file it points to is replaced and the link stays.
#ifndef XYZIO_ATOMIC_FILE_HPP
#define XYZIO_ATOMIC_FILE_HPP

#include "xyzio_error.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace xyzio {

// One file on its way: open, write, finish, then commit.  Destroyed before
// commit (or after a failure), it removes its temporary.
class atomic_file {
public:
  atomic_file() = default;
  atomic_file(const atomic_file &) = delete;
  atomic_file &operator=(const atomic_file &) = delete;
  ~atomic_file();

  // Makes the temporary for path; errors name path and the system's reason.
  status open(const std::string &path, const std::string &title);

  // Small writes are gathered in a buffer that goes out when full; one of
  // 64 KiB or more goes straight to the file, after what is buffered.
  status write(std::string_view bytes);

  // Writes out the rest, syncs and closes the temporary, checking each.
  status finish();

  // Renames the finished temporary over the target, and syncs its folder.
  status commit();

private:
  status fail(const std::string &what, int errno_value);
  status write_out();
  status write_all(std::string_view bytes);
  void start_writeback();
  void discard();

  std::string title_;
  std::string path_;   // as the caller named it, for the messages
  std::string target_; // the file replaced: path_ with its links followed
  std::string temp_;   // empty once renamed or removed
  std::string buffer_;
  int fd_ = -1;
  mode_t mode_ = 0;
  off_t written_ = 0;        // bytes in the temporary so far
  off_t writeback_from_ = 0; // where the disk has not been asked to start
};

// bytes as the whole of the file at path.
status write_file_atomic(const std::string &path, std::string_view bytes);

} // namespace xyzio

#endif
