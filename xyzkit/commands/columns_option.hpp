// --columns xyz|xyzrgb, shared by the subcommands that read our points
// file: where its colours are (point_colours.hpp).  Without the option, a
// file holds colours when its first comment line says so.
#ifndef XYZKIT_COLUMNS_OPTION_HPP
#define XYZKIT_COLUMNS_OPTION_HPP

#include "point_colours.hpp"
#include "subcommand.hpp"

// Adds --columns to a subcommand, filling columns.
void add_columns_option(CLI::App &command, xyzio::colour_columns &columns);

#endif
