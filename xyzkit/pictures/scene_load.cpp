#include "pictures/scene_load.hpp"

#include "api/xyzio_rules.hpp"
#include "convert/convert.hpp"
#include "convert/mesh_check.hpp"
#include "geometry/polygon_split.hpp"
#include "pictures/colour_maps.hpp"
#include "sets/point_colours.hpp"
#include "viewer/viewer_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

const char *const axis_names[3] = { "x", "y", "z" };

xyzio::error cannot(const std::string &in, const std::string &why)
{
  return xyzkit::refusal(in, why);
}

xyzio::error from_reader(const xyzio::error &e)
{
  std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
  return xyzkit::refusal(e.file, where + e.explanation);
}

// Keeps the sets the picture draws; refuses a choice the file cannot give.
xyzio::status choose_sets(const scene_request &request, xyzio::mesh &mesh, drawing &how)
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
xyzio::status check_extent(const std::string &in, const xyzio::bounds &box, std::ostream &notes)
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

// The squares of distances of this scale neither overflow nor lose
// their digits below the smallest normal double.
bool squares_safe(double scale)
{
  return scale >= 1e-150 && scale <= 1e150;
}

bool all_finite(const std::vector<double> &xyz)
{
  return std::all_of(xyz.begin(), xyz.end(), [](double v) { return std::isfinite(v); });
}

// The centre of the box and its largest half-range, worked out so that
// neither overflows: the viewer's framing where its own sums overflow.
xyzio::normalization box_middle(const xyzio::bounds &box)
{
  xyzio::normalization norm{ { 0.0, 0.0, 0.0 }, 0.0 };
  for (int k = 0; k < 3; k++) {
    norm.center[k] = box.min[k] / 2 + box.max[k] / 2;
    norm.scale = std::max(norm.scale, box.max[k] / 2 - box.min[k] / 2);
  }
  return norm;
}

void divide_all(std::vector<double> &xyz, double by)
{
  for (double &v : xyz)
    v /= by;
}

// Into the viewer's box (centred, the largest half-range times the
// viewer's factor), or, shaded, into the unit sphere about the centre.
// Coordinates so small or so large that the viewer's sums or the squares
// of the distances underflow or overflow are first scaled by the largest
// half-range, then by the factor or the radius; a note tells when the
// viewers would refuse them.
xyzio::status place_points(const std::string &in, drawing how, xyzio::point_set &points,
                           std::ostream &notes)
{
  xyzio::bounds box = xyzio::point_bounds(points);
  const double factor = how == drawing::lines ? wirespin_profile.scale_factor : 1.0;
  xyzio::result<xyzio::normalization> norm =
      xyzio::find_normalization(points, box, factor, "xyzkit");
  if (norm && (how != drawing::shaded || squares_safe(norm.value().scale))) {
    if (how == drawing::shaded)
      norm.value().scale = sphere_radius(points.xyz, norm.value().center);
    if (xyzio::status s = xyzio::normalize(points, norm.value(), "xyzkit"))
      return cannot(in, s->explanation);
    return std::nullopt;
  }
  xyzio::normalization middle = box_middle(box);
  if (!all_finite(points.xyz) || !(middle.scale > 0.0) || !std::isfinite(middle.scale))
    return cannot(in, norm ? "its points cannot be scaled" : norm.failure().explanation);
  if (xyzio::status s = xyzio::normalize(points, middle, "xyzkit"))
    return cannot(in, s->explanation);
  if (!norm)
    notes << "xyzkit: note: " << in
          << " is drawn scaled by its largest range, though the viewers refuse it: "
          << norm.failure().explanation << "\n";
  const double zero[3] = { 0.0, 0.0, 0.0 };
  divide_all(points.xyz, how == drawing::shaded ? sphere_radius(points.xyz, zero) : factor);
  return std::nullopt;
}

xyzio::status choose_colours(const scene_request &request, const xyzio::mesh &mesh, scene &out)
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

std::string faces_word(int count)
{
  return std::to_string(count) + (count == 1 ? " face" : " faces");
}

struct face_shapes {
  int concave = 0;
  int tangled = 0;
};

face_shapes shapes_of(const xyzio::index_list &faces, const float *xyz)
{
  xyzio::polygon_splitter splitter;
  face_shapes count;
  for (int k = 0; k < faces.count(); k++) {
    xyzio::polygon_shape shape = splitter.shape(xyz, faces.data.data() + faces.pointer[k],
                                                faces.pointer[k + 1] - faces.pointer[k]);
    count.concave += shape == xyzio::polygon_shape::concave;
    count.tangled += shape == xyzio::polygon_shape::tangled;
  }
  return count;
}

// Every face split as the library splits it, in the fan's order of the
// drawing: (i, i + 1, 0).
std::vector<int> split_all(const xyzio::index_list &faces, const float *xyz)
{
  xyzio::polygon_splitter splitter;
  std::vector<int> split, triangles;
  for (int k = 0; k < faces.count(); k++) {
    const int *c = faces.data.data() + faces.pointer[k];
    triangles.clear();
    splitter.split(xyz, c, faces.pointer[k + 1] - faces.pointer[k], triangles);
    for (std::size_t t = 0; t < triangles.size(); t += 3)
      split.insert(split.end(), { c[triangles[t + 1]], c[triangles[t + 2]], c[triangles[t]] });
  }
  return split;
}

// The notes on faces that are not convex: the viewers draw them as they
// can; the shaded look draws the ones that cross themselves or are far
// from planar as fans.
void tell_shapes(const std::string &in, const face_shapes &count, bool viewer, bool shaded,
                 std::ostream &notes)
{
  const int not_convex = count.concave + count.tangled;
  if (viewer && not_convex > 0)
    notes << "xyzkit: note: the viewers draw " << faces_word(not_convex)
          << (not_convex == 1 ? " that is" : " that are")
          << " not convex as they can; --style shaded draws them right\n";
  if (shaded && count.tangled > 0)
    notes << "xyzkit: note: " << faces_word(count.tangled) << " of " << in
          << (count.tangled == 1 ? " crosses itself or is" : " cross themselves or are")
          << " far from planar: drawn as fans from their first corner\n";
}

// The request with its style settled: the default for what the file
// holds, with why to tell, unless a style was asked for.
scene_request settle_style(const scene_request &request, const xyzio::mesh &mesh, std::string &why)
{
  scene_request settled = request;
  if (!request.style_by_data)
    return settled;
  // The note tells of the file's colours when they are drawn.
  const bool colours =
      !mesh.colours.empty() && (!request.colours_chosen || request.colours == colour_source::file);
  style_default chosen = default_style_of(
      shape_of_set(request.input, request.choice, mesh.faces, mesh.lines, colours));
  settled.style = chosen.style;
  settled.style_by_data = false;
  why = chosen.why;
  return settled;
}

} // namespace

set_shape shape_of_set(const std::string &input, picture_choice choice,
                       const xyzio::index_list &faces, const xyzio::index_list &lines, bool colours)
{
  set_shape shape;
  shape.ours = xyzkit::input_kind_of(input) == xyzkit::input_kind::ours;
  shape.colours = colours;
  if (choice != picture_choice::lines)
    shape.faces = faces.count();
  if (choice == picture_choice::lines || (choice == picture_choice::by_files && shape.faces == 0))
    for (int k = 0; k < lines.count(); k++)
      shape.segments += std::max(0, lines.pointer[k + 1] - lines.pointer[k] - 1);
  return shape;
}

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
  if (how == drawing::shaded && !normals.empty())
    a.normals = normals.data();
  if (how == drawing::shaded && !split.empty()) {
    a.split_num = static_cast<int>(split.size() / 3);
    a.split = split.data();
  }
  return a;
}

// The file's normals for the shaded style, one a point: per corner ones
// made per point, a point split where its corners disagree (the points
// are the mesh's from then on).  None when a normal is not finite or of no
// length, where the face's own slope serves better than a guess.
static std::vector<float> point_normals_of(xyzio::mesh &mesh)
{
  if (mesh.normals.empty())
    return {};
  xyzkit::split_for_point_normals(mesh);
  const std::vector<double> &n = mesh.normals.xyz;
  if (mesh.normals.kind != xyzio::normal_kind::per_point
      || n.size() != 3 * static_cast<std::size_t>(mesh.points.count()))
    return {};
  std::vector<bool> used(static_cast<std::size_t>(mesh.points.count()), false);
  for (int p : mesh.faces.data)
    used[static_cast<std::size_t>(p)] = true;
  for (std::size_t i = 0; i < used.size(); i++) {
    const double *v = &n[3 * i];
    if (used[i]
        && !(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])
             && (v[0] != 0 || v[1] != 0 || v[2] != 0)))
      return {};
  }
  return std::vector<float>(n.begin(), n.end());
}

xyzio::status load_scene(const scene_request &asked, scene &out, std::ostream &notes)
{
  xyzkit::import_limits limits;
  limits.waiting = asked.waiting;
  xyzio::result<xyzkit::imported_mesh> read =
      xyzkit::read_input(asked.input, limits, asked.columns);
  if (!read)
    return from_reader(read.failure());
  xyzio::mesh &mesh = read.value().mesh;
  if (int left_out = xyzkit::drop_unused_not_finite(mesh))
    notes << xyzkit::left_out_note(asked.input, left_out) << "\n";
  if (mesh.points.count() == 0)
    return cannot(asked.input, "it holds no points to draw");
  std::string why; // told once nothing is refused
  const scene_request request = settle_style(asked, mesh, why);
  if (xyzio::status refused = choose_sets(request, mesh, out.how))
    return refused;
  if (out.how == drawing::shaded && !request.face_normals && mesh.faces.count() > 0)
    out.normals = point_normals_of(mesh);
  out.box = xyzio::point_bounds(mesh.points);
  if (xyzio::status refused = check_extent(request.input, out.box, notes))
    return refused;
  // Colours by height follow the points as read.
  if (xyzio::status refused = choose_colours(request, mesh, out))
    return refused;
  if (xyzio::status refused = place_points(request.input, out.how, mesh.points, notes))
    return refused;
  if (!why.empty())
    notes << "xyzkit: " << why << "\n";
  if (out.how == drawing::faces && request.dense_note && mesh.faces.count() > dense_faces)
    notes << "xyzkit: dense mesh: --style shaded shows its shape\n";
  out.xyz.assign(mesh.points.xyz.begin(), mesh.points.xyz.end());
  out.faces = std::move(mesh.faces);
  out.lines = std::move(mesh.lines);
  const bool shaded = out.how == drawing::shaded || request.shaded_look_too;
  face_shapes shapes = shapes_of(out.faces, out.xyz.data());
  tell_shapes(request.input, shapes, out.how == drawing::faces, shaded, notes);
  if (shaded && shapes.concave > 0)
    out.split = split_all(out.faces, out.xyz.data());
  return std::nullopt;
}

// The placed points are centred on the origin, so the longest distance from it is the radius; no
// points give 0.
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
