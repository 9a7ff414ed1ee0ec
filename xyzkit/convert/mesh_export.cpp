#include "mesh_export.hpp"

#include "cloud_formats.hpp"
#include "files/atomic_file.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "mesh_formats.hpp"
#include "mesh_scene.hpp"
#include "numbers/number_text.hpp"
#include "set_write.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace xyzkit {
namespace {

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

// Faces must be triangles (convert splits them first).
xyzio::status write_stl(const mesh_data &mesh, const std::string &path, bool ascii)
{
  xyzio::stl_write_options options;
  options.ascii = ascii;
  if (xyzio::status s = xyzio::write_stl(mesh.points, mesh.faces, path, options))
    return from_library(path, *s);
  return std::nullopt;
}

// ---- through assimp ----

// A name a blob may take beside the main file: a plain name of the folder.
bool plain_name(const std::string &name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The exporter writes into memory, the main file and its companions (an
// OBJ's .mtl, a glTF's .bin) each a blob named as the files name each
// other; they are then written and put in place as one group, the
// companions first, so the main file never names one not there.
xyzio::status write_through_assimp(const mesh_data &mesh, const std::string &path,
                                   const std::string &id, std::vector<std::string> *written)
{
  if (xyzio::status s = check_coordinates(mesh, path, true))
    return s;
  // The main file first: its name with the links followed names the
  // companions, which go beside it, so that the files where the data
  // lives name each other.
  std::vector<std::unique_ptr<xyzio::atomic_file>> files;
  files.push_back(std::make_unique<xyzio::atomic_file>());
  if (xyzio::status s = files.front()->open(path, "xyzkit"))
    return from_library(path, *s);
  const std::string target = files.front()->target();
  std::unique_ptr<aiScene> scene = mesh_to_scene(mesh);
  Assimp::Exporter exporter;
  Assimp::ExportProperties properties;
  properties.SetPropertyString(AI_CONFIG_EXPORT_BLOB_NAME, base_of(target));
  const aiExportDataBlob *blob = exporter.ExportToBlob(scene.get(), id, 0u, &properties);
  if (!blob)
    return refusal(path, exporter.GetErrorString());
  scene.reset();

  // The first blob is the main file; the others go beside it.
  std::vector<std::string> names;
  std::vector<const aiExportDataBlob *> blobs;
  for (const aiExportDataBlob *b = blob; b; b = b->next) {
    std::string name = b->name.C_Str();
    if (b == blob)
      name = path;
    else if (!plain_name(name))
      return refusal(path, "the exporter named a companion file \"" + name + "\"");
    else if (target.find('/') != std::string::npos)
      name = folder_of(target) + "/" + name;
    names.push_back(name);
    blobs.push_back(b);
  }
  // Put in place the companions first, the main file last.
  std::vector<xyzio::atomic_file *> group;
  for (std::size_t k = blobs.size(); k-- > 0;) {
    if (k > 0) {
      files.push_back(std::make_unique<xyzio::atomic_file>());
      if (xyzio::status s = files.back()->open(names[k], "xyzkit"))
        return from_library(names[k], *s);
    }
    xyzio::atomic_file &file = k > 0 ? *files.back() : *files.front();
    std::string_view bytes(static_cast<const char *>(blobs[k]->data), blobs[k]->size);
    xyzio::status s = file.write(bytes);
    if (!s)
      s = file.finish();
    if (s)
      return from_library(names[k], *s);
    group.push_back(&file);
  }
  if (xyzio::status s = xyzio::commit_group(group))
    return from_library(s->file, *s);
  if (written)
    *written = names;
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
    return { format_kind::stl, "", "STL", true, false, false };
  if (ext == "ply")
    return { format_kind::ply, "", "PLY", false, true };
  if (ext == "obj")
    return { format_kind::obj, "", "OBJ", false, true };
  if (const cloud_format *cloud = cloud_format_of(path); cloud && cloud->write) {
    output_format f{ format_kind::cloud, "", cloud->name, false, false };
    f.cloud = cloud;
    return f;
  }
  if (ext == "gltf" || ext == "glb")
    return { format_kind::assimp, ext == "gltf" ? "gltf2" : "glb2", "glTF", true, true, false };
  std::string id = assimp_id_for(ext);
  if (id.empty())
    return {};
  std::string name = ext;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // assimp's exporters other than PLY's write only the points faces use.
  return { format_kind::assimp, id, name, false, true, false };
}

xyzio::status export_mesh(mesh_data &mesh, const std::string &path, const output_format &format,
                          const export_options &options, written_files *written)
{
  // A format of one file names it alone.
  auto one_file = [](xyzio::status s, const std::string &name, written_files *out) {
    if (!s && out)
      *out = { { name }, {}, {} };
    return s;
  };
  switch (format.kind) {
  case format_kind::ours:
    return write_our_set(mesh, set_prefix(path), written);
  case format_kind::off:
    return one_file(from_library(path, xyzio::write_off(library_mesh_loan(mesh).mesh(), path)),
                    path, written);
  case format_kind::stl:
    return one_file(write_stl(mesh, path, options.ascii), path, written);
  case format_kind::ply:
    return one_file(from_library(path, xyzio::write_ply(library_mesh_loan(mesh).mesh(), path,
                                                        ply_options(options))),
                    path, written);
  case format_kind::obj:
    return one_file(from_library(path, xyzio::write_obj(library_mesh_loan(mesh).mesh(), path)),
                    path, written);
  case format_kind::cloud: {
    std::vector<std::string> notes;
    xyzio::status s = format.cloud->write(mesh, path, options, notes);
    if (!s && written)
      *written = { { path }, {}, std::move(notes) };
    return s;
  }
  case format_kind::assimp:
    return write_through_assimp(mesh, path, format.assimp_id, written ? &written->files : nullptr);
  case format_kind::unknown:
    break;
  }
  return refusal(path, "unknown format");
}

} // namespace xyzkit
