#include "set_write.hpp"

#include "atomic_file.hpp"
#include "pieces.hpp"
#include "xyzio_write.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace xyzkit {
namespace {

// Lines of a piece: some hundred kilobytes of text.
constexpr std::size_t piece_lines = 1 << 13;

// One file of the set: the points (list null) or an index list.
struct part {
  std::string name;
  xyzio::index_kind kind = xyzio::index_kind::faces;
  const xyzio::index_list *list = nullptr;
  std::size_t first_piece = 0;
  std::size_t pieces = 0;
  xyzio::atomic_file file;
};

std::size_t lines_of(const mesh_data &mesh, const part &p)
{
  return p.list ? static_cast<std::size_t>(p.list->count()) : mesh.points.xyz.size() / 3;
}

xyzio::point_set points_slice(const xyzio::point_set &points, std::size_t begin, std::size_t end)
{
  xyzio::point_set slice;
  slice.xyz.assign(points.xyz.begin() + static_cast<long>(3 * begin),
                   points.xyz.begin() + static_cast<long>(3 * end));
  return slice;
}

xyzio::index_list list_slice(const xyzio::index_list &list, std::size_t begin, std::size_t end)
{
  xyzio::index_list slice;
  const int base = list.pointer[begin];
  slice.pointer.resize(end - begin + 1);
  for (std::size_t k = begin; k <= end; k++)
    slice.pointer[k - begin] = list.pointer[k] - base;
  slice.data.assign(list.data.begin() + base, list.data.begin() + list.pointer[end]);
  return slice;
}

// The text of lines [begin, end) of the part.
xyzio::status append_lines(std::string &out, const mesh_data &mesh, const part &p,
                           std::size_t begin, std::size_t end, const xyzio::write_options &options)
{
  if (p.list)
    return xyzio::append_index(out, p.kind, list_slice(*p.list, begin, end), options, p.name);
  return xyzio::append_points(out, points_slice(mesh.points, begin, end), options, p.name);
}

// A piece refused: the error of the whole part, whose numbers count from
// its start rather than the piece's.
xyzio::error whole_failure(const mesh_data &mesh, const part &p,
                           const xyzio::write_options &options, const xyzio::error &piece)
{
  std::string text;
  xyzio::status s = append_lines(text, mesh, p, 0, lines_of(mesh, p), options);
  return refusal(p.name, (s ? *s : piece).explanation);
}

std::vector<std::unique_ptr<part>> parts_of(const mesh_data &mesh, const std::string &prefix)
{
  std::vector<std::unique_ptr<part>> parts;
  parts.push_back(std::make_unique<part>());
  parts.back()->name = prefix + ".xyz";
  const std::pair<xyzio::index_kind, const xyzio::index_list *> lists[] = {
    { xyzio::index_kind::faces, &mesh.faces }, { xyzio::index_kind::lines, &mesh.lines }
  };
  for (const auto &[kind, list] : lists) {
    if (list->count() == 0)
      continue;
    parts.push_back(std::make_unique<part>());
    parts.back()->name = prefix + (kind == xyzio::index_kind::faces ? ".xyzf" : ".xyzl");
    parts.back()->kind = kind;
    parts.back()->list = list;
  }
  std::size_t first = 0;
  for (auto &p : parts) {
    p->first_piece = first;
    p->pieces = std::max<std::size_t>(1, (lines_of(mesh, *p) + piece_lines - 1) / piece_lines);
    first += p->pieces;
  }
  return parts;
}

// The part that piece belongs to.
part &part_of(std::vector<std::unique_ptr<part>> &parts, std::size_t piece)
{
  std::size_t k = 0;
  while (piece >= parts[k]->first_piece + parts[k]->pieces)
    k++;
  return *parts[k];
}

} // namespace

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix)
{
  std::vector<std::unique_ptr<part>> parts = parts_of(mesh, prefix);
  for (auto &p : parts)
    if (xyzio::status s = p->file.open(p->name, "xyzkit"))
      return refusal(p->name, s->explanation);
  xyzio::write_options options;
  options.floats = mesh.floats;

  auto make = [&](std::size_t piece, std::string &out) -> xyzio::status {
    const part &p = part_of(parts, piece);
    const std::size_t lines = lines_of(mesh, p);
    const std::size_t begin = (piece - p.first_piece) * piece_lines;
    const std::size_t end = std::min(lines, begin + piece_lines);
    if (xyzio::status s = append_lines(out, mesh, p, begin, end, options))
      return whole_failure(mesh, p, options, *s);
    return std::nullopt;
  };
  auto take = [&](std::size_t piece, const std::string &text) -> xyzio::status {
    part &p = part_of(parts, piece);
    xyzio::status s = p.file.write(text);
    if (!s && piece + 1 == p.first_piece + p.pieces)
      s = p.file.finish();
    if (s)
      return refusal(p.name, s->explanation);
    return std::nullopt;
  };
  const std::size_t count = parts.back()->first_piece + parts.back()->pieces;
  if (xyzio::status s = run_pieces(count, piece_threads(), make, take))
    return s;
  for (auto &p : parts)
    if (xyzio::status s = p->file.commit())
      return refusal(p->name, s->explanation);
  return std::nullopt;
}

} // namespace xyzkit
