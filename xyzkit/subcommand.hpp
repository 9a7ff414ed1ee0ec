// What a subcommand module hands to main: its CLI11 subcommand, and what
// runs it once the command line has been parsed (returning the exit
// status).
#ifndef XYZKIT_SUBCOMMAND_HPP
#define XYZKIT_SUBCOMMAND_HPP

#include <CLI/CLI.hpp>

#include <functional>

struct subcommand {
  CLI::App *app;
  std::function<int()> run;
};

#endif
