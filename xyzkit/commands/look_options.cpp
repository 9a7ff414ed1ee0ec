#include "commands/look_options.hpp"

#include <CLI/CLI.hpp>

#include "commands/option_words.hpp"

#include <optional>

rgb_colour colour_of(const std::string &option, const std::string &text)
{
  std::optional<rgb_colour> colour = parse_colour(text);
  if (!colour)
    throw CLI::ValidationError(option, "wants #rrggbb or a colour name (steelblue): " + text);
  return *colour;
}

void add_style_option(CLI::App &command, picture_style &style, const std::string &help)
{
  add_word_option<picture_style>(
      command, "--style",
      { { "viewer", picture_style::viewer }, { "shaded", picture_style::shaded } }, style, help);
}

void add_color_by_option(CLI::App &command, colour_source &colours)
{
  add_word_option<colour_source>(command, "--color-by",
                                 { { "x", colour_source::x },
                                   { "y", colour_source::y },
                                   { "z", colour_source::z },
                                   { "file", colour_source::file } },
                                 colours,
                                 "Colour the points by height along x, y or z (viridis), or by "
                                 "the file's colours (the shaded default when it has them)");
}

void add_background_option(CLI::App &command, std::function<void(rgb_colour)> take)
{
  command.add_option_function<std::string>(
      "--background", [take](const std::string &text) { take(colour_of("--background", text)); },
      "The background: #rrggbb or a colour name (default white)");
}
