/*
 * Lets a command take --columns: the callback matches a lower-cased copy of the word, so XYZRGB
 * works as xyzrgb does, and any other word ends the parse with an error.
 */
#include "columns_option.hpp"

#include <CLI/CLI.hpp>

#include <cctype>
#include <string>

void add_columns_option(CLI::App &command, xyzio::colour_columns &columns)
{
  // The callback holds a reference to columns, which must therefore outlive the parse; without the
  // option, columns keeps its earlier value.
  command
      .add_option_function<std::string>(
          "--columns",
          [&columns](const std::string &text) {
            std::string word = text;
            for (char &c : word)
              c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (word == "xyz")
              columns = xyzio::colour_columns::xyz;
            else if (word == "xyzrgb")
              columns = xyzio::colour_columns::xyzrgb;
            else
              throw CLI::ValidationError("--columns", "wants xyz or xyzrgb: " + text);
          },
          "The columns of PREFIX.xyz: xyz, the points alone; xyzrgb, each point's red, green "
          "and blue (0 to 255) after it (default: as its first comment line says)")
      ->type_name("xyz|xyzrgb");
}
