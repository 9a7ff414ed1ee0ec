// Writing an output file whole or not at all.
#ifndef XYZKIT_OUTPUT_FILE_HPP
#define XYZKIT_OUTPUT_FILE_HPP

#include "base/refusal.hpp"

#include <string>
#include <vector>

// Puts bytes at path as xyzio::write_file_atomic does (through a symbolic
// link, at the file it names): they go to a temporary file in the same
// folder, which is synced and renamed over the target, with the mode of
// the file it replaces or that of a plain create (0666 less the umask).
// On any failure the temporary file is removed and the target left as it
// was; the failure names path and the system's reason.
xyzio::status write_output(const std::string &path, const std::vector<unsigned char> &bytes);

// Refuses a path that is there, its links followed, and is not a regular
// file ("out.png is a FIFO, not a file"): checked before any work, as
// such a node is never replaced.
xyzio::status check_output(const std::string &path);

#endif
