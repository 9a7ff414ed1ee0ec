#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

static failure system_failure(const std::string &path, const char *doing)
{
  return failure{ "cannot write " + path + ": " + doing + ": " + std::strerror(errno) };
}

static std::string folder_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links at path ends at (path itself when it
// is no link); the last one may name a file that does not exist yet.
static outcome follow_links(const std::string &path, std::string &target)
{
  target = path;
  for (int depth = 0; depth < 40; depth++) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return std::nullopt;
    char link[PATH_MAX];
    ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0)
      return system_failure(path, "reading the link");
    std::string next(link, static_cast<std::size_t>(length));
    target = !next.empty() && next[0] == '/' ? next : folder_of(target) + "/" + next;
  }
  errno = ELOOP;
  return system_failure(path, "following the links");
}

// What a plain create would give the target: the mode of the file it
// replaces, else 0666 less the umask.
static mode_t mode_for(const std::string &target)
{
  struct stat info;
  if (stat(target.c_str(), &info) == 0)
    return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

static bool write_all(int fd, const std::vector<unsigned char> &bytes)
{
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Gives the open temporary file its mode and bytes, and syncs it.
static outcome fill(const std::string &path, int fd, const std::string &target,
                    const std::vector<unsigned char> &bytes)
{
  if (fchmod(fd, mode_for(target)) != 0)
    return system_failure(path, "setting the mode");
  if (!write_all(fd, bytes))
    return system_failure(path, "writing");
  if (fsync(fd) != 0)
    return system_failure(path, "syncing");
  return std::nullopt;
}

// The rename is durable once the folder is synced too; a folder that
// cannot be opened for that leaves the file written all the same.
static void sync_folder(const std::string &folder)
{
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

outcome write_output(const std::string &path, const std::vector<unsigned char> &bytes)
{
  std::string target;
  if (outcome failed = follow_links(path, target))
    return failed;
  std::string folder = folder_of(target);
  std::string temporary = folder + "/.xyzkit-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0)
    return system_failure(path, "creating a temporary file");
  outcome failed = fill(path, fd, target, bytes);
  if (close(fd) != 0 && !failed)
    failed = system_failure(path, "closing");
  if (!failed && rename(temporary.c_str(), target.c_str()) != 0)
    failed = system_failure(path, "renaming the temporary file over it");
  if (failed) {
    unlink(temporary.c_str());
    return failed;
  }
  sync_folder(folder);
  return std::nullopt;
}
