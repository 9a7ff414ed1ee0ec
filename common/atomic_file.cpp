#include "atomic_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

std::string folder_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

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

mode_t plain_create_mode()
{
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

} // namespace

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
}

status atomic_file::fail(const std::string &what, int errno_value)
{
  discard();
  return error{ title_, what + ": " + std::strerror(errno_value) + ".", path_ };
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
    return fail("Cannot follow the link " + path, errno);

  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return fail("Cannot replace " + path, EISDIR);
    mode_ = st.st_mode & 07777;
  } else {
    mode_ = plain_create_mode();
  }

  std::string name = target_ + ".XXXXXX";
  std::string folder = folder_of(target_);
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0)
    return fail("Cannot create a temporary file in the folder " + folder, errno);
  temp_ = pattern.data();
  // mkstemp makes the file 0600; the new file gets the mode it should have.
  if (fchmod(fd_, mode_) != 0)
    return fail("Cannot set the mode of a temporary file in " + folder, errno);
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
      return fail("Cannot write " + path_, errno);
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
    return fail("Cannot write " + path_ + " to the disk", errno);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0)
    return fail("Cannot write " + path_ + " to the disk", errno);
  return std::nullopt;
}

status atomic_file::commit()
{
  if (fd_ >= 0 || temp_.empty())
    return error{ title_, "The file is not finished.", path_ };
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    return fail("Cannot replace " + path_, errno);
  temp_.clear();
  sync_folder(folder_of(target_));
  return std::nullopt;
}

status write_file_atomic(const std::string &path, std::string_view bytes)
{
  atomic_file file;
  if (status s = file.open(path, "WRITE_FILE"))
    return s;
  if (status s = file.write(bytes))
    return s;
  if (status s = file.finish())
    return s;
  return file.commit();
}

} // namespace xyzio
