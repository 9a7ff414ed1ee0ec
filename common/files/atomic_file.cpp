#include "files/atomic_file.hpp"

#include "files/commit_pause.hpp"
#include "files/path_parts.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace xyzio {
namespace {

constexpr std::size_t buffer_size = 1 << 20;

// Bytes given at once from this many on go to the file as they are, after
// what is buffered, rather than copied into the buffer first.
constexpr std::size_t direct_size = 1 << 16;

// Bytes written between requests to start putting them on the disk.
constexpr off_t writeback_step = off_t{ 1 } << 23;

// path with every symbolic link at its end followed, up to the system's
// limit on links; a dangling link gives the file it would create.
bool follow_links(const std::string &path, std::string &target)
{
  target = path;
  for (int depth = 0; depth < 40; depth++) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return true;
    std::vector<char> link(PATH_MAX + 1);
    ssize_t n = readlink(target.c_str(), link.data(), PATH_MAX);
    if (n < 0)
      return false;
    std::string next(link.data(), static_cast<std::size_t>(n));
    if (next[0] != '/' && target.find('/') != std::string::npos)
      next = folder_of(target) + "/" + next;
    target = next;
  }
  errno = ELOOP;
  return false;
}

// The rename lasts through a crash once the folder is synced too; a folder
// that cannot be opened for that leaves the file replaced all the same.
void sync_folder(const std::string &folder)
{
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// The process's umask, read rather than set and put back: two threads
// doing that at once would leave the mask at 0 for good.  Where /proc
// does not tell, it is read the old way, once, under a lock.
mode_t current_umask()
{
  if (FILE *status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found)
      return static_cast<mode_t>(mask);
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

mode_t plain_create_mode()
{
  return 0666 & ~current_umask();
}

// "NAME is a FIFO, not a file" for a node that is not a regular file;
// empty for a regular file.
std::string node_text(const std::string &name, mode_t mode)
{
  const char *kind = S_ISREG(mode)    ? nullptr
                     : S_ISDIR(mode)  ? "a folder"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISLNK(mode)  ? "a symbolic link"
                                      : "a special file";
  return kind ? name + " is " + kind + ", not a file" : std::string();
}

// What the name target itself is, when it is there and neither a regular
// file nor a link (a rename over a link replaces the link alone).
std::string in_the_way(const std::string &target, const std::string &name)
{
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
    return std::string();
  return node_text(name, st.st_mode);
}

// Exclusive flocks on folders while it lives, taken in the order of their
// device and inode (each once, however it is named), so that two holders
// never wait for each other.  A folder that cannot be opened or locked is
// left unlocked.
class folder_locks {
public:
  explicit folder_locks(const std::vector<std::string> &folders);
  folder_locks(const folder_locks &) = delete;
  folder_locks &operator=(const folder_locks &) = delete;
  ~folder_locks();

private:
  std::vector<int> fds_;
};

folder_locks::folder_locks(const std::vector<std::string> &folders)
{
  struct opened {
    dev_t dev;
    ino_t ino;
    int fd;
  };
  std::vector<opened> found;
  for (const std::string &folder : folders) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0)
      found.push_back({ st.st_dev, st.st_ino, fd });
    else if (fd >= 0)
      close(fd);
  }
  std::sort(found.begin(), found.end(), [](const opened &a, const opened &b) {
    return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
  });
  for (std::size_t k = 0; k < found.size(); k++) {
    if (k > 0 && found[k].dev == found[k - 1].dev && found[k].ino == found[k - 1].ino) {
      close(found[k].fd);
      continue;
    }
    while (flock(found[k].fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    fds_.push_back(found[k].fd);
  }
}

folder_locks::~folder_locks()
{
  for (int fd : fds_)
    close(fd); // the lock goes with its last descriptor
}

std::atomic<commit_pause> pause_hook{ nullptr };

void pause_at(commit_point point, std::size_t step)
{
  if (commit_pause pause = pause_hook.load(std::memory_order_relaxed))
    pause(point, step);
}

} // namespace

void set_commit_pause(commit_pause pause)
{
  pause_hook.store(pause);
}

std::string not_a_file(const std::string &path)
{
  std::string target;
  struct stat st;
  if (!follow_links(path, target) || stat(target.c_str(), &st) != 0)
    return std::string();
  return node_text(path, st.st_mode);
}

atomic_file::~atomic_file()
{
  discard();
}

void atomic_file::discard()
{
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  if (!temp_.empty())
    unlink(temp_.c_str());
  temp_.clear();
  registration_.release();
}

status atomic_file::fail(const std::string &doing, int errno_value)
{
  const std::string why = doing + ": " + std::strerror(errno_value);
  return refuse("Cannot " + why + ".", "cannot " + why);
}

status atomic_file::refuse(std::string sentence, std::string phrase)
{
  discard();
  error refused{ title_, std::move(sentence), path_ };
  refused.phrase = std::move(phrase);
  return refused;
}

status atomic_file::open(const std::string &path, const std::string &title)
{
  discard();
  title_ = title;
  path_ = path;
  buffer_.clear();
  written_ = 0;
  writeback_from_ = 0;
  if (!follow_links(path, target_))
    return fail("follow the link " + path, errno);

  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      const std::string taken = node_text(path, st.st_mode);
      return refuse(taken + ".", taken);
    }
    mode_ = st.st_mode & 07777;
  } else {
    mode_ = plain_create_mode();
  }

  std::string folder = folder_of(target_);
  fd_ = create_temp_file(folder, base_of(target_), temp_, registration_);
  if (fd_ < 0) {
    temp_.clear();
    return fail("create a temporary file in the folder " + folder, errno);
  }
  // Made 0600 so that no one else opens it meanwhile; the new file gets
  // the mode it should have.
  if (fchmod(fd_, mode_) != 0)
    return fail("set the mode of a temporary file in " + folder, errno);
  buffer_.reserve(buffer_size);
  return std::nullopt;
}

status atomic_file::write_out()
{
  if (status s = write_all(buffer_))
    return s;
  buffer_.clear();
  return std::nullopt;
}

status atomic_file::write_all(std::string_view bytes)
{
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail("write " + path_, errno);
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += n;
  }
  start_writeback();
  return std::nullopt;
}

// The disk starts on the bytes while more are made, so the sync at the
// end has only the last of them to wait for.  A request refused costs
// nothing: the sync writes everything all the same.
void atomic_file::start_writeback()
{
  if (written_ - writeback_from_ < writeback_step)
    return;
  sync_file_range(fd_, writeback_from_, written_ - writeback_from_, SYNC_FILE_RANGE_WRITE);
  writeback_from_ = written_;
}

status atomic_file::write(std::string_view bytes)
{
  if (fd_ < 0)
    return error{ title_, "The file is not open.", path_ };
  const bool direct = bytes.size() >= direct_size;
  if ((direct || buffer_.size() + bytes.size() > buffer_size) && !buffer_.empty())
    if (status s = write_out())
      return s;
  if (direct)
    return write_all(bytes);
  buffer_.append(bytes);
  return std::nullopt;
}

status atomic_file::finish()
{
  if (fd_ < 0)
    return error{ title_, "The file is not open.", path_ };
  if (status s = write_out())
    return s;
  if (fsync(fd_) != 0)
    return fail("write " + path_ + " to the disk", errno);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0)
    return fail("write " + path_ + " to the disk", errno);
  return std::nullopt;
}

status atomic_file::commit()
{
  if (fd_ >= 0 || temp_.empty())
    return error{ title_, "The file is not finished.", path_ };
  folder_locks lock({ folder_of(target_) });
  std::string taken = in_the_way(target_, path_);
  if (!taken.empty())
    return refuse(taken + ".", taken);
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    return fail("replace " + path_, errno);
  temp_.clear();
  registration_.release();
  sync_folder(folder_of(target_));
  return std::nullopt;
}

// ---- a group replaced as one ----

// How an old file is kept while its group is put in place.
enum class keeping {
  nothing,  // there was no old file
  link,     // a second name for it, made before the renames
  exchange, // the new file and the old swap names
  lost,     // neither works here: renamed over, with no way back
};

struct group_step {
  atomic_file *file = nullptr; // null for a stale file to remove
  std::string path;            // as the caller named it
  std::string target;
  std::string kept;            // the old file's second name (link, or stale moved)
  temp_registration kept_name; // kept, for removal on a signal
  keeping how = keeping::nothing;
  bool done = false;
};

namespace {

bool unsupported(int errno_value)
{
  return errno_value == EINVAL || errno_value == ENOSYS || errno_value == EOPNOTSUPP;
}

// Whether a second name for target could be taken away again: not in a
// sticky folder (mode 1777) for a file of another user, where the link
// would stay (and the rename over the file be refused anyway).
bool link_removable(const std::string &target, const struct stat &file)
{
  struct stat folder;
  if (stat(folder_of(target).c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX))
    return true;
  const uid_t me = geteuid();
  return me == 0 || file.st_uid == me || folder.st_uid == me;
}

// A second name for the old file at target, beside it.
bool link_aside(group_step &step, const struct stat &file)
{
  if (!link_removable(step.target, file))
    return false;
  for (int attempt = 0; attempt < 100; attempt++) {
    step.kept = unused_temp_name(folder_of(step.target), base_of(step.target));
    step.kept_name.hold(step.kept, false);
    if (link(step.target.c_str(), step.kept.c_str()) == 0)
      return true;
    step.kept_name.release();
    if (errno != EEXIST)
      break;
  }
  step.kept.clear();
  return false;
}

// A stale name moved aside, to a name none has.
int move_aside(group_step &step)
{
  for (int attempt = 0; attempt < 100; attempt++) {
    step.kept = unused_temp_name(folder_of(step.target), base_of(step.target));
    step.kept_name.hold(step.kept, false);
    int r = renameat2(AT_FDCWD, step.target.c_str(), AT_FDCWD, step.kept.c_str(), RENAME_NOREPLACE);
    if (r != 0 && unsupported(errno))
      r = rename(step.target.c_str(), step.kept.c_str());
    if (r == 0)
      return 0;
    const int reason = errno;
    step.kept_name.release();
    if (reason != EEXIST)
      return reason;
  }
  return EEXIST;
}

// One step of the group; 0 or the system's reason.
int take_step(group_step &step, const std::string &temp)
{
  if (!step.file)
    return move_aside(step);
  if (step.how == keeping::exchange) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, step.target.c_str(), RENAME_EXCHANGE) == 0)
      return 0;
    if (!unsupported(errno))
      return errno;
    step.how = keeping::lost;
  }
  return rename(temp.c_str(), step.target.c_str()) == 0 ? 0 : errno;
}

// The old file of a step taken back in place; false if it cannot be.
bool undo_step(const group_step &step, const std::string &temp)
{
  switch (step.how) {
  case keeping::nothing:
    return rename(step.target.c_str(), temp.c_str()) == 0;
  case keeping::link:
    return rename(step.kept.c_str(), step.target.c_str()) == 0;
  case keeping::exchange:
    return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, step.target.c_str(), RENAME_EXCHANGE) == 0;
  case keeping::lost:
    return false;
  }
  return false;
}

} // namespace

// Every step taken put back, and the second names of the others taken
// away; what could not be put back is said, with where the old file is.
std::string undo_steps(std::vector<group_step> &steps)
{
  std::string left;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (!step->done) {
      if (step->how == keeping::link)
        unlink(step->kept.c_str());
      step->kept_name.release();
      continue;
    }
    // The second name is gone with the undo, or holds the old file: kept.
    step->kept_name.release();
    if (!step->file) {
      if (rename(step->kept.c_str(), step->target.c_str()) != 0)
        left += " The old " + step->path + " is kept as " + step->kept + ".";
      continue;
    }
    atomic_file &file = *step->file;
    if (undo_step(*step, file.temp_)) {
      if (step->how == keeping::link)
        file.temp_.clear(); // the new file went with the rename back
      continue;
    }
    switch (step->how) {
    case keeping::nothing:
      left += " " + step->path + " is written already.";
      break;
    case keeping::link:
      left += " The old " + step->path + " is kept as " + step->kept + ".";
      break;
    case keeping::exchange:
      left += " The old " + step->path + " is kept as " + file.temp_ + ".";
      break;
    case keeping::lost:
      left += " " + step->path + " was replaced already.";
      break;
    }
    // The temporary's name is gone, or holds the old file: keep it.
    file.temp_.clear();
    file.registration_.release();
  }
  return left;
}

bool same_file(const std::string &a, const std::string &b)
{
  std::string ta, tb;
  if (!follow_links(a, ta) || !follow_links(b, tb))
    return false;
  if (ta == tb)
    return true;
  struct stat sa, sb;
  return stat(ta.c_str(), &sa) == 0 && stat(tb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
         && sa.st_ino == sb.st_ino;
}

status commit_group(const std::vector<atomic_file *> &files, const std::vector<std::string> &stale,
                    std::vector<std::string> *removed)
{
  if (files.empty())
    return std::nullopt;
  const std::string &title = files.front()->title_;
  for (std::size_t i = 0; i < files.size(); i++) {
    if (files[i]->fd_ >= 0 || files[i]->temp_.empty())
      return error{ files[i]->title_, "The file is not finished.", files[i]->path_ };
    for (std::size_t j = 0; j < i; j++)
      if (same_file(files[j]->path_, files[i]->path_))
        return error{ title, files[j]->path_ + " and " + files[i]->path_ + " are one file.",
                      files[i]->path_ };
  }

  // Another group in these folders ends its renames before this one
  // looks at what is there, and waits for this one's end.
  std::vector<std::string> folders;
  for (atomic_file *file : files)
    folders.push_back(folder_of(file->target_));
  for (const std::string &path : stale)
    folders.push_back(folder_of(path));
  folder_locks lock(folders);

  for (atomic_file *file : files) {
    std::string taken = in_the_way(file->target_, file->path_);
    if (!taken.empty())
      return error{ title, taken + ".", file->path_ };
  }
  for (const std::string &path : stale) {
    std::string taken = in_the_way(path, path);
    if (!taken.empty())
      return error{ title, taken + ".", path };
  }

  std::vector<group_step> steps;
  for (atomic_file *file : files) {
    group_step step;
    step.file = file;
    step.path = file->path_;
    step.target = file->target_;
    struct stat st;
    if (lstat(step.target.c_str(), &st) == 0)
      step.how = link_aside(step, st) ? keeping::link : keeping::exchange;
    steps.push_back(std::move(step));
  }
  for (const std::string &path : stale) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
      continue;
    group_step step;
    step.path = path;
    step.target = path;
    steps.push_back(std::move(step));
  }
  pause_at(commit_point::linked, 0);

  // No signal ends the process between two renames.
  signal_hold hold;
  status refused;
  for (std::size_t k = 0; k < steps.size() && !refused; k++) {
    group_step &step = steps[k];
    const std::string temp = step.file ? step.file->temp_ : "";
    if (int reason = take_step(step, temp))
      refused = error{ title,
                       std::string(step.file ? "Cannot replace " : "Cannot remove ") + step.path
                           + ": " + std::strerror(reason) + ".",
                       step.path };
    else
      step.done = true;
    if (step.done && k + 1 < steps.size())
      pause_at(commit_point::renamed, k);
  }

  if (refused) {
    refused->explanation += undo_steps(steps);
    return refused;
  }

  std::vector<std::string> synced;
  for (group_step &step : steps) {
    if (step.how == keeping::link || !step.file)
      unlink(step.kept.c_str());
    step.kept_name.release();
    if (step.file) {
      if (step.how == keeping::exchange)
        unlink(step.file->temp_.c_str()); // the old file, now under the temporary name
      step.file->temp_.clear();
      step.file->registration_.release();
    } else if (removed) {
      removed->push_back(step.path);
    }
    std::string folder = folder_of(step.target);
    if (std::find(synced.begin(), synced.end(), folder) == synced.end())
      synced.push_back(folder);
  }
  for (const std::string &folder : synced)
    sync_folder(folder);
  return std::nullopt;
}

status write_file_atomic(const std::string &path, std::string_view bytes)
{
  return write_file_atomic(path, "WRITE_FILE", [&](const byte_sink &sink) { return sink(bytes); });
}

status write_file_atomic(const std::string &path, const std::string &title,
                         const std::function<status(const byte_sink &sink)> &fill)
{
  atomic_file file;
  if (status s = file.open(path, title))
    return s;
  if (status s = fill([&](std::string_view bytes) { return file.write(bytes); }))
    return s;
  if (status s = file.finish())
    return s;
  return file.commit();
}

} // namespace xyzio
