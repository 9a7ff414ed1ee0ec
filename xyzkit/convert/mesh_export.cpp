#include "convert/mesh_export.hpp"

#include "cloud_formats.hpp"
#include "convert/mesh_formats.hpp"
#include "convert/mesh_import.hpp"
#include "convert/mesh_scene.hpp"
#include "files/atomic_file.hpp"
#include "files/path_parts.hpp"
#include "formats/detail/mesh_text.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "numbers/number_text.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace xyzkit {
namespace {

using xyzio::base_of;
using xyzio::folder_of;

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

// Not written: a coordinate that is not finite, or one a float does not
// hold when written as a float, as the library's writers refuse it
// (coordinate_fault in mesh_text.hpp).
xyzio::status check_coordinates(const xyzio::mesh &mesh, const std::string &path, bool as_float)
{
  const std::vector<double> &xyz = mesh.points.xyz;
  for (std::size_t i = 0; i < xyz.size(); i++)
    if (const char *why = xyzio::coordinate_fault(xyz[i], as_float))
      return refusal(path, xyzio::coordinate_refusal(i / 3, why));
  return std::nullopt;
}

// ---- through assimp ----

// A name a blob may take beside the main file: a plain name of the folder.
bool plain_name(const std::string &name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// In the child: the scene made and exported into memory, the files sent.
void export_in_child(const xyzio::mesh &mesh, const std::string &id, const std::string &blob_name,
                     const byte_sink &sink)
{
  std::unique_ptr<aiScene> scene = mesh_to_scene(mesh);
  // The exporter and its blobs are left to _exit, as the importer is.
  auto *exporter = new Assimp::Exporter();
  Assimp::ExportProperties properties;
  properties.SetPropertyString(AI_CONFIG_EXPORT_BLOB_NAME, blob_name);
  const aiExportDataBlob *blob = exporter->ExportToBlob(scene.get(), id, 0u, &properties);
  if (!blob && child_out_of_memory())
    throw std::bad_alloc();
  if (!blob) {
    std::string why = exporter->GetErrorString();
    send_files_refusal(why.empty() ? "the exporter made no file and told no reason" : why, sink);
    return;
  }
  for (const aiExportDataBlob *b = blob; b; b = b->next)
    if (!send_file(b->name.C_Str(), std::string_view(static_cast<const char *>(b->data), b->size),
                   sink))
      return;
  send_files_end(sink);
}

// The exporter writes into memory, in a child process under the limits of
// the import (the scene and the exporter's copies of it cost many times
// the file), the main file and its companions (an OBJ's .mtl, a glTF's
// .bin) each a blob named as the files name each other; they come back
// through a pipe, and are written and put in place here as one group, the
// companions first, so the main file never names one not there.
xyzio::status write_through_assimp(const xyzio::mesh &mesh, const std::string &path,
                                   const std::string &id, const import_limits &limits,
                                   std::vector<std::string> *written)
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
  std::vector<wire_file> blobs;
  if (xyzio::status s = run_isolated(
          path, "export", limits,
          [&](const byte_sink &sink) { export_in_child(mesh, id, base_of(target), sink); },
          [](std::string_view reason, const byte_sink &sink) { send_files_refusal(reason, sink); },
          [&](const byte_source &source) { return receive_files(source, blobs); }))
    return s;
  if (blobs.empty())
    return refusal(path, "the exporter made no file and told no reason");

  // The first blob is the main file; the others go beside it.
  std::vector<std::string> names;
  for (std::size_t k = 0; k < blobs.size(); k++) {
    std::string name = blobs[k].name;
    if (k == 0)
      name = path;
    else if (!plain_name(name))
      return refusal(path, "the exporter named a companion file \"" + name + "\"");
    else if (target.find('/') != std::string::npos)
      name = folder_of(target) + "/" + name;
    names.push_back(name);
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
    xyzio::status s = file.write(blobs[k].bytes);
    if (!s)
      s = file.finish();
    if (s)
      return from_library(names[k], *s);
    std::string().swap(blobs[k].bytes);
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

xyzio::status check_our_set_names(const std::string &prefix)
{
  if (xyzio::status s = xyzio::check_set_names(prefix))
    return refusal_of(*s);
  return std::nullopt;
}

xyzio::status write_our_set(const xyzio::mesh &mesh, const std::string &prefix,
                            written_files *written)
{
  if (xyzio::status s = check_our_set_names(prefix))
    return s;
  if (xyzio::status s = xyzio::write_mesh_set(prefix, mesh, written))
    return refusal_of(*s);
  return std::nullopt;
}

xyzio::status export_mesh(const xyzio::mesh &mesh, const std::string &path,
                          const output_format &format, const export_options &options,
                          written_files *written)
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
    return one_file(from_library(path, xyzio::write_off(mesh, path)), path, written);
  case format_kind::stl: // faces must be triangles: convert splits them first
    return one_file(from_library(path, xyzio::write_stl(mesh, path, { options.ascii })), path,
                    written);
  case format_kind::ply:
    return one_file(from_library(path, xyzio::write_ply(mesh, path, ply_options(options))), path,
                    written);
  case format_kind::obj:
    return one_file(from_library(path, xyzio::write_obj(mesh, path)), path, written);
  case format_kind::cloud: {
    std::vector<std::string> notes;
    xyzio::status s = format.cloud->write(mesh, path, options, notes);
    if (!s && written)
      *written = { { path }, {}, std::move(notes) };
    return s;
  }
  case format_kind::assimp:
    return write_through_assimp(mesh, path, format.assimp_id, options.limits,
                                written ? &written->files : nullptr);
  case format_kind::unknown:
    break;
  }
  return unknown_format(path);
}

} // namespace xyzkit
