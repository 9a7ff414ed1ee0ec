#include "files/temp_cleanup.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace xyzio {
namespace {

// A slot is free, being filled (its name not to be read), or holds the
// name of a file or a folder.
enum slot_state : int { slot_free, slot_filling, slot_file, slot_folder };

constexpr int slot_count = 64;

struct slot {
  std::atomic<int> state{ slot_free };
  char path[PATH_MAX];
};

slot slots[slot_count];

constexpr int handled[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

std::atomic<int> hold_depth{ 0 };
std::atomic<int> held_signal{ 0 };
std::atomic<pid_t> passed_to{ 0 };
std::atomic<bool> installed{ false };

// The files of a folder, then the folder: getdents64 reads its entries
// without the allocation opendir makes.  The folder is read again from
// its start while a pass removes something, as removing entries while
// reading may skip some.
void remove_folder(const char *path)
{
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    bool removed = true;
    for (int pass = 0; removed && pass < 8; pass++) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      long n;
      while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < n;) {
          // struct linux_dirent64: inode, offset, record length, type, name.
          unsigned short length;
          std::memcpy(&length, buffer + at + 16, sizeof length);
          const char *name = buffer + at + 19;
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            removed |= unlinkat(fd, name, 0) == 0;
          at += length;
        }
      }
    }
    close(fd);
  }
  rmdir(path);
}

void end_by(int signal_number)
{
  remove_temp_names();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  // Blocked while its handler runs, the signal ends the process on return.
}

void on_signal(int signal_number)
{
  const int saved_errno = errno;
  pid_t child = passed_to.load();
  if (child > 0)
    kill(child, signal_number);
  if (child > 0 || hold_depth.load() > 0) {
    int none = 0;
    held_signal.compare_exchange_strong(none, signal_number);
    errno = saved_errno;
    return;
  }
  end_by(signal_number);
}

std::size_t name_limit(const std::string &folder)
{
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
}

// base with ".XXXXXX" (six random letters and digits) appended, base cut
// short as far as the folder's limit on names asks.
std::string candidate(const std::string &folder, const std::string &base)
{
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char noise[6];
  if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    static std::atomic<unsigned long> counter{ 0 };
    unsigned long mix = static_cast<unsigned long>(time(nullptr)) * 2654435761u
                        ^ static_cast<unsigned long>(getpid()) << 16 ^ counter++;
    for (unsigned char &c : noise) {
      c = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005u + 1442695040888963407u;
    }
  }
  std::string tail = ".";
  for (unsigned char c : noise)
    tail += letters[c % (sizeof letters - 1)];
  const std::size_t limit = name_limit(folder);
  const std::size_t room = limit > tail.size() ? limit - tail.size() : 0;
  return folder + "/" + base.substr(0, room) + tail;
}

template <typename Make>
int make_unused(const std::string &folder, const std::string &base, std::string &path,
                temp_registration &registration, bool is_folder, const Make &make)
{
  for (int attempt = 0; attempt < 100; attempt++) {
    path = candidate(folder, base);
    registration.hold(path, is_folder);
    int made = make(path);
    if (made >= 0)
      return made;
    registration.release();
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}

// A child of fork has the names of its parent, which are not its own to
// remove: it keeps the handlers (so a signal still ends it as it would)
// with nothing registered.
void forget_in_child()
{
  for (slot &s : slots)
    s.state.store(slot_free);
  hold_depth.store(0);
  held_signal.store(0);
  passed_to.store(0);
}

} // namespace

void install_temp_cleanup()
{
  if (installed.exchange(true))
    return;
  pthread_atfork(nullptr, nullptr, forget_in_child);
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : handled)
    sigaddset(&action.sa_mask, number);
  for (int number : handled) {
    struct sigaction before;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(number, &action, nullptr);
  }
}

// The files first, so that a folder holding one of them can go after.
// A slot freed and filled again on another thread while this reads it
// could give a name half old and half new, which names no file of ours;
// removing it fails and does no harm.
void remove_temp_names()
{
  for (slot &s : slots)
    if (s.state.load() == slot_file)
      unlink(s.path);
  for (slot &s : slots)
    if (s.state.load() == slot_folder)
      remove_folder(s.path);
}

bool temp_registration::hold(const std::string &path, bool folder)
{
  release();
  if (path.size() >= PATH_MAX)
    return false;
  for (int k = 0; k < slot_count; k++) {
    int expected = slot_free;
    if (!slots[k].state.compare_exchange_strong(expected, slot_filling))
      continue;
    std::memcpy(slots[k].path, path.c_str(), path.size() + 1);
    slots[k].state.store(folder ? slot_folder : slot_file);
    slot_ = k;
    return true;
  }
  return false;
}

temp_registration &temp_registration::operator=(temp_registration &&other) noexcept
{
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void temp_registration::release()
{
  if (slot_ >= 0)
    slots[slot_].state.store(slot_free);
  slot_ = -1;
}

int create_temp_file(const std::string &folder, const std::string &base, std::string &path,
                     temp_registration &registration)
{
  return make_unused(folder, base, path, registration, false, [](const std::string &p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  });
}

bool create_temp_folder(const std::string &parent, const std::string &base, std::string &path,
                        temp_registration &registration)
{
  return make_unused(parent, base, path, registration, true,
                     [](const std::string &p) { return mkdir(p.c_str(), 0700); })
         >= 0;
}

std::string unused_temp_name(const std::string &folder, const std::string &base)
{
  return candidate(folder, base);
}

signal_hold::signal_hold()
{
  hold_depth++;
}

signal_hold::~signal_hold()
{
  if (--hold_depth > 0 || passed_to.load() > 0)
    return;
  if (int number = held_signal.exchange(0)) {
    // As the handler does, with the other signals kept out meanwhile.
    sigset_t all, before;
    sigemptyset(&all);
    for (int n : handled)
      sigaddset(&all, n);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    remove_temp_names();
    signal(number, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, number);
    raise(number);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

void pass_signals_to(pid_t pid)
{
  passed_to.store(pid);
}

} // namespace xyzio
