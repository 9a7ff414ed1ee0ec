// Temporary files and folders that go however the process ends, short of
// SIGKILL or a crash.
//
// Each name is registered before it is made, and unregistered once it is
// renamed into place or removed.  The names are kept in storage set aside
// for them, so that a handler of SIGINT, SIGTERM, SIGHUP and SIGQUIT can
// remove them with unlink and rmdir alone (a folder with the files in it),
// as is safe in a signal handler; it then restores the signal's default
// action and raises it again, so the caller sees the true cause.
//
// A step that must not be cut short (the renames of a group of files,
// atomic_file.hpp) holds the signals back: one that comes meanwhile, on
// any thread, is acted on at the end of the step.  While a child runs in
// the foreground, the signals can be passed on to it instead, and the
// process ends by the same signal once the child has gone.
#ifndef XYZIO_FILES_TEMP_CLEANUP_HPP
#define XYZIO_FILES_TEMP_CLEANUP_HPP

#include <string>
#include <sys/types.h>

namespace xyzio {

// Installs the handlers for the process's whole run; a second call does
// nothing.  Without it the names are still kept, for a caller's handler
// to remove with remove_temp_names.
void install_temp_cleanup();

// Removes every registered file and folder; safe in a signal handler.
void remove_temp_names();

// A name registered for removal: released (unregistered, not removed)
// when it goes.  Fails only when the storage is full or the name too long,
// and then the name is simply not removed on a signal.
class temp_registration {
public:
  temp_registration() = default;
  temp_registration(const temp_registration &) = delete;
  temp_registration &operator=(const temp_registration &) = delete;
  temp_registration(temp_registration &&other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  temp_registration &operator=(temp_registration &&other) noexcept;
  ~temp_registration() { release(); }

  bool hold(const std::string &path, bool folder);
  void release();

private:
  int slot_ = -1;
};

// A new file of a name none had, in folder (with no slash at the end),
// named after base, which is shortened where the name would pass the
// folder's limit on names; registered before it is made, with mode 0600.
// The descriptor, or -1 with errno set.
int create_temp_file(const std::string &folder, const std::string &base, std::string &path,
                     temp_registration &registration);

// The same for a folder of mode 0700; false with errno set.
bool create_temp_folder(const std::string &parent, const std::string &base, std::string &path,
                        temp_registration &registration);

// A name in folder no file has yet, for a hard link, from base as above;
// the caller makes it (with link, which fails if another took it first).
std::string unused_temp_name(const std::string &folder, const std::string &base);

// Holds the signals back while it lives (see above); nests.
class signal_hold {
public:
  signal_hold();
  signal_hold(const signal_hold &) = delete;
  signal_hold &operator=(const signal_hold &) = delete;
  ~signal_hold();
};

// The signals go to pid rather than ending the process, until 0 is given;
// meant within a signal_hold, which acts on the signal at its end.
void pass_signals_to(pid_t pid);

} // namespace xyzio

#endif
