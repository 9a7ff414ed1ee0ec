// xyzkit info PREFIX...: what the files of each prefix hold, and whether
// each viewer concerned would show them or the message it would end with.
// A file of any other format convert reads is told as it reads, with
// whether render, html and view take it (file_facts.hpp).
#ifndef XYZKIT_INFO_COMMAND_HPP
#define XYZKIT_INFO_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "info/prefix_facts.hpp"

#include <string>
#include <vector>

struct info_options {
  std::vector<std::string> prefixes; // and files of other formats
  index_choice choice = index_choice::by_files;
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  bool json = false;
};

// Adds "info" to the app.
subcommand add_info_command(CLI::App &app);

int run_info(const info_options &options);

// 0 once standard output has taken all that was written to it; else 1,
// after "xyzkit: cannot write to standard output: REASON" (a full disk, a
// closed pipe) on standard error.
int output_written();

#endif
