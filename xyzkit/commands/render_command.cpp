#include "render_command.hpp"

#include <CLI/CLI.hpp>

#include "colour_text.hpp"
#include "exhaustion.hpp"
#include "gif_encode.hpp"
#include "look_options.hpp"
#include "mesh_import.hpp"
#include "mesh_wire.hpp"
#include "offscreen.hpp"
#include "option_numbers.hpp"
#include "output_file.hpp"
#include "picture.hpp"
#include "png_encode.hpp"
#include "progress.hpp"
#include "scene_load.hpp"
#include "set_options.hpp"
#include "turn_frames.hpp"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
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

bool parse_up_axis(std::string_view text, up_axis &up)
{
  if (text.size() != 2 || (text[0] != '+' && text[0] != '-'))
    return false;
  int axis = std::tolower(static_cast<unsigned char>(text[1])) - 'x';
  if (axis < 0 || axis > 2)
    return false;
  up.axis = axis;
  up.sign = text[0] == '+' ? 1 : -1;
  return true;
}

static void starting_theta(const render_options &options, GLfloat theta[3])
{
  for (int k = 0; k < 3; k++)
    theta[k] = static_cast<GLfloat>(options.angles[k]);
}

// The frames of a GIF, or the one frame of a PNG at the starting angles.
static turn_request frames_of(const render_options &options, const scene &shown, int frames)
{
  turn_request request;
  request.shown = &shown;
  request.look = options.look;
  request.eye = options.eye;
  request.width = options.width;
  request.height = options.height;
  request.frames = frames;
  request.angles = [&options](int k, GLfloat theta[3]) {
    starting_theta(options, theta);
    int axis = options.turn_axis;
    theta[axis] = static_cast<GLfloat>(options.angles[axis] + 360.0 * k / options.frames);
  };
  return request;
}

// A picture of nothing but background is refused.
static failure nothing_inside(const render_options &options)
{
  return failure{ "nothing of " + options.prefix
                  + " falls inside the picture: try another camera or --zoom" };
}

static outcome encode_still(const render_options &options, const scene &shown,
                            std::vector<unsigned char> &bytes)
{
  turn_request request = frames_of(options, shown, 1);
  bool shown_anything = false;
  outcome drawn =
      draw_turn(request, painting_for(1, shown, options.height), [&](const rgb_image &frame) {
        shown_anything = shows_anything(frame, options.look);
        return encode_png(frame, bytes);
      });
  if (!drawn && !shown_anything)
    return nothing_inside(options);
  return drawn;
}

// Frame k of n is turned by k / n of a whole turn about the axis from the
// starting angles; painters draw the frames side by side, encoded here in
// their order.
static outcome encode_turn(const render_options &options, const scene &shown,
                           std::vector<unsigned char> &bytes)
{
  gif_animation animation;
  if (outcome failed = animation.start(options.width, options.height, options.delay))
    return failed;
  turn_request request = frames_of(options, shown, options.frames);
  request.look.whole_turn = true;
  progress_line progress("frame", options.frames);
  bool shown_anything = false;
  outcome drawn = draw_turn(
      request, painting_for(options.frames, shown, options.height), [&](const rgb_image &frame) {
        shown_anything = shown_anything || shows_anything(frame, request.look);
        outcome added = animation.add_frame(frame);
        progress.step();
        return added;
      });
  if (drawn)
    return drawn;
  if (!shown_anything)
    return nothing_inside(options);
  return animation.finish(bytes);
}

scene_request render_request(const render_options &options)
{
  scene_request request;
  request.input = options.prefix;
  request.choice = options.choice;
  request.style = options.style_chosen ? options.style : default_style(options.prefix);
  request.colours_chosen = options.colours_chosen;
  request.colours = options.colours;
  request.columns = options.columns;
  request.face_normals = options.face_normals;
  return request;
}

// The picture's bytes, drawn and encoded in a child process: Mesa's
// drawing asks for much address space (a few gigabytes on a machine of
// many processors) and may crash where an allocation fails, which then
// ends the child alone, a refusal here.  The child has no limits of its
// own, keeps the standard streams (the progress line) and dies with this
// process.
static outcome draw_isolated(const render_options &options, const scene &shown,
                             std::vector<unsigned char> &bytes)
{
  xyzkit::import_limits limits;
  limits.seconds = 1e8;
  limits.memory_bytes = UINT64_MAX;
  limits.quiet = false;
  // The child's own refusal is its message; how the child ended names
  // the input.
  bool told = false;
  std::vector<xyzkit::wire_file> files;
  xyzio::status failed = xyzkit::run_isolated(
      options.prefix, "render", limits,
      [&](const xyzkit::byte_sink &sink) {
        leave_egl_to_exit();
        std::vector<unsigned char> picture;
        outcome drawn = is_gif_path(options.out) ? encode_turn(options, shown, picture)
                                                 : encode_still(options, shown, picture);
        if (drawn)
          xyzkit::send_files_refusal(drawn->message, sink);
        else if (xyzkit::send_file(options.out,
                                   std::string_view(reinterpret_cast<const char *>(picture.data()),
                                                    picture.size()),
                                   sink))
          xyzkit::send_files_end(sink);
      },
      [&](std::string_view reason, const xyzkit::byte_sink &sink) {
        xyzkit::send_files_refusal("cannot render " + options.prefix + ": " + std::string(reason),
                                   sink);
      },
      [&](const xyzkit::byte_source &source) {
        return xyzkit::receive_files(source, files, &told);
      });
  if (failed)
    return failure{ told ? failed->explanation
                         : "cannot render " + options.prefix + ": " + failed->explanation };
  if (files.size() != 1)
    return failure{ "cannot render " + options.prefix + ": "
                    + std::string("the child process sent a malformed answer (files)") };
  bytes.assign(files[0].bytes.begin(), files[0].bytes.end());
  return std::nullopt;
}

int run_render(const render_options &given)
{
  if (outcome failed = check_output(given.out))
    return report(*failed);
  return run_refusing_exhaustion("cannot render " + given.prefix, [&](std::string &doing) {
    doing = "reading the file";
    scene shown;
    if (outcome failed = load_scene(render_request(given), shown, std::cerr))
      return report(*failed);
    // A flat model is seen square on in the shaded style, unless a camera
    // is asked for.
    render_options options = given;
    if (shown.how == drawing::shaded && !options.camera_chosen)
      options.eye = square_on(shown.box);
    doing = "drawing the picture";
    std::vector<unsigned char> bytes;
    if (outcome failed = draw_isolated(options, shown, bytes))
      return report(*failed);
    doing = "writing " + options.out;
    if (outcome failed = write_output(options.out, bytes))
      return report(*failed);
    return 0;
  });
}

// The checks of values that CLI11's own validators cannot express; each
// throws CLI11's validation error, a usage error.
static void check_combination(render_options &options, const CLI::App &render)
{
  options.style_chosen = render.count("--style") > 0;
  options.colours_chosen = render.count("--color-by") > 0;
  for (const char *view : { "--angles", "--azimuth", "--elevation", "--up", "--zoom" })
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
  render.add_option_function<std::string>(
      "--up",
      [options](const std::string &text) {
        if (!parse_up_axis(text, options->eye.up))
          throw CLI::ValidationError("--up", "wants +x, -x, +y, -y, +z or -z: " + text);
      },
      "The axis that points up the picture: +x, -x, +y, -y, +z or -z (default +y)");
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
  add_style_option(*render, options->style, "");
  std::map<std::string, bool> normal_words{ { "file", false }, { "faces", true } };
  render
      ->add_option("--normals", options->face_normals,
                   "The shaded style lights by the file's normals (file, the default, where "
                   "it has them) or by each face's own slope (faces)")
      ->transform(CLI::CheckedTransformer(normal_words, CLI::ignore_case));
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
  add_camera_options(*render, options);
  add_look_options(*render, options);
  render->parse_complete_callback([options, render] { check_combination(*options, *render); });
  return subcommand{ render, [options] { return run_render(*options); } };
}
