// xyzkit print PREFIX: the files as the library's printers write them,
// the data as read: the points (with their colours after them, when the
// file holds colours), then the faces and/or the lines.  xyzkit print
// FILE, of any other format convert reads: the files convert writes of it
// into our set, as they are, each under a heading "==> NAME <==" when
// there are several (the points file alone has none).
#ifndef XYZKIT_PRINT_COMMAND_HPP
#define XYZKIT_PRINT_COMMAND_HPP

#include "commands/info_command.hpp"
#include "commands/subcommand.hpp"

#include <string>

struct print_options {
  std::string prefix;
  index_choice choice = index_choice::by_files;
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
};

// Adds "print" to the app.
subcommand add_print_command(CLI::App &app);

// Prints; 0, or 1 after a message on standard error.
int run_print(const print_options &options);

#endif
