// Replacing files whole: the new bytes go to a temporary file in the
// target's folder, are flushed and synced, and only then renamed over the
// target, so a reader sees the old file or the new one, never a part.
// A failure (no space, no permission, a bad value found half way) leaves
// no temporary behind and the old file as it was.
//
// The new file gets the mode of the file it replaces, or the one a plain
// create would give (0666 less the umask).  A symbolic link at the target
// is followed: the file it points to is replaced and the link stays.
// Only a regular file is replaced: a target that is a folder, a device, a
// FIFO or a socket (after its links) is refused before anything is made
// ("out.ply is a FIFO, not a file."), and again at the rename.
//
// The temporary is named after the target, shortened where the name
// would pass the folder's limit on names, so any target whose own name is
// legal can be written; it is registered for removal on a signal
// (temp_cleanup.hpp) before it is made.
//
// A group of files (commit_group) is replaced all or nothing: each old
// file is kept reachable under a second name, a hard link made before the
// renames, and on a refusal at any step every old file is put back, so
// that no name is ever without a file.  Where the file system makes no
// hard link (or refuses one to a file of another user), the new file and
// the old one swap names in one step (renameat2 with RENAME_EXCHANGE),
// which undoes as well.  Only where neither is possible is a file renamed
// over the old one without a way back; a refusal after that says so.  A
// crash or a SIGKILL between two renames may leave a mixed group, and a
// second name of an old file beside it (NAME.XXXXXX); the other signals
// wait for the end of the renames, and a second name is registered for
// removal (temp_cleanup.hpp) before it is made.
//
// Two groups put in one folder at once never mix: a group holds an flock
// on each of its folders from before its second names are made to after
// its last rename, as commit does for its one rename, so one whole group
// or the other remains.  No lock file is made, and the kernel lets go of
// the lock when the process ends, however it ends.  A folder that cannot
// be locked (a file system without flock) is written unlocked.
#ifndef XYZIO_FILES_ATOMIC_FILE_HPP
#define XYZIO_FILES_ATOMIC_FILE_HPP

#include "api/xyzio_error.hpp"
#include "files/temp_cleanup.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace xyzio {

struct group_step; // a step of commit_group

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

  // The file replaced: the name given with its links followed.
  const std::string &target() const { return target_; }

private:
  friend status commit_group(const std::vector<atomic_file *> &files,
                             const std::vector<std::string> &stale,
                             std::vector<std::string> *removed);
  friend std::string undo_steps(std::vector<group_step> &steps);

  // "Cannot DOING: REASON." and its phrase "cannot DOING: REASON".
  status fail(const std::string &doing, int errno_value);
  // The error of the file as a sentence, with its phrase.
  status refuse(std::string sentence, std::string phrase);
  status write_out();
  status write_all(std::string_view bytes);
  void start_writeback();
  void discard();

  std::string title_;
  std::string path_;   // as the caller named it, for the messages
  std::string target_; // the file replaced: path_ with its links followed
  std::string temp_;   // empty once renamed or removed
  temp_registration registration_;
  std::string buffer_;
  int fd_ = -1;
  mode_t mode_ = 0;
  off_t written_ = 0;        // bytes in the temporary so far
  off_t writeback_from_ = 0; // where the disk has not been asked to start
};

// The finished files put in place, in their order, and the stale files
// that exist removed (the names themselves, not what a link points to),
// as one step as said above; removed, if given, gets the stale names that
// were there.  Two files of the group that are one file are refused before
// anything changes.  On a refusal the files stay uncommitted.
status commit_group(const std::vector<atomic_file *> &files,
                    const std::vector<std::string> &stale = {},
                    std::vector<std::string> *removed = nullptr);

// What stands at path, its links followed, when it is there and is not a
// regular file: "PATH is a folder, not a file" (a character device, a
// block device, a FIFO, a socket); empty for a regular file or nothing.
// The writer refuses such a target with this text; a caller that checks
// its outputs first can give it in its own words.
std::string not_a_file(const std::string &path);

// Whether a and b, their links followed, name one file (one that exists,
// or the same name).
bool same_file(const std::string &a, const std::string &b);

// bytes as the whole of the file at path.
status write_file_atomic(const std::string &path, std::string_view bytes);

// Takes the next bytes of a file, in order.
using byte_sink = std::function<status(std::string_view bytes)>;

// The file at path made of what fill hands its sink, in order, as one
// file written whole or not at all: a failure of fill, or of a write,
// leaves the old file as it was.  Errors are titled title.
status write_file_atomic(const std::string &path, const std::string &title,
                         const std::function<status(const byte_sink &sink)> &fill);

} // namespace xyzio

#endif
