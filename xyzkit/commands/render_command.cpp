#include "render_command.hpp"

#include <CLI/CLI.hpp>

#include "gif_encode.hpp"
#include "offscreen.hpp"
#include "option_numbers.hpp"
#include "output_file.hpp"
#include "picture.hpp"
#include "png_encode.hpp"
#include "progress.hpp"
#include "scene_load.hpp"
#include "set_options.hpp"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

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

static bool ends_with_any_case(std::string_view text, std::string_view tail)
{
  if (text.size() < tail.size())
    return false;
  std::string_view end = text.substr(text.size() - tail.size());
  for (std::size_t k = 0; k < tail.size(); k++)
    if (std::tolower(static_cast<unsigned char>(end[k])) != tail[k])
      return false;
  return true;
}

bool is_gif_path(std::string_view path)
{
  return ends_with_any_case(path, ".gif");
}

bool is_png_path(std::string_view path)
{
  return ends_with_any_case(path, ".png");
}

static int report(const failure &failed)
{
  std::fprintf(stderr, "xyzkit: %s\n", failed.message.c_str());
  return 1;
}

static drawing drawing_of(const render_options &options, const std::string &prefix)
{
  if (options.style == picture_style::shaded)
    return drawing::shaded_faces;
  if (options.choice == picture_choice::faces)
    return drawing::faces;
  if (options.choice == picture_choice::lines)
    return drawing::lines;
  return has_face_file(prefix) ? drawing::faces : drawing::lines;
}

static void starting_theta(const render_options &options, GLfloat theta[3])
{
  for (int k = 0; k < 3; k++)
    theta[k] = static_cast<GLfloat>(options.angles[k]);
}

static outcome encode_still(const render_options &options, drawing how, const scene &shown,
                            std::vector<unsigned char> &bytes)
{
  GLfloat theta[3];
  starting_theta(options, theta);
  return encode_png(draw_picture(how, shown, theta, options.width, options.height), bytes);
}

// Frame k of n is turned by k / n of a whole turn about the axis from the
// starting angles.
static outcome encode_turn(const render_options &options, drawing how, const scene &shown,
                           std::vector<unsigned char> &bytes)
{
  gif_animation animation;
  if (outcome failed = animation.start(options.width, options.height, options.delay))
    return failed;
  progress_line progress("frame", options.frames);
  for (int k = 0; k < options.frames; k++) {
    GLfloat theta[3];
    starting_theta(options, theta);
    int axis = options.turn_axis;
    theta[axis] = static_cast<GLfloat>(options.angles[axis] + 360.0 * k / options.frames);
    rgb_image frame = draw_picture(how, shown, theta, options.width, options.height);
    if (outcome failed = animation.add_frame(frame))
      return failed;
    progress.update(k + 1);
  }
  return animation.finish(bytes);
}

int run_render(const render_options &options)
{
  drawing how = drawing_of(options, options.prefix);
  scene shown;
  scene_kind kind = how == drawing::lines ? scene_kind::lines : scene_kind::faces;
  if (outcome failed = load_scene(options.prefix, kind, shown, options.columns))
    return report(*failed);
  std::vector<unsigned char> bytes;
  {
    offscreen gl;
    if (outcome failed = open_offscreen(options.width, options.height, gl))
      return report(*failed);
    set_up_picture(how, shown.point_num, options.width, options.height);
    outcome encoded = is_gif_path(options.out) ? encode_turn(options, how, shown, bytes)
                                               : encode_still(options, how, shown, bytes);
    if (encoded)
      return report(*encoded);
  }
  if (outcome failed = write_output(options.out, bytes))
    return report(*failed);
  return 0;
}

// The checks of values that CLI11's own validators cannot express; each
// throws CLI11's validation error, a usage error.
static void check_combination(const render_options &options, const CLI::App &render)
{
  if (options.style == picture_style::shaded && options.choice == picture_choice::lines)
    throw CLI::ValidationError("--style shaded", "shades faces; it cannot go with --lines");
  if (!is_gif_path(options.out))
    for (const char *gif_only : { "--turn", "--frames", "--delay" })
      if (render.count(gif_only) > 0)
        throw CLI::ValidationError(gif_only, "applies to GIF output only");
}

subcommand add_render_command(CLI::App &app)
{
  auto options = std::make_shared<render_options>();
  CLI::App *render = app.add_subcommand(
      "render", "Draw the viewer's picture of PREFIX without a window system, as a PNG "
                "picture or a GIF of one whole turn");
  take_file_names(*render
                       ->add_option("PREFIX", options->prefix,
                                    "Reads PREFIX.xyz and PREFIX.xyzf or .xyzl (or the name of one "
                                    "of them)")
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
      "Draw the faces viewer's picture (the default when PREFIX.xyzf exists)");
  render
      ->add_flag_callback(
          "--lines", [options] { options->choice = picture_choice::lines; },
          "Draw the lines viewer's picture of PREFIX.xyzl")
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
  std::map<std::string, picture_style> styles{ { "viewer", picture_style::viewer },
                                               { "shaded", picture_style::shaded } };
  render->add_option("--style", options->style, "viewer (default), or shaded: lit grey faces")
      ->transform(CLI::CheckedTransformer(styles, CLI::ignore_case));
  std::map<std::string, int> axes{ { "x", 0 }, { "y", 1 }, { "z", 2 } };
  render->add_option("--turn", options->turn_axis, "GIF: the axis of the turn (default z)")
      ->transform(CLI::CheckedTransformer(axes, CLI::ignore_case));
  add_whole_option(
      *render, "--frames", 1, 3600, [options](std::int64_t n) { options->frames = int(n); },
      "GIF: frames of the turn (default 36)");
  add_whole_option(
      *render, "--delay", 0, 65535, [options](std::int64_t n) { options->delay = int(n); },
      "GIF: hundredths of a second a frame shows (default 4)");
  add_columns_option(*render, options->columns);
  render->parse_complete_callback([options, render] { check_combination(*options, *render); });
  return subcommand{ render, [options] { return run_render(*options); } };
}
