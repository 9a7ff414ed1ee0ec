/*
 * Reads a mesh file of any convertible format, records what it holds and what the reading dropped,
 * and asks render, html and view in turn whether they take it. gather_file_facts fills one
 * file_facts record: facts_of copies counts and bounds from the imported mesh, then scene_verdict
 * and view_verdict append the verdicts. The text and JSON writers work from the finished record
 * alone, without touching the file again. A file that does not read ends in the reader's failure,
 * while a command's refusal is an ordinary entry in verdicts and turns file_status to 1.
 */
#include "info/file_facts.hpp"

#include "convert/convert.hpp"
#include "convert/mesh_formats.hpp"
#include "convert/private_folder.hpp"
#include "info/data_set.hpp"
#include "page/page_file.hpp"
#include "pictures/render.hpp"
#include "pictures/scene_load.hpp"
#include "view/viewer_run.hpp"
#include "viewer/viewer_profiles.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// A format the library knows gives its own name; otherwise the extension is put in capitals, so
// "dae" becomes "DAE".
std::string format_name(const std::string &file)
{
  if (const xyzkit::library_format *format = xyzkit::library_format_of(file))
    return format->name;
  std::string name = xyzkit::extension_of(file);
  for (char &c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Both spellings go to the report's normals entry instead of the general left-out list.
bool is_normals(const std::string &what)
{
  return what == "normals" || what == "facet normals";
}

// What the reading left out: the library's readers name it; assimp's
// import counts the meshes whose normals, colours and texture coordinates
// it dropped.
void gather_left_out(const xyzkit::imported_mesh &set, file_facts &facts)
{
  // The steps below run from weakest to strongest claim on facts.normals: a dropped part fills it
  // first, normals the mesh keeps replace that, and a mesh count from the import replaces either.
  for (const xyzio::dropped_part &part : set.mesh.dropped) {
    left_out_part item{ part.what, part.count, false, "" };
    // The first normals part with a count takes the entry; a second one finds it filled and goes
    // to left_out, so it is still reported.
    if (is_normals(part.what) && facts.normals.count == 0)
      facts.normals = item;
    else
      facts.left_out.push_back(item);
  }
  const xyzio::point_normals &n = set.mesh.normals;
  // xyz holds three numbers for each normal, so 12 values are 4 normals. The non-empty last field
  // is what marks them as kept.
  if (!n.empty())
    facts.normals = { "normals", static_cast<std::int64_t>(n.xyz.size() / 3), false,
                      n.kind == xyzio::normal_kind::per_point ? "per point" : "per corner" };
  const xyzkit::import_counts &c = set.counts;
  // These counts are of meshes, not of normals or colours, so the third field is true and the
  // wording changes with it.
  if (c.with_normals > 0)
    facts.normals = { "normals", c.with_normals, true, "" };
  if (c.with_colours > 0)
    facts.left_out.push_back({ "vertex colours", c.with_colours, true, "" });
  if (c.with_texcoords > 0)
    facts.left_out.push_back({ "texture coordinates", c.with_texcoords, true, "" });
}

file_facts facts_of(const std::string &file, const xyzkit::imported_mesh &set)
{
  const xyzio::mesh &mesh = set.mesh;
  file_facts facts;
  facts.file = file;
  facts.format = format_name(file);
  facts.point_num = mesh.points.count();
  // Without points the box stays zeroed and means nothing; both writers repeat this test before
  // they print it.
  if (facts.point_num > 0)
    facts.box = xyzio::point_bounds(mesh.points);
  facts.face_num = mesh.faces.count();
  // The sum over all faces: two triangles give 6 references.
  facts.face_references = static_cast<std::int64_t>(mesh.faces.data.size());
  facts.line_num = mesh.lines.count();
  facts.line_references = static_cast<std::int64_t>(mesh.lines.data.size());
  facts.colours = !mesh.colours.empty();
  // Tied to colours, so alpha cannot be true for a mesh that has none.
  facts.alpha = facts.colours && mesh.colours.alpha;
  gather_left_out(set, facts);
  facts.notes = set.notes;
  return facts;
}

// Any choice other than faces or lines leaves the decision to the files.
picture_choice picture_choice_of(index_choice choice)
{
  if (choice == index_choice::faces)
    return picture_choice::faces;
  return choice == index_choice::lines ? picture_choice::lines : picture_choice::by_files;
}

// The reason of a picture's refusal, without "cannot render FILE: " when
// it is about the file itself.
std::string picture_reason(const xyzio::error &refused, const std::string &file)
{
  // The report already names the file, so the bare explanation is enough; a failure about another
  // file, or about none, keeps the full sentence.
  if (!refused.file.empty() && refused.file == file)
    return refused.explanation;
  return xyzkit::refusal_sentence(refused, "render");
}

// Finds the verdict by really loading the scene, then throws scene and notes away. An empty status
// means success, so !refused is the "takes" field; the viewer field stays empty.
command_verdict scene_verdict(const char *command, const scene_request &request)
{
  scene shown;
  std::ostringstream notes;
  xyzio::status refused = load_scene(request, shown, notes);
  return { command, !refused, refused ? picture_reason(*refused, request.input) : "", "" };
}

viewer_choice viewer_choice_of(index_choice choice)
{
  if (choice == index_choice::faces)
    return viewer_choice::faces;
  return choice == index_choice::lines ? viewer_choice::lines : viewer_choice::by_files;
}

// As view shows the file: converted into a private folder, the viewer's
// rules applied to the set written there.
command_verdict view_verdict(const std::string &file, index_choice choice)
{
  // Starts as a refusal, so each early return below needs to set just the reason.
  command_verdict verdict{ "view", false, "", "" };
  xyzkit::private_folder folder;
  if (!folder.make(xyzkit::temporary_parent(), "xyzkit-info")) {
    verdict.refusal = std::string("cannot make a folder in ") + xyzkit::temporary_parent() + ": "
                      + std::strerror(errno);
    return verdict;
  }
  const std::string prefix = folder.path() + "/" + set_name_of(file);
  std::ostringstream report;
  if (xyzio::status s = xyzkit::convert(file, prefix, xyzkit::convert_options{}, report)) {
    // The explanation may name files inside the private folder; its path is taken out before the
    // text reaches the report.
    verdict.refusal = folder.without_path(s->explanation);
    return verdict;
  }
  // The viewer is chosen from the converted set, so this has to come after convert. From here on a
  // refusal carries the viewer's name too.
  const char *program = view_program(viewer_choice_of(choice), prefix);
  verdict.viewer = program;
  // Has to run before load_data_set, which reads the set under the same prefix.
  if (xyzio::status s = add_index_file_for_points_alone(prefix, program)) {
    verdict.refusal = folder.without_path(s->explanation);
    return verdict;
  }
  const viewer_profile &viewer =
      std::strcmp(program, "wirespin") == 0 ? wirespin_profile : meshspin_profile;
  xyzio::result<data_set> loaded = load_data_set(prefix, viewer);
  verdict.takes = loaded.ok();
  if (!loaded)
    verdict.refusal =
        std::string(program) + " ends with: " + folder.without_path(loaded.failure().explanation);
  return verdict;
}

std::string count_of(std::int64_t n, const char *one, const char *many)
{
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Gives "the vertex colours of 2 meshes" for a mesh count and "texture coordinates (4)" for an
// item count.
std::string left_out_text(const left_out_part &part)
{
  if (part.meshes)
    return "the " + part.what + " of " + count_of(part.count, "mesh", "meshes");
  return part.what + " (" + std::to_string(part.count) + ")";
}

// The tests go in order: none, kept, counted by mesh, counted by item. Results are such as "8 per
// point", "in 1 mesh, left out" or "12 facet normals, left out"; the plain word "normals" is not
// repeated after the label.
std::string normals_text(const left_out_part &normals)
{
  if (normals.count == 0)
    return "none";
  if (!normals.kept.empty())
    return std::to_string(normals.count) + " " + normals.kept;
  if (normals.meshes)
    return "in " + count_of(normals.count, "mesh", "meshes") + ", left out";
  return std::to_string(normals.count) + (normals.what == "normals" ? "" : " " + normals.what)
         + ", left out";
}

// 12 triangles give "12, 36 references"; no items give a bare "0".
std::string items_text(int count, std::int64_t references)
{
  if (count == 0)
    return "0";
  return std::to_string(count) + ", " + std::to_string(references) + " references";
}

} // namespace

// The file is read here for the facts, and each verdict then does its own loading from the file
// name. Both reports list the verdicts in the order they are pushed here.
xyzio::result<file_facts> gather_file_facts(const std::string &file, index_choice choice)
{
  xyzio::result<xyzkit::imported_mesh> read =
      xyzkit::read_input(file, xyzkit::import_limits{}, xyzio::colour_columns::as_said);
  if (!read)
    return read.failure();
  file_facts facts = facts_of(file, read.value());
  render_options render;
  render.prefix = file;
  render.choice = picture_choice_of(choice);
  facts.verdicts.push_back(scene_verdict("render", render_request(render)));
  facts.verdicts.push_back(scene_verdict("html", page_request(file, picture_choice_of(choice))));
  facts.verdicts.push_back(view_verdict(file, choice));
  return facts;
}

// One refusal is enough for 1; a record without verdicts gives 0.
int file_status(const file_facts &facts)
{
  for (const command_verdict &verdict : facts.verdicts)
    if (!verdict.takes)
      return 1;
  return 0;
}

std::string file_facts_text(const file_facts &facts)
{
  std::string text = facts.file + ":\n";
  text += "  format: " + facts.format + "\n";
  text += "  points: " + std::to_string(facts.point_num) + "\n";
  if (facts.point_num > 0)
    text += bounds_text(facts.box);
  text += "  faces: " + items_text(facts.face_num, facts.face_references) + "\n";
  text += "  lines: " + items_text(facts.line_num, facts.line_references) + "\n";
  text += std::string("  colours: ")
          + (!facts.colours ? "none"
             : facts.alpha  ? "red, green, blue, alpha"
                            : "red, green, blue")
          + "\n";
  text += "  normals: " + normals_text(facts.normals) + "\n";
  for (const left_out_part &part : facts.left_out)
    text += "  left out: " + left_out_text(part) + "\n";
  for (const std::string &note : facts.notes)
    text += "  told: " + note + "\n";
  for (const command_verdict &verdict : facts.verdicts) {
    text += std::string("  ") + verdict.command + ": ";
    // The refusal is tested first because a refused view may also have a viewer set.
    if (!verdict.takes)
      text += "refuses the file: " + verdict.refusal + "\n";
    else if (!verdict.viewer.empty())
      text += "takes the file, in " + verdict.viewer + "\n";
    else
      text += "takes the file\n";
  }
  return text;
}

namespace {

void items_object(json_writer &out, const char *name, int count, std::int64_t references)
{
  out.key(name);
  out.begin_object();
  out.key("count");
  out.integer(count);
  out.key("references");
  out.integer(references);
  out.end_object();
}

void part_object(json_writer &out, const left_out_part &part)
{
  out.begin_object();
  out.key("what");
  out.string(part.what);
  out.key("count");
  out.integer(part.count);
  out.key("counted");
  // Names the unit of count. The mesh test comes first; an entry with neither a mesh count nor a
  // kept kind is counted in "items".
  out.string(part.meshes                 ? "meshes"
             : part.kept == "per point"  ? "points"
             : part.kept == "per corner" ? "corners"
                                         : "items");
  if (!part.kept.empty()) {
    out.key("kept");
    out.boolean(true);
  }
  out.end_object();
}

void verdict_object(json_writer &out, const command_verdict &verdict)
{
  out.begin_object();
  out.key("command");
  out.string(verdict.command);
  out.key("takes");
  out.boolean(verdict.takes);
  // "viewer" and "reason" are left out when they do not apply, so a reader of the JSON must test
  // for them; "command" and "takes" are in every verdict.
  if (!verdict.viewer.empty()) {
    out.key("viewer");
    out.string(verdict.viewer);
  }
  if (!verdict.takes) {
    out.key("reason");
    out.string(verdict.refusal);
  }
  out.end_object();
}

} // namespace

// Writes the same record as the text report. Absent colours or normals become null and left_out
// may be an empty array, so those keys are there for every file; "told" is the one top-level key
// that can be missing.
std::string file_facts_json(const file_facts &facts)
{
  json_writer out;
  out.begin_object();
  out.key("file");
  out.string(facts.file);
  out.key("format");
  out.string(facts.format);
  out.key("points");
  out.begin_object();
  out.key("count");
  out.integer(facts.point_num);
  if (facts.point_num > 0)
    bounds_fields(out, facts.box);
  out.end_object();
  items_object(out, "faces", facts.face_num, facts.face_references);
  items_object(out, "lines", facts.line_num, facts.line_references);
  out.key("colours");
  if (facts.colours) {
    out.begin_object();
    out.key("alpha");
    out.boolean(facts.alpha);
    out.end_object();
  } else {
    out.null();
  }
  out.key("normals");
  if (facts.normals.count > 0)
    part_object(out, facts.normals);
  else
    out.null();
  out.key("left_out");
  out.begin_array();
  for (const left_out_part &part : facts.left_out)
    part_object(out, part);
  out.end_array();
  // What else the file told, where it told anything (a point cloud).
  if (!facts.notes.empty()) {
    out.key("told");
    out.begin_array();
    for (const std::string &note : facts.notes)
      out.string(note);
    out.end_array();
  }
  out.key("commands");
  out.begin_array();
  for (const command_verdict &verdict : facts.verdicts)
    verdict_object(out, verdict);
  out.end_array();
  out.key("status");
  // Worked out from the verdicts just written, so the two cannot disagree.
  out.integer(file_status(facts));
  out.end_object();
  return out.text();
}
