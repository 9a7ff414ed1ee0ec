/*
 * Adds the options for style, camera and colours to a subcommand, and afterwards records which of
 * them were given. During the parse each callback turns its text into a value in the shared
 * look_choice, or throws a validation error that names the option and repeats the text. The values
 * alone cannot tell a default from the same value typed by the user. So note_look_choices has to
 * run once the parse is over, when the counts of the options are final.
 */
#include "commands/look_options.hpp"

#include <CLI/CLI.hpp>

#include "commands/option_numbers.hpp"
#include "commands/option_words.hpp"
#include "commands/render_command.hpp"
#include "commands/set_options.hpp"

#include <optional>

// The option's name is passed in only for the error, so that --background and --color can share
// this one reader.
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
  // An empty result means the text is no number, and it must be tested before the value is read.
  // Both ends are allowed: for --elevation, 90 passes and 90.5 is refused.
  std::optional<double> value = real_number(text);
  if (!value || *value < low || *value > high)
    throw CLI::ValidationError(option, "wants a number from " + CLI::detail::to_string(low) + " to "
                                           + CLI::detail::to_string(high) + ": " + text);
  return *value;
}

// --angles, --azimuth, --elevation, --up, --zoom.
void add_camera_options(CLI::App &command, const std::shared_ptr<look_choice> &choice)
{
  command.add_option_function<std::string>(
      "--angles",
      [choice](const std::string &text) {
        // parse_angles writes straight into the choice, and its result only says whether the text
        // was good.
        if (!parse_angles(text, choice->angles))
          throw CLI::ValidationError("--angles", "wants three degrees X,Y,Z: " + text);
      },
      "Turn about x, y and z in degrees, as the viewer turns (default 0,0,0)");
  command.add_option_function<std::string>(
      "--azimuth",
      [choice](const std::string &text) {
        // The range is 100 turns either way, so an angle need not be brought within 0 to 360
        // first.
        choice->eye.azimuth = real_of("--azimuth", text, -36000, 36000);
      },
      "Degrees the camera goes round the up axis, to the right (default 0)");
  command.add_option_function<std::string>(
      "--elevation",
      [choice](const std::string &text) {
        choice->eye.elevation = real_of("--elevation", text, -90, 90);
      },
      "Degrees the camera rises above the horizon, -90 to 90 (default 0)");
  // The order of the words matters, because the callback gets only the index: pairs share an axis
  // and plus comes before minus. "-y" is index 3, so the axis is 3 / 2 = 1 and the sign is -1.
  add_word_option(
      command, "--up", { "+x", "-x", "+y", "-y", "+z", "-z" },
      [choice](std::size_t k) {
        choice->eye.up.axis = static_cast<int>(k / 2);
        choice->eye.up.sign = k % 2 == 0 ? 1 : -1;
      },
      "The axis that points up the picture (default +y)");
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
  // Writes only where the colours come from; a single colour for the model is kept apart, in
  // look.model, so both options can be given together.
  add_word_option<colour_source>(command, "--color-by",
                                 { { "x", colour_source::x },
                                   { "y", colour_source::y },
                                   { "z", colour_source::z },
                                   { "file", colour_source::file } },
                                 choice->colours,
                                 "Colour the points by height along x, y or z (viridis), or by "
                                 "the file's colours (the shaded default when it has them)");
  command.add_option_function<std::string>(
      "--point-size",
      [choice](const std::string &text) {
        // The range is checked as a double before the cast, so only values from 0.5 to 64 are
        // narrowed to GLfloat.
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

// The callbacks hold copies of choice, so it lives as long as they do. A caller that needs to know
// what was given has to call note_look_choices after the parse.
void add_look_options(CLI::App &command, const std::shared_ptr<look_choice> &choice,
                      const std::string &style_help)
{
  add_word_option<picture_style>(
      command, "--style",
      { { "viewer", picture_style::viewer }, { "shaded", picture_style::shaded } }, choice->style,
      style_help);
  add_columns_option(command, choice->columns);
  add_camera_options(command, choice);
  add_colour_options(command, choice);
}

// Works from how often each option occurred, so "--style viewer" counts as chosen even where
// viewer would have been the style anyway.
void note_look_choices(look_choice &choice, const CLI::App &command)
{
  choice.style_chosen = command.count("--style") > 0;
  // --color alone is the model's colour in place of the file's.
  choice.colours_chosen = command.count("--color-by") > 0 || command.count("--color") > 0;
  // With --color alone, colours_chosen is true while the source stays with the style; the two
  // fields together tell this case from --color-by.
  if (command.count("--color-by") == 0)
    choice.colours = colour_source::style;
  // The loop can only turn eye_chosen on: one of the three options is enough, and a value already
  // true is kept.
  for (const char *view : { "--azimuth", "--elevation", "--up" })
    choice.eye_chosen = choice.eye_chosen || command.count(view) > 0;
  // The eye is part of the camera, so its options count for both. --zoom or --angles sets
  // camera_chosen alone, which is why this copy is made before the second loop.
  choice.camera_chosen = choice.eye_chosen;
  for (const char *view : { "--angles", "--zoom" })
    choice.camera_chosen = choice.camera_chosen || command.count(view) > 0;
}
