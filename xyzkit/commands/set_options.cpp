/*
 * Registers --columns and turns the name of one of a set's files into the set's prefix.
 */
#include "commands/set_options.hpp"

#include <CLI/CLI.hpp>

#include "commands/option_words.hpp"

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <string_view>

void add_columns_option(CLI::App &command, xyzio::colour_columns &columns)
{
  add_word_option<xyzio::colour_columns>(
      command, "--columns",
      { { "xyz", xyzio::colour_columns::xyz }, { "xyzrgb", xyzio::colour_columns::xyzrgb } },
      columns,
      "The columns of PREFIX.xyz: xyz, the points alone; xyzrgb, each point's red, green "
      "and blue (0 to 255) after it (default: as its first comment line says)");
}

std::string prefix_of_name(const std::string &name)
{
  struct stat info;
  // This test comes first, so a set whose prefix itself ends in .xyz keeps its name: "a.xyz" stays
  // if "a.xyz.xyz" exists.
  if (stat((name + ".xyz").c_str(), &info) == 0)
    return name;
  // The name must be longer than the suffix, so a bare ".xyz" is kept rather than cut to an empty
  // prefix.
  for (std::string_view suffix : { ".xyz", ".xyzf", ".xyzl" })
    if (name.size() > suffix.size()
        && std::string_view(name).substr(name.size() - suffix.size()) == suffix)
      return name.substr(0, name.size() - suffix.size());
  return name;
}

void take_file_names(CLI::Option &prefix)
{
  prefix.transform([](std::string name) { return prefix_of_name(name); });
}
