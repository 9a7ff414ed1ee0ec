/*
 * Registers the render options, checks how they combine and runs the drawing. Option callbacks
 * fill one shared render_options while CLI11 parses; once the subcommand's options are in,
 * check_combination notes which were given and refuses the GIF-only ones for another output. The
 * function handed back to main then calls run_render, which checks the output path and draws the
 * picture. The parsers of sizes and angles accept a text only if all of it fits, and may have
 * changed their outputs when they return false.
 */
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

// A number out of range has already been written to value when this returns false, so callers must
// not use it then.
static bool parse_int(std::string_view text, int low, int high, int &value)
{
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

bool parse_size(std::string_view text, int &width, int &height)
{
  // Splits at the first x, so "640x480" gives 640 and 480, while "10x20x30" fails because "20x30"
  // is not a whole number. A capital X is not accepted.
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
    // The first two angles end at a comma, the third at the end of the text. In "10,20,30,40" the
    // third piece is "30,40", which real_number refuses, so a fourth angle cannot slip in.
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
  // This comes before any drawing, so that an output that fails the check costs no rendering.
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
  // Runs as the parse-complete callback, when OUT and the counts are settled whatever order the
  // arguments came in.
  note_look_choices(options.looks, render);
  options.turn_chosen = render.count("--turn") > 0;
  options.looks.samples_chosen = render.count("--samples") > 0;
  if (!is_gif_path(options.out))
    for (const char *gif_only : { "--turn", "--frames", "--delay" })
      if (render.count(gif_only) > 0)
        throw CLI::ValidationError(gif_only, "applies to GIF output only");
}

subcommand add_render_command(CLI::App &app)
{
  // Shared by the option callbacks and the returned run function, since both are called after this
  // function returns.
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
            // CLI11 takes an empty string as acceptance and any other as the error message.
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
        // parse_size writes straight into the options, so a refused size may leave them changed;
        // the throw ends the parse, and run_render is not reached.
        if (!parse_size(text, options->width, options->height))
          throw CLI::ValidationError("--size", "wants WxH, each 1 to 8192: " + text);
      },
      "Picture size WxH in pixels, each 1 to 8192 (default 500x500)");
  // The aliasing constructor gives a pointer to the looks inside options that shares ownership of
  // the whole object, so the render_options stays alive as long as this pointer or a copy of it is
  // held.
  add_look_options(*render, std::shared_ptr<look_choice>(options, &options->looks),
                   "viewer: the viewer's own picture (the default for our sets of faces or "
                   "lines, up to 100,000 of them); shaded: lit faces, lines and points, framed "
                   "whole (the default for points alone, denser sets and other files)");
  add_word_option<bool>(*render, "--normals", { { "file", false }, { "faces", true } },
                        options->face_normals,
                        "The shaded style lights by the file's normals (file, the default, where "
                        "it has them) or by each face's own slope (faces)");
  render->add_flag_callback(
      "--transparent", [options] { options->looks.look.transparent = true; },
      "A transparent background: PNG with alpha, GIF with a transparent colour");
  add_word_option<int>(
      *render, "--turn", { { "x", 0 }, { "y", 1 }, { "z", 2 } }, options->turn_axis,
      "GIF: the model's axis of the turn (default: the picture's up axis in the shaded style, "
      "a turntable; z in the viewer style, as the viewers turn)");
  // int(n) loses nothing, as the range 1 to 3600 is checked before the lambda is called.
  add_whole_option(
      *render, "--frames", 1, 3600, [options](std::int64_t n) { options->frames = int(n); },
      "GIF: frames of the turn (default 36)");
  add_whole_option(
      *render, "--delay", 0, 65535, [options](std::int64_t n) { options->delay = int(n); },
      "GIF: hundredths of a second a frame shows (default 4)");
  add_whole_option(
      *render, "--samples", 1, 64, [options](std::int64_t n) { options->looks.samples = int(n); },
      "Samples a pixel of the shaded style, smoothing its edges; 1 for none (default 4; the "
      "viewer style has none, as the viewers)");
  render->parse_complete_callback([options, render] { check_combination(*options, *render); });
  return subcommand{ render, [options] { return run_render(*options); } };
}
