/*
 * Turns a mesh into up to three text files, each a set_part whose atomic_file is opened, filled,
 * finished and, once all parts have got that far, committed. write_parts numbers the pieces of its
 * parts in one sequence; run_pieces is given make to format a piece and take to write it, and both
 * find the part through part_of. A set_writer can do the points part early in write_points; finish
 * then keeps that part if wrote recognises the array, and otherwise starts it afresh.
 */
#include "set_write.hpp"

#include "atomic_file.hpp"
#include "pieces.hpp"
#include "xyzio_write.hpp"

#include <algorithm>
#include <vector>

namespace xyzkit {

// One file of the set: the points or an index list.
struct set_part {
  std::string name;
  xyzio::index_kind kind = xyzio::index_kind::faces;
  const xyzio::point_set *points = nullptr; // null for an index list
  const xyzio::index_list *list = nullptr;
  xyzio::write_options options;
  // Numbered across all parts of one write_parts call, so this part owns first_piece up to, but
  // not including, first_piece + pieces.
  std::size_t first_piece = 0;
  std::size_t pieces = 0;
  xyzio::atomic_file file;
};

namespace {

// Lines of a piece: some hundred kilobytes of text.
constexpr std::size_t piece_lines = 1 << 13;

std::size_t lines_of(const set_part &p)
{
  return p.list ? static_cast<std::size_t>(p.list->count()) : p.points->xyz.size() / 3;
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
  // Offsets are rebased to start at 0: pointers 3, 6, 10 become 0, 3, 7, and data entries 3 to 9
  // are copied.
  const int base = list.pointer[begin];
  slice.pointer.resize(end - begin + 1);
  for (std::size_t k = begin; k <= end; k++)
    slice.pointer[k - begin] = list.pointer[k] - base;
  slice.data.assign(list.data.begin() + base, list.data.begin() + list.pointer[end]);
  return slice;
}

// The text of lines [begin, end) of the part.
xyzio::status append_lines(std::string &out, const set_part &p, std::size_t begin, std::size_t end)
{
  if (p.list)
    return xyzio::append_index(out, p.kind, list_slice(*p.list, begin, end), p.options, p.name);
  return xyzio::append_points(out, points_slice(*p.points, begin, end), p.options, p.name);
}

// A piece refused: the error of the whole part, whose numbers count from
// its start rather than the piece's.
xyzio::error whole_failure(const set_part &p, const xyzio::error &piece)
{
  std::string text;
  // Formats the whole part again only to get an error with the right numbers; should that succeed,
  // the piece's own error stands.
  xyzio::status s = append_lines(text, p, 0, lines_of(p));
  return refusal(p.name, (s ? *s : piece).explanation);
}

std::unique_ptr<set_part> points_part(const std::string &prefix, const xyzio::point_set &points,
                                      bool floats)
{
  auto p = std::make_unique<set_part>();
  p->name = prefix + ".xyz";
  // Only the address is kept, so the points must stay alive until the part is written.
  p->points = &points;
  p->options.floats = floats;
  return p;
}

// The index files of the set, faces before lines, each only when it has
// any.
std::vector<std::unique_ptr<set_part>> list_parts(const mesh_data &mesh, const std::string &prefix)
{
  std::vector<std::unique_ptr<set_part>> parts;
  const std::pair<xyzio::index_kind, const xyzio::index_list *> lists[] = {
    { xyzio::index_kind::faces, &mesh.faces }, { xyzio::index_kind::lines, &mesh.lines }
  };
  for (const auto &[kind, list] : lists) {
    if (list->count() == 0)
      continue;
    parts.push_back(std::make_unique<set_part>());
    parts.back()->name = prefix + (kind == xyzio::index_kind::faces ? ".xyzf" : ".xyzl");
    parts.back()->kind = kind;
    parts.back()->list = list;
    parts.back()->options.floats = mesh.floats;
  }
  return parts;
}

xyzio::status open_parts(const std::vector<set_part *> &parts)
{
  for (set_part *p : parts)
    if (xyzio::status s = p->file.open(p->name, "xyzkit"))
      return refusal(p->name, s->explanation);
  return std::nullopt;
}

// The part that piece belongs to.
set_part &part_of(const std::vector<set_part *> &parts, std::size_t piece)
{
  std::size_t k = 0;
  // Needs a piece below the total count. With parts of 3 and 2 pieces, piece 3 passes the first
  // part and lands in the second.
  while (piece >= parts[k]->first_piece + parts[k]->pieces)
    k++;
  return *parts[k];
}

// The text of the opened parts, in pieces on several threads, each file
// finished (synced) once its last piece is in.
xyzio::status write_parts(const std::vector<set_part *> &parts)
{
  std::size_t count = 0;
  for (set_part *p : parts) {
    p->first_piece = count;
    // Rounds up, so 8193 lines make 2 pieces. The minimum of one gives an empty points file a last
    // piece, on which take finishes it.
    p->pieces = std::max<std::size_t>(1, (lines_of(*p) + piece_lines - 1) / piece_lines);
    count += p->pieces;
  }
  auto make = [&](std::size_t piece, std::string &out) -> xyzio::status {
    const set_part &p = part_of(parts, piece);
    const std::size_t begin = (piece - p.first_piece) * piece_lines;
    const std::size_t end = std::min(lines_of(p), begin + piece_lines);
    if (xyzio::status s = append_lines(out, p, begin, end))
      return whole_failure(p, *s);
    return std::nullopt;
  };
  // Relies on a file's pieces coming in order, as the highest-numbered one finishes the file.
  auto take = [&](std::size_t piece, const std::string &text) -> xyzio::status {
    set_part &p = part_of(parts, piece);
    xyzio::status s = p.file.write(text);
    if (!s && piece + 1 == p.first_piece + p.pieces)
      s = p.file.finish();
    if (s)
      return refusal(p.name, s->explanation);
    return std::nullopt;
  };
  return run_pieces(count, piece_threads(), make, take);
}

std::vector<set_part *> views(const std::vector<std::unique_ptr<set_part>> &parts)
{
  std::vector<set_part *> out;
  for (const auto &p : parts)
    out.push_back(p.get());
  return out;
}

} // namespace

set_writer::set_writer(std::string prefix) : prefix_(std::move(prefix))
{
}

// Defined here because unique_ptr needs the complete set_part to delete it, and the header only
// declares it.
set_writer::~set_writer() = default;

void set_writer::write_points(const xyzio::point_set &points, bool floats)
{
  points_ = points_part(prefix_, points, floats);
  open_failure_ = open_parts({ points_.get() });
  if (!open_failure_)
    write_failure_ = write_parts({ points_.get() });
  // The part is done with the points: they may move on now.
  points_->points = nullptr;
  // Moving the vector keeps its buffer, so address and size can still identify it inside the mesh.
  written_ = { points.xyz.data(), points.xyz.size(), floats };
}

bool set_writer::wrote(const mesh_data &mesh) const
{
  // points_ is tested first because the initial record, null and 0, could match an empty mesh.
  return points_ && written_.xyz == mesh.points.xyz.data()
         && written_.size == mesh.points.xyz.size() && written_.floats == mesh.floats;
}

xyzio::status set_writer::finish(const mesh_data &mesh)
{
  std::vector<std::unique_ptr<set_part>> lists = list_parts(mesh, prefix_);
  std::vector<set_part *> rest = views(lists);
  if (!wrote(mesh)) {
    points_ = points_part(prefix_, mesh.points, mesh.floats);
    // Errors kept from an earlier attempt belong to the part just replaced.
    open_failure_.reset();
    write_failure_.reset();
    rest.insert(rest.begin(), points_.get());
  }
  // Failures surface in the order of a single run: opening the points, opening the lists, writing
  // the points, writing the lists.
  if (open_failure_)
    return open_failure_;
  if (xyzio::status s = open_parts(rest))
    return s;
  if (write_failure_)
    return write_failure_;
  if (xyzio::status s = write_parts(rest))
    return s;
  // Points written early are missing from rest but still have to be committed.
  std::vector<set_part *> all = views(lists);
  all.insert(all.begin(), points_.get());
  for (set_part *p : all)
    if (xyzio::status s = p->file.commit())
      return refusal(p->name, s->explanation);
  return std::nullopt;
}

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix)
{
  // Without an earlier write_points, finish writes the points too.
  return set_writer(prefix).finish(mesh);
}

} // namespace xyzkit
