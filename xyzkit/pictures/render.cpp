#include "pictures/render.hpp"

#include "base/progress.hpp"
#include "base/refusal.hpp"
#include "convert/mesh_import.hpp"
#include "convert/mesh_wire.hpp"
#include "pictures/gif_encode.hpp"
#include "pictures/offscreen.hpp"
#include "pictures/output_file.hpp"
#include "pictures/png_encode.hpp"
#include "pictures/turn_frames.hpp"

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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

static void starting_theta(const render_options &options, GLfloat theta[3])
{
  for (int k = 0; k < 3; k++)
    theta[k] = static_cast<GLfloat>(options.looks.angles[k]);
}

// The frames of a GIF, or the one frame of a PNG at the starting angles.
static turn_request frames_of(const render_options &options, const scene &shown, int frames)
{
  turn_request request;
  request.shown = &shown;
  request.look = options.looks.look;
  // Once the camera is asked for, both styles frame the sphere that holds
  // the scene, as a whole turn does, so that no camera crops the model.
  request.look.whole_turn = options.looks.eye_chosen;
  request.eye = options.looks.eye;
  request.width = options.width;
  request.height = options.height;
  request.frames = frames;
  // The shaded style's edges are smoothed; the viewer style is drawn as
  // the viewers draw it.
  request.samples = shown.how == drawing::shaded ? options.looks.samples : 1;
  request.samples_most = !options.looks.samples_chosen;
  const bool about_up = turns_about_up(shown.how == drawing::shaded, options.turn_chosen);
  request.angles = [&options, about_up](int k, GLfloat theta[3]) {
    starting_theta(options, theta);
    int axis = options.turn_axis;
    if (!about_up)
      theta[axis] = static_cast<GLfloat>(options.looks.angles[axis] + 360.0 * k / options.frames);
  };
  if (about_up)
    request.azimuth_step = 360.0 / options.frames;
  return request;
}

// A picture of nothing but background is refused.
static xyzio::error nothing_inside(const render_options &options)
{
  return xyzkit::refusal("nothing of " + options.prefix
                         + " falls inside the picture: try another camera or --zoom");
}

static xyzio::status encode_still(const render_options &options, const scene &shown,
                                  std::vector<unsigned char> &bytes, progress_line &progress)
{
  progress.say("drawing " + options.out);
  turn_request request = frames_of(options, shown, 1);
  bool shown_anything = false;
  xyzio::status drawn = draw_turn(request, painting_for(1, shown, options.height, request.samples),
                                  [&](const rgb_image &frame) {
                                    shown_anything = shows_anything(frame, options.looks.look);
                                    return encode_png(frame, bytes);
                                  });
  if (!drawn && !shown_anything)
    return nothing_inside(options);
  return drawn;
}

// Frame k of n is turned by k / n of a whole turn about the axis from the
// starting angles; painters draw the frames side by side, encoded here in
// their order.
static xyzio::status encode_turn(const render_options &options, const scene &shown,
                                 std::vector<unsigned char> &bytes, progress_line &progress)
{
  progress.say("drawing " + options.out);
  gif_animation animation;
  if (xyzio::status failed = animation.start(options.width, options.height, options.delay))
    return failed;
  turn_request request = frames_of(options, shown, options.frames);
  request.look.whole_turn = true;
  const std::string of_frames = " of " + std::to_string(options.frames);
  int done = 0;
  bool shown_anything = false;
  xyzio::status drawn =
      draw_turn(request, painting_for(options.frames, shown, options.height, request.samples),
                [&](const rgb_image &frame) {
                  shown_anything = shown_anything || shows_anything(frame, request.look);
                  xyzio::status added = animation.add_frame(frame);
                  progress.say("frame " + std::to_string(++done) + of_frames);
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
  request_looks(options.looks, request);
  request.face_normals = options.face_normals;
  return request;
}

// The picture's bytes, drawn and encoded in a child process: Mesa's
// drawing asks for much address space (a few gigabytes on a machine of
// many processors) and may crash where an allocation fails, which then
// ends the child alone, a refusal here.  The child has no limits of its
// own, keeps the standard streams (the progress line) and dies with this
// process.
static xyzio::status draw_isolated(const render_options &options, const scene &shown,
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
        // The child's own line, its timer a thread of the child: the
        // parent's line is cleared while the child draws.
        progress_line progress("", 0);
        std::vector<unsigned char> picture;
        xyzio::status drawn = is_gif_path(options.out)
                                  ? encode_turn(options, shown, picture, progress)
                                  : encode_still(options, shown, picture, progress);
        progress.clear();
        if (drawn)
          xyzkit::send_files_refusal(xyzkit::refusal_sentence(*drawn, "render"), sink);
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
    return told ? xyzkit::refusal(failed->explanation)
                : xyzkit::refusal(options.prefix, failed->explanation);
  if (files.size() != 1)
    return xyzkit::refusal(options.prefix, "the child process sent a malformed answer (files)");
  bytes.assign(files[0].bytes.begin(), files[0].bytes.end());
  return std::nullopt;
}

// The scene read with a progress line, its notes written once the line
// is away.
static xyzio::status load_with_progress(const render_options &options, scene &shown,
                                        progress_line &progress, std::ostream &notes)
{
  scene_request request = render_request(options);
  const std::string importing = "importing " + options.prefix + ", ";
  request.waiting = [&progress, &importing](double seconds) {
    progress.say(importing + std::to_string(static_cast<int>(seconds)) + " s");
  };
  progress.say("reading " + options.prefix);
  std::ostringstream held;
  xyzio::status loaded = load_scene(request, shown, held);
  progress.clear();
  notes << held.str();
  return loaded;
}

xyzio::status render_picture(const render_options &given, std::string &doing, std::ostream &notes)
{
  doing = "reading the file";
  progress_line progress("", 0);
  scene shown;
  if (xyzio::status failed = load_with_progress(given, shown, progress, notes))
    return failed;
  // A flat model is seen square on in the shaded style, unless a camera
  // is asked for.
  render_options options = given;
  if (shown.how == drawing::shaded && !options.looks.camera_chosen)
    options.looks.eye = square_on(shown.box);
  doing = "drawing the picture";
  std::vector<unsigned char> bytes;
  progress.clear();
  xyzio::status drawn = draw_isolated(options, shown, bytes);
  if (!drawn) {
    doing = "writing " + options.out;
    progress.say("writing " + options.out);
    drawn = write_output(options.out, bytes);
  }
  progress.clear();
  return drawn;
}
