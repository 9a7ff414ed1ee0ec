#include "look_options.hpp"

#include <CLI/CLI.hpp>

#include "option_numbers.hpp"
#include "render_command.hpp"
#include "set_options.hpp"

#include <map>
#include <optional>

rgb_colour colour_of(const std::string &option, const std::string &text)
{
  std::optional<rgb_colour> colour = parse_colour(text);
  if (!colour)
    throw CLI::ValidationError(option, "wants #rrggbb or a colour name (steelblue): " + text);
  return *colour;
}

namespace {

// A real number of an option, finite and within low to high.
double real_of(const std::string &option, const std::string &text, double low, double high)
{
  std::optional<double> value = real_number(text);
  if (!value || *value < low || *value > high)
    throw CLI::ValidationError(option, "wants a number from " + CLI::detail::to_string(low) + " to "
                                           + CLI::detail::to_string(high) + ": " + text);
  return *value;
}

void add_style_option(CLI::App &command, picture_style &style, const std::string &what)
{
  std::map<std::string, picture_style> styles{ { "viewer", picture_style::viewer },
                                               { "shaded", picture_style::shaded } };
  command
      .add_option("--style", style,
                  (what.empty() ? what : what + " ")
                      + "viewer: the viewer's own picture (the default for our data sets); "
                        "shaded: lit faces, lines and points, framed whole (the default for "
                        "other files)")
      ->transform(CLI::CheckedTransformer(styles, CLI::ignore_case));
}

void add_color_by_option(CLI::App &command, colour_source &colours)
{
  std::map<std::string, colour_source> sources{ { "x", colour_source::x },
                                                { "y", colour_source::y },
                                                { "z", colour_source::z },
                                                { "file", colour_source::file } };
  command
      .add_option("--color-by", colours,
                  "Colour the points by height along x, y or z (viridis), or by the file's "
                  "colours (the shaded default when it has them)")
      ->transform(CLI::CheckedTransformer(sources, CLI::ignore_case));
}

// --angles, --azimuth, --elevation, --up, --zoom.
void add_camera_options(CLI::App &command, const std::shared_ptr<look_choice> &choice)
{
  command.add_option_function<std::string>(
      "--angles",
      [choice](const std::string &text) {
        if (!parse_angles(text, choice->angles))
          throw CLI::ValidationError("--angles", "wants three degrees X,Y,Z: " + text);
      },
      "Turn about x, y and z in degrees, as the viewer turns (default 0,0,0)");
  command.add_option_function<std::string>(
      "--azimuth",
      [choice](const std::string &text) {
        choice->eye.azimuth = real_of("--azimuth", text, -36000, 36000);
      },
      "Degrees the camera goes round the up axis, to the right (default 0)");
  command.add_option_function<std::string>(
      "--elevation",
      [choice](const std::string &text) {
        choice->eye.elevation = real_of("--elevation", text, -90, 90);
      },
      "Degrees the camera rises above the horizon, -90 to 90 (default 0)");
  command.add_option_function<std::string>(
      "--up",
      [choice](const std::string &text) {
        if (!parse_up_axis(text, choice->eye.up))
          throw CLI::ValidationError("--up", "wants +x, -x, +y, -y, +z or -z: " + text);
      },
      "The axis that points up the picture: +x, -x, +y, -y, +z or -z (default +y)");
  command.add_option_function<std::string>(
      "--zoom",
      [choice](const std::string &text) { choice->look.zoom = real_of("--zoom", text, 0.01, 100); },
      "Closer (above 1) or farther (below 1) than the style's framing (default 1)");
}

// --background, --color, --color-by, --point-size, --line-width.
void add_colour_options(CLI::App &command, const std::shared_ptr<look_choice> &choice)
{
  command.add_option_function<std::string>(
      "--background",
      [choice](const std::string &text) {
        choice->look.background = colour_of("--background", text);
      },
      "The background: #rrggbb or a colour name (default white)");
  command.add_option_function<std::string>(
      "--color",
      [choice](const std::string &text) { choice->look.model = colour_of("--color", text); },
      "The model's colour: its faces, or its lines or points when it has none");
  add_color_by_option(command, choice->colours);
  command.add_option_function<std::string>(
      "--point-size",
      [choice](const std::string &text) {
        choice->look.point_size = static_cast<GLfloat>(real_of("--point-size", text, 0.5, 64));
      },
      "Points N pixels wide (default the style's: 1 to 6 by their number)");
  command.add_option_function<std::string>(
      "--line-width",
      [choice](const std::string &text) {
        choice->look.line_width = static_cast<GLfloat>(real_of("--line-width", text, 0.5, 64));
      },
      "Lines N pixels wide (default the style's)");
}

} // namespace

void add_look_options(CLI::App &command, const std::shared_ptr<look_choice> &choice,
                      const std::string &style_what)
{
  add_style_option(command, choice->style, style_what);
  add_columns_option(command, choice->columns);
  add_camera_options(command, choice);
  add_colour_options(command, choice);
}

void note_look_choices(look_choice &choice, const CLI::App &command)
{
  choice.style_chosen = command.count("--style") > 0;
  choice.colours_chosen = command.count("--color-by") > 0;
  for (const char *view : { "--angles", "--azimuth", "--elevation", "--up", "--zoom" })
    choice.camera_chosen = choice.camera_chosen || command.count(view) > 0;
}

picture_style style_of(const look_choice &choice, const std::string &input)
{
  return choice.style_chosen ? choice.style : default_style(input);
}
