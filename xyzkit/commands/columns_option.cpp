#include "columns_option.hpp"

#include <CLI/CLI.hpp>

#include <map>
#include <string>

void add_columns_option(CLI::App &command, xyzio::colour_columns &columns)
{
  const std::map<std::string, xyzio::colour_columns> choices{
    { "xyz", xyzio::colour_columns::xyz }, { "xyzrgb", xyzio::colour_columns::xyzrgb }
  };
  command
      .add_option("--columns", columns,
                  "The columns of PREFIX.xyz: xyz, the points alone; xyzrgb, each point's red, "
                  "green and blue (0 to 255) after it (default: as its first comment line "
                  "says)")
      ->transform(CLI::CheckedTransformer(choices, CLI::ignore_case));
}
