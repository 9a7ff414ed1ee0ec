// A pause point of commit_group, for the tests alone: they stop a group
// between its steps to show what another writer, or a signal, meets there.
//
// Nothing outside a program's own code can turn it on: no environment
// variable, argument or file is read, and no program of this project
// calls set_commit_pause, so a release never pauses.  Unset, it costs a
// load and a branch at each step.  Not an installed header.
#ifndef XYZIO_FILES_COMMIT_PAUSE_HPP
#define XYZIO_FILES_COMMIT_PAUSE_HPP

#include <cstddef>

namespace xyzio {

enum class commit_point {
  linked,  // the folders locked, the old files' second names made; no rename yet
  renamed, // step is renamed, and more renames follow (signals held)
};

using commit_pause = void (*)(commit_point point, std::size_t step);

// Called by every commit_group of the process at its points, until null is
// set again.
void set_commit_pause(commit_pause pause);

} // namespace xyzio

#endif
