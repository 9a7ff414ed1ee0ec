// The library as the Python module xyzio._xyzio: one table of the formats
// the library reads and writes, a reading whose arrays are the library's
// own vectors (moved into a holder a capsule owns, so NumPy sees the
// library's memory and nothing is copied), and a writing of arrays through
// the library's writers, which replace the file whole or not at all.  The
// interpreter lock is released while a file is read or written.
//
// Failures come back as values: a reading or writing gives either its
// result or {"error": ...} with the library's message and where it was,
// and xyzio/__init__.py raises xyzio.Error or OSError from it.
#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "api/xyzio_write.hpp"
#include "files/temp_cleanup.hpp"
#include "formats/cloud_text.hpp"
#include "formats/las_file.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/pcd_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "sets/point_colours.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace py = pybind11;

namespace {

// What a reading is asked for beyond the file's name.
struct read_request {
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  unsigned threads = 0; // 0: as the library chooses
};

// What a writing is asked for beyond the mesh.
struct write_request {
  bool ascii = false;
  bool big_endian = false;
  xyzio::pcd_data pcd = xyzio::pcd_data::binary;
  double las_scale = 0.001;
  const xyzio::las_grid *grid = nullptr; // of the LAS file the mesh was read from
};

// A refusal: the library's error, or the system's errno for a file that
// cannot be opened (errno_value above 0).
struct failure {
  xyzio::error error;
  int errno_value = 0;
};

// What a reader made of a file: the mesh and, for PCD and LAS, what the
// file told besides (its mesh moved out into mesh).
struct reading {
  xyzio::mesh mesh;
  std::optional<xyzio::pcd_cloud> pcd;
  std::optional<xyzio::las_cloud> las;
};

using mesh_result = std::variant<reading, failure>;

failure library_failure(xyzio::error e, const std::string &path)
{
  if (e.file.empty())
    e.file = path;
  return failure{ std::move(e), 0 };
}

mesh_result from_library(xyzio::result<xyzio::mesh> read, const std::string &path)
{
  if (!read)
    return library_failure(read.failure(), path);
  return reading{ std::move(read.value()), std::nullopt, std::nullopt };
}

// Our own set: PREFIX.xyz, and PREFIX.xyzf and PREFIX.xyzl where they are,
// read with the library's readers; references made 0-based by the
// viewers' rule and checked against the points.
bool exists(const std::string &path)
{
  return access(path.c_str(), F_OK) == 0;
}

std::optional<failure> open_failure(const std::string &path);

std::optional<failure> read_items(xyzio::index_kind kind, const std::string &file, int point_num,
                                  xyzio::index_list &out)
{
  if (std::optional<failure> f = open_failure(file))
    return f;
  xyzio::result<xyzio::index_list> list = xyzio::read_index(kind, file);
  if (!list)
    return library_failure(list.failure(), file);
  out = std::move(list.value());
  if (xyzio::is_one_based(out, point_num))
    xyzio::make_zero_based(out);
  const char *word = kind == xyzio::index_kind::faces ? "Face" : "Line";
  if (xyzio::status s = xyzio::check_references(out, point_num, word, "XYZ"))
    return library_failure(*s, file);
  return std::nullopt;
}

mesh_result read_set(const std::string &prefix, const read_request &request)
{
  const std::string points_file = prefix + ".xyz";
  xyzio::mesh m;
  xyzio::result<xyzio::point_set> points = xyzio::read_points(points_file);
  if (!points)
    return library_failure(points.failure(), points_file);
  m.points = std::move(points.value());
  xyzio::result<xyzio::point_colours> colours =
      xyzio::read_point_colours(xyzio::file_source(points_file), request.columns);
  if (!colours)
    return library_failure(colours.failure(), points_file);
  m.colours = std::move(colours.value());
  const int n = m.points.count();
  const std::pair<xyzio::index_kind, const char *> lists[] = {
    { xyzio::index_kind::faces, ".xyzf" },
    { xyzio::index_kind::lines, ".xyzl" },
  };
  for (const auto &[kind, extension] : lists) {
    const std::string file = prefix + extension;
    xyzio::index_list &out = kind == xyzio::index_kind::faces ? m.faces : m.lines;
    if (exists(file))
      if (std::optional<failure> f = read_items(kind, file, n, out))
        return std::move(*f);
  }
  return reading{ std::move(m), std::nullopt, std::nullopt };
}

xyzio::read_options options_of(const read_request &request)
{
  xyzio::read_options options;
  options.threads = request.threads;
  return options;
}

mesh_result read_ply_file(const std::string &path, const read_request &request)
{
  return from_library(xyzio::read_ply_with(xyzio::file_source(path), options_of(request)), path);
}

mesh_result read_off_file(const std::string &path, const read_request &request)
{
  return from_library(xyzio::read_off_with(xyzio::file_source(path), options_of(request)), path);
}

mesh_result read_obj_file(const std::string &path, const read_request &request)
{
  return from_library(xyzio::read_obj_with(xyzio::file_source(path), options_of(request)), path);
}

mesh_result read_stl_file(const std::string &path, const read_request &request)
{
  return from_library(xyzio::read_stl_with(xyzio::file_source(path), options_of(request)), path);
}

mesh_result read_pcd_file(const std::string &path, const read_request &)
{
  xyzio::result<xyzio::pcd_cloud> read = xyzio::read_pcd(xyzio::file_source(path));
  if (!read)
    return library_failure(read.failure(), path);
  reading r;
  r.mesh = std::move(read.value().m);
  r.pcd = std::move(read.value());
  return r;
}

// LAS keeps its grid (the records' integers, scale and offset) with the
// mesh, so that the same points are written back as the same integers.
mesh_result read_las_file(const std::string &path, const read_request &)
{
  xyzio::result<xyzio::las_cloud> read = xyzio::read_las(xyzio::file_source(path));
  if (!read)
    return library_failure(read.failure(), path);
  reading r;
  r.mesh = std::move(read.value().m);
  r.las = std::move(read.value());
  return r;
}

template <xyzio::cloud_text_kind kind>
mesh_result read_cloud_file(const std::string &path, const read_request &)
{
  return from_library(xyzio::read_cloud_text(kind, xyzio::file_source(path)), path);
}

xyzio::status write_set_files(const xyzio::mesh &m, const std::string &prefix,
                              const write_request &)
{
  xyzio::write_options options;
  options.floats = m.floats;
  options.colours = m.colours.empty() ? nullptr : &m.colours;
  if (m.faces.count() > 0)
    return xyzio::write_set(prefix, m.points, xyzio::index_kind::faces, m.faces, options);
  if (m.lines.count() > 0)
    return xyzio::write_set(prefix, m.points, xyzio::index_kind::lines, m.lines, options);
  return xyzio::write_points(prefix + ".xyz", m.points, options);
}

xyzio::status write_ply_file(const xyzio::mesh &m, const std::string &path,
                             const write_request &request)
{
  xyzio::ply_write_options options;
  options.encoding = request.ascii        ? xyzio::ply_encoding::ascii
                     : request.big_endian ? xyzio::ply_encoding::binary_big_endian
                                          : xyzio::ply_encoding::binary_little_endian;
  return xyzio::write_ply(m, path, options);
}

xyzio::status write_off_file(const xyzio::mesh &m, const std::string &path, const write_request &)
{
  return xyzio::write_off(m, path);
}

xyzio::status write_obj_file(const xyzio::mesh &m, const std::string &path, const write_request &)
{
  return xyzio::write_obj(m, path);
}

xyzio::status write_stl_file(const xyzio::mesh &m, const std::string &path,
                             const write_request &request)
{
  xyzio::stl_write_options options;
  options.ascii = request.ascii;
  return xyzio::write_stl(m, path, options);
}

xyzio::status write_pcd_file(const xyzio::mesh &m, const std::string &path,
                             const write_request &request)
{
  xyzio::pcd_write_options options;
  options.data = request.pcd;
  return xyzio::write_pcd(m, path, options);
}

// The grid read with the mesh is written as it is when it gives exactly
// the points written (the writer compares every coordinate); points that
// were changed, in place or not, get a new grid of las_scale.
xyzio::status write_las_file(const xyzio::mesh &m, const std::string &path,
                             const write_request &request)
{
  xyzio::las_write_options options;
  options.scale = request.las_scale;
  options.grid = request.grid;
  return xyzio::write_las(m, path, options);
}

template <xyzio::cloud_text_kind kind>
xyzio::status write_cloud_file(const xyzio::mesh &m, const std::string &path, const write_request &)
{
  return xyzio::write_cloud_text(kind, m, path);
}

// Every format of the library, one row each: a new format is a new row.
// "XYZ" is our own set, named by its prefix or its point file; its reader
// and writer take the prefix.
struct format_row {
  const char *name;
  const char *extensions; // lowercase, without the dot, apart by spaces
  mesh_result (*read)(const std::string &path, const read_request &request);
  xyzio::status (*write)(const xyzio::mesh &m, const std::string &path,
                         const write_request &request);
  bool thread_count; // the reader takes a thread count
  bool float_type;   // the file can declare its coordinates 32-bit floats
};

const format_row formats[] = {
  { "XYZ", "xyz", read_set, write_set_files, false, false },
  { "OFF", "off", read_off_file, write_off_file, true, false },
  { "PLY", "ply", read_ply_file, write_ply_file, true, true },
  { "OBJ", "obj", read_obj_file, write_obj_file, true, false },
  { "STL", "stl", read_stl_file, write_stl_file, true, true },
  { "PCD", "pcd", read_pcd_file, write_pcd_file, false, true },
  { "LAS", "las", read_las_file, write_las_file, false, false },
  { "XYZN", "xyzn", read_cloud_file<xyzio::cloud_text_kind::xyzn>,
    write_cloud_file<xyzio::cloud_text_kind::xyzn>, false, true },
  { "XYZRGB", "xyzrgb", read_cloud_file<xyzio::cloud_text_kind::xyzrgb>,
    write_cloud_file<xyzio::cloud_text_kind::xyzrgb>, false, true },
  { "PTS", "pts", read_cloud_file<xyzio::cloud_text_kind::pts>,
    write_cloud_file<xyzio::cloud_text_kind::pts>, false, true },
};

const format_row *format_named(const std::string &name)
{
  for (const format_row &row : formats)
    if (name == row.name)
      return &row;
  return nullptr;
}

// The heap holder a capsule owns: the library's mesh, whose vectors the
// arrays look into, and where their data were when the library handed the
// mesh over (for the test that nothing was copied).
struct mesh_holder {
  xyzio::mesh mesh;
  py::dict library_pointers;
  std::optional<xyzio::las_grid> grid; // of a LAS file, for writing it back

  // How many holders live, for the test that each goes with its arrays.
  static inline std::atomic<long> live{ 0 };
  mesh_holder() { live++; }
  ~mesh_holder() { live--; }
  mesh_holder(const mesh_holder &) = delete;
  mesh_holder &operator=(const mesh_holder &) = delete;
};

std::uintptr_t address(const void *p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

template <typename T>
py::array owned_array(std::vector<T> &values, std::vector<py::ssize_t> shape,
                      const py::capsule &owner)
{
  if (values.empty()) // NumPy makes its own (empty) array from a null pointer
    return py::array_t<T>(shape);
  return py::array_t<T>(shape, values.data(), owner);
}

// The number of references of every item when all have as many, else 0.
int common_width(const xyzio::index_list &list)
{
  const int count = list.count();
  if (count == 0)
    return 0;
  const int width = list.pointer[1];
  for (int k = 1; k <= count; k++)
    if (list.pointer[k] != static_cast<long>(k) * width)
      return 0;
  return width;
}

py::dict index_arrays(xyzio::index_list &list, const py::capsule &owner)
{
  py::dict out;
  out["width"] = common_width(list);
  out["indices"] = owned_array(list.data, { static_cast<py::ssize_t>(list.data.size()) }, owner);
  out["offsets"] =
      owned_array(list.pointer, { static_cast<py::ssize_t>(list.pointer.size()) }, owner);
  return out;
}

const char *colour_kind_name(xyzio::colour_kind kind)
{
  switch (kind) {
  case xyzio::colour_kind::bytes:
    return "bytes";
  case xyzio::colour_kind::reals:
    return "reals";
  case xyzio::colour_kind::none:
    break;
  }
  return nullptr;
}

// The normals of the mesh, as it holds them: an owned_array of (n, 3), one
// a point or one a face corner (normal_kind_name), or None.
py::object normals_array(mesh_holder &holder, const py::capsule &owner)
{
  xyzio::point_normals &n = holder.mesh.normals;
  if (n.empty())
    return py::none();
  return owned_array(n.xyz, { static_cast<py::ssize_t>(n.xyz.size() / 3), 3 }, owner);
}

py::object normal_kind_name(xyzio::normal_kind kind)
{
  switch (kind) {
  case xyzio::normal_kind::per_point:
    return py::str("per_point");
  case xyzio::normal_kind::per_corner:
    return py::str("per_corner");
  case xyzio::normal_kind::none:
    break;
  }
  return py::none();
}

const char *pcd_data_name(xyzio::pcd_data data)
{
  switch (data) {
  case xyzio::pcd_data::ascii:
    return "ascii";
  case xyzio::pcd_data::compressed:
    return "compressed";
  case xyzio::pcd_data::binary:
    break;
  }
  return "binary";
}

template <typename T, std::size_t N>
py::tuple tuple_of(const std::array<T, N> &values)
{
  py::tuple out(N);
  for (std::size_t k = 0; k < N; k++)
    out[k] = values[k];
  return out;
}

// {value: count} of the values counted at least once.
template <std::size_t N>
py::dict counted(const std::array<std::int64_t, N> &counts)
{
  py::dict out;
  for (std::size_t k = 0; k < N; k++)
    if (counts[k] > 0)
      out[py::int_(k)] = counts[k];
  return out;
}

void pcd_facts(const xyzio::pcd_cloud &c, py::dict &source)
{
  source["data"] = pcd_data_name(c.data);
  source["version"] = c.version;
  source["width"] = c.width;
  source["height"] = c.height;
  source["viewpoint"] = tuple_of(c.viewpoint);
  source["missing"] = c.missing;
}

void las_facts(const xyzio::las_cloud &c, py::dict &source)
{
  source["version"] = std::to_string(c.version_major) + "." + std::to_string(c.version_minor);
  source["point_format"] = c.point_format;
  source["scale"] = tuple_of(c.grid.scale);
  source["offset"] = tuple_of(c.grid.offset);
  source["classes"] = counted(c.classes);
  source["returns"] = counted(c.returns);
  source["extra_bytes"] = c.extra_bytes;
  source["gps_time"] = c.gps_time;
  source["colors_16_bit"] = c.colours_16_bit;
}

py::dict source_of(const format_row &format, const std::string &path, const xyzio::mesh &m,
                   const reading &r)
{
  py::dict source;
  source["format"] = format.name;
  source["path"] = path;
  source["points"] = m.points.count();
  source["faces"] = m.faces.count();
  source["lines"] = m.lines.count();
  source["edges"] = m.edges;
  source["floats"] = m.floats;
  py::dict dropped;
  for (const xyzio::dropped_part &part : m.dropped)
    dropped[py::str(part.what)] = part.count;
  source["dropped"] = dropped;
  if (r.pcd)
    pcd_facts(*r.pcd, source);
  if (r.las)
    las_facts(*r.las, source);
  return source;
}

py::dict arrays_of(std::unique_ptr<mesh_holder> holder, const format_row &format,
                   const std::string &path, const reading &r)
{
  xyzio::mesh &m = holder->mesh;
  mesh_holder *kept = holder.get();
  py::capsule owner(holder.release(), [](void *p) { delete static_cast<mesh_holder *>(p); });
  py::dict out;
  out["points"] = owned_array(m.points.xyz, { m.points.count(), 3 }, owner);
  out["faces"] = index_arrays(m.faces, owner);
  out["lines"] = index_arrays(m.lines, owner);
  if (const char *kind = colour_kind_name(m.colours.kind)) {
    const int channels = m.colours.channels();
    const auto rows = static_cast<py::ssize_t>(m.colours.values.size() / channels);
    out["colors"] = owned_array(m.colours.values, { rows, channels }, owner);
    out["color_kind"] = kind;
  } else {
    out["colors"] = py::none();
    out["color_kind"] = py::none();
  }
  out["normal_kind"] = normal_kind_name(m.normals.kind);
  out["normals"] = normals_array(*kept, owner);
  out["source"] = source_of(format, path, m, r);
  out["library_pointers"] = kept->library_pointers;
  out["holder"] = owner;
  return out;
}

py::dict error_dict(const failure &f)
{
  py::dict e;
  e["title"] = f.error.title;
  e["message"] = f.error.explanation;
  e["path"] = f.error.file;
  e["line"] = f.error.line;
  e["item"] = f.error.item;
  e["errno"] = f.errno_value;
  return py::dict(py::arg("error") = e);
}

// A file that cannot be opened for reading is the system's refusal; one
// that is not a regular file (a FIFO, a device, a folder) is refused
// before any reader waits on it or reads without end.
std::optional<failure> open_failure(const std::string &path)
{
  failure f;
  f.error.file = path;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    f.errno_value = errno;
    f.error.explanation = std::strerror(errno);
    return f;
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  if (known && S_ISREG(st.st_mode))
    return std::nullopt;
  if (known && S_ISDIR(st.st_mode)) {
    f.errno_value = EISDIR;
    f.error.explanation = std::strerror(EISDIR);
    return f;
  }
  f.error.title = "XYZIO";
  f.error.explanation = "not a regular file";
  return f;
}

py::dict read_file(const std::string &format_name, const std::string &path,
                   const std::string &opened, const std::string &columns, unsigned threads)
{
  const format_row *format = format_named(format_name);
  if (format == nullptr)
    throw py::value_error("no format " + format_name);
  read_request request;
  request.threads = threads;
  if (columns == "xyz")
    request.columns = xyzio::colour_columns::xyz;
  else if (columns == "xyzrgb")
    request.columns = xyzio::colour_columns::xyzrgb;
  std::optional<mesh_result> read;
  {
    py::gil_scoped_release unlocked;
    if (std::optional<failure> f = open_failure(opened))
      read = std::move(*f);
    else
      read = format->read(path, request);
  }
  if (const failure *f = std::get_if<failure>(&*read))
    return error_dict(*f);
  reading &r = std::get<reading>(*read);
  auto holder = std::make_unique<mesh_holder>();
  holder->mesh = std::move(r.mesh);
  if (r.las)
    holder->grid = std::move(r.las->grid);
  const xyzio::mesh &m = holder->mesh;
  holder->library_pointers["points"] = address(m.points.xyz.data());
  holder->library_pointers["face_indices"] = address(m.faces.data.data());
  holder->library_pointers["face_offsets"] = address(m.faces.pointer.data());
  holder->library_pointers["line_indices"] = address(m.lines.data.data());
  holder->library_pointers["line_offsets"] = address(m.lines.pointer.data());
  holder->library_pointers["colors"] = address(m.colours.values.data());
  holder->library_pointers["normals"] = address(m.normals.xyz.data());
  return arrays_of(std::move(holder), *format, path, r);
}

// The arrays come checked and C-contiguous from xyzio/__init__.py: points
// float64 (n, 3), indices and offsets int32, colours float64 (n, 3 or 4),
// normals float64 (n, 3) with their kind ("per_point", "per_corner").
template <typename T>
std::vector<T> vector_of(const py::array_t<T> &a)
{
  const T *p = a.data();
  return std::vector<T>(p, p + a.size());
}

xyzio::index_list list_of(const py::array_t<int> &indices, const py::array_t<int> &offsets)
{
  xyzio::index_list list;
  list.data = vector_of(indices);
  list.pointer = vector_of(offsets);
  return list;
}

py::object write_file(const std::string &format_name, const std::string &path,
                      const py::array_t<double> &points, bool floats,
                      const py::array_t<int> &face_indices, const py::array_t<int> &face_offsets,
                      const py::array_t<int> &line_indices, const py::array_t<int> &line_offsets,
                      const py::object &colors, const std::string &color_kind,
                      const py::object &normals, const std::string &normal_kind, bool ascii,
                      bool big_endian, const std::string &pcd, double las_scale,
                      const py::object &holder)
{
  const format_row *format = format_named(format_name);
  if (format == nullptr)
    throw py::value_error("no format " + format_name);
  write_request request;
  request.ascii = ascii;
  request.big_endian = big_endian;
  request.pcd = pcd == "ascii"        ? xyzio::pcd_data::ascii
                : pcd == "compressed" ? xyzio::pcd_data::compressed
                                      : xyzio::pcd_data::binary;
  request.las_scale = las_scale;
  // holder: the capsule of the reading the mesh written is (None for
  // arrays, or when las_scale asks for a grid of its own).
  if (!holder.is_none()) {
    auto *read = static_cast<mesh_holder *>(holder.cast<py::capsule>().get_pointer());
    if (read->grid)
      request.grid = &*read->grid;
  }
  std::optional<py::array_t<double>> colour_values;
  if (!colors.is_none())
    colour_values = colors.cast<py::array_t<double>>();
  std::optional<py::array_t<double>> normal_values;
  if (!normals.is_none())
    normal_values = normals.cast<py::array_t<double>>();
  xyzio::status written;
  {
    py::gil_scoped_release unlocked;
    xyzio::mesh m;
    m.points.xyz = vector_of(points);
    m.floats = floats;
    m.faces = list_of(face_indices, face_offsets);
    m.lines = list_of(line_indices, line_offsets);
    if (colour_values) {
      m.colours.kind =
          color_kind == "bytes" ? xyzio::colour_kind::bytes : xyzio::colour_kind::reals;
      m.colours.alpha = colour_values->ndim() == 2 && colour_values->shape(1) == 4;
      m.colours.values = vector_of(*colour_values);
    }
    if (normal_values) {
      m.normals.kind = normal_kind == "per_corner" ? xyzio::normal_kind::per_corner
                                                   : xyzio::normal_kind::per_point;
      m.normals.xyz = vector_of(*normal_values);
    }
    written = format->write(m, path, request);
  }
  if (written)
    return error_dict(library_failure(*written, path));
  return py::none();
}

py::list format_table()
{
  py::list rows;
  for (const format_row &row : formats) {
    py::dict d;
    d["name"] = row.name;
    d["extensions"] = py::str(row.extensions).attr("split")();
    d["thread_count"] = row.thread_count;
    d["float_type"] = row.float_type;
    rows.append(d);
  }
  return rows;
}

// The temporaries of a write go when a signal ends the process: SIGTERM,
// SIGHUP and SIGQUIT, where they still end it (Python leaves them so),
// remove them first and then end it as before.  SIGINT stays Python's: it
// raises KeyboardInterrupt once the write has finished or failed whole.
void end_by_signal(int sig)
{
  xyzio::remove_temp_names();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void remove_temporaries_on_signals()
{
  for (int sig : { SIGTERM, SIGHUP, SIGQUIT }) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL
        && !(now.sa_flags & SA_SIGINFO)) {
      struct sigaction ours = {};
      ours.sa_handler = end_by_signal;
      sigemptyset(&ours.sa_mask);
      sigaction(sig, &ours, nullptr);
    }
  }
}

} // namespace

PYBIND11_MODULE(_xyzio, module)
{
  module.doc() = "The xyzio library's readers and writers; use the package xyzio.";
  remove_temporaries_on_signals();
  module.def(
      "live_meshes", [] { return mesh_holder::live.load(); },
      "How many readings' memory is still held by their arrays.");
  module.def("formats", &format_table, "The formats, one row each: name, extensions.");
  module.def("read", &read_file, py::arg("format"), py::arg("path"), py::arg("opened"),
             py::arg("columns"), py::arg("threads"),
             "Reads path (opened: the file checked for opening) as format; arrays or an error.");
  module.def("write", &write_file, py::arg("format"), py::arg("path"), py::arg("points"),
             py::arg("floats"), py::arg("face_indices"), py::arg("face_offsets"),
             py::arg("line_indices"), py::arg("line_offsets"), py::arg("colors"),
             py::arg("color_kind"), py::arg("normals"), py::arg("normal_kind"), py::arg("ascii"),
             py::arg("big_endian"), py::arg("pcd"), py::arg("las_scale"), py::arg("holder"),
             "Writes checked C-contiguous arrays as format; None or an error.");
}
