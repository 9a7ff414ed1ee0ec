// What the subcommands that read our data set share on their command
// line: --columns xyz|xyzrgb, where the colours of the points file are
// (point_colours.hpp; without the option, a file holds colours when its
// first comment line says so), and PREFIX given as the name of one of the
// set's files.
#ifndef XYZKIT_SET_OPTIONS_HPP
#define XYZKIT_SET_OPTIONS_HPP

#include "commands/subcommand.hpp"
#include "sets/point_colours.hpp"

#include <string>

namespace CLI {
class Option;
}

// Adds --columns to a subcommand, filling columns.
void add_columns_option(CLI::App &command, xyzio::colour_columns &columns);

// The prefix a name stands for: without .xyz, .xyzf or .xyzl, as convert
// takes it (m/spider.xyz for m/spider), unless NAME.xyz is a file.
std::string prefix_of_name(const std::string &name);

// PREFIX takes such a name.
void take_file_names(CLI::Option &prefix);

#endif
