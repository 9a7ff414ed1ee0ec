// What a subcommand module hands to main: its CLI11 subcommand, and what
// runs it once the command line has been parsed (returning the exit
// status).
#ifndef XYZKIT_SUBCOMMAND_HPP
#define XYZKIT_SUBCOMMAND_HPP

#include <functional>

// Only the modules that build a command line include CLI11 itself: its
// code is generated again in every file that does.
namespace CLI {
class App;
}

struct subcommand {
  CLI::App *app;
  std::function<int()> run;
};

#endif
