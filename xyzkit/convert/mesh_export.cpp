#include "mesh_export.hpp"

#include "atomic_file.hpp"
#include "mesh_formats.hpp"
#include "mesh_scene.hpp"
#include "off_file.hpp"
#include "ply_file.hpp"
#include "private_folder.hpp"
#include "set_write.hpp"
#include "xyzio_number.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace xyzkit {
namespace {

std::string extension_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string folder_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

xyzio::error from_library(const std::string &path, const xyzio::error &e)
{
  return refusal(path, e.explanation);
}

xyzio::status from_library(const std::string &path, const xyzio::status &s)
{
  if (s)
    return from_library(path, *s);
  return std::nullopt;
}

xyzio::ply_write_options ply_options(const export_options &options)
{
  xyzio::ply_write_options ply;
  if (options.ascii)
    ply.encoding = xyzio::ply_encoding::ascii;
  return ply;
}

// ---- text and binary pieces ----

void append_number(std::string &out, double v, bool floats)
{
  char text[xyzio::number_text_max];
  char *end =
      floats ? xyzio::format_float(static_cast<float>(v), text) : xyzio::format_double(v, text);
  out.append(text, end);
}

void append_triple(std::string &out, const double *p, bool floats)
{
  for (int i = 0; i < 3; i++) {
    if (i > 0)
      out += ' ';
    append_number(out, p[i], floats);
  }
}

template <typename T>
void append_binary(std::string &out, T value)
{
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// Not written: a coordinate that is not finite, or one beyond the float
// range when written as a float.
xyzio::status check_coordinates(const mesh_data &mesh, const std::string &path, bool as_float)
{
  const std::vector<double> &xyz = mesh.points.xyz;
  for (std::size_t i = 0; i < xyz.size(); i++) {
    bool fits = std::isfinite(xyz[i]) && (!as_float || std::isfinite(static_cast<float>(xyz[i])));
    if (!fits)
      return refusal(path, "point " + std::to_string(i / 3) + " has a coordinate that "
                               + (as_float ? "is no finite float" : "is not finite"));
  }
  return std::nullopt;
}

// ---- STL ----

struct facet {
  float normal[3];
  float corner[3][3];
};

// The unit normal of the triangle by the right-hand rule, 0 when it has
// no area.
void facet_normal(const double *a, const double *b, const double *c, float out[3])
{
  const double u[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
  const double v[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
  double n[3] = { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0] };
  double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; i++)
    out[i] = length > 0 && std::isfinite(length) ? static_cast<float>(n[i] / length) : 0.0f;
}

facet make_facet(const mesh_data &mesh, const int *corners)
{
  facet f;
  const double *p[3];
  for (int i = 0; i < 3; i++) {
    p[i] = &mesh.points.xyz[3 * static_cast<std::size_t>(corners[i])];
    for (int j = 0; j < 3; j++)
      f.corner[i][j] = static_cast<float>(p[i][j]);
  }
  facet_normal(p[0], p[1], p[2], f.normal);
  return f;
}

void append_stl_text_facet(std::string &out, const facet &f)
{
  const double n[3] = { f.normal[0], f.normal[1], f.normal[2] };
  out += "  facet normal ";
  append_triple(out, n, true);
  out += "\n    outer loop\n";
  for (const auto &c : f.corner) {
    const double v[3] = { c[0], c[1], c[2] };
    out += "      vertex ";
    append_triple(out, v, true);
    out += '\n';
  }
  out += "    endloop\n  endfacet\n";
}

void append_stl_binary_facet(std::string &out, const facet &f)
{
  for (float v : f.normal)
    append_binary(out, v);
  for (const auto &c : f.corner)
    for (float v : c)
      append_binary(out, v);
  append_binary(out, std::uint16_t{ 0 });
}

// Faces must be triangles (convert splits them first).
xyzio::status write_stl(const mesh_data &mesh, const std::string &path, bool ascii)
{
  if (mesh.faces.count() == 0)
    return refusal(path, "STL holds triangles only, and there are no faces");
  if (xyzio::status s = check_coordinates(mesh, path, true))
    return s;
  std::string out;
  if (ascii) {
    out = "solid xyzkit\n";
  } else {
    out.assign(80, '\0');
    out.replace(0, 6, "xyzkit");
    append_binary(out, static_cast<std::uint32_t>(mesh.faces.count()));
    out.reserve(84 + 50 * static_cast<std::size_t>(mesh.faces.count()));
  }
  for (int k = 0; k < mesh.faces.count(); k++) {
    facet f = make_facet(mesh, &mesh.faces.data[mesh.faces.pointer[k]]);
    if (ascii)
      append_stl_text_facet(out, f);
    else
      append_stl_binary_facet(out, f);
  }
  if (ascii)
    out += "endsolid xyzkit\n";
  if (xyzio::status s = xyzio::write_file_atomic(path, out))
    return from_library(path, *s);
  return std::nullopt;
}

// ---- through assimp ----

xyzio::status write_through_assimp(const mesh_data &mesh, const std::string &path,
                                   const std::string &id)
{
  if (xyzio::status s = check_coordinates(mesh, path, true))
    return s;
  private_folder folder;
  if (!folder.make(folder_of(path), ".xyzkit-"))
    return refusal(path, std::string("cannot make a folder beside it: ") + std::strerror(errno));
  const std::string main_name = base_of(path);
  std::unique_ptr<aiScene> scene = mesh_to_scene(mesh);
  Assimp::Exporter exporter;
  if (exporter.Export(scene.get(), id, folder.path() + "/" + main_name) != aiReturn_SUCCESS)
    return refusal(path, exporter.GetErrorString());
  // The files the main one names first, so it never names one not there.
  std::vector<std::string> names = folder.files();
  std::stable_partition(names.begin(), names.end(),
                        [&](const std::string &n) { return n != main_name; });
  const std::string target = folder_of(path);
  for (const std::string &name : names)
    if (rename((folder.path() + "/" + name).c_str(), (target + "/" + name).c_str()) != 0)
      return refusal(path, "cannot move " + name + " into place: " + std::strerror(errno));
  return std::nullopt;
}

std::string assimp_id_for(const std::string &ext)
{
  Assimp::Exporter exporter;
  for (std::size_t i = 0; i < exporter.GetExportFormatCount(); i++) {
    const aiExportFormatDesc *d = exporter.GetExportFormatDescription(i);
    if (d && d->fileExtension && ext == d->fileExtension)
      return d->id;
  }
  return "";
}

} // namespace

bool is_our_set(const std::string &path)
{
  std::string ext = extension_of(path);
  bool dotted = base_of(path).find('.') != std::string::npos;
  return !dotted || ext == "xyz" || ext == "xyzf" || ext == "xyzl";
}

std::string set_prefix(const std::string &path)
{
  std::string ext = extension_of(path);
  if (ext == "xyz" || ext == "xyzf" || ext == "xyzl")
    return path.substr(0, path.size() - ext.size() - 1);
  return path;
}

output_format output_format_of(const std::string &path, const export_options & /* options */)
{
  std::string ext = extension_of(path);
  if (is_our_set(path))
    return { format_kind::ours, "", "our data set", false, true };
  if (ext == "off")
    return { format_kind::off, "", "OFF", false, false };
  if (ext == "stl")
    return { format_kind::stl, "", "STL", true, false };
  if (ext == "ply")
    return { format_kind::ply, "", "PLY", false, true };
  if (ext == "gltf" || ext == "glb")
    return { format_kind::assimp, ext == "gltf" ? "gltf2" : "glb2", "glTF", true, true };
  std::string id = assimp_id_for(ext);
  if (id.empty())
    return {};
  std::string name = ext;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return { format_kind::assimp, id, name, false, true };
}

xyzio::status export_mesh(const mesh_data &mesh, const std::string &path,
                          const output_format &format, const export_options &options)
{
  switch (format.kind) {
  case format_kind::ours:
    return write_our_set(mesh, set_prefix(path));
  case format_kind::off:
    return from_library(path, xyzio::write_off(to_library_mesh(mesh), path));
  case format_kind::stl:
    return write_stl(mesh, path, options.ascii);
  case format_kind::ply:
    return from_library(path, xyzio::write_ply(to_library_mesh(mesh), path, ply_options(options)));
  case format_kind::assimp:
    return write_through_assimp(mesh, path, format.assimp_id);
  case format_kind::unknown:
    break;
  }
  return refusal(path, "unknown format");
}

} // namespace xyzkit
