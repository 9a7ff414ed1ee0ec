#include "scene_load.hpp"

#include "api/xyzio_rules.hpp"
#include "colour_maps.hpp"
#include "convert.hpp"
#include "mesh_check.hpp"
#include "sets/point_colours.hpp"
#include "viewer/viewer_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const char *const axis_names[3] = { "x", "y", "z" };

failure cannot(const std::string &in, const std::string &why)
{
  return failure{ "cannot render " + in + ": " + why };
}

failure from_reader(const xyzio::error &e)
{
  std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
  return failure{ "cannot render " + e.file + ": " + where + e.explanation };
}

// Keeps the sets the picture draws; refuses a choice the file cannot give.
outcome choose_sets(const scene_request &request, xyzkit::mesh_data &mesh, drawing &how)
{
  bool faces = mesh.faces.count() > 0;
  bool lines = mesh.lines.count() > 0;
  if (request.choice == picture_choice::faces && !faces)
    return cannot(request.input, "--faces, but it holds no faces");
  if (request.choice == picture_choice::lines && !lines)
    return cannot(request.input, "--lines, but it holds no lines");
  bool keep_faces = request.choice != picture_choice::lines;
  bool keep_lines =
      request.choice == picture_choice::lines
      || (request.choice == picture_choice::by_files
          && (request.style == picture_style::shaded || !faces || request.lines_beside_faces));
  if (!keep_faces)
    mesh.faces = xyzio::index_list{};
  if (!keep_lines)
    mesh.lines = xyzio::index_list{};
  if (request.style == picture_style::shaded)
    how = drawing::shaded;
  else
    how = mesh.lines.count() > 0 && (request.choice == picture_choice::lines || !faces)
              ? drawing::lines
              : drawing::faces;
  return std::nullopt;
}

// Refuses a set of no extent; a note when some axis is flat, which the
// viewers refuse.
outcome check_extent(const std::string &in, const xyzio::bounds &box, std::ostream &notes)
{
  int flat = -1;
  bool extent = false;
  for (int k = 0; k < 3; k++) {
    if (box.range[k] == 0.0 && flat < 0)
      flat = k;
    extent |= std::isfinite(box.range[k]) && box.range[k] > 0.0;
  }
  if (!extent && flat >= 0 && !std::isnan(box.range[0] + box.range[1] + box.range[2]))
    return cannot(in, "its points do not spread along any axis (every range is 0)");
  if (extent && flat >= 0)
    notes << "xyzkit: note: " << in << " is flat (its " << axis_names[flat]
          << " range is 0): drawn scaled by its largest range, though the viewers refuse it\n";
  return std::nullopt;
}

// The radius of the sphere about the centre that holds every point.
double sphere_radius(const std::vector<double> &xyz, const double centre[3])
{
  double largest = 0.0;
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    double d = 0.0;
    for (int k = 0; k < 3; k++)
      d += (xyz[i + k] - centre[k]) * (xyz[i + k] - centre[k]);
    largest = std::max(largest, d);
  }
  return std::sqrt(largest);
}

// Into the viewer's box (centred, the largest half-range times the
// viewer's factor), or, shaded, into the unit sphere about the centre.
outcome place_points(const std::string &in, drawing how, xyzio::point_set &points)
{
  xyzio::bounds box = xyzio::point_bounds(points);
  const double factor = how == drawing::lines ? wirespin_profile.scale_factor : 1.0;
  xyzio::result<xyzio::normalization> norm =
      xyzio::find_normalization(points, box, factor, "xyzkit");
  if (!norm)
    return cannot(in, norm.failure().explanation);
  if (how == drawing::shaded)
    norm.value().scale = sphere_radius(points.xyz, norm.value().center);
  if (xyzio::status s = xyzio::normalize(points, norm.value(), "xyzkit"))
    return cannot(in, s->explanation);
  return std::nullopt;
}

outcome choose_colours(const scene_request &request, const xyzkit::mesh_data &mesh, scene &out)
{
  colour_source source =
      request.colours_chosen
          ? request.colours
          : default_colours(request.file_colours_kept ? picture_style::shaded : request.style,
                            !mesh.colours.empty());
  const int n = mesh.points.count();
  if (source == colour_source::file) {
    if (mesh.colours.empty())
      return cannot(request.input, "--color-by file, but it holds no colours");
    out.rgb = colours_of_file(mesh.colours, n);
  } else if (source != colour_source::style) {
    out.rgb = colours_by_height(mesh.points.xyz.data(), n, static_cast<int>(source) - 1);
  }
  return std::nullopt;
}

} // namespace

scene_arrays scene::arrays() const
{
  scene_arrays a;
  a.xyz = xyz.data();
  a.point_num = point_num();
  a.rgb = rgb.empty() ? nullptr : rgb.data();
  a.face_num = faces.count();
  a.face_pointer = faces.pointer.data();
  a.face_data = faces.data.data();
  a.line_num = lines.count();
  a.line_pointer = lines.pointer.data();
  a.line_data = lines.data.data();
  return a;
}

outcome load_scene(const scene_request &request, scene &out, std::ostream &notes)
{
  xyzio::result<xyzkit::mesh_data> read = xyzkit::read_input(request.input, {}, request.columns);
  if (!read)
    return from_reader(read.failure());
  xyzkit::mesh_data &mesh = read.value();
  if (int left_out = xyzkit::drop_unused_not_finite(mesh))
    notes << xyzkit::left_out_note(request.input, left_out) << "\n";
  if (mesh.points.count() == 0)
    return cannot(request.input, "it holds no points to draw");
  if (outcome refused = choose_sets(request, mesh, out.how))
    return refused;
  out.box = xyzio::point_bounds(mesh.points);
  if (outcome refused = check_extent(request.input, out.box, notes))
    return refused;
  // Colours by height follow the points as read.
  if (outcome refused = choose_colours(request, mesh, out))
    return refused;
  if (outcome refused = place_points(request.input, out.how, mesh.points))
    return refused;
  if (out.how == drawing::faces && mesh.faces.count() > dense_faces)
    notes << "xyzkit: dense mesh: --style shaded shows its shape\n";
  out.xyz.assign(mesh.points.xyz.begin(), mesh.points.xyz.end());
  out.faces = std::move(mesh.faces);
  out.lines = std::move(mesh.lines);
  return std::nullopt;
}

double scene_radius(const scene &shown)
{
  double largest = 0.0;
  for (std::size_t i = 0; i < shown.xyz.size(); i += 3) {
    double d = 0.0;
    for (int k = 0; k < 3; k++)
      d += static_cast<double>(shown.xyz[i + k]) * shown.xyz[i + k];
    largest = std::max(largest, d);
  }
  return std::sqrt(largest);
}
