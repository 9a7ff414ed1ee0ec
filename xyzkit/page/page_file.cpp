#include "page/page_file.hpp"

#include "base/refusal.hpp"
#include "pictures/output_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Mail commonly refuses messages past this size.
constexpr std::size_t mail_limit = 20 * 1000 * 1000;

// A size in megabytes with one decimal, as "%.1f" writes it.
std::string megabytes(std::size_t bytes)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
  return text;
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

xyzio::status write_html_page(html_options &options, std::string &doing, std::ostream &notes)
{
  doing = "reading the file";
  const look_choice &looks = options.looks;
  scene_request request = page_request(options.prefix, options.choice, looks);
  // The note on a dense mesh is for a page that opens in the viewer's
  // look: a dense mesh opens shaded unless --style viewer is asked for.
  request.dense_note = looks.style_chosen && looks.style == picture_style::viewer;
  scene shown;
  if (xyzio::status failed = load_scene(request, shown, notes))
    return failed;
  const bool faces = shown.how == drawing::faces;
  const xyzio::index_list &items = faces ? shown.faces : shown.lines;
  int max_points = options.page.max_points;
  if (max_points > 0 && items.count() > 0 && shown.point_num() > max_points)
    return xyzkit::refusal("--max-points thins point clouds only, and " + options.prefix + " has "
                           + std::to_string(items.count()) + (faces ? " faces" : " lines")
                           + ": a mesh is not thinned");
  int set_points = shown.point_num();
  thin_points(shown, max_points);
  options.page.faces = faces;
  options.page.title = options.prefix;
  // The look asked for, else render's default for the set.
  const picture_style opening =
      looks.style_chosen ? looks.style
                         : default_style_of(shape_of_set(options.prefix, options.choice,
                                                         shown.faces, shown.lines, false))
                               .style;
  options.page.shaded = opening == picture_style::shaded;
  options.page.colours_in_viewer = looks.colours_chosen;
  std::copy(looks.angles, looks.angles + 3, options.page.angles);
  options.page.eye = looks.eye;
  options.page.look = looks.look;
  // Once --azimuth, --elevation or --up is given, both looks frame the
  // sphere that holds the scene, as render's picture does.
  options.page.look.whole_turn = looks.eye_chosen;
  // A flat model is seen square on in the shaded look, unless a camera
  // is asked for, as render sees it.
  if (options.page.shaded && !looks.camera_chosen)
    options.page.eye = square_on(shown.box);
  if (options.page.shaded && shown.how == drawing::faces
      && shaded_start_is_empty(shown, options.page.angles, options.page.eye))
    return xyzkit::refusal("nothing of " + options.prefix
                           + " falls inside the picture: try another camera or --zoom");
  doing = "making the page";
  std::string page = make_page(shown, set_points, options.page);
  doing = "writing the page";
  if (xyzio::status failed =
          write_output(options.out, std::vector<unsigned char>(page.begin(), page.end())))
    return failed;
  if (page.size() > mail_limit)
    notes << "xyzkit: warning: " << options.out << " is " << megabytes(page.size())
          << " MB; mail often refuses more than 20 MB\n";
  return std::nullopt;
}
