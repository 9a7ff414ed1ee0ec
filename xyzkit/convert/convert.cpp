#include "convert.hpp"

#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "files/atomic_file.hpp"

#include "cloud_formats.hpp"
#include "mesh_check.hpp"
#include "mesh_formats.hpp"
#include "set_write.hpp"

#include <climits>
#include <optional>
#include <sys/stat.h>
#include <vector>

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

xyzio::result<mesh_data> read_our_set(const std::string &in, xyzio::colour_columns columns)
{
  const std::string prefix = set_prefix(in);
  mesh_data mesh;
  xyzio::result<xyzio::point_set> points = xyzio::read_points(prefix + ".xyz");
  if (!points)
    return from_reader(points.failure());
  mesh.points = std::move(points.value());
  if (xyzio::status s = xyzio::check_has_points(mesh.points.count(), "xyzkit"))
    return refusal(prefix + ".xyz", s->explanation);
  xyzio::result<xyzio::point_colours> colours =
      xyzio::read_point_colours(xyzio::file_source(prefix + ".xyz"), columns);
  if (!colours)
    return from_reader(colours.failure());
  mesh.colours = std::move(colours.value());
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

// Two-point pieces (assimp's line segments, PLY's edges) joined where
// they share their ends; nothing said when none were joined.
void report_joined_lines(const mesh_data &mesh, const std::string &pieces, std::int64_t n,
                         std::ostream &report)
{
  if (n <= mesh.lines.count())
    return;
  report << "xyzkit: joined " << pieces << " that share their ends into "
         << plural(mesh.lines.count(), "polyline", "polylines") << " of " << mesh.lines.data.size()
         << " references\n";
}

void report_reading(const std::string &in, const mesh_data &mesh, std::ostream &report)
{
  const import_counts &c = mesh.counts;
  report << "xyzkit: read " << in << ": " << counts_text(mesh);
  if (c.meshes > 0)
    report << " (" << plural(c.meshes, "mesh", "meshes") << ")";
  if (!mesh.colours.empty())
    report << ", with colours";
  report << "\n";
  if (c.vertices > mesh.points.count())
    report << "xyzkit: joined " << c.vertices << " vertices at " << mesh.points.count()
           << " distinct positions into as many points\n";
  report_joined_lines(mesh, plural(c.segments, "line segment", "line segments"), c.segments,
                      report);
  report_joined_lines(mesh, plural(c.edges, "edge", "edges"), c.edges, report);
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
  for (const std::string &note : mesh.notes)
    report << "xyzkit: " << note << "\n";
}

// Only OFF and PLY are written with the colours.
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

// Our points file holds red, green and blue; the other writers none yet.
// Colours go where the format holds them (our set, OFF, PLY, OBJ); the
// other formats are written without them.
void drop_colours(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (mesh.colours.empty())
    return;
  const format_kind kind = format.kind;
  const bool cloud_colours = kind == format_kind::cloud && format.cloud->colours;
  if (kind != format_kind::ours && kind != format_kind::off && kind != format_kind::ply
      && kind != format_kind::obj && !cloud_colours) {
    report << "xyzkit: dropped the colours of the points: " << format.name
           << " is written without them\n";
    mesh.colours = xyzio::point_colours{};
    return;
  }
  if (kind == format_kind::ours && mesh.colours.alpha)
    report << "xyzkit: dropped the alpha of the colours: our point file holds red, green and "
              "blue\n";
}

// A point cloud holds its points alone.
void drop_faces(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (format.kind != format_kind::cloud || mesh.faces.count() == 0)
    return;
  report << "xyzkit: dropped " << plural(mesh.faces.count(), "face", "faces") << ": " << format.name
         << " holds points alone\n";
  mesh.faces = xyzio::index_list{};
}

void drop_lines(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (format.holds_lines || mesh.lines.count() == 0)
    return;
  report << "xyzkit: dropped " << plural(mesh.lines.count(), "line", "lines") << ": " << format.name
         << " holds none\n";
  mesh.lines = xyzio::index_list{};
}

// Points no face or line uses, where the format keeps only the used ones,
// are dropped here and said so, so that the report counts what the file
// holds.  A set of points alone is written whole as a point cloud.
void drop_free_points(mesh_data &mesh, const output_format &format, std::ostream &report)
{
  if (format.keeps_free_points || (mesh.faces.count() == 0 && mesh.lines.count() == 0))
    return;
  const int n = mesh.points.count();
  std::vector<int> number(static_cast<std::size_t>(n), -1);
  for (const xyzio::index_list *list : { &mesh.faces, &mesh.lines })
    for (int ref : list->data)
      number[static_cast<std::size_t>(ref)] = 0;
  int kept = 0;
  for (int &k : number)
    if (k == 0)
      k = kept++;
  if (kept == n)
    return;
  std::vector<double> &xyz = mesh.points.xyz;
  for (std::size_t i = 0; i < number.size(); i++)
    if (number[i] >= 0)
      for (std::size_t axis = 0; axis < 3; axis++)
        xyz[3 * static_cast<std::size_t>(number[i]) + axis] = xyz[3 * i + axis];
  xyz.resize(3 * static_cast<std::size_t>(kept));
  for (xyzio::index_list *list : { &mesh.faces, &mesh.lines })
    for (int &ref : list->data)
      ref = number[static_cast<std::size_t>(ref)];
  report << "xyzkit: dropped " << plural(n - kept, "point", "points")
         << " that no face or line uses: " << format.name << " holds only those\n";
}

// "a", "a and b", "a, b and c".
std::string names_text(const std::vector<std::string> &names)
{
  std::string text;
  for (std::size_t k = 0; k < names.size(); k++) {
    if (k > 0)
      text += k + 1 == names.size() ? " and " : ", ";
    text += names[k];
  }
  return text;
}

void report_writing(const written_files &written, const std::string &out, const mesh_data &mesh,
                    std::ostream &report)
{
  report << "xyzkit: wrote " << (written.files.empty() ? out : names_text(written.files)) << ": "
         << counts_text(mesh) << "\n";
  for (const std::string &name : written.removed) {
    const bool faces = name.size() > 5 && name.compare(name.size() - 5, 5, ".xyzf") == 0;
    report << "xyzkit: removed " << name << " (the new set has no " << (faces ? "faces" : "lines")
           << ")\n";
  }
  for (const std::string &note : written.notes)
    report << "xyzkit: " << note << "\n";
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

xyzio::result<mesh_data> read_input(const std::string &in, const import_limits &limits,
                                    xyzio::colour_columns columns)
{
  if (is_our_set(in))
    return read_our_set(in, columns);
  if (const library_format *format = library_format_of(in)) {
    xyzio::result<mesh_data> mesh = read_library_format(*format, in);
    if (mesh)
      if (xyzio::status s = check_counts(mesh.value(), limits.counts, in))
        return *s;
    return mesh;
  }
  if (const cloud_format *format = cloud_format_of(in)) {
    xyzio::result<mesh_data> mesh = format->read(in);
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
  if (format.kind == format_kind::ours) {
    if (xyzio::status s = check_set_names(set_prefix(out)))
      return s;
  } else if (std::string taken = xyzio::not_a_file(out); !taken.empty()) {
    return refusal(out, taken);
  }
  std::optional<set_writer> early;
  if (format.kind == format_kind::ours && !is_our_set(in) && !library_format_of(in)
      && !cloud_format_of(in)) {
    early.emplace(set_prefix(out));
    limits.early.points = [&early](const xyzio::point_set &points) {
      early->write_points(points, true);
    };
    if (!options.triangulate)
      limits.early.faces = [&early](const xyzio::index_list &faces) { early->write_faces(faces); };
  }
  xyzio::result<mesh_data> read = read_input(in, limits, options.columns);
  if (!read)
    return read.failure();
  mesh_data &mesh = read.value();
  if (options.progress)
    options.progress("");
  report_reading(in, mesh, report);
  if (int left_out = drop_unused_not_finite(mesh)) {
    if (mesh.points.count() == 0)
      return refusal(in, "no point has finite coordinates");
    report << left_out_note(in, left_out) << "\n";
    // The references have moved: what was written early is written again.
    if (early)
      early.emplace(set_prefix(out));
  }
  drop_colours(mesh, format, report);
  drop_faces(mesh, format, report);
  drop_lines(mesh, format, report);
  if (xyzio::status s = shape_faces(mesh, format, options, out, report))
    return s;
  drop_free_points(mesh, format, report);
  if (options.progress)
    options.progress("writing " + out);
  written_files written;
  if (early) {
    if (xyzio::status s = early->finish(mesh))
      return s;
    written = { early->files_written(), early->removed(), {} };
  } else if (xyzio::status s = export_mesh(mesh, out, format, options.output, &written)) {
    return s;
  }
  if (options.progress)
    options.progress("");
  report_writing(written, out, mesh, report);
  return std::nullopt;
}

} // namespace xyzkit
