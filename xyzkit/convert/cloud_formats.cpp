/*
 * Reads and writes point clouds in-process through the xyzio library, chosen by file extension
 * from one static table. A lookup by path yields a row, and its function pointers do the reading
 * or writing. The readers share one path: check access, parse, turn a failure into a refusal
 * naming the file, then move the mesh into an imported_mesh; the PCD and LAS readers add notes for
 * the report. The LAS reader also hands on the file's grid, which the LAS writer uses again when
 * no scale is asked for.
 */
#include "convert/cloud_formats.hpp"

#include "base/refusal.hpp"
#include "convert/mesh_formats.hpp"

#include "formats/cloud_text.hpp"
#include "formats/detail/message_text.hpp"
#include "formats/las_file.hpp"
#include "formats/pcd_file.hpp"
#include "numbers/real_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace xyzkit {
namespace {

std::string real_text(double v)
{
  char text[xyzio::real_text_max + 1];
  // The string takes its extent from what write_real returns, so the buffer needs no terminating
  // null.
  return std::string(text, xyzio::write_real(v, text));
}

// Joins n numbers with single spaces, none leading or trailing. v must point to at least n values;
// n of 0 gives an empty string.
std::string reals_text(const double *v, std::size_t n)
{
  std::string text;
  for (std::size_t k = 0; k < n; k++)
    text += (k > 0 ? " " : "") + real_text(v[k]);
  return text;
}

// A reader's refusal as the conversion tells it, with the line where
// there is one.
xyzio::error from_reader(const std::string &path, const xyzio::error &e)
{
  std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
  return refusal(path, where + e.explanation);
}

// A file that cannot be read is refused with the system's reason alone,
// as for every other format.
xyzio::status unreadable(const std::string &path)
{
  // errno is read straight after access fails, before another call can change it. An empty status
  // means the file may be read.
  if (access(path.c_str(), R_OK) != 0)
    return refusal(path, std::strerror(errno));
  return std::nullopt;
}

// The mesh of a cloud moved into the set the conversion carries.
xyzio::result<imported_mesh> set_of(const std::string &path, xyzio::mesh &m)
{
  // Tested before the move, so a refused cloud is left untouched. On success m is left moved from,
  // and callers must not use its points again.
  if (m.points.count() == 0)
    return refusal(path, "the file holds no points");
  imported_mesh set;
  set.mesh = std::move(m);
  return set;
}

// ---- PCD ----

const char *pcd_data_name(xyzio::pcd_data d)
{
  // Whatever is neither ascii nor binary is named binary_compressed, so a new enumerator would
  // need its own case here.
  return d == xyzio::pcd_data::ascii    ? "ascii"
         : d == xyzio::pcd_data::binary ? "binary"
                                        : "binary_compressed";
}

xyzio::result<imported_mesh> read_pcd(const std::string &path)
{
  if (xyzio::status s = unreadable(path))
    return *s;
  xyzio::result<xyzio::pcd_cloud> read = xyzio::read_pcd(xyzio::file_source(path));
  if (!read)
    return from_reader(path, read.failure());
  xyzio::pcd_cloud &c = read.value();
  // Only c.m is moved out; the version, viewpoint and counts in c stay valid for the notes below.
  xyzio::result<imported_mesh> set = set_of(path, c.m);
  if (!set)
    return set;
  std::vector<std::string> &notes = set.value().notes;
  // A cloud 640 wide and 480 high reads "640 x 480 (an organised cloud)"; a height of 1 leaves the
  // bracket out.
  notes.push_back("PCD " + (c.version.empty() ? std::string("without a version") : c.version)
                  + ", DATA " + pcd_data_name(c.data) + ", " + xyzio::count_text(c.width) + " x "
                  + xyzio::count_text(c.height) + (c.height > 1 ? " (an organised cloud)" : ""));
  notes.push_back("viewpoint (tx ty tz qw qx qy qz): " + reals_text(c.viewpoint.data(), 7));
  if (c.missing > 0)
    notes.push_back("left out " + xyzio::count_text(c.missing)
                    + (c.missing == 1 ? " missing point" : " missing points")
                    + " (x, y or z not a number) of the organised cloud");
  return set;
}

xyzio::status write_pcd(const xyzio::mesh &set, const std::string &path,
                        const export_options &options, std::vector<std::string> &notes)
{
  (void)notes;
  xyzio::pcd_write_options o;
  o.data = options.pcd;
  // The xyzio:: prefix picks the library's writer over this function of the same name. A status
  // that holds a value is a failure.
  if (xyzio::status s = xyzio::write_pcd(set, path, o))
    return refusal(path, s->explanation);
  return std::nullopt;
}

// ---- LAS ----

const char *class_name(std::size_t k)
{
  // Indexed by class number, so order matters: the null entries at 8 and 12 hold their places and
  // keep "water" at 9 and "high noise" at 18.
  static const char *const names[] = { "never classified",
                                       "unclassified",
                                       "ground",
                                       "low vegetation",
                                       "medium vegetation",
                                       "high vegetation",
                                       "building",
                                       "low point",
                                       nullptr,
                                       "water",
                                       "rail",
                                       "road surface",
                                       nullptr,
                                       "wire guard",
                                       "wire conductor",
                                       "transmission tower",
                                       "wire-structure connector",
                                       "bridge deck",
                                       "high noise" };
  // Null both for the gaps in the table and for numbers above 18; callers must test before making
  // a string of it.
  return k < std::size(names) ? names[k] : nullptr;
}

std::string classes_text(const xyzio::las_cloud &c)
{
  std::string text;
  for (std::size_t k = 0; k < c.classes.size(); k++) {
    if (c.classes[k] == 0)
      continue;
    const char *name = class_name(k);
    // With 1,500 points in class 2 and 3 in class 8 the text is "2 ground 1,500, 8 3": a class
    // without a name shows its number alone.
    text += (text.empty() ? "" : ", ") + std::to_string(k) + (name ? std::string(" ") + name : "")
            + " " + xyzio::count_text(c.classes[k]);
  }
  return text;
}

// The index is the return number, and numbers without points are skipped: 900 at 1 and 40 at 2
// give "1: 900, 2: 40".
std::string returns_text(const xyzio::las_cloud &c)
{
  std::string text;
  for (std::size_t k = 0; k < c.returns.size(); k++)
    if (c.returns[k] > 0)
      text +=
          (text.empty() ? "" : ", ") + std::to_string(k) + ": " + xyzio::count_text(c.returns[k]);
  return text;
}

xyzio::result<imported_mesh> read_las(const std::string &path)
{
  if (xyzio::status s = unreadable(path))
    return *s;
  xyzio::result<xyzio::las_cloud> read = xyzio::read_las(xyzio::file_source(path));
  if (!read)
    return from_reader(path, read.failure());
  xyzio::las_cloud &c = read.value();
  xyzio::result<imported_mesh> set = set_of(path, c.m);
  if (!set)
    return set;
  std::vector<std::string> &notes = set.value().notes;
  notes.push_back("LAS " + std::to_string(c.version_major) + "." + std::to_string(c.version_minor)
                  + ", point format " + std::to_string(c.point_format) + ", scale "
                  + reals_text(c.grid.scale.data(), 3) + ", offset "
                  + reals_text(c.grid.offset.data(), 3));
  notes.push_back("classes (class, name, points): " + classes_text(c));
  notes.push_back("return numbers (return: points): " + returns_text(c));
  if (c.colours_16_bit)
    notes.push_back("colours read as 16-bit values (divided by 257 into bytes)");
  // Moved last, since the first note above still reads the scale and offset from c.grid. Shared
  // ownership lets convert.cpp pass the grid on to the export options without copying it.
  set.value().las_grid = std::make_shared<const xyzio::las_grid>(std::move(c.grid));
  return set;
}

xyzio::status write_las(const xyzio::mesh &set, const std::string &path,
                        const export_options &options, std::vector<std::string> &notes)
{
  xyzio::las_write_options o;
  // A positive scale from the options wins over the grid of the input. Otherwise the grid is lent
  // as a raw pointer, null when none was carried, and options keeps it alive during the write.
  if (options.las_scale > 0)
    o.scale = options.las_scale;
  else
    o.grid = options.las_grid.get();
  // drop_colours in convert.cpp lets the alpha through to cloud formats that hold colours without
  // a word, so its loss is told here.
  if (set.colours.alpha)
    notes.push_back("dropped the alpha of the colours: LAS holds red, green and blue");
  // Filled in by the writer with the scale and offset it used, and read only once the write has
  // succeeded.
  xyzio::las_written w;
  if (xyzio::status s = xyzio::write_las(set, path, o, &w))
    return refusal(path, s->explanation);
  notes.push_back("LAS scale " + reals_text(w.scale.data(), 3) + ", offset "
                  + reals_text(w.offset.data(), 3) + "; the largest change of a coordinate "
                  + real_text(w.largest_change));
  return std::nullopt;
}

// ---- the text clouds ----

template <xyzio::cloud_text_kind kind>
xyzio::result<imported_mesh> read_text(const std::string &path)
{
  if (xyzio::status s = unreadable(path))
    return *s;
  xyzio::result<xyzio::mesh> read = xyzio::read_cloud_text(kind, xyzio::file_source(path));
  if (!read)
    return from_reader(path, read.failure());
  return set_of(path, read.value());
}

template <xyzio::cloud_text_kind kind>
xyzio::status write_text(const xyzio::mesh &set, const std::string &path, const export_options &,
                         std::vector<std::string> &notes)
{
  // The table gives xyzn no colours, so convert clears them before the writing; the alpha branch
  // thus serves xyzrgb and pts.
  if (kind == xyzio::cloud_text_kind::xyzn && set.normals.kind != xyzio::normal_kind::per_point)
    notes.push_back("wrote the normal 0 0 0 for every point: the points have none");
  else if (set.colours.alpha)
    notes.push_back("dropped the alpha of the colours: the file holds red, green and blue");
  if (xyzio::status s = xyzio::write_cloud_text(kind, set, path))
    return refusal(path, s->explanation);
  return std::nullopt;
}

using xyzio::cloud_text_kind;

// The two flags are colours, then normals; convert.cpp goes by them when it decides what to drop
// before the writing. Extensions must be lowercase and distinct, as the lookup compares them
// exactly and takes the first match. The writer may be null, as for laz, so test it before
// calling.
const cloud_format formats[] = {
  { "pcd", "PCD", true, true, read_pcd, write_pcd },
  { "las", "LAS", true, false, read_las, write_las },
  // Compressed LAS, which the LAS reader tells by its header and refuses.
  { "laz", "LAZ", true, false, read_las, nullptr },
  { "xyzn", "XYZN", false, true, read_text<cloud_text_kind::xyzn>,
    write_text<cloud_text_kind::xyzn> },
  { "xyzrgb", "XYZRGB", true, false, read_text<cloud_text_kind::xyzrgb>,
    write_text<cloud_text_kind::xyzrgb> },
  { "pts", "PTS", true, false, read_text<cloud_text_kind::pts>, write_text<cloud_text_kind::pts> },
};

} // namespace

// The pointer leads into the static table: it stays valid for the whole run and is not the
// caller's to free.
const cloud_format *cloud_format_of(const std::string &path)
{
  const std::string ext = extension_of(path);
  auto found = std::find_if(std::begin(formats), std::end(formats),
                            [&](const cloud_format &f) { return ext == f.extension; });
  return found == std::end(formats) ? nullptr : found;
}

} // namespace xyzkit
