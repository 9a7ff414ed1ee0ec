#include "convert.hpp"

#include "mesh_check.hpp"
#include "mesh_formats.hpp"
#include "set_write.hpp"
#include "xyzio_read.hpp"
#include "xyzio_rules.hpp"

#include <climits>
#include <optional>
#include <sys/stat.h>

namespace xyzkit {
namespace {

bool exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

xyzio::error from_reader(const xyzio::error &e)
{
  std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
  return refusal(e.file, where + e.explanation);
}

xyzio::status read_list(xyzio::index_kind kind, const std::string &name, int point_num,
                        xyzio::index_list &out)
{
  xyzio::result<xyzio::index_list> list = xyzio::read_index(kind, name);
  if (!list)
    return from_reader(list.failure());
  out = std::move(list.value());
  if (xyzio::is_one_based(out, point_num))
    xyzio::make_zero_based(out);
  const char *word = kind == xyzio::index_kind::faces ? "Face" : "Line";
  if (xyzio::status s = xyzio::check_references(out, point_num, word, "xyzkit"))
    return refusal(name, s->explanation);
  return std::nullopt;
}

xyzio::result<mesh_data> read_our_set(const std::string &in)
{
  const std::string prefix = set_prefix(in);
  mesh_data mesh;
  xyzio::result<xyzio::point_set> points = xyzio::read_points(prefix + ".xyz");
  if (!points)
    return from_reader(points.failure());
  mesh.points = std::move(points.value());
  if (xyzio::status s = xyzio::check_has_points(mesh.points.count(), "xyzkit"))
    return refusal(prefix + ".xyz", s->explanation);
  const int n = mesh.points.count();
  if (exists(prefix + ".xyzf"))
    if (xyzio::status s = read_list(xyzio::index_kind::faces, prefix + ".xyzf", n, mesh.faces))
      return *s;
  if (exists(prefix + ".xyzl"))
    if (xyzio::status s = read_list(xyzio::index_kind::lines, prefix + ".xyzl", n, mesh.lines))
      return *s;
  return mesh;
}

std::string plural(std::int64_t n, const char *one, const char *many)
{
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string counts_text(const mesh_data &mesh)
{
  return plural(mesh.points.count(), "point", "points") + ", "
         + plural(mesh.faces.count(), "face", "faces") + ", "
         + plural(mesh.lines.count(), "line", "lines");
}

void report_reading(const std::string &in, const mesh_data &mesh, std::ostream &report)
{
  const import_counts &c = mesh.counts;
  report << "xyzkit: read " << in << ": " << counts_text(mesh);
  if (c.meshes > 0)
    report << " (" << plural(c.meshes, "mesh", "meshes") << ")";
  report << "\n";
  if (c.vertices > mesh.points.count())
    report << "xyzkit: joined " << c.vertices << " vertices at " << mesh.points.count()
           << " distinct positions into as many points\n";
  std::int64_t line_refs = static_cast<std::int64_t>(mesh.lines.data.size());
  if (c.segments > mesh.lines.count())
    report << "xyzkit: joined " << plural(c.segments, "line segment", "line segments")
           << " that share their ends into " << plural(mesh.lines.count(), "polyline", "polylines")
           << " of " << line_refs << " references\n";
  if (c.point_primitives > 0)
    report << "xyzkit: kept " << plural(c.point_primitives, "point primitive", "point primitives")
           << " as points\n";
  const std::pair<std::int64_t, const char *> dropped[] = {
    { c.with_normals, "normals" },
    { c.with_colours, "vertex colours" },
    { c.with_texcoords, "texture coordinates" },
  };
  for (const auto &[n, what] : dropped)
    if (n > 0)
      report << "xyzkit: dropped the " << what << " of " << plural(n, "mesh", "meshes") << "\n";
  for (const xyzio::dropped_part &part : mesh.dropped)
    report << "xyzkit: dropped the file's " << part.what << " (" << part.count << ")\n";
}

// Only OFF and PLY are written with the colours.
void drop_colours(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (mesh.colours.empty() || format.kind == format_kind::off || format.kind == format_kind::ply)
    return;
  report << "xyzkit: dropped the colours of " << plural(mesh.points.count(), "point", "points")
         << ": " << format.name << (format.kind == format_kind::ours ? "" : " as written here")
         << " holds none\n";
  mesh.colours = xyzio::point_colours{};
}

std::int64_t fan_references(const xyzio::index_list &faces)
{
  std::int64_t refs = 0;
  for (int k = 0; k < faces.count(); k++)
    refs += 3 * static_cast<std::int64_t>(faces.pointer[k + 1] - faces.pointer[k] - 2);
  return refs;
}

// Triangles where they are asked for or the format holds no others, else
// a warning about polygons a viewer may draw wrong.
xyzio::status shape_faces(mesh_data &mesh, const output_format &format,
                          const convert_options &options, const std::string &out,
                          std::ostream &report)
{
  if (options.triangulate || format.triangles_only) {
    std::int64_t refs =
        fan_references(mesh.faces) + static_cast<std::int64_t>(mesh.lines.data.size());
    if (refs > options.limits.counts.references)
      return refusal(out, "more references than " + std::to_string(options.limits.counts.references)
                              + " once the polygons are split into triangles");
    int before = mesh.faces.count();
    int split = triangulate(mesh);
    if (split > 0) {
      report << "xyzkit: split " << plural(split, "polygon", "polygons") << " into triangles ("
             << before << " faces, now " << mesh.faces.count() << ")";
      if (!options.triangulate)
        report << ": " << format.name << " holds triangles only";
      report << "\n";
    }
    return std::nullopt;
  }
  polygon_survey survey = survey_polygons(mesh);
  if (survey.bad > 0)
    report << "xyzkit: warning: " << plural(survey.bad, "polygon is", "polygons are")
           << " not convex or not planar, the first face " << survey.first
           << " (from 0); kept as they are, though GL_POLYGON draws only convex ones"
           << " (--triangulate splits them)\n";
  return std::nullopt;
}

void drop_lines(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (format.holds_lines || mesh.lines.count() == 0)
    return;
  report << "xyzkit: dropped " << plural(mesh.lines.count(), "line", "lines") << ": " << format.name
         << " holds none\n";
  mesh.lines = xyzio::index_list{};
}

// The limits an import is held to, for a file read here.
xyzio::status check_counts(const mesh_data &mesh, const count_limits &limits, const std::string &in)
{
  if (mesh.points.count() > limits.points)
    return refusal(in, "more points than " + std::to_string(limits.points));
  if (static_cast<std::int64_t>(mesh.faces.data.size() + mesh.lines.data.size())
      > limits.references)
    return refusal(in, "more references than " + std::to_string(limits.references));
  return std::nullopt;
}

} // namespace

xyzio::result<mesh_data> read_input(const std::string &in, const import_limits &limits)
{
  if (is_our_set(in))
    return read_our_set(in);
  if (const library_format *format = library_format_of(in)) {
    xyzio::result<mesh_data> mesh = read_library_format(*format, in);
    if (mesh)
      if (xyzio::status s = check_counts(mesh.value(), limits.counts, in))
        return *s;
    return mesh;
  }
  if (!assimp_reads(in))
    return refusal(in, "unknown format");
  return import_isolated(in, limits);
}

xyzio::status convert(const std::string &in, const std::string &out, const convert_options &options,
                      std::ostream &report)
{
  output_format format = output_format_of(out, options.output);
  if (format.kind == format_kind::unknown)
    return refusal(out, "unknown format");
  import_limits limits = options.limits;
  if (options.progress)
    limits.waiting = [&](double seconds) {
      options.progress("importing " + in + ", " + std::to_string(static_cast<int>(seconds)) + " s");
    };
  // Our set from an import: its points file is written while the rest of
  // the set is still on its way, and its faces file as the faces come,
  // unless they are still to be split.
  std::optional<set_writer> early;
  if (format.kind == format_kind::ours && !is_our_set(in) && !library_format_of(in)) {
    early.emplace(set_prefix(out));
    limits.early.points = [&early](const xyzio::point_set &points) {
      early->write_points(points, true);
    };
    if (!options.triangulate)
      limits.early.faces = [&early](const xyzio::index_list &faces) { early->write_faces(faces); };
  }
  xyzio::result<mesh_data> read = read_input(in, limits);
  if (!read)
    return read.failure();
  mesh_data &mesh = read.value();
  if (options.progress)
    options.progress("");
  report_reading(in, mesh, report);
  drop_lines(mesh, format, report);
  drop_colours(mesh, format, report);
  if (xyzio::status s = shape_faces(mesh, format, options, out, report))
    return s;
  if (options.progress)
    options.progress("writing " + out);
  if (xyzio::status s =
          early ? early->finish(mesh) : export_mesh(mesh, out, format, options.output))
    return s;
  if (options.progress)
    options.progress("");
  report << "xyzkit: wrote " << out << ": " << counts_text(mesh) << "\n";
  return std::nullopt;
}

} // namespace xyzkit
