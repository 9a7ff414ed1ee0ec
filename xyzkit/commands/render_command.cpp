#include "commands/render_command.hpp"

#include <CLI/CLI.hpp>

#include "base/refusal.hpp"
#include "commands/exhaustion.hpp"
#include "commands/look_options.hpp"
#include "commands/option_numbers.hpp"
#include "commands/option_words.hpp"
#include "commands/set_options.hpp"
#include "pictures/colour_text.hpp"
#include "pictures/output_file.hpp"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

static bool parse_int(std::string_view text, int low, int high, int &value)
{
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

bool parse_size(std::string_view text, int &width, int &height)
{
  std::size_t cross = text.find('x');
  return cross != std::string_view::npos && parse_int(text.substr(0, cross), 1, 8192, width)
         && parse_int(text.substr(cross + 1), 1, 8192, height);
}

// The angles are drawn as floats, and a turn adds up to 360 degrees to
// one of them: each angle and the angle of each frame must be a finite
// float.
static const double largest_angle = FLT_MAX - 360.0;

bool parse_angles(std::string_view text, double angles[3])
{
  for (int k = 0; k < 3; k++) {
    std::size_t comma = k < 2 ? text.find(',') : text.size();
    if (comma == std::string_view::npos)
      return false;
    std::optional<double> angle = real_number(text.substr(0, comma));
    if (!angle || std::fabs(*angle) > largest_angle)
      return false;
    angles[k] = *angle;
    text.remove_prefix(k < 2 ? comma + 1 : comma);
  }
  return true;
}

static int report(const xyzio::error &failed)
{
  std::fprintf(stderr, "xyzkit: %s\n", xyzkit::refusal_sentence(failed, "render").c_str());
  return 1;
}

int run_render(const render_options &given)
{
  if (xyzio::status failed = check_output(given.out))
    return report(*failed);
  return run_refusing_exhaustion("cannot render " + given.prefix, [&](std::string &doing) {
    xyzio::status failed = render_picture(given, doing, std::cerr);
    return failed ? report(*failed) : 0;
  });
}

// The checks of values that CLI11's own validators cannot express; each
// throws CLI11's validation error, a usage error.
static void check_combination(render_options &options, const CLI::App &render)
{
  options.style_chosen = render.count("--style") > 0;
  options.turn_chosen = render.count("--turn") > 0;
  options.samples_chosen = render.count("--samples") > 0;
  // --color alone is the model's colour in place of the file's.
  options.colours_chosen = render.count("--color-by") > 0 || render.count("--color") > 0;
  if (render.count("--color-by") == 0)
    options.colours = colour_source::style;
  for (const char *view : { "--azimuth", "--elevation", "--up" })
    options.eye_chosen = options.eye_chosen || render.count(view) > 0;
  options.camera_chosen = options.eye_chosen;
  for (const char *view : { "--angles", "--zoom" })
    options.camera_chosen = options.camera_chosen || render.count(view) > 0;
  if (!is_gif_path(options.out))
    for (const char *gif_only : { "--turn", "--frames", "--delay" })
      if (render.count(gif_only) > 0)
        throw CLI::ValidationError(gif_only, "applies to GIF output only");
}

// A real number of an option, finite and within low to high.
static double real_of(const std::string &option, const std::string &text, double low, double high)
{
  std::optional<double> value = real_number(text);
  if (!value || *value < low || *value > high)
    throw CLI::ValidationError(option, "wants a number from " + CLI::detail::to_string(low) + " to "
                                           + CLI::detail::to_string(high) + ": " + text);
  return *value;
}

// --azimuth, --elevation, --up, --zoom.
static void add_camera_options(CLI::App &render, const std::shared_ptr<render_options> &options)
{
  render.add_option_function<std::string>(
      "--azimuth",
      [options](const std::string &text) {
        options->eye.azimuth = real_of("--azimuth", text, -36000, 36000);
      },
      "Degrees the camera goes round the up axis, to the right (default 0)");
  render.add_option_function<std::string>(
      "--elevation",
      [options](const std::string &text) {
        options->eye.elevation = real_of("--elevation", text, -90, 90);
      },
      "Degrees the camera rises above the horizon, -90 to 90 (default 0)");
  add_word_option(
      render, "--up", { "+x", "-x", "+y", "-y", "+z", "-z" },
      [options](std::size_t k) {
        options->eye.up.axis = static_cast<int>(k / 2);
        options->eye.up.sign = k % 2 == 0 ? 1 : -1;
      },
      "The axis that points up the picture (default +y)");
  render.add_option_function<std::string>(
      "--zoom",
      [options](const std::string &text) {
        options->look.zoom = real_of("--zoom", text, 0.01, 100);
      },
      "Closer (above 1) or farther (below 1) than the style's framing (default 1)");
}

// --background, --transparent, --color, --color-by, --point-size,
// --line-width.
static void add_look_options(CLI::App &render, const std::shared_ptr<render_options> &options)
{
  add_background_option(render, [options](rgb_colour c) { options->look.background = c; });
  render.add_flag_callback(
      "--transparent", [options] { options->look.transparent = true; },
      "A transparent background: PNG with alpha, GIF with a transparent colour");
  render.add_option_function<std::string>(
      "--color",
      [options](const std::string &text) { options->look.model = colour_of("--color", text); },
      "The model's colour: its faces, or its lines or points when it has none");
  add_color_by_option(render, options->colours);
  render.add_option_function<std::string>(
      "--point-size",
      [options](const std::string &text) {
        options->look.point_size = static_cast<GLfloat>(real_of("--point-size", text, 0.5, 64));
      },
      "Points N pixels wide (default the style's: 1 to 6 by their number)");
  render.add_option_function<std::string>(
      "--line-width",
      [options](const std::string &text) {
        options->look.line_width = static_cast<GLfloat>(real_of("--line-width", text, 0.5, 64));
      },
      "Lines N pixels wide (default the style's)");
}

subcommand add_render_command(CLI::App &app)
{
  auto options = std::make_shared<render_options>();
  CLI::App *render = app.add_subcommand(
      "render", "Draw a picture of FILE without a window system, as a PNG picture or a GIF "
                "of one whole turn");
  take_file_names(
      *render
           ->add_option("FILE", options->prefix,
                        "Any file convert reads, or the PREFIX of our data set (PREFIX.xyz with "
                        "PREFIX.xyzf or .xyzl when they exist)")
           ->required());
  render->add_option("OUT", options->out, "The picture to write: a .png, or a .gif animation")
      ->required()
      ->check(CLI::Validator(
          [](std::string &path) {
            return is_png_path(path) || is_gif_path(path)
                       ? std::string()
                       : "the output must end in .png or .gif: " + path;
          },
          "OUT.png|OUT.gif"));
  CLI::Option *faces = render->add_flag_callback(
      "--faces", [options] { options->choice = picture_choice::faces; },
      "Draw the faces alone (the viewer style's picture when there are faces)");
  render
      ->add_flag_callback(
          "--lines", [options] { options->choice = picture_choice::lines; },
          "Draw the lines alone (the lines viewer's picture)")
      ->excludes(faces);
  render->add_option_function<std::string>(
      "--size",
      [options](const std::string &text) {
        if (!parse_size(text, options->width, options->height))
          throw CLI::ValidationError("--size", "wants WxH, each 1 to 8192: " + text);
      },
      "Picture size WxH in pixels, each 1 to 8192 (default 500x500)");
  render->add_option_function<std::string>(
      "--angles",
      [options](const std::string &text) {
        if (!parse_angles(text, options->angles))
          throw CLI::ValidationError("--angles", "wants three degrees X,Y,Z: " + text);
      },
      "Turn about x, y and z in degrees, as the viewer turns (default 0,0,0)");
  add_style_option(*render, options->style,
                   "viewer: the viewer's own picture (the default for our sets of faces or "
                   "lines, up to 100,000 of them); shaded: lit faces, lines and points, framed "
                   "whole (the default for points alone, denser sets and other files)");
  add_word_option<int>(
      *render, "--turn", { { "x", 0 }, { "y", 1 }, { "z", 2 } }, options->turn_axis,
      "GIF: the model's axis of the turn (default: the picture's up axis in the shaded style, "
      "a turntable; z in the viewer style, as the viewers turn)");
  add_whole_option(
      *render, "--frames", 1, 3600, [options](std::int64_t n) { options->frames = int(n); },
      "GIF: frames of the turn (default 36)");
  add_whole_option(
      *render, "--delay", 0, 65535, [options](std::int64_t n) { options->delay = int(n); },
      "GIF: hundredths of a second a frame shows (default 4)");
  add_whole_option(
      *render, "--samples", 1, 64, [options](std::int64_t n) { options->samples = int(n); },
      "Samples a pixel of the shaded style, smoothing its edges; 1 for none (default 4; the "
      "viewer style has none, as the viewers)");
  add_columns_option(*render, options->columns);
  add_camera_options(*render, options);
  add_look_options(*render, options);
  render->parse_complete_callback([options, render] { check_combination(*options, *render); });
  return subcommand{ render, [options] { return run_render(*options); } };
}
