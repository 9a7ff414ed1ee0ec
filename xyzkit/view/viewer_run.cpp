/*
 * Finds a viewer program next to the running executable, decides which one suits a set, and runs
 * it as a child process whose end becomes the exit status. The choice rests on which index files
 * exist beside the prefix, so it is made before an empty one is added for points alone. Nothing is
 * shared between the functions; the signal handling around the child is confined to run_viewer.
 */
#include "view/viewer_run.hpp"

#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "convert/convert.hpp"
#include "files/atomic_file.hpp"
#include "files/path_parts.hpp"
#include "files/temp_cleanup.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool is_executable(const std::string &path)
{
  struct stat st;
  // A directory can pass the X_OK test too, hence the check for a regular file.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

} // namespace

std::string folder_of_self()
{
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the length it returns.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "";
  std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

namespace {

// The signals xyzkit removes its temporaries on (temp_cleanup.hpp).
constexpr int ending_signals[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP };

} // namespace

int run_viewer(const std::string &program, const std::string &prefix)
{
  xyzio::signal_hold hold;
  // Held back until the viewer's pid is known, so that none is lost.
  sigset_t held, before;
  sigemptyset(&held);
  for (int number : ending_signals)
    sigaddset(&held, number);
  sigprocmask(SIG_BLOCK, &held, &before);
  // Taken before the fork: if the parent dies before prctl takes effect, no death signal comes,
  // and the child sees it by a changed getppid.
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::cerr << "xyzkit: cannot start " << program << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  if (pid == 0) {
    // The viewer goes with xyzkit, even when xyzkit is killed.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
      _exit(127);
    // Default actions come back before the mask is lifted, so a signal held meanwhile ends the
    // child instead of running a handler inherited from xyzkit. The mask itself would survive
    // execl.
    for (int number : ending_signals)
      signal(number, SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    execl(program.c_str(), program.c_str(), prefix.c_str(), static_cast<char *>(nullptr));
    std::fprintf(stderr, "xyzkit: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  xyzio::pass_signals_to(pid);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  int status = 0;
  // A signal handled here can interrupt the wait, which then resumes.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  xyzio::pass_signals_to(0);
  // A viewer ended by SIGTERM (15) gives 143.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void hint_when_flat(const std::string &prefix)
{
  xyzio::result<xyzio::point_set> points = xyzio::read_points(prefix + ".xyz");
  if (!points || points.value().count() == 0)
    return;
  // A status that holds something is a failure, here meaning flat.
  if (xyzio::check_not_flat(xyzio::point_bounds(points.value()), "xyzkit"))
    std::cerr << "xyzkit: hint: the viewers refuse a flat set; xyzkit render draws it\n";
}

std::string set_name_of(const std::string &file)
{
  std::string base = xyzio::base_of(xyzkit::set_prefix(file));
  std::size_t dot = base.rfind('.');
  // "a.b.obj" becomes "a.b"; a leading dot alone is kept.
  if (dot != std::string::npos && dot > 0 && !xyzkit::is_our_set(file))
    base.erase(dot);
  return base.empty() ? "model" : base;
}

const char *view_program(viewer_choice choice, const std::string &prefix)
{
  if (choice == viewer_choice::faces)
    return "meshspin";
  if (choice == viewer_choice::lines)
    return "wirespin";
  return !exists(prefix + ".xyzf") && exists(prefix + ".xyzl") ? "wirespin" : "meshspin";
}

xyzio::status add_index_file_for_points_alone(const std::string &prefix, const char *program)
{
  if (exists(prefix + ".xyzf") || exists(prefix + ".xyzl"))
    return std::nullopt;
  const char *suffix = std::strcmp(program, "wirespin") == 0 ? ".xyzl" : ".xyzf";
  return xyzio::write_file_atomic(prefix + suffix, "");
}

std::string viewer_beside(const std::string &program)
{
  const std::string self = folder_of_self();
  for (const std::string &path : { self + "/" + program, self + "/../" + program + "/" + program })
    if (is_executable(path))
      return path;
  return "";
}
