#include "mesh_export.hpp"

#include "atomic_file.hpp"
#include "mesh_scene.hpp"
#include "private_folder.hpp"
#include "set_write.hpp"
#include "stl_file.hpp"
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

// ---- OFF ----

xyzio::status write_off(const mesh_data &mesh, const std::string &path)
{
  if (xyzio::status s = check_coordinates(mesh, path, mesh.floats))
    return s;
  std::string out = "OFF\n" + std::to_string(mesh.points.count()) + " "
                    + std::to_string(mesh.faces.count()) + " 0\n";
  for (int i = 0; i < mesh.points.count(); i++) {
    append_triple(out, &mesh.points.xyz[3 * static_cast<std::size_t>(i)], mesh.floats);
    out += '\n';
  }
  const xyzio::index_list &f = mesh.faces;
  for (int k = 0; k < f.count(); k++) {
    out += std::to_string(f.pointer[k + 1] - f.pointer[k]);
    for (int i = f.pointer[k]; i < f.pointer[k + 1]; i++)
      out += ' ' + std::to_string(f.data[i]);
    out += '\n';
  }
  if (xyzio::status s = xyzio::write_file_atomic(path, out))
    return from_library(path, *s);
  return std::nullopt;
}

// ---- STL ----

// Faces must be triangles (convert splits them first).
xyzio::status write_stl(const mesh_data &mesh, const std::string &path, bool ascii)
{
  xyzio::stl_write_options options;
  options.ascii = ascii;
  if (xyzio::status s = xyzio::write_stl(mesh.points, mesh.faces, path, options))
    return from_library(path, *s);
  return std::nullopt;
}

// ---- PLY point cloud ----

xyzio::status write_ply_points(const mesh_data &mesh, const std::string &path, bool ascii)
{
  if (xyzio::status s = check_coordinates(mesh, path, mesh.floats))
    return s;
  const char *type = mesh.floats ? "float" : "double";
  std::string out = std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian")
                    + " 1.0\nelement vertex " + std::to_string(mesh.points.count()) + "\nproperty "
                    + type + " x\nproperty " + type + " y\nproperty " + type + " z\nend_header\n";
  for (int i = 0; i < mesh.points.count(); i++) {
    const double *p = &mesh.points.xyz[3 * static_cast<std::size_t>(i)];
    if (ascii) {
      append_triple(out, p, mesh.floats);
      out += '\n';
    } else {
      for (int j = 0; j < 3; j++) {
        if (mesh.floats)
          append_binary(out, static_cast<float>(p[j]));
        else
          append_binary(out, p[j]);
      }
    }
  }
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

output_format output_format_of(const std::string &path, const export_options &options)
{
  std::string ext = extension_of(path);
  if (is_our_set(path))
    return { format_kind::ours, "", "our data set", false, true };
  if (ext == "off")
    return { format_kind::off, "", "OFF", false, false };
  if (ext == "stl")
    return { format_kind::stl, "", "STL", true, false };
  if (ext == "ply")
    return { format_kind::ply, options.ascii ? "ply" : "plyb", "PLY", false, true };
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
    return write_off(mesh, path);
  case format_kind::stl:
    return write_stl(mesh, path, options.ascii);
  case format_kind::ply:
    if (mesh.faces.count() == 0 && mesh.lines.count() == 0)
      return write_ply_points(mesh, path, options.ascii);
    return write_through_assimp(mesh, path, format.assimp_id);
  case format_kind::assimp:
    return write_through_assimp(mesh, path, format.assimp_id);
  case format_kind::unknown:
    break;
  }
  return refusal(path, "unknown format");
}

} // namespace xyzkit
