#include "convert/convert.hpp"

#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "files/atomic_file.hpp"

#include "convert/cloud_formats.hpp"
#include "convert/mesh_check.hpp"
#include "convert/mesh_formats.hpp"
#include "formats/detail/message_text.hpp"

#include <climits>
#include <new>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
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
  // The shift has to come before the check below. Among 4 points, a one-based reference to the
  // last one is 4, which is in range only after it has become 3.
  if (xyzio::is_one_based(out, point_num))
    xyzio::make_zero_based(out);
  const char *word = kind == xyzio::index_kind::faces ? "Face" : "Line";
  if (xyzio::status s = xyzio::check_references(out, point_num, word, "xyzkit"))
    return refusal(name, s->explanation);
  return std::nullopt;
}

// The limits an import is held to, for a file read here (our set
// too).
xyzio::status check_counts(const xyzio::mesh &mesh, const count_limits &limits,
                           const std::string &in)
{
  if (mesh.points.count() > limits.points)
    return refusal(in, "more points than " + std::to_string(limits.points));
  if (static_cast<std::int64_t>(mesh.faces.data.size() + mesh.lines.data.size())
      > limits.references)
    return refusal(in, "more references than " + std::to_string(limits.references));
  return std::nullopt;
}

xyzio::result<imported_mesh> read_our_set(const std::string &in, const count_limits &limits,
                                          xyzio::colour_columns columns)
{
  const std::string prefix = set_prefix(in);
  imported_mesh set;
  xyzio::mesh &mesh = set.mesh;
  xyzio::result<xyzio::point_set> points = xyzio::read_points(prefix + ".xyz");
  if (!points)
    return from_reader(points.failure());
  mesh.points = std::move(points.value());
  if (xyzio::status s = xyzio::check_has_points(mesh.points.count(), "xyzkit"))
    return refusal(prefix + ".xyz", s->explanation);
  // Too many points is told before the rest is read; the references once
  // they are.
  if (xyzio::status s = check_counts(mesh, limits, in))
    return *s;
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
  if (xyzio::status s = check_counts(mesh, limits, in))
    return *s;
  return set;
}

// Only a count of exactly 1 takes the singular; 0 gives "0 points".
std::string plural(std::int64_t n, const char *one, const char *many)
{
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string counts_text(const xyzio::mesh &mesh)
{
  return plural(mesh.points.count(), "point", "points") + ", "
         + plural(mesh.faces.count(), "face", "faces") + ", "
         + plural(mesh.lines.count(), "line", "lines");
}

// Two-point pieces (assimp's line segments, PLY's edges) joined where
// they share their ends; nothing said when none were joined.
void report_joined_lines(const xyzio::mesh &mesh, const std::string &pieces, std::int64_t n,
                         std::ostream &report)
{
  if (n <= mesh.lines.count())
    return;
  report << "xyzkit: joined " << pieces << " that share their ends into "
         << plural(mesh.lines.count(), "polyline", "polylines") << " of " << mesh.lines.data.size()
         << " references\n";
}

// Why the output holds none of something the input had: "our set has no
// place for them", "PLY is written without them".
std::string no_place(const output_format &format, bool one)
{
  const char *them = one ? "it" : "them";
  if (format.kind == format_kind::ours)
    return std::string("our set has no place for ") + them;
  return format.name + " is written without " + them;
}

bool starts_with(const std::string &text, const std::string &start)
{
  return text.compare(0, start.size(), start) == 0;
}

// "1 point", "12,000 points": a count grouped by thousands.
std::string counted(std::int64_t n, const std::string &one, const std::string &many)
{
  return xyzio::count_text(n) + " " + (n == 1 ? one : many);
}

// What the library's reader of IN (by its extension) left out, as the
// report names it: what each point or face of a PLY, OFF or STL held with
// the count of them, a PLY's elements by their items, the rest as the
// file's with their count; and why the output holds none of it, but for
// what the reader left out as faults of the file.
std::string dropped_part_text(const xyzio::dropped_part &part, const std::string &ext,
                              const output_format &format)
{
  const std::string &what = part.what;
  const std::int64_t n = part.count;
  const bool by_point = ext == "ply" || ext == "off";
  std::string text;
  if (by_point && (what == "normals" || what == "texture coordinates"))
    text = "the " + what + " of " + counted(n, "point", "points");
  else if (ext == "ply" && what == "face texture coordinates")
    text = "the texture coordinates of " + counted(n, "face", "faces");
  else if (ext == "off" && what == "face colours")
    text = "the colours of " + counted(n, "face", "faces");
  else if (ext == "stl" && what == "facet normals")
    text = "the facet normals of " + counted(n, "face", "faces");
  else if (ext == "ply" && what == "element face")
    // The face element is left out whole only when its list of corners
    // cannot be read as references: a fault of the file.
    return counted(n, "face", "faces") + ": the file's face element has no usable list of corners";
  else if (ext == "ply" && starts_with(what, "element "))
    text = counted(n, what.substr(8) + " element", what.substr(8) + " elements");
  else if (ext == "ply" && what.find(" property ") != std::string::npos) {
    const std::size_t at = what.find(" property ");
    const std::string element = what.substr(0, at);
    const std::string items = element == "vertex" ? counted(n, "point", "points")
                              : element == "face"
                                  ? counted(n, "face", "faces")
                                  : counted(n, element + " element", element + " elements");
    text = "the property " + what.substr(at + 10) + " of " + items;
  } else
    text = "the file's " + what + " (" + xyzio::count_text(n) + ")";
  // Left out as faults of the file, whatever the output.
  const bool fault = what == "faces of fewer than 3 corners"
                     || what == "colours, on some points only"
                     || what == "values after a point's x y z";
  if (fault)
    return text;
  if (ext == "stl" && what == "facet normals" && format.kind == format_kind::stl)
    return text + ": STL is written with normals by the right-hand rule";
  const bool one = n == 1 && starts_with(text, xyzio::count_text(n) + " ");
  return text + ": " + no_place(format, one);
}

// The lines of what was read, and of what the reading left out; returns
// how many things it left out.
int report_reading(const std::string &in, const imported_mesh &set, const output_format &format,
                   std::ostream &report)
{
  const xyzio::mesh &mesh = set.mesh;
  const import_counts &c = set.counts;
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
  report_joined_lines(mesh, plural(mesh.edges, "edge", "edges"), mesh.edges, report);
  if (c.point_primitives > 0)
    report << "xyzkit: kept " << plural(c.point_primitives, "point primitive", "point primitives")
           << " as points\n";
  const std::pair<std::int64_t, const char *> dropped[] = {
    { c.with_normals, "normals" },
    { c.with_colours, "vertex colours" },
    { c.with_texcoords, "texture coordinates" },
  };
  int left_out = 0;
  for (const auto &[n, what] : dropped)
    if (n > 0) {
      report << "xyzkit: dropped the " << what << " of " << counted(n, "mesh", "meshes") << ": "
             << no_place(format, false) << "\n";
      left_out++;
    }
  const std::string ext = library_format_of(in) ? extension_of(in) : "";
  for (const xyzio::dropped_part &part : mesh.dropped) {
    report << "xyzkit: dropped " << dropped_part_text(part, ext, format) << "\n";
    left_out++;
  }
  for (const std::string &note : set.notes)
    report << "xyzkit: " << note << "\n";
  return left_out;
}

// Only OFF and PLY are written with the colours.
std::int64_t fan_references(const xyzio::index_list &faces)
{
  // A polygon of n corners becomes n - 2 triangles of 3 references each, so a pentagon counts 9.
  // triangulate gives the same number whether it fans a polygon or cuts ears. The sum is kept in
  // 64 bits so that it can pass the range of int and still be compared with the limit.
  std::int64_t refs = 0;
  for (int k = 0; k < faces.count(); k++)
    refs += 3 * static_cast<std::int64_t>(faces.pointer[k + 1] - faces.pointer[k] - 2);
  return refs;
}

// Triangles where they are asked for or the format holds no others, else
// a warning about polygons a viewer may draw wrong.
xyzio::status shape_faces(xyzio::mesh &mesh, const output_format &format,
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
    int tangled = 0;
    int split = triangulate(mesh, &tangled);
    if (split > 0) {
      report << "xyzkit: split " << plural(split, "polygon", "polygons") << " into triangles ("
             << before << " faces, now " << mesh.faces.count() << ")";
      if (!options.triangulate)
        report << ": " << format.name << " holds triangles only";
      report << "\n";
    }
    if (tangled > 0)
      report << "xyzkit: "
             << plural(tangled, "polygon crosses itself or is", "polygons cross themselves or are")
             << " far from planar: split as fans from their first corner\n";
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

// Our points file and OBJ hold red, green and blue; OFF and PLY the alpha
// too.  Colours go where the format holds them (our set, OFF, PLY, OBJ);
// the other formats are written without them.  Whether any was dropped.
bool drop_colours(xyzio::mesh &mesh, const output_format &format, std::ostream &report)
{
  if (mesh.colours.empty())
    return false;
  const format_kind kind = format.kind;
  const bool cloud_colours = kind == format_kind::cloud && format.cloud->colours;
  if (kind != format_kind::ours && kind != format_kind::off && kind != format_kind::ply
      && kind != format_kind::obj && !cloud_colours) {
    report << "xyzkit: dropped the colours of " << counted(mesh.points.count(), "point", "points")
           << ": " << format.name << " is written without them\n";
    mesh.colours = xyzio::point_colours{};
    return true;
  }
  if (kind == format_kind::ours && mesh.colours.alpha) {
    report << "xyzkit: dropped the alpha of the colours of "
           << counted(mesh.points.count(), "point", "points")
           << ": our point file holds red, green and blue\n";
    return true;
  }
  if (kind == format_kind::obj && mesh.colours.alpha) {
    report << "xyzkit: dropped the alpha of the colours of "
           << counted(mesh.points.count(), "point", "points")
           << ": OBJ holds red, green and blue\n";
    return true;
  }
  return false;
}

// Normals go where the format holds them: OBJ holds them per point or per
// corner, OFF, PLY and XYZN per point, the rest (our set, STL, the other
// clouds, assimp's formats) none.  Normals per corner into OFF or PLY are made per point, the
// points whose corners disagree split so that each corner keeps its normal (nothing is lost, and a
// smooth mesh, whose corners agree, stays as it is); the split is told.  Whether any normal was
// dropped.
bool shape_normals(xyzio::mesh &mesh, const output_format &format, std::ostream &report)
{
  if (mesh.normals.empty())
    return false;
  const format_kind kind = format.kind;
  if (kind == format_kind::obj)
    return false;
  const bool per_point = mesh.normals.kind == xyzio::normal_kind::per_point;
  if (kind == format_kind::cloud && format.cloud && format.cloud->normals && per_point)
    return false;
  if (kind == format_kind::off || kind == format_kind::ply) {
    const int before = mesh.points.count();
    if (int split = split_for_point_normals(mesh); split > 0)
      report << "xyzkit: split " << counted(split, "point", "points") << " to keep their normals ("
             << xyzio::count_text(before) << " points, now "
             << xyzio::count_text(mesh.points.count()) << "): " << format.name
             << " holds one normal a point\n";
    return false;
  }
  const std::int64_t n = static_cast<std::int64_t>(mesh.normals.xyz.size() / 3);
  report << "xyzkit: dropped the normals of "
         << (per_point ? counted(n, "point", "points") : counted(n, "face corner", "face corners"))
         << ": " << no_place(format, false) << "\n";
  mesh.normals = xyzio::point_normals{};
  return true;
}

// A point cloud holds its points alone.
bool drop_faces(xyzio::mesh &mesh, const output_format &format, std::ostream &report)
{
  if (format.kind != format_kind::cloud || mesh.faces.count() == 0)
    return false;
  report << "xyzkit: dropped " << plural(mesh.faces.count(), "face", "faces") << ": " << format.name
         << " holds points alone\n";
  mesh.faces = xyzio::index_list{};
  return true;
}

bool drop_lines(xyzio::mesh &mesh, const output_format &format, std::ostream &report)
{
  if (format.holds_lines || mesh.lines.count() == 0)
    return false;
  report << "xyzkit: dropped " << plural(mesh.lines.count(), "line", "lines") << ": " << format.name
         << " holds none\n";
  mesh.lines = xyzio::index_list{};
  return true;
}

// Points no face or line uses, where the format keeps only the used ones,
// are dropped here and said so, so that the report counts what the file
// holds.  A set of points alone is written whole as a point cloud.
// Whether any was dropped.
bool drop_free_points(xyzio::mesh &mesh, const output_format &format, std::ostream &report)
{
  if (format.keeps_free_points || (mesh.faces.count() == 0 && mesh.lines.count() == 0))
    return false;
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
    return false;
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
  return true;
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

void report_writing(const written_files &written, const std::string &out, const xyzio::mesh &mesh,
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

// The files a name stands for: our set's three, or the file itself.
std::vector<std::string> files_of(const std::string &name)
{
  if (!is_our_set(name))
    return { name };
  const std::string prefix = set_prefix(name);
  return { prefix + ".xyz", prefix + ".xyzf", prefix + ".xyzl" };
}

// Whether OUT would replace a file of IN: the same file once the links
// are followed (a hard link too).
bool out_is_in(const std::string &in, const std::string &out)
{
  for (const std::string &a : files_of(in))
    for (const std::string &b : files_of(out))
      if (xyzio::same_file(a, b))
        return true;
  return false;
}

// The writing's options, an export through assimp held to the import's
// time and memory.
export_options exporting(const convert_options &options, const imported_mesh &read)
{
  export_options output = options.output;
  output.las_grid = read.las_grid;
  output.limits.seconds = options.limits.seconds;
  output.limits.memory_bytes = options.limits.memory_bytes;
  return output;
}

} // namespace

input_kind input_kind_of(const std::string &in)
{
  if (is_our_set(in) || exists(in + ".xyz"))
    return input_kind::ours;
  if (library_format_of(in) || cloud_format_of(in))
    return input_kind::library;
  return assimp_reads(in) ? input_kind::assimp : input_kind::unknown;
}

xyzio::result<imported_mesh> read_input(const std::string &in, const import_limits &limits,
                                        xyzio::colour_columns columns)
{
  switch (input_kind_of(in)) {
  case input_kind::ours:
    return read_our_set(in, limits.counts, columns);
  case input_kind::library: {
    const cloud_format *cloud = cloud_format_of(in);
    xyzio::result<imported_mesh> mesh =
        cloud ? cloud->read(in) : read_library_format(*library_format_of(in), in);
    if (mesh)
      if (xyzio::status s = check_counts(mesh.value().mesh, limits.counts, in))
        return *s;
    return mesh;
  }
  case input_kind::assimp:
    return import_isolated(in, limits);
  case input_kind::unknown:
    break;
  }
  return unknown_format(in);
}

namespace {

// The conversion; doing says what it does, for a refusal of what it
// throws (bad_alloc, a thread that cannot start).
xyzio::status convert_steps(const std::string &in, const std::string &out,
                            const convert_options &options, std::ostream &report,
                            std::string &doing)
{
  output_format format = output_format_of(out, options.output);
  if (format.kind == format_kind::unknown)
    return unknown_format(out);
  import_limits limits = options.limits;
  if (options.progress)
    limits.waiting = [&](double seconds) {
      options.progress("importing " + in + ", " + std::to_string(static_cast<int>(seconds)) + " s");
    };
  // Our set from an import: its points file is written while the rest of
  // the set is still on its way, and its faces file as the faces come,
  // unless they are still to be split.
  if (format.kind == format_kind::ours) {
    if (xyzio::status s = check_our_set_names(set_prefix(out)))
      return s;
  } else if (std::string taken = xyzio::not_a_file(out); !taken.empty()) {
    return refusal(out, taken);
  }
  // OUT that is IN is written only when nothing is dropped on the way,
  // which is known once IN is read: nothing is written early then.
  const bool in_place = out_is_in(in, out);
  std::optional<xyzio::set_writer> early;
  if (format.kind == format_kind::ours && input_kind_of(in) == input_kind::assimp && !in_place) {
    early.emplace(set_prefix(out));
    limits.early.points = [&early](const xyzio::point_set &points) {
      early->write_points(points, true);
    };
    if (!options.triangulate)
      limits.early.faces = [&early](const xyzio::index_list &faces) { early->write_faces(faces); };
  }
  doing = "reading the file";
  if (options.progress)
    options.progress("reading " + in);
  xyzio::result<imported_mesh> read = read_input(in, limits, options.columns);
  if (!read)
    return read.failure();
  xyzio::mesh &mesh = read.value().mesh;
  if (options.progress)
    options.progress("");
  int dropped = report_reading(in, read.value(), format, report);
  // The line goes on while the mesh is made ready for OUT, which takes a
  // while for a large one; what that says is held until the line is away.
  std::ostringstream held;
  std::ostream &notes = options.progress ? static_cast<std::ostream &>(held) : report;
  const auto tell_held = [&] {
    if (options.progress)
      options.progress("");
    report << held.str();
  };
  if (options.progress)
    options.progress("preparing " + out);
  doing = "making the faces";
  if (int left_out = drop_unused_not_finite(mesh)) {
    dropped++;
    if (mesh.points.count() == 0) {
      tell_held();
      return refusal(in, "no point has finite coordinates");
    }
    notes << left_out_note(in, left_out) << "\n";
    // The references have moved: what was written early is written again.
    if (early)
      early.emplace(set_prefix(out));
  }
  dropped += drop_colours(mesh, format, notes);
  dropped += drop_faces(mesh, format, notes);
  dropped += drop_lines(mesh, format, notes);
  xyzio::status shaped = shape_faces(mesh, format, options, out, notes);
  if (!shaped) {
    dropped += shape_normals(mesh, format, notes);
    dropped += drop_free_points(mesh, format, notes);
  }
  tell_held();
  if (shaped)
    return shaped;
  if (in_place && dropped > 0)
    return usage_refusal(out, "OUT is IN, which would be written again without what is "
                              "dropped above: give another OUT");
  if (options.progress)
    options.progress("writing " + out);
  doing = "writing " + out;
  written_files written;
  if (early) {
    if (xyzio::status s = early->finish(mesh))
      return refusal_of(*s);
    written = early->written();
  } else if (xyzio::status s =
                 export_mesh(mesh, out, format, exporting(options, read.value()), &written)) {
    return s;
  }
  if (options.progress)
    options.progress("");
  report_writing(written, out, mesh, report);
  return std::nullopt;
}

} // namespace

xyzio::status convert(const std::string &in, const std::string &out, const convert_options &options,
                      std::ostream &report)
{
  std::string doing = "reading the file";
  try {
    return convert_steps(in, out, options, report, doing);
  } catch (const std::bad_alloc &) {
    return refusal(in, "out of memory while " + doing);
  } catch (const std::system_error &e) {
    return refusal(in, "cannot start a thread while " + doing + ": " + e.code().message());
  }
}

} // namespace xyzkit
