// xyzkit convert IN OUT: a mesh or point-cloud file into another format,
// our data set included; and the options that say how a file is read,
// which xyzkit view shares.
#ifndef XYZKIT_CONVERT_COMMAND_HPP
#define XYZKIT_CONVERT_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "convert/convert.hpp"
#include "convert/private_folder.hpp"

#include <memory>

// Adds "convert" to the app.
subcommand add_convert_command(CLI::App &app);

// Adds --triangulate, --time-limit, --memory-limit, --max-count and
// --columns to a subcommand, filling options.
void add_reading_options(CLI::App &command,
                         const std::shared_ptr<xyzkit::convert_options> &options);

// Converts with a progress line; 0, or 1 after "xyzkit: cannot convert
// FILE: REASON" on standard error.  OUT may lie in a private folder of the
// caller's (view's): a refusal about a file in it names IN instead.
int run_convert(const std::string &in, const std::string &out,
                const xyzkit::convert_options &options,
                const xyzkit::private_folder *private_out = nullptr);

#endif
