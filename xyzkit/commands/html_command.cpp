#include "html_command.hpp"

#include <CLI/CLI.hpp>

#include "exhaustion.hpp"
#include "look_options.hpp"
#include "output_file.hpp"
#include "page_write.hpp"
#include "render_command.hpp"
#include "scene_load.hpp"
#include "set_options.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

struct html_options {
  std::string prefix;
  std::string out;
  picture_choice choice = picture_choice::by_files;
  look_choice looks; // as render takes them
  page_options page;
};

// Mail commonly refuses messages past this size.
constexpr std::size_t mail_limit = 20 * 1000 * 1000;

int report(const std::string &message)
{
  std::fprintf(stderr, "xyzkit: %s\n", message.c_str());
  return 1;
}

bool is_html_path(std::string_view path)
{
  std::string tail;
  for (char c : path.substr(path.size() >= 5 ? path.size() - 5 : 0))
    tail.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return tail == ".html" || tail.substr(1) == ".htm";
}

// v turned by the viewer's turns about x, y and z (degrees), as the page
// turns the scene: about z first, then y, then x; then by the camera:
// the up axis to the screen's y, about it by the azimuth, about x by the
// elevation.
void turn_vector(const double angles[3], const camera &eye, double v[3])
{
  const double to_radians = 3.14159265358979323846 / 180.0;
  auto about = [&](int axis, double degrees) {
    const double c = std::cos(degrees * to_radians), s = std::sin(degrees * to_radians);
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    const double va = v[a], vb = v[b];
    v[a] = c * va - s * vb;
    v[b] = s * va + c * vb;
  };
  for (int axis = 2; axis >= 0; axis--)
    about(axis, angles[axis]);
  const double s = eye.up.sign, x = v[0], y = v[1], z = v[2];
  if (eye.up.axis == 1) {
    v[0] = s * x;
    v[1] = s * y;
  } else if (eye.up.axis == 2) {
    v[1] = s * z;
    v[2] = -s * y;
  } else {
    v[0] = -s * y;
    v[1] = s * x;
  }
  about(1, -eye.azimuth);
  about(0, eye.elevation);
}

// Newell's normal of face k of the scene.
void face_normal(const scene &shown, int k, double normal[3])
{
  normal[0] = normal[1] = normal[2] = 0.0;
  const xyzio::index_list &f = shown.faces;
  const int n = f.pointer[k + 1] - f.pointer[k];
  for (int i = 0; i < n; i++) {
    const float *p = &shown.xyz[3 * static_cast<std::size_t>(f.data[f.pointer[k] + i])];
    const float *q = &shown.xyz[3 * static_cast<std::size_t>(f.data[f.pointer[k] + (i + 1) % n])];
    for (int axis = 0; axis < 3; axis++) {
      int a = (axis + 1) % 3, b = (axis + 2) % 3;
      normal[axis] += (static_cast<double>(p[a]) - q[a]) * (static_cast<double>(p[b]) + q[b]);
    }
  }
}

// The shaded look at the page's starting angles and camera would show
// nothing: no line and no loose point, and every face seen edge on.
bool shaded_start_is_empty(const scene &shown, const double angles[3], const camera &eye)
{
  if (shown.lines.count() > 0)
    return false;
  std::vector<bool> used(static_cast<std::size_t>(shown.point_num()), false);
  for (int reference : shown.faces.data)
    used[static_cast<std::size_t>(reference)] = true;
  if (std::find(used.begin(), used.end(), false) != used.end())
    return false;
  for (int k = 0; k < shown.faces.count(); k++) {
    double normal[3];
    face_normal(shown, k, normal);
    const double length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    turn_vector(angles, eye, normal);
    if (length > 0.0 && std::fabs(normal[2]) > 1e-6 * length)
      return false;
  }
  return true;
}

} // namespace

scene_request page_request(const std::string &input, picture_choice choice,
                           const look_choice &looks)
{
  scene_request request;
  request.input = input;
  request.choice = choice;
  // The shaded look (key s) draws the lines of a set of faces too.
  request.lines_beside_faces = true;
  // The points stay in the viewer's box for both looks; the colours are
  // the ones chosen, else the file's, which the shaded look alone shows.
  request.colours_chosen = looks.colours_chosen;
  request.colours = looks.colours;
  request.columns = looks.columns;
  request.file_colours_kept = true;
  request.shaded_look_too = true;
  return request;
}

namespace {

int html_steps(html_options &options, std::string &doing)
{
  doing = "reading the file";
  const look_choice &looks = options.looks;
  const bool shaded = style_of(looks, options.prefix) == picture_style::shaded;
  scene_request request = page_request(options.prefix, options.choice, looks);
  request.dense_note = !shaded;
  scene shown;
  if (outcome failed = load_scene(request, shown, std::cerr))
    return report(failed->message);
  const bool faces = shown.how == drawing::faces;
  const xyzio::index_list &items = faces ? shown.faces : shown.lines;
  int max_points = options.page.max_points;
  if (max_points > 0 && items.count() > 0 && shown.point_num() > max_points)
    return report("--max-points thins point clouds only, and " + options.prefix + " has "
                  + std::to_string(items.count()) + (faces ? " faces" : " lines")
                  + ": a mesh is not thinned");
  int set_points = shown.point_num();
  thin_points(shown, max_points);
  options.page.faces = faces;
  options.page.title = options.prefix;
  options.page.shaded = shaded;
  options.page.colours_in_viewer = looks.colours_chosen;
  std::copy(looks.angles, looks.angles + 3, options.page.angles);
  options.page.eye = looks.eye;
  options.page.look = looks.look;
  // A flat model is seen square on in the shaded look, unless a camera
  // is asked for, as render sees it.
  if (options.page.shaded && !looks.camera_chosen)
    options.page.eye = square_on(shown.box);
  if (options.page.shaded && shown.how == drawing::faces
      && shaded_start_is_empty(shown, options.page.angles, options.page.eye))
    return report("nothing of " + options.prefix
                  + " falls inside the picture: try another camera or --zoom");
  doing = "making the page";
  std::string page = make_page(shown, set_points, options.page);
  doing = "writing the page";
  if (outcome failed =
          write_output(options.out, std::vector<unsigned char>(page.begin(), page.end())))
    return report(failed->message);
  if (page.size() > mail_limit)
    std::fprintf(stderr, "xyzkit: warning: %s is %.1f MB; mail often refuses more than 20 MB\n",
                 options.out.c_str(), page.size() / 1e6);
  return 0;
}

int run_html(html_options &options)
{
  if (outcome failed = check_output(options.out))
    return report(failed->message);
  return run_refusing_exhaustion("cannot write the page " + options.out,
                                 [&](std::string &doing) { return html_steps(options, doing); });
}

} // namespace

subcommand add_html_command(CLI::App &app)
{
  auto options = std::make_shared<html_options>();
  CLI::App *html = app.add_subcommand(
      "html", "Write one self-contained HTML page that shows FILE turning, as the viewer or "
              "render shows it, in any browser and offline");
  take_file_names(*html->add_option("FILE", options->prefix,
                                    "Any file render reads: a file convert reads, or the PREFIX of "
                                    "our data set (PREFIX.xyz with PREFIX.xyzf or .xyzl when they "
                                    "exist)")
                       ->required());
  html->add_option("OUT", options->out, "The page to write, ending in .html or .htm")
      ->required()
      ->check(CLI::Validator(
          [](std::string &path) {
            return is_html_path(path) ? std::string()
                                      : "the output must end in .html or .htm: " + path;
          },
          "OUT.html"));
  CLI::Option *faces = html->add_flag_callback(
      "--faces", [options] { options->choice = picture_choice::faces; },
      "Show the faces viewer's scene (the default when there are faces)");
  html->add_flag_callback(
          "--lines", [options] { options->choice = picture_choice::lines; },
          "Show the lines viewer's scene (the lines alone)")
      ->excludes(faces);
  html->add_option_function<std::string>(
      "--size",
      [options](const std::string &text) {
        if (!parse_size(text, options->page.width, options->page.height))
          throw CLI::ValidationError("--size", "wants WxH, each 1 to 8192: " + text);
      },
      "A view of WxH pixels (default: the view fills the window)");
  html->add_option("--speed", options->page.speed,
                   "Degrees a second the scene turns (default 12, a turn in 30 s)")
      ->check(CLI::Validator(
          [](std::string &text) {
            double speed = std::strtod(text.c_str(), nullptr);
            return std::isfinite(speed) && std::fabs(speed) <= 3600.0
                       ? std::string()
                       : "wants degrees a second, -3600 to 3600: " + text;
          },
          "DEG/S"));
  html->add_flag("--still", options->page.still, "Open without turning");
  html->add_option("--max-points", options->page.max_points,
                   "Show at most N points of a point cloud, evenly spread (a note says so)")
      ->check(CLI::Range(1, 2147483647));
  add_look_options(*html, std::shared_ptr<look_choice>(options, &options->looks),
                   "The look the page opens with (key s switches).");
  html->parse_complete_callback([options, html] { note_look_choices(options->looks, *html); });
  return subcommand{ html, [options] { return run_html(*options); } };
}
