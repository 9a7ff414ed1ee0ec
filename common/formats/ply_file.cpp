#include "formats/ply_file.hpp"

#include "api/memory_refusal.hpp"
#include "files/atomic_file.hpp"
#include "files/file_bytes.hpp"
#include "files/huge_pages.hpp"
#include "formats/detail/byte_order.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/detail/text_records.hpp"
#include "numbers/real_text.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace xyzio {
namespace {

const std::string title = "PLY";

// ---- the header ----

enum class ptype : unsigned char { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

int size_of(ptype t)
{
  static const int sizes[] = { 1, 1, 2, 2, 4, 4, 4, 8 };
  return sizes[static_cast<int>(t)];
}

bool is_integral(ptype t)
{
  return t != ptype::float32 && t != ptype::float64;
}

bool type_named(std::string_view w, ptype &t)
{
  struct name_type {
    const char *name;
    ptype type;
  };
  static const name_type names[] = {
    { "char", ptype::int8 },       { "int8", ptype::int8 },       { "uchar", ptype::uint8 },
    { "uint8", ptype::uint8 },     { "short", ptype::int16 },     { "int16", ptype::int16 },
    { "ushort", ptype::uint16 },   { "uint16", ptype::uint16 },   { "int", ptype::int32 },
    { "int32", ptype::int32 },     { "uint", ptype::uint32 },     { "uint32", ptype::uint32 },
    { "float", ptype::float32 },   { "float32", ptype::float32 }, { "double", ptype::float64 },
    { "float64", ptype::float64 },
  };
  for (const name_type &n : names)
    if (w == n.name) {
      t = n.type;
      return true;
    }
  return false;
}

// What the reader makes of a property.
enum class role : unsigned char {
  skip,
  x,
  y,
  z,
  red,
  green,
  blue,
  alpha,
  nx,
  ny,
  nz,
  corners,
  vertex1,
  vertex2
};

struct property {
  std::string name;
  ptype type = ptype::float32; // of a list: its values
  bool list = false;
  ptype count_type = ptype::uint8;
  role use = role::skip;
};

enum class element_kind { vertex, face, edge, other };

struct element {
  std::string name;
  std::int64_t count = 0;
  std::vector<property> props;
  element_kind kind = element_kind::other;
  long line = 0;
};

struct header {
  ply_encoding encoding = ply_encoding::ascii;
  std::vector<element> elements;
  bool kind_seen[3] = {}; // a vertex, face, edge element: at most one each
  std::size_t body = 0;   // offset of the first byte after end_header's line
  long body_line = 0;
};

struct reading {
  const std::string &file;
  unsigned threads; // part_threads() of the read's options
  error fail(std::string reason, long line = 0) const
  {
    return mesh_error(title, std::move(reason), file, line);
  }
};

std::string plural_of(const element &e)
{
  switch (e.kind) {
  case element_kind::vertex:
    return "vertices";
  case element_kind::face:
    return "faces";
  case element_kind::edge:
    return "edges";
  case element_kind::other:
    break;
  }
  return e.name + " elements";
}

status read_format(text_cursor &t, header &h, const reading &r)
{
  std::string_view enc = t.word();
  std::string_view version = t.word();
  if (enc == "ascii")
    h.encoding = ply_encoding::ascii;
  else if (enc == "binary_little_endian")
    h.encoding = ply_encoding::binary_little_endian;
  else if (enc == "binary_big_endian")
    h.encoding = ply_encoding::binary_big_endian;
  else
    return r.fail("the format " + shown_word(enc)
                      + " is none of ascii, binary_little_endian, binary_big_endian",
                  t.line);
  if (version != "1.0" || !t.line_done())
    return r.fail("the format line does not end in version 1.0", t.line);
  return std::nullopt;
}

status read_element(text_cursor &t, header &h, const reading &r)
{
  element e;
  e.name = shown_word(t.word());
  e.line = t.line;
  if (e.name.empty() || !read_integer(t, e.count) || e.count < 0 || !t.line_done())
    return r.fail("an element line needs a name and a count of 0 or more", t.line);
  e.kind = e.name == "vertex" ? element_kind::vertex
           : e.name == "face" ? element_kind::face
           : e.name == "edge" ? element_kind::edge
                              : element_kind::other;
  if (e.kind != element_kind::other) {
    bool &seen = h.kind_seen[static_cast<int>(e.kind)];
    if (seen)
      return r.fail("a second " + e.name + " element", t.line);
    seen = true;
  }
  h.elements.push_back(std::move(e));
  return std::nullopt;
}

status read_property(text_cursor &t, header &h, const reading &r)
{
  if (h.elements.empty())
    return r.fail("a property before any element", t.line);
  property p;
  std::string_view w = t.word();
  if (w == "list") {
    p.list = true;
    if (!type_named(t.word(), p.count_type) || !is_integral(p.count_type))
      return r.fail("a list property needs an integer count type", t.line);
    w = t.word();
  }
  if (!type_named(w, p.type))
    return r.fail("unknown property type " + shown_word(w), t.line);
  p.name = shown_word(t.word());
  if (p.name.empty() || !t.line_done())
    return r.fail("a property line needs a type and a name", t.line);
  h.elements.back().props.push_back(std::move(p));
  return std::nullopt;
}

result<header> read_header(std::string_view bytes, const reading &r)
{
  header h;
  text_cursor t{ bytes.data(), bytes.data() + bytes.size() };
  if (t.word() != "ply" || !t.line_done())
    return r.fail("the file does not start with a line \"ply\"", 1);
  t.next_line();
  bool format_seen = false;
  while (t.at < t.end) {
    std::string_view w = t.word();
    status s;
    if (!format_seen && w != "format" && w != "comment" && w != "obj_info" && !w.empty())
      return r.fail("the line after \"ply\" is no format line", t.line);
    if (w == "format") {
      s = read_format(t, h, r);
      format_seen = true;
    } else if (w == "element") {
      s = read_element(t, h, r);
    } else if (w == "property") {
      s = read_property(t, h, r);
    } else if (w == "end_header") {
      if (!t.line_done())
        return r.fail("end_header has words after it", t.line);
      t.next_line();
      h.body = static_cast<std::size_t>(t.at - bytes.data());
      h.body_line = t.line;
      return h;
    }
    // Any other line is passed over as a comment: some writers leave out
    // the word "comment".
    if (s)
      return *s;
    t.next_line();
  }
  return r.fail("the header has no end_header line", t.line);
}

// ---- what is kept ----

struct kept {
  bool xyz_floats = true;
  colour_kind colours = colour_kind::none;
  bool alpha = false;
  bool normals = false; // nx ny nz, each a float or a double
};

bool is_texture_name(const std::string &n)
{
  return n == "u" || n == "v" || n == "s" || n == "t" || n == "texture_u" || n == "texture_v"
         || n == "texture_s" || n == "texture_t" || n == "texcoord";
}

// The mesh's dropped, each name once, found by its name: a header may
// name hundreds of thousands of elements and properties.
struct dropped_names {
  mesh &m;
  std::unordered_map<std::string, std::size_t> at; // the index in m.dropped

  void add(const std::string &what, std::int64_t count)
  {
    const auto found = at.emplace(what, m.dropped.size());
    if (found.second)
      m.dropped.push_back(dropped_part{ what, count });
    else
      m.dropped[found.first->second].count += count;
  }
};

colour_kind colour_class(ptype t)
{
  if (t == ptype::uint8)
    return colour_kind::bytes;
  if (t == ptype::float32 || t == ptype::float64)
    return colour_kind::reals;
  return colour_kind::none;
}

property *scalar_named(element &e, const char *name)
{
  for (property &p : e.props)
    if (!p.list && p.name == name)
      return &p;
  return nullptr;
}

status assign_vertex_roles(element &e, kept &k, const reading &r)
{
  const char *axes[] = { "x", "y", "z" };
  const role axis_roles[] = { role::x, role::y, role::z };
  for (int a = 0; a < 3; a++) {
    property *p = scalar_named(e, axes[a]);
    if (!p)
      return r.fail("the vertex element has no property " + std::string(axes[a]), e.line);
    p->use = axis_roles[a];
    k.xyz_floats = k.xyz_floats && p->type == ptype::float32;
  }
  property *n[] = { scalar_named(e, "nx"), scalar_named(e, "ny"), scalar_named(e, "nz") };
  k.normals = std::all_of(n, n + 3, [](const property *p) {
    return p && (p->type == ptype::float32 || p->type == ptype::float64);
  });
  if (k.normals) {
    n[0]->use = role::nx;
    n[1]->use = role::ny;
    n[2]->use = role::nz;
  }
  property *rgb[] = { scalar_named(e, "red"), scalar_named(e, "green"), scalar_named(e, "blue") };
  const char *alpha_name = "alpha";
  if (!rgb[0] || !rgb[1] || !rgb[2]) {
    // An older writers' naming.
    rgb[0] = scalar_named(e, "diffuse_red");
    rgb[1] = scalar_named(e, "diffuse_green");
    rgb[2] = scalar_named(e, "diffuse_blue");
    alpha_name = "diffuse_alpha";
  }
  if (!rgb[0] || !rgb[1] || !rgb[2])
    return std::nullopt;
  colour_kind kind = colour_class(rgb[0]->type);
  for (property *p : rgb)
    if (colour_class(p->type) != kind)
      kind = colour_kind::none;
  if (kind == colour_kind::none)
    return std::nullopt;
  k.colours = kind;
  rgb[0]->use = role::red;
  rgb[1]->use = role::green;
  rgb[2]->use = role::blue;
  property *a = scalar_named(e, alpha_name);
  if (a && colour_class(a->type) == kind) {
    a->use = role::alpha;
    k.alpha = true;
  }
  return std::nullopt;
}

void assign_roles(element &e)
{
  if (e.kind == element_kind::face) {
    for (property &p : e.props)
      if (p.list && is_integral(p.type)
          && (p.name == "vertex_indices" || p.name == "vertex_index")) {
        p.use = role::corners;
        break;
      }
  } else if (e.kind == element_kind::edge) {
    property *a = scalar_named(e, "vertex1");
    property *b = scalar_named(e, "vertex2");
    if (a && b && is_integral(a->type) && is_integral(b->type)) {
      a->use = role::vertex1;
      b->use = role::vertex2;
    }
  }
}

bool has_corners(const element &e)
{
  return std::any_of(e.props.begin(), e.props.end(),
                     [](const property &p) { return p.use == role::corners; });
}

// What the file holds that the mesh does not keep.
void name_dropped(const element &e, dropped_names &m)
{
  if (e.kind == element_kind::other) {
    m.add("element " + e.name, e.count);
    return;
  }
  bool any_kept = std::any_of(e.props.begin(), e.props.end(),
                              [](const property &p) { return p.use != role::skip; });
  if (!any_kept) {
    m.add("element " + e.name, e.count);
    return;
  }
  bool normals = false;
  bool textures = false;
  for (const property &p : e.props) {
    if (p.use != role::skip)
      continue;
    if (e.kind == element_kind::vertex && (p.name == "nx" || p.name == "ny" || p.name == "nz"))
      normals = true;
    else if (is_texture_name(p.name))
      textures = true;
    else
      m.add(e.name + " property " + p.name, e.count);
  }
  // Counted once per element, not per axis.
  if (normals)
    m.add("normals", e.count);
  if (textures)
    m.add(e.kind == element_kind::vertex ? "texture coordinates" : e.name + " texture coordinates",
          e.count);
}

// ---- the values, as the body holds them ----

double load_real(ptype t, const char *p, bool swap)
{
  switch (t) {
  case ptype::int8:
    return load<std::int8_t>(p, swap);
  case ptype::uint8:
    return load<std::uint8_t>(p, swap);
  case ptype::int16:
    return load<std::int16_t>(p, swap);
  case ptype::uint16:
    return load<std::uint16_t>(p, swap);
  case ptype::int32:
    return load<std::int32_t>(p, swap);
  case ptype::uint32:
    return load<std::uint32_t>(p, swap);
  case ptype::float32:
    return load<float>(p, swap);
  case ptype::float64:
    return load<double>(p, swap);
  }
  return 0;
}

std::int64_t load_integer(ptype t, const char *p, bool swap)
{
  switch (t) {
  case ptype::int8:
    return load<std::int8_t>(p, swap);
  case ptype::uint8:
    return load<std::uint8_t>(p, swap);
  case ptype::int16:
    return load<std::int16_t>(p, swap);
  case ptype::uint16:
    return load<std::uint16_t>(p, swap);
  case ptype::int32:
    return load<std::int32_t>(p, swap);
  case ptype::uint32:
    return load<std::uint32_t>(p, swap);
  default:
    break;
  }
  return 0;
}

// Where a vertex's normal starts among its values (sink::slots).
const int normal_slot = static_cast<int>(role::nx) - static_cast<int>(role::x);

// Where each record's values go, for every encoding.
struct sink {
  sink(mesh &into, std::int64_t points) : m(into), point_num(points) {}

  mesh &m;
  std::int64_t point_num; // as the header declares
  std::int64_t short_faces = 0;
  bool joining = false;     // the last edge ended a polyline that may go on
  double slots[10] = {};    // x y z r g b a nx ny nz of the vertex being read
  std::vector<int> corners; // of the face being read

  // A reference checked against the points the header declares.
  bool refers(std::int64_t v) const { return v >= 0 && v < point_num; }
};

void end_vertex(sink &s, const kept &k)
{
  s.m.points.xyz.insert(s.m.points.xyz.end(), s.slots, s.slots + 3);
  if (k.colours != colour_kind::none)
    s.m.colours.values.insert(s.m.colours.values.end(), s.slots + 3, s.slots + (k.alpha ? 7 : 6));
  if (k.normals)
    s.m.normals.xyz.insert(s.m.normals.xyz.end(), s.slots + normal_slot, s.slots + normal_slot + 3);
}

void end_face(sink &s)
{
  if (s.corners.size() < 3) {
    s.short_faces++;
    return;
  }
  s.m.faces.data.insert(s.m.faces.data.end(), s.corners.begin(), s.corners.end());
  s.m.faces.pointer.push_back(static_cast<int>(s.m.faces.data.size()));
}

void add_edge(sink &s, int a, int b)
{
  index_list &l = s.m.lines;
  if (s.joining && !l.data.empty() && l.data.back() == a) {
    l.data.push_back(b);
    l.pointer.back() = static_cast<int>(l.data.size());
    return;
  }
  l.data.push_back(a);
  l.data.push_back(b);
  l.pointer.push_back(static_cast<int>(l.data.size()));
  s.joining = true;
}

int slot_of(role r)
{
  return static_cast<int>(r) - static_cast<int>(role::x);
}

// ---- binary ----

// A record read whole, in either encoding: a vertex or face kept, an edge
// (ends given) checked and joined to the lines.
template <typename body>
status end_record(body &b, const element &e, const kept &k, sink &s, std::int64_t item,
                  const std::int64_t *ends)
{
  if (e.kind == element_kind::vertex) {
    end_vertex(s, k);
  } else if (e.kind == element_kind::face) {
    end_face(s);
  } else if (ends) {
    for (int j = 0; j < 2; j++)
      if (!s.refers(ends[j]))
        return b.fail_here(corner_refers_outside("edge", item, j + 1, ends[j], s.point_num));
    add_edge(s, static_cast<int>(ends[0]), static_cast<int>(ends[1]));
  }
  return std::nullopt;
}

struct binary_body {
  const char *first; // the start of the file, for the offsets in messages
  const char *at;
  const char *end;
  bool swap;
  const reading &r;
  const file_bytes *file = nullptr; // gives back the pages a large copy is done with

  std::size_t left() const { return static_cast<std::size_t>(end - at); }
  error fail_here(const std::string &reason) const
  {
    return r.fail("at byte " + count_text(at - first) + ": " + reason);
  }
};

// Bytes of a record without its lists' values: a fixed record's size, or
// the least a record with lists takes.
std::size_t least_size(const element &e)
{
  std::size_t n = 0;
  for (const property &p : e.props)
    n += static_cast<std::size_t>(size_of(p.list ? p.count_type : p.type));
  return n;
}

bool has_lists(const element &e)
{
  return std::any_of(e.props.begin(), e.props.end(), [](const property &p) { return p.list; });
}

error truncated(const binary_body &b, const element &e, std::int64_t done)
{
  return b.fail_here("the file ends after " + count_text(done) + " of " + count_text(e.count) + " "
                     + plural_of(e));
}

// n records of record bytes each from b.at, cut into ranges copied on
// several threads: copy(first, last) for each range [first, last), the
// range's bytes given back to the file once copied, so that a large file
// is not held whole.  b.at is left where it was.
void copy_in_parts(const binary_body &b, std::size_t n, std::size_t record,
                   const std::function<void(std::size_t, std::size_t)> &copy)
{
  const unsigned threads = b.r.threads;
  const std::size_t parts = std::min(n, parts_for(n * record, threads));
  run_parts(parts, threads, [&](std::size_t part) {
    const std::size_t first = n * part / parts, last = n * (part + 1) / parts;
    copy(first, last);
    if (b.file)
      b.file->done_with({ b.at + first * record, (last - first) * record });
  });
}

// Where a kept value is in a vertex record.
struct place {
  std::size_t offset;
  ptype type;
  int slot;
};

// A file read on one thread is given back this many bytes at a time.
constexpr std::size_t run_bytes = std::size_t{ 4 } << 20;

// Fewer bytes of an element are copied on one thread (worth_threads).
constexpr std::size_t threaded_least_bytes = std::size_t{ 64 } << 20;

// Whether records of bytes in all are copied on threads: only when there
// are several, and bytes enough that the threads gain more than they
// cost (measured on 15 processors: the 1M-point binary PLY, 24 MB of
// points and 26 MB of faces, read in 0.031 s on one thread and 0.034 s
// on all; the 10M one in 0.30 s and 0.16 s).
bool worth_threads(const binary_body &b, std::size_t bytes)
{
  return b.r.threads > 1 && bytes >= threaded_least_bytes;
}

// W values of each of count records of stride bytes from records, value
// c of a record being load(record, c), appended to out.
template <std::size_t W, typename Load>
void append_records(std::vector<double> &out, const char *records, std::size_t stride,
                    std::size_t count, const Load &load)
{
  append_made(out, W * count,
              [&](std::size_t i) { return load(records + stride * (i / W), i % W); });
}

// Vertices of a fixed layout on one thread: the values appended a run of
// records at a time, each widened to a double as it is written, written
// once; each run's bytes then given back to the file.
void append_vertices(binary_body &b, const std::vector<place> &places, std::size_t stride,
                     std::size_t n, const kept &k, sink &s)
{
  std::size_t off[10] = {};
  ptype type[10] = {};
  for (const place &pl : places) {
    off[pl.slot] = pl.offset;
    type[pl.slot] = pl.type;
  }
  const std::size_t channels = k.alpha ? 4 : 3;
  const bool colours = k.colours != colour_kind::none;
  std::vector<double> &xyz = s.m.points.xyz;
  std::vector<double> &rgb = s.m.colours.values;
  std::vector<double> &normals = s.m.normals.xyz;
  xyz = reserved_vector<double>(3 * n);
  if (colours)
    rgb = reserved_vector<double>(channels * n);
  if (k.normals)
    normals = reserved_vector<double>(3 * n);
  const bool swap = b.swap;
  const auto all_of = [&](ptype t) { return type[0] == t && type[1] == t && type[2] == t; };
  const bool doubles = !swap && all_of(ptype::float64), floats = !swap && all_of(ptype::float32);
  const auto as_double = [&](const char *r, std::size_t c) {
    double v;
    std::memcpy(&v, r + off[c], sizeof v);
    return v;
  };
  const auto as_float = [&](const char *r, std::size_t c) {
    float v;
    std::memcpy(&v, r + off[c], sizeof v);
    return static_cast<double>(v);
  };
  const auto any_xyz = [&](const char *r, std::size_t c) {
    return load_real(type[c], r + off[c], swap);
  };
  const auto any_colour = [&](const char *r, std::size_t c) {
    return load_real(type[3 + c], r + off[3 + c], swap);
  };
  const auto any_normal = [&](const char *r, std::size_t c) {
    const std::size_t at = static_cast<std::size_t>(normal_slot) + c;
    return load_real(type[at], r + off[at], swap);
  };
  const std::size_t run = std::max<std::size_t>(1, run_bytes / stride);
  for (std::size_t first = 0; first < n; first += run) {
    const std::size_t count = std::min(run, n - first);
    const char *records = b.at + stride * first;
    if (doubles)
      append_records<3>(xyz, records, stride, count, as_double);
    else if (floats)
      append_records<3>(xyz, records, stride, count, as_float);
    else
      append_records<3>(xyz, records, stride, count, any_xyz);
    if (colours && channels == 4)
      append_records<4>(rgb, records, stride, count, any_colour);
    else if (colours)
      append_records<3>(rgb, records, stride, count, any_colour);
    if (k.normals)
      append_records<3>(normals, records, stride, count, any_normal);
    if (b.file)
      b.file->done_with({ records, stride * count });
  }
  b.at += stride * n;
}

// Vertices of a fixed layout: each kept value copied from its place in
// the record, ranges of records on several threads (on one, appended).
void read_vertices_fixed(binary_body &b, const element &e, const kept &k, sink &s)
{
  std::vector<place> places;
  std::size_t offset = 0;
  for (const property &p : e.props) {
    if (p.use != role::skip)
      places.push_back(place{ offset, p.type, slot_of(p.use) });
    offset += static_cast<std::size_t>(size_of(p.type));
  }
  const std::size_t stride = offset;
  const std::size_t n = static_cast<std::size_t>(e.count);
  if (!worth_threads(b, n * stride)) {
    append_vertices(b, places, stride, n, k, s);
    return;
  }
  const std::size_t channels = k.alpha ? 4 : 3;
  s.m.points.xyz = zeros_for_threads<double>(3 * n, b.r.threads);
  double *xyz = s.m.points.xyz.data();
  double *rgb = nullptr;
  if (k.colours != colour_kind::none) {
    s.m.colours.values = zeros_for_threads<double>(channels * n, b.r.threads);
    rgb = s.m.colours.values.data();
  }
  double *normals = nullptr;
  if (k.normals) {
    s.m.normals.xyz = zeros_for_threads<double>(3 * n, b.r.threads);
    normals = s.m.normals.xyz.data();
  }
  const char *records = b.at;
  // Doubles x, y, z alone in the machine's order: one block.
  const bool block = stride == 24 && !b.swap && places.size() == 3
                     && places[0].type == ptype::float64 && places[1].type == ptype::float64
                     && places[2].type == ptype::float64 && places[0].slot == 0
                     && places[1].slot == 1 && places[2].slot == 2;
  const bool swap = b.swap;
  copy_in_parts(b, n, stride, [&](std::size_t first, std::size_t last) {
    if (block) {
      std::memcpy(xyz + 3 * first, records + 24 * first, 24 * (last - first));
      return;
    }
    const char *rec = records + stride * first;
    for (std::size_t i = first; i < last; i++, rec += stride)
      for (const place &pl : places) {
        double v = load_real(pl.type, rec + pl.offset, swap);
        if (pl.slot < 3)
          xyz[3 * i + static_cast<std::size_t>(pl.slot)] = v;
        else if (pl.slot < normal_slot)
          rgb[channels * i + static_cast<std::size_t>(pl.slot - 3)] = v;
        else
          normals[3 * i + static_cast<std::size_t>(pl.slot - normal_slot)] = v;
      }
  });
  b.at += stride * n;
}

// Whether the face at p has first corners, each a point there.
template <typename C, typename I>
bool face_fits(const char *p, bool swap, std::int64_t first, std::uint64_t points)
{
  if (static_cast<std::int64_t>(load<C>(p, swap)) != first)
    return false;
  for (std::int64_t j = 0; j < first; j++)
    if (static_cast<std::uint64_t>(load<I>(p + sizeof(C) + sizeof(I) * j, swap)) >= points)
      return false;
  return true;
}

// Of the n faces of record bytes each at records, those the strided copy
// makes room for: none from the first of the ranges it would copy (or of
// the runs of run_bytes) whose first face does not fit the layout (the
// copy stops there), so that garbage after a sound first face costs no
// memory, on one thread as on many.
template <typename C, typename I>
std::size_t faces_room(const char *records, std::size_t n, std::size_t record, bool swap,
                       std::int64_t first, std::uint64_t points, unsigned threads)
{
  // A face looked at for each range, and for each run_bytes of faces on
  // any number of threads.
  const std::size_t runs = n * record / run_bytes + 1;
  const std::size_t parts = std::min(n, std::max(parts_for(n * record, threads), runs));
  for (std::size_t part = 0; part < parts; part++) {
    const std::size_t k = n * part / parts;
    if (!face_fits<C, I>(records + record * k, swap, first, points))
      return k;
  }
  return n;
}

// Where the faces first differ from the layout, or refer to a point not
// there: the face (count when none) and, for a reference, its corner.
struct face_stop {
  std::size_t face;
  std::size_t corner; // 0: the count differs
  std::int64_t value;
};

// Faces of first corners each, record bytes apart from records.
struct face_layout {
  const char *records;
  std::size_t record;
  std::int64_t first;
  std::uint64_t points;
  bool swap;
};

// The count faces on one thread: references and offsets appended a run of
// faces at a time, each written once as it is checked; the first face out
// of the layout noted in earliest, where the appending stops (what was
// appended past it is cut off by the caller).  N is the corners of a face
// when known at compile time, else 0 and n gives them.
template <typename C, typename I, std::size_t N>
void append_faces(binary_body &b, const face_layout &l, std::size_t count, std::size_t n,
                  index_list &f, face_stop &earliest)
{
  const std::size_t corners = N > 0 ? N : n;
  const std::size_t cs = sizeof(C), is = sizeof(I);
  f.data = reserved_vector<int>(count * corners);
  f.pointer = reserved_vector<int>(count + 1);
  f.pointer.push_back(0);
  const std::size_t run = std::max<std::size_t>(1, run_bytes / l.record);
  for (std::size_t from = 0; from < count && earliest.face == count; from += run) {
    const std::size_t faces = std::min(run, count - from);
    const char *records = l.records + l.record * from;
    std::size_t stopped = faces; // the run's first face out of the layout
    face_stop here{ count, 0, 0 };
    append_made(f.data, faces * corners, [&](std::size_t i) {
      const std::size_t k = i / corners, j = i % corners;
      const char *p = records + l.record * k;
      if (j == 0 && static_cast<std::int64_t>(load<C>(p, l.swap)) != l.first && k < stopped) {
        stopped = k;
        here = face_stop{ from + k, 0, 0 };
      }
      const std::int64_t v = static_cast<std::int64_t>(load<I>(p + cs + is * j, l.swap));
      if (static_cast<std::uint64_t>(v) >= l.points && k < stopped) {
        stopped = k;
        here = face_stop{ from + k, j + 1, v };
      }
      return static_cast<int>(v);
    });
    append_made(f.pointer, faces,
                [&](std::size_t k) { return static_cast<int>((from + k + 1) * corners); });
    if (stopped < faces)
      earliest = here;
    if (b.file)
      b.file->done_with({ records, l.record * faces });
  }
}

template <typename C, typename I>
void copy_faces(binary_body &b, const char *records, std::uint64_t record, std::int64_t first,
                std::uint64_t points, std::size_t count, index_list &f, face_stop &earliest);

// Faces that hold the corner list alone, the common layout: count and
// indices read in a tight loop of the declared types.
// The first faces that have as many corners as the first face, when the
// bytes can hold them all so: copied into arrays sized once, ranges of
// faces on several threads, with no check of the count but one
// comparison.  Returns the faces read; b.at is left after them.
template <typename C, typename I>
std::int64_t read_faces_strided(binary_body &b, const element &e, sink &s, status &failure)
{
  const std::size_t cs = sizeof(C), is = sizeof(I);
  if (e.count == 0 || b.left() < cs)
    return 0;
  const std::int64_t first = static_cast<std::int64_t>(load<C>(b.at, b.swap));
  const std::uint64_t record =
      cs + static_cast<std::uint64_t>(std::max<std::int64_t>(first, 0)) * is;
  if (first < 3 || static_cast<std::uint64_t>(e.count) > b.left() / record
      || e.count * first > INT_MAX)
    return 0;
  index_list &f = s.m.faces;
  const std::size_t n = static_cast<std::size_t>(first);
  const std::uint64_t points = static_cast<std::uint64_t>(s.point_num);
  const char *records = b.at;
  const bool swap = b.swap;
  const std::size_t count =
      faces_room<C, I>(records, static_cast<std::size_t>(e.count), static_cast<std::size_t>(record),
                       swap, first, points, b.r.threads);
  if (count == 0)
    return 0;
  face_stop earliest{ count, 0, 0 };
  if (!worth_threads(b, count * record)) {
    const face_layout layout{ records, record, first, points, swap };
    if (n == 3)
      append_faces<C, I, 3>(b, layout, count, n, f, earliest);
    else
      append_faces<C, I, 0>(b, layout, count, n, f, earliest);
  } else {
    copy_faces<C, I>(b, records, record, first, points, count, f, earliest);
  }
  const std::size_t k = earliest.face;
  b.at = records + record * k;
  if (earliest.corner > 0)
    failure = b.fail_here(corner_refers_outside("face", static_cast<std::int64_t>(k),
                                                static_cast<std::int64_t>(earliest.corner),
                                                earliest.value, s.point_num));
  f.data.resize(k * n);
  f.pointer.resize(k + 1);
  return static_cast<std::int64_t>(k);
}

template <typename C, typename I>
void copy_faces(binary_body &b, const char *records, std::uint64_t record, std::int64_t first,
                std::uint64_t points, std::size_t count, index_list &f, face_stop &earliest)
{
  const std::size_t cs = sizeof(C), is = sizeof(I);
  const std::size_t n = static_cast<std::size_t>(first);
  const bool swap = b.swap;
  f.data = zeros_for_threads<int>(count * n, b.r.threads);
  f.pointer = zeros_for_threads<int>(count + 1, b.r.threads);
  int *data = f.data.data();
  int *pointer = f.pointer.data();
  using stop = face_stop;
  std::mutex stops_lock;
  copy_in_parts(b, count, record, [&](std::size_t from, std::size_t to) {
    const char *p = records + record * from;
    int *out = data + n * from;
    for (std::size_t k = from; k < to; k++) {
      stop here{ k, 0, 0 };
      bool stopped = static_cast<std::int64_t>(load<C>(p, swap)) != first;
      p += cs;
      for (std::size_t j = 0; j < n && !stopped; j++, p += is) {
        const std::int64_t v = static_cast<std::int64_t>(load<I>(p, swap));
        if (static_cast<std::uint64_t>(v) >= points) {
          here = stop{ k, j + 1, v };
          stopped = true;
        }
        out[j] = static_cast<int>(v);
      }
      if (stopped) {
        std::lock_guard<std::mutex> lock(stops_lock);
        if (here.face < earliest.face)
          earliest = here;
        return;
      }
      out += n;
      pointer[k + 1] = static_cast<int>((k + 1) * n);
    }
  });
}

template <typename C, typename I>
status read_faces_tight(binary_body &b, const element &e, sink &s)
{
  index_list &f = s.m.faces;
  const std::size_t cs = sizeof(C), is = sizeof(I);
  status failure;
  const std::int64_t done = read_faces_strided<C, I>(b, e, s, failure);
  if (failure)
    return failure;
  for (std::int64_t k = done; k < e.count; k++) {
    if (b.left() < cs)
      return truncated(b, e, k);
    std::int64_t n = static_cast<std::int64_t>(load<C>(b.at, b.swap));
    if (n < 0)
      return b.fail_here("face " + std::to_string(k) + " has a negative count of corners");
    if (static_cast<std::uint64_t>(n) > (b.left() - cs) / is)
      return b.fail_here("the list of face " + std::to_string(k) + " (" + count_text(n)
                         + " corners) runs past the end of the file");
    const char *p = b.at + cs;
    if (n < 3) {
      s.short_faces++;
      b.at = p + is * static_cast<std::size_t>(n);
      continue;
    }
    for (std::int64_t j = 0; j < n; j++, p += is) {
      std::int64_t v = static_cast<std::int64_t>(load<I>(p, b.swap));
      if (!s.refers(v))
        return b.fail_here(corner_refers_outside("face", k, j + 1, v, s.point_num));
      f.data.push_back(static_cast<int>(v));
    }
    if (f.data.size() > static_cast<std::size_t>(INT_MAX))
      return b.fail_here("more than 2,147,483,647 face corners");
    f.pointer.push_back(static_cast<int>(f.data.size()));
    b.at = p;
  }
  return std::nullopt;
}

template <typename C>
status read_faces_tight_by_index(binary_body &b, const element &e, ptype it, sink &s)
{
  switch (it) {
  case ptype::int8:
    return read_faces_tight<C, std::int8_t>(b, e, s);
  case ptype::uint8:
    return read_faces_tight<C, std::uint8_t>(b, e, s);
  case ptype::int16:
    return read_faces_tight<C, std::int16_t>(b, e, s);
  case ptype::uint16:
    return read_faces_tight<C, std::uint16_t>(b, e, s);
  case ptype::int32:
    return read_faces_tight<C, std::int32_t>(b, e, s);
  default:
    return read_faces_tight<C, std::uint32_t>(b, e, s);
  }
}

status read_faces_alone(binary_body &b, const element &e, sink &s)
{
  const property &p = e.props.front();
  switch (p.count_type) {
  case ptype::int8:
    return read_faces_tight_by_index<std::int8_t>(b, e, p.type, s);
  case ptype::uint8:
    return read_faces_tight_by_index<std::uint8_t>(b, e, p.type, s);
  case ptype::int16:
    return read_faces_tight_by_index<std::int16_t>(b, e, p.type, s);
  case ptype::uint16:
    return read_faces_tight_by_index<std::uint16_t>(b, e, p.type, s);
  case ptype::int32:
    return read_faces_tight_by_index<std::int32_t>(b, e, p.type, s);
  default:
    return read_faces_tight_by_index<std::uint32_t>(b, e, p.type, s);
  }
}

// Any other layout, a value at a time.
status read_records_binary(binary_body &b, const element &e, const kept &k, sink &s)
{
  for (std::int64_t item = 0; item < e.count; item++) {
    s.corners.clear();
    std::int64_t ends[2] = { 0, 0 };
    bool is_edge = false;
    for (const property &p : e.props) {
      const std::size_t size = static_cast<std::size_t>(size_of(p.list ? p.count_type : p.type));
      if (b.left() < size)
        return truncated(b, e, item);
      if (!p.list) {
        if (p.use == role::vertex1 || p.use == role::vertex2) {
          ends[p.use == role::vertex2] = load_integer(p.type, b.at, b.swap);
          is_edge = true;
        } else if (p.use != role::skip)
          s.slots[slot_of(p.use)] = load_real(p.type, b.at, b.swap);
        b.at += size;
        continue;
      }
      std::int64_t n = load_integer(p.count_type, b.at, b.swap);
      b.at += size;
      const std::size_t is = static_cast<std::size_t>(size_of(p.type));
      if (n < 0 || static_cast<std::uint64_t>(n) > b.left() / is)
        return b.fail_here("the list " + p.name + " of " + e.name + " " + std::to_string(item)
                           + " (" + count_text(n) + " values) runs past the end of the file");
      if (p.use == role::corners)
        for (std::int64_t j = 0; j < n; j++) {
          std::int64_t v = load_integer(p.type, b.at + is * static_cast<std::size_t>(j), b.swap);
          if (!s.refers(v))
            return b.fail_here(corner_refers_outside("face", item, j + 1, v, s.point_num));
          s.corners.push_back(static_cast<int>(v));
        }
      b.at += is * static_cast<std::size_t>(n);
    }
    if (status st = end_record(b, e, k, s, item, is_edge ? ends : nullptr))
      return st;
  }
  return std::nullopt;
}

status read_element_binary(binary_body &b, const element &e, const kept &k, sink &s)
{
  // Records of no properties take no bytes, however many the header
  // declares.
  if (e.props.empty())
    return std::nullopt;
  const std::size_t least = least_size(e);
  // Refused before anything is allocated: more records than the bytes
  // that remain can hold.
  if (least > 0 && static_cast<std::uint64_t>(e.count) > b.left() / least) {
    if (!has_lists(e))
      return truncated(b, e, static_cast<std::int64_t>(b.left() / least));
    return b.fail_here("the header declares " + count_text(e.count) + " " + plural_of(e)
                       + ", more than the " + count_text(static_cast<std::int64_t>(b.left()))
                       + " bytes that remain can hold");
  }
  if (e.kind == element_kind::vertex && !has_lists(e)) {
    read_vertices_fixed(b, e, k, s);
    return std::nullopt;
  }
  if (e.kind == element_kind::face && e.props.size() == 1 && e.props[0].use == role::corners)
    return read_faces_alone(b, e, s);
  if (!has_lists(e) && e.kind == element_kind::other) {
    b.at += least * static_cast<std::size_t>(e.count);
    return std::nullopt;
  }
  return read_records_binary(b, e, k, s);
}

// ---- ASCII ----

struct text_body {
  text_cursor t;
  const reading &r;
  error fail_here(const std::string &reason) const { return r.fail(reason, t.line); }
};

// The next line that is not blank; false at the end.
bool next_record_line(text_cursor &t)
{
  while (t.at < t.end) {
    if (!t.line_done())
      return true;
    t.next_line();
  }
  return false;
}

bool integer_in_range(ptype t, std::int64_t v)
{
  switch (t) {
  case ptype::int8:
    return v >= INT8_MIN && v <= INT8_MAX;
  case ptype::uint8:
    return v >= 0 && v <= UINT8_MAX;
  case ptype::int16:
    return v >= INT16_MIN && v <= INT16_MAX;
  case ptype::uint16:
    return v >= 0 && v <= UINT16_MAX;
  case ptype::int32:
    return v >= INT32_MIN && v <= INT32_MAX;
  case ptype::uint32:
    return v >= 0 && v <= static_cast<std::int64_t>(UINT32_MAX);
  default:
    break;
  }
  return false;
}

const char *type_name(ptype t)
{
  static const char *names[] = { "char", "uchar", "short", "ushort",
                                 "int",  "uint",  "float", "double" };
  return names[static_cast<int>(t)];
}

// A real of type t at the cursor (which stays), read as a float for a
// float property.
real_read typed_real(const text_cursor &c, ptype t, double &out)
{
  if (t != ptype::float32)
    return read_real(c.at, c.end, out);
  float f = 0;
  const real_read rr = read_real(c.at, c.end, f);
  out = f;
  return rr;
}

// Whether a value's text ends at p: the end, a blank or the line's end.
bool value_ends(const text_cursor &c, const char *p)
{
  return p == c.end || is_white(*p);
}

// One value of type t as a double; an error names what is wrong.
status text_value(text_body &b, ptype t, double &out, bool coordinate, std::int64_t item,
                  const element &e, const property &p)
{
  text_cursor &c = b.t;
  c.skip_blanks();
  if (c.at == c.end || *c.at == '\n')
    return b.fail_here(e.name + " " + std::to_string(item) + " ends before its property " + p.name);
  if (is_integral(t)) {
    std::int64_t v = 0;
    const char *start = c.at;
    if (!read_integer(c, v) || !integer_in_range(t, v)) {
      c.at = start;
      return b.fail_here(shown_word(c.word()) + " is no " + type_name(t) + " value");
    }
    out = static_cast<double>(v);
    return std::nullopt;
  }
  const real_read rr = typed_real(c, t, out);
  if (rr.status == real_status::no_number || !value_ends(c, rr.end))
    return b.fail_here(shown_word(c.word()) + " is no " + type_name(t) + " value");
  if (rr.status == real_status::out_of_range && coordinate)
    return b.fail_here("point " + std::to_string(item) + " has a coordinate that is not finite");
  if (rr.status == real_status::out_of_range)
    return b.fail_here(shown_word(c.word()) + " is beyond the range of " + type_name(t));
  c.at = rr.end;
  return std::nullopt;
}

// One record's values: a vertex's to s.slots, a face's corners to
// s.corners; an edge checked and joined to the lines.
status text_record(text_body &b, const element &e, std::int64_t item, sink &s)
{
  s.corners.clear();
  std::int64_t ends[2] = { 0, 0 };
  bool is_edge = false;
  for (const property &p : e.props) {
    double v = 0;
    if (!p.list) {
      bool coordinate = p.use == role::x || p.use == role::y || p.use == role::z;
      if (status st = text_value(b, p.type, v, coordinate, item, e, p))
        return st;
      if (p.use == role::vertex1 || p.use == role::vertex2) {
        ends[p.use == role::vertex2] = static_cast<std::int64_t>(v);
        is_edge = true;
      } else if (p.use != role::skip) {
        s.slots[slot_of(p.use)] = v;
      }
      continue;
    }
    if (status st = text_value(b, p.count_type, v, false, item, e, p))
      return st;
    if (v < 0)
      return b.fail_here("the list " + p.name + " has a negative count");
    const std::int64_t n = static_cast<std::int64_t>(v);
    for (std::int64_t j = 0; j < n; j++) {
      if (status st = text_value(b, p.type, v, false, item, e, p))
        return st;
      if (p.use != role::corners)
        continue;
      std::int64_t ref = static_cast<std::int64_t>(v);
      if (!s.refers(ref))
        return b.fail_here(corner_refers_outside("face", item, j + 1, ref, s.point_num));
      s.corners.push_back(static_cast<int>(ref));
    }
  }
  if (!b.t.line_done())
    return b.fail_here(e.name + " " + std::to_string(item) + " has more values than its "
                       + std::to_string(e.props.size()) + " properties");
  if (is_edge)
    return end_record(b, e, kept{}, s, item, ends);
  return std::nullopt;
}

// One value of type t, as text_value reads it; false, with no message,
// where text_value would refuse it.
bool quick_value(text_cursor &c, ptype t, double &out)
{
  c.skip_blanks();
  if (is_integral(t)) {
    std::int64_t v = 0;
    if (!read_integer(c, v) || !integer_in_range(t, v))
      return false;
    out = static_cast<double>(v);
    return true;
  }
  const real_read rr = typed_real(c, t, out);
  if (rr.status != real_status::ok || !value_ends(c, rr.end))
    return false;
  c.at = rr.end;
  return true;
}

// A vertex or face record as text_record reads it, by a shorter way:
// false for anything out of the ordinary (an edge, a list that is no face's
// corners, a value text_record refuses), which text_record then reads
// again from the record's start to say what is wrong.  A face's corners
// go to corners, n of them (at most quick_corners).
constexpr std::int64_t quick_corners = 255;

bool quick_record(text_cursor &c, const element &e, sink &s, int *corners, std::size_t &n)
{
  n = 0;
  for (const property &p : e.props) {
    double v = 0;
    if (!p.list) {
      if (!quick_value(c, p.type, v))
        return false;
      if (p.use >= role::x && p.use <= role::nz)
        s.slots[slot_of(p.use)] = v;
      else if (p.use != role::skip)
        return false;
      continue;
    }
    std::int64_t count = 0;
    if (p.use != role::corners || !read_integer(c, count) || !integer_in_range(p.count_type, count)
        || count < 0 || count > quick_corners)
      return false;
    for (std::int64_t j = 0; j < count; j++) {
      std::int64_t ref = 0;
      if (!read_integer(c, ref) || !integer_in_range(p.type, ref) || !s.refers(ref))
        return false;
      corners[j] = static_cast<int>(ref);
    }
    n = static_cast<std::size_t>(count);
  }
  return c.line_done();
}

// Where each element's records start among the body's records (a count
// that lies is held at what an int64 holds), and where the last ends.
std::vector<std::int64_t> record_starts(const std::vector<element> &elements)
{
  std::vector<std::int64_t> starts;
  std::int64_t at = 0;
  for (const element &e : elements) {
    starts.push_back(at);
    at = e.count > INT64_MAX - at ? INT64_MAX : at + e.count;
  }
  starts.push_back(at);
  return starts;
}

// The body as the header lays it out, and what is made of it.
struct text_layout {
  const std::vector<element> &elements;
  std::vector<std::int64_t> starts; // of each element's records, and the end
  const kept &k;
  const reading &r;
  std::int64_t vertex_start = 0; // records
  std::int64_t face_start = 0;
  std::int64_t face_end = 0; // records, past the last face the header declares
};

// What one part found.
struct text_part {
  status failure;
  long more_line = 0;  // of a record after the last element, when the part holds one
  bool paused = false; // at a sound vertex past the arrays (points_made_first)
  face_part faces;
  std::int64_t short_faces = 0;
};

// A vertex (its values in s.slots) or face (its n corners) just read by
// the part, to its place.
status keep_text_record(text_body &b, const element &e, std::int64_t item, const kept &k,
                        const sink &s, const int *corners, std::size_t n, text_part &out)
{
  mesh &m = s.m;
  if (e.kind == element_kind::vertex) {
    const std::size_t i = static_cast<std::size_t>(item);
    std::copy(s.slots, s.slots + 3, m.points.xyz.data() + 3 * i);
    if (k.colours != colour_kind::none) {
      const std::size_t channels = k.alpha ? 4 : 3;
      std::copy(s.slots + 3, s.slots + 3 + channels, m.colours.values.data() + channels * i);
    }
    if (k.normals)
      std::copy(s.slots + normal_slot, s.slots + normal_slot + 3, m.normals.xyz.data() + 3 * i);
  } else if (e.kind == element_kind::face) {
    if (n < 3) {
      out.short_faces++;
      return std::nullopt;
    }
    if (out.faces.corners + static_cast<std::int64_t>(n) > INT_MAX)
      return b.fail_here("more than 2,147,483,647 face corners");
    keep_face(m.faces, out.faces, item, corners, n);
  }
  return std::nullopt;
}

// The records of one part, each to its place in s.m (edges joined in
// order: a body with edges is read as one part); point_room the vertices
// record_room finds room for.
void read_text_part(const text_layout &l, const record_part &part, sink &s, text_part &out,
                    std::int64_t point_room)
{
  text_body b{ part.cursor(), l.r };
  const std::int64_t room = static_cast<std::int64_t>(s.m.points.xyz.size() / 3);
  std::size_t e = 0;
  const std::int64_t last = l.starts.back();
  for (std::int64_t k = part.first_record; next_record_line(b.t); k++) {
    if (k >= last) {
      out.more_line = b.t.line;
      return;
    }
    while (k >= l.starts[e + 1])
      e++;
    const element &el = l.elements[e];
    const std::int64_t item = k - l.starts[e];
    const char *start = b.t.at;
    int quick[quick_corners];
    const int *corners = quick;
    std::size_t n = 0;
    if (!quick_record(b.t, el, s, quick, n)) {
      b.t.at = start;
      if (status st = text_record(b, el, item, s)) {
        out.failure = std::move(st);
        return;
      }
      corners = s.corners.data();
      n = s.corners.size();
    }
    // Past the arrays: paused, or past the room, where a record before it
    // is refused (record_room).
    if (el.kind == element_kind::vertex && item >= room) {
      out.paused = item < point_room;
      return;
    }
    if (status st = keep_text_record(b, el, item, l.k, s, corners, n, out)) {
      out.failure = std::move(st);
      return;
    }
    b.t.next_line();
  }
}

std::int64_t clamp(std::int64_t v, std::int64_t low, std::int64_t high)
{
  return std::max(low, std::min(v, high));
}

// Of the count records of element e from record first on, those the
// arrays make room for (record_room), a record taking least bytes at
// least: two a value.
std::int64_t element_room(const text_layout &l, const std::vector<record_part> &parts,
                          const element &e, std::int64_t first, std::int64_t count,
                          std::size_t least, const sink &s)
{
  sink scratch(s.m, s.point_num);
  return record_room(parts, first, count, least, 0, [&](std::int64_t k, text_cursor t) {
    text_body b{ t, l.r };
    return !text_record(b, e, k - first, scratch);
  });
}

const element &element_of(const text_layout &l, element_kind kind)
{
  return *std::find_if(l.elements.begin(), l.elements.end(),
                       [kind](const element &x) { return x.kind == kind; });
}

// Each part's faces, as the parts start.
std::vector<text_part> part_faces(const text_layout &l, const std::vector<record_part> &parts)
{
  std::vector<text_part> out(parts.size());
  for (std::size_t i = 0; i < parts.size(); i++) {
    const std::int64_t a = clamp(parts[i].first_record, l.face_start, l.face_end);
    const std::int64_t b =
        clamp(parts[i].first_record + parts[i].records, l.face_start, l.face_end);
    out[i].faces.first = a - l.face_start;
    out[i].faces.count = b - a;
  }
  return out;
}

// Room in s.m for the vertices and faces the records hold (the vertices
// record_room finds room for to point_room, those made first in the
// arrays), and each part's faces.
std::vector<text_part> make_room(const text_layout &l, const std::vector<record_part> &parts,
                                 sink &s, std::int64_t &point_room)
{
  const std::int64_t records = records_of(parts);
  const element &vertex = element_of(l, element_kind::vertex);
  point_room =
      element_room(l, parts, vertex, l.vertex_start, s.point_num, 2 * vertex.props.size(), s);
  const std::size_t channels = l.k.colours == colour_kind::none ? 0 : l.k.alpha ? 4 : 3;
  const std::int64_t points =
      points_made_first(bytes_of(parts), point_room, 8 * (3 + channels + (l.k.normals ? 3 : 0)));
  s.m.points.xyz = zeros_for_threads<double>(3 * static_cast<std::size_t>(points), l.r.threads);
  if (l.k.normals)
    s.m.normals.xyz = zeros_for_threads<double>(3 * static_cast<std::size_t>(points), l.r.threads);
  if (l.k.colours != colour_kind::none)
    s.m.colours.values = zeros_for_threads<double>(static_cast<std::size_t>(l.k.alpha ? 4 : 3)
                                                       * static_cast<std::size_t>(points),
                                                   l.r.threads);
  const std::int64_t faces = clamp(records, l.face_start, l.face_end) - l.face_start;
  std::int64_t triangles = 0;
  if (faces > 0) {
    const element &e = element_of(l, element_kind::face);
    text_cursor t = cursor_at_record(parts, l.face_start, 0);
    std::int64_t n = 0;
    if (!e.props.empty() && e.props[0].use == role::corners && read_integer(t, n) && n == 3)
      triangles = element_room(l, parts, e, l.face_start, faces, 2 * e.props.size() + 6, s);
  }
  make_room_for_triangles(s.m.faces, triangles, l.r.threads);
  return part_faces(l, parts);
}

// Whether a part paused before any part met a fault.
bool paused_first(const std::vector<text_part> &found)
{
  for (const text_part &f : found)
    if (f.failure || f.paused)
      return !f.failure;
  return false;
}

// The refusal of a body whose records end before the header's count.
error ends_early(const text_layout &l, std::int64_t records, long line)
{
  std::size_t e = 0;
  while (l.starts[e + 1] <= records)
    e++;
  const element &el = l.elements[e];
  return l.r.fail("the file ends after " + count_text(records - l.starts[e]) + " of "
                      + count_text(el.count) + " " + plural_of(el),
                  line);
}

// The body of an ASCII file, read on several threads unless it holds
// edges, which join in order.
status read_body_text(std::string_view body, long line, const text_layout &l,
                      const file_bytes &bytes, sink &s, unsigned threads)
{
  for (const element &e : l.elements)
    if (e.kind == element_kind::edge && e.count > 0)
      threads = 1;
  const std::vector<record_part> parts = count_records(body, line, 0, threads, &bytes);
  std::int64_t point_room = 0;
  std::vector<text_part> found = make_room(l, parts, s, point_room);
  std::vector<sink> sinks(parts.size(), sink(s.m, s.point_num));
  run_parts(parts.size(), threads, [&](std::size_t i) {
    read_text_part(l, parts[i], sinks[i], found[i], point_room);
    bytes.done_with(parts[i].text);
  });
  if (paused_first(found)) {
    // A paused part is read again from its start: a body with edges is
    // one part, whose lines go.
    grow_points(s.m.points, s.m.colours, point_room);
    grow_values(s.m.normals.xyz, 3, point_room);
    s.m.lines = index_list{};
    const std::vector<text_part> fresh = part_faces(l, parts);
    run_parts(parts.size(), threads, [&](std::size_t i) {
      if (!found[i].paused)
        return;
      found[i] = fresh[i];
      sinks[i].joining = false;
      read_text_part(l, parts[i], sinks[i], found[i], point_room);
      bytes.done_with(parts[i].text);
    });
  }
  for (const text_part &f : found)
    if (f.failure)
      return f.failure;
  const std::int64_t records = records_of(parts);
  if (records < l.starts.back())
    return ends_early(l, records, end_line_of(parts));
  for (const text_part &f : found)
    if (f.more_line > 0)
      return l.r.fail("more after the last element the header declares", f.more_line);
  std::vector<face_part> faces;
  for (text_part &f : found) {
    s.short_faces += f.short_faces;
    faces.push_back(std::move(f.faces));
  }
  if (!join_faces(s.m.faces, faces)) {
    if (parts.size() > 1) {
      s.short_faces = 0;
      return read_body_text(body, line, l, bytes, s, 1);
    }
    return l.r.fail("more than 2,147,483,647 face corners");
  }
  return std::nullopt;
}

// The body of an ASCII file, laid out as header h declares.
status read_text(std::string_view all, const header &h, const kept &k, const reading &r,
                 const file_bytes &bytes, sink &s)
{
  text_layout l{ h.elements, record_starts(h.elements), k, r };
  for (std::size_t i = 0; i < h.elements.size(); i++)
    if (h.elements[i].kind == element_kind::vertex) {
      l.vertex_start = l.starts[i];
    } else if (h.elements[i].kind == element_kind::face) {
      l.face_start = l.starts[i];
      l.face_end = l.starts[i + 1];
    }
  return read_body_text(all.substr(h.body), h.body_line, l, bytes, s, r.threads);
}

} // namespace

static result<mesh> read_whole(const source &from, const read_options &options)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  const std::string_view all = bytes.value().bytes();
  const reading r{ from.name, part_threads(options.threads) };
  result<header> read = read_header(all, r);
  if (!read)
    return read.failure();
  header &h = read.value();
  mesh m;
  dropped_names dropped{ m, {} };
  std::size_t names = h.elements.size();
  for (const element &e : h.elements)
    names += e.props.size();
  dropped.at.reserve(names);
  kept k;
  bool vertex_seen = false;
  bool corners_kept = false;
  std::int64_t point_num = 0;
  for (element &e : h.elements) {
    if (e.kind == element_kind::vertex) {
      if (status s = assign_vertex_roles(e, k, r))
        return *s;
      vertex_seen = true;
      point_num = e.count;
    } else {
      assign_roles(e);
    }
    corners_kept |= e.kind == element_kind::face && has_corners(e);
    name_dropped(e, dropped);
  }
  if (!vertex_seen)
    return r.fail("the header declares no vertex element");
  if (point_num > INT_MAX)
    return r.fail("more than 2,147,483,647 vertices");
  m.floats = k.xyz_floats;
  m.colours.kind = k.colours;
  m.colours.alpha = k.alpha;
  m.normals.kind = k.normals ? normal_kind::per_point : normal_kind::none;
  sink s(m, point_num);
  if (h.encoding == ply_encoding::ascii) {
    if (status st = read_text(all, h, k, r, bytes.value(), s))
      return *st;
  } else {
    const bool big = h.encoding == ply_encoding::binary_big_endian;
    const bool swap = big != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
    binary_body b{
      all.data(), all.data() + h.body, all.data() + all.size(), swap, r, &bytes.value()
    };
    for (const element &e : h.elements)
      if (status st = read_element_binary(b, e, k, s))
        return *st;
    if (b.left() > 0)
      return b.fail_here(count_text(static_cast<std::int64_t>(b.left()))
                         + " bytes more after the last element the header declares");
  }
  // A face element without a usable corner list is dropped whole (named
  // above): its records are no faces of too few corners.
  if (s.short_faces > 0 && corners_kept)
    dropped.add("faces of fewer than 3 corners", s.short_faces);
  // The lines come from edges alone: a polyline of n references is n - 1 of them.
  m.edges = static_cast<std::int64_t>(m.lines.data.size()) - m.lines.count();
  return m;
}

result<mesh> read_ply_with(const source &from, const read_options &options)
{
  return refuse_exhaustion<result<mesh>>(title, from.name, "the points and faces",
                                         [&] { return read_whole(from, options); });
}

result<mesh> read_ply(const source &from)
{
  return read_ply_with(from, read_options{});
}

// ---- writing ----

namespace {

int most_corners(const index_list &f)
{
  int most = 0;
  for (int k = 0; k < f.count(); k++)
    most = std::max(most, f.pointer[k + 1] - f.pointer[k]);
  return most;
}

std::int64_t edge_count(const index_list &l)
{
  std::int64_t n = 0;
  for (int k = 0; k < l.count(); k++)
    n += std::max(0, l.pointer[k + 1] - l.pointer[k] - 1);
  return n;
}

const char *encoding_name(ply_encoding e)
{
  return e == ply_encoding::ascii                  ? "ascii"
         : e == ply_encoding::binary_little_endian ? "binary_little_endian"
                                                   : "binary_big_endian";
}

// Real colours are written as floats when each one is a float, as a
// reader of floats gives them, else as doubles, so that none is cut.
bool colours_as_floats(const mesh &m)
{
  if (m.colours.kind != colour_kind::reals)
    return false;
  for (double v : m.colours.values)
    if (static_cast<double>(static_cast<float>(v)) != v && !std::isnan(v))
      return false;
  return true;
}

std::string header_text(const mesh &m, ply_encoding enc, bool wide_counts, bool float_colours,
                        bool normals, bool float_normals)
{
  const char *type = m.floats ? "float" : "double";
  std::string h = std::string("ply\nformat ") + encoding_name(enc) + " 1.0\nelement vertex "
                  + std::to_string(m.points.count()) + "\n";
  for (const char *axis : { "x", "y", "z" })
    h += std::string("property ") + type + " " + axis + "\n";
  for (const char *axis : { "nx", "ny", "nz" })
    if (normals)
      h += std::string("property ") + (float_normals ? "float" : "double") + " " + axis + "\n";
  if (!m.colours.empty()) {
    const char *ctype = m.colours.kind == colour_kind::bytes ? "uchar"
                        : float_colours                      ? "float"
                                                             : "double";
    for (const char *c : { "red", "green", "blue", "alpha" })
      if (std::strcmp(c, "alpha") != 0 || m.colours.alpha)
        h += std::string("property ") + ctype + " " + c + "\n";
  }
  if (m.faces.count() > 0)
    h += "element face " + std::to_string(m.faces.count()) + "\nproperty list "
         + (wide_counts ? "uint" : "uchar") + " int vertex_indices\n";
  if (m.lines.count() > 0)
    h += "element edge " + std::to_string(edge_count(m.lines))
         + "\nproperty int vertex1\nproperty int vertex2\n";
  return h + "end_header\n";
}

void text_points(const mesh &m, bool float_colours, bool normals, bool float_normals,
                 std::size_t first, std::size_t last, std::string &out)
{
  const std::size_t channels =
      m.colours.empty() ? 0 : static_cast<std::size_t>(m.colours.channels());
  text_room room(out,
                 (last - first) * ((3 + (normals ? 3 : 0) + channels) * text_room::real_space + 1));
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++) {
      if (j > 0)
        room.put(' ');
      room.real(m.points.xyz[3 * i + j], m.floats);
    }
    for (std::size_t j = 0; j < 3 && normals; j++) {
      room.put(' ');
      room.real(m.normals.xyz[3 * i + j], float_normals);
    }
    for (std::size_t c = 0; c < channels; c++) {
      room.put(' ');
      double v = m.colours.values[channels * i + c];
      if (m.colours.kind == colour_kind::bytes)
        room.integer(static_cast<int>(v));
      else
        room.real(v, float_colours);
    }
    room.put('\n');
  }
}

// The edges of polylines first to last, one "a b" line each.
void text_edges(const index_list &l, std::size_t first, std::size_t last, std::string &out)
{
  const std::size_t corners = static_cast<std::size_t>(l.pointer[last] - l.pointer[first]);
  text_room room(out, corners * 2 * text_room::integer_space);
  for (std::size_t k = first; k < last; k++)
    for (int i = l.pointer[k]; i + 1 < l.pointer[k + 1]; i++) {
      room.integer(l.data[i]);
      room.put(' ');
      room.integer(l.data[i + 1]);
      room.put('\n');
    }
}

// How the binary body lays out a point, a face and its values.
struct binary_layout {
  bool floats; // coordinates as float, else double
  std::size_t coord;
  bool normals;       // nx ny nz after x y z
  bool float_normals; // as floats, else doubles
  std::size_t colour; // the colour bytes of a point, 0 without colours
  bool float_colours; // real colours as floats, else doubles
  std::size_t count;  // the bytes of a face's corner count: 1 (uchar) or 4 (uint)
  bool swap;          // the other byte order than this machine's

  std::size_t point() const
  {
    return 3 * coord + (normals ? (float_normals ? 12 : 24) : 0) + colour;
  }
};

binary_layout layout_of(const mesh &m, bool wide_counts, bool swap, bool float_colours,
                        bool normals, bool float_normals)
{
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  binary_layout b;
  b.floats = m.floats;
  b.coord = m.floats ? 4 : 8;
  b.normals = normals;
  b.float_normals = float_normals;
  b.float_colours = float_colours;
  b.colour = m.colours.empty()                      ? 0
             : m.colours.kind == colour_kind::bytes ? channels
             : float_colours                        ? 4 * channels
                                                    : 8 * channels;
  b.count = wide_counts ? 4 : 1;
  b.swap = swap;
  return b;
}

void binary_points(const mesh &m, const binary_layout &b, std::size_t first, std::size_t last,
                   std::string &out)
{
  char *o = append_room(out, (last - first) * b.point());
  const double *xyz = m.points.xyz.data();
  // Doubles in this machine's order, alone, are the file's bytes already.
  if (!b.floats && !b.swap && b.colour == 0 && !b.normals) {
    std::memcpy(o, xyz + 3 * first, (last - first) * 3 * sizeof(double));
    return;
  }
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  const bool bytes = m.colours.kind == colour_kind::bytes;
  const double *normals = m.normals.xyz.data();
  for (std::size_t i = first; i < last; i++) {
    for (std::size_t j = 0; j < 3; j++) {
      if (b.floats)
        put(o, static_cast<float>(xyz[3 * i + j]), b.swap);
      else
        put(o, xyz[3 * i + j], b.swap);
    }
    for (std::size_t j = 0; j < 3 && b.normals; j++) {
      if (b.float_normals)
        put(o, static_cast<float>(normals[3 * i + j]), b.swap);
      else
        put(o, normals[3 * i + j], b.swap);
    }
    for (std::size_t c = 0; b.colour > 0 && c < channels; c++) {
      const double v = m.colours.values[channels * i + c];
      if (bytes)
        put(o, static_cast<std::uint8_t>(v), b.swap);
      else if (b.float_colours)
        put(o, static_cast<float>(v), b.swap);
      else
        put(o, v, b.swap);
    }
  }
}

void binary_faces(const index_list &f, const binary_layout &b, std::size_t first, std::size_t last,
                  std::string &out)
{
  const std::size_t corners = static_cast<std::size_t>(f.pointer[last] - f.pointer[first]);
  char *o = append_room(out, (last - first) * b.count + 4 * corners);
  for (std::size_t k = first; k < last; k++) {
    const int n = f.pointer[k + 1] - f.pointer[k];
    if (b.count == 4)
      put(o, static_cast<std::uint32_t>(n), b.swap);
    else
      put(o, static_cast<std::uint8_t>(n), b.swap);
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++)
      put(o, static_cast<std::int32_t>(f.data[i]), b.swap);
  }
}

void binary_edges(const index_list &l, const binary_layout &b, std::size_t first, std::size_t last,
                  std::string &out)
{
  std::size_t edges = 0;
  for (std::size_t k = first; k < last; k++)
    edges += static_cast<std::size_t>(std::max(0, l.pointer[k + 1] - l.pointer[k] - 1));
  char *o = append_room(out, 8 * edges);
  for (std::size_t k = first; k < last; k++)
    for (int i = l.pointer[k]; i + 1 < l.pointer[k + 1]; i++) {
      put(o, static_cast<std::int32_t>(l.data[i]), b.swap);
      put(o, static_cast<std::int32_t>(l.data[i + 1]), b.swap);
    }
}

// The file: its header, then the vertex, face and edge elements, each cut
// into pieces made on several threads and checked as they are made.
std::vector<mesh_part> ply_parts(const mesh_checks &check, const ply_write_options &options)
{
  const mesh &m = check.m;
  const bool wide = most_corners(m.faces) > 255;
  const bool ascii = options.encoding == ply_encoding::ascii;
  const bool big = options.encoding == ply_encoding::binary_big_endian;
  const bool float_colours = colours_as_floats(m);
  const bool normals = check.normals_written == normal_kind::per_point;
  const bool float_normals = normals && normals_as_floats(m);
  const binary_layout b = layout_of(m, wide, big != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__),
                                    float_colours, normals, float_normals);
  std::vector<mesh_part> parts{ fixed_part(
      header_text(m, options.encoding, wide, float_colours, normals, float_normals)) };
  parts.push_back(checked_part(
      check, &mesh_checks::points, static_cast<std::size_t>(m.points.count()),
      [&m, ascii, b](std::size_t first, std::size_t last, std::string &out) {
        if (ascii)
          text_points(m, b.float_colours, b.normals, b.float_normals, first, last, out);
        else
          binary_points(m, b, first, last, out);
      }));
  parts.push_back(
      checked_part(check, &mesh_checks::faces, static_cast<std::size_t>(m.faces.count()),
                   [&m, ascii, b](std::size_t first, std::size_t last, std::string &out) {
                     if (ascii)
                       index_lines(m.faces, first, last, out);
                     else
                       binary_faces(m.faces, b, first, last, out);
                   }));
  parts.push_back(
      checked_part(check, &mesh_checks::lines, static_cast<std::size_t>(m.lines.count()),
                   [&m, ascii, b](std::size_t first, std::size_t last, std::string &out) {
                     if (ascii)
                       text_edges(m.lines, first, last, out);
                     else
                       binary_edges(m.lines, b, first, last, out);
                   }));
  return parts;
}

status put_ply(const mesh &m, const ply_write_options &options, const file_target &to)
{
  const mesh_checks check{
    m, title, to.path, m.floats, real_colours::finite, true, normals_to_write(m, false)
  };
  if (status s = check.colours(); s || (s = check.normals()))
    return s;
  return put_parts(to, title, ply_parts(check, options));
}

} // namespace

result<std::string> ply_bytes(const mesh &m, const ply_write_options &options)
{
  return write_to_bytes(title, [&](const file_target &to) { return put_ply(m, options, to); });
}

status write_ply(const mesh &m, const std::string &path, const ply_write_options &options)
{
  return write_to_file(path, title, [&](const file_target &to) { return put_ply(m, options, to); });
}

} // namespace xyzio
