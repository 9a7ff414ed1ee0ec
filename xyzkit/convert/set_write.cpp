#include "set_write.hpp"

#include "api/xyzio_write.hpp"
#include "files/atomic_file.hpp"
#include "pieces.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace xyzkit {

// One file of the set: the points or an index list.
struct set_part {
  std::string name;
  xyzio::index_kind kind = xyzio::index_kind::faces;
  const xyzio::point_set *points = nullptr;      // null for an index list
  const xyzio::point_colours *colours = nullptr; // of the points, or null
  const xyzio::index_list *list = nullptr;
  int place = 0;     // points, faces, lines: the order the files are put in place
  bool more = false; // more lines come after these: the file is not finished yet
  xyzio::write_options options;
  std::size_t pieces = 0;
  xyzio::atomic_file file;
};

namespace {

// Lines of a piece: some hundred kilobytes of text, half a megabyte for
// points.  The pieces are handed over in order, so a worker that the
// system holds back stops the rest once they are a window ahead; larger
// pieces keep that window longer and wake the workers less often, but
// the window's pieces are the writer's memory.  Measured on the 1M-point
// sphere: 16384 lines a piece wrote the set in three quarters of the time
// of 8192 on a busy machine and in the same time on a quiet one, at
// 12 MB more at the peak (92 MB against 79 MB, over 56 MB of arrays).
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
  const int base = list.pointer[begin];
  slice.pointer.resize(end - begin + 1);
  for (std::size_t k = begin; k <= end; k++)
    slice.pointer[k - begin] = list.pointer[k] - base;
  slice.data.assign(list.data.begin() + base, list.data.begin() + list.pointer[end]);
  return slice;
}

xyzio::point_colours colours_slice(const xyzio::point_colours &colours, std::size_t begin,
                                   std::size_t end)
{
  xyzio::point_colours slice;
  slice.kind = colours.kind;
  slice.alpha = colours.alpha;
  const std::size_t channels = static_cast<std::size_t>(colours.channels());
  slice.values.assign(colours.values.begin() + static_cast<long>(channels * begin),
                      colours.values.begin() + static_cast<long>(channels * end));
  return slice;
}

// The text of lines [begin, end) of the part.  The lines before the data
// (the colours' line) come with the first lines only.
xyzio::status append_lines(std::string &out, const set_part &p, std::size_t begin, std::size_t end)
{
  if (p.list)
    return xyzio::append_index(out, p.kind, list_slice(*p.list, begin, end), p.options, p.name);
  if (p.colours == nullptr || p.colours->empty())
    return xyzio::append_points(out, points_slice(*p.points, begin, end), p.options, p.name);
  const xyzio::point_colours colours = colours_slice(*p.colours, begin, end);
  xyzio::write_options options = p.options;
  options.colours = &colours;
  options.continued = begin > 0;
  return xyzio::append_points(out, points_slice(*p.points, begin, end), options, p.name);
}

// A piece refused: the error of the whole part, whose numbers count from
// its start rather than the piece's.
xyzio::error whole_failure(const set_part &p, const xyzio::error &piece)
{
  std::string text;
  xyzio::status s = append_lines(text, p, 0, lines_of(p));
  return refusal(p.name, (s ? *s : piece).explanation);
}

std::unique_ptr<set_part> points_part(const std::string &prefix, const xyzio::point_set &points,
                                      bool floats, const xyzio::point_colours *colours = nullptr)
{
  auto p = std::make_unique<set_part>();
  p->name = prefix + ".xyz";
  p->points = &points;
  p->colours = colours;
  p->options.floats = floats;
  return p;
}

std::unique_ptr<set_part> index_part(const std::string &prefix, xyzio::index_kind kind,
                                     const xyzio::index_list *list)
{
  auto p = std::make_unique<set_part>();
  p->name = prefix + (kind == xyzio::index_kind::faces ? ".xyzf" : ".xyzl");
  p->kind = kind;
  p->list = list;
  p->place = kind == xyzio::index_kind::faces ? 1 : 2;
  return p;
}

xyzio::status open_parts(const std::vector<set_part *> &parts)
{
  for (set_part *p : parts)
    if (xyzio::status s = p->file.open(p->name, "xyzkit"))
      return refusal(p->name, s->explanation);
  return std::nullopt;
}

// The text of one opened part, in pieces on threads workers, its file
// finished (synced) once its last piece is in, unless more is to come.
xyzio::status write_part(set_part &p, unsigned threads)
{
  p.pieces = std::max<std::size_t>(1, (lines_of(p) + piece_lines - 1) / piece_lines);
  auto make = [&](std::size_t piece, std::string &out) -> xyzio::status {
    const std::size_t begin = piece * piece_lines;
    const std::size_t end = std::min(lines_of(p), begin + piece_lines);
    if (xyzio::status s = append_lines(out, p, begin, end))
      return whole_failure(p, *s);
    return std::nullopt;
  };
  auto take = [&](std::size_t piece, const std::string &text) -> xyzio::status {
    xyzio::status s = p.file.write(text);
    if (!s && !p.more && piece + 1 == p.pieces)
      s = p.file.finish();
    if (s)
      return refusal(p.name, s->explanation);
    return std::nullopt;
  };
  return run_pieces(p.pieces, threads, make, take);
}

// The opened parts, all at once: each file is written by its own thread
// as its pieces come, so none waits for another to be written out.  The
// points' text costs the most to make, an index's little more than its
// writing, so an index part has a quarter of the workers.  The first
// failure in the parts' order is returned, as one part after the other
// would give.
xyzio::status write_parts(const std::vector<set_part *> &parts)
{
  const unsigned threads = piece_threads();
  auto workers_for = [&](const set_part &p) {
    return p.list ? std::max(1u, threads / 4) : threads;
  };
  std::vector<xyzio::status> results(parts.size());
  std::vector<char> started(parts.size(), 0);
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < parts.size(); i++) {
    try {
      others.emplace_back([&, i] { results[i] = write_part(*parts[i], workers_for(*parts[i])); });
      started[i] = 1;
    } catch (const std::system_error &) {
      // No thread to spare: the part is written after the first.
    }
  }
  if (!parts.empty())
    results[0] = write_part(*parts[0], workers_for(*parts[0]));
  for (std::thread &t : others)
    t.join();
  for (std::size_t i = 1; i < parts.size(); i++)
    if (!started[i])
      results[i] = write_part(*parts[i], workers_for(*parts[i]));
  for (const xyzio::status &s : results)
    if (s)
      return s;
  return std::nullopt;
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

set_writer::~set_writer() = default;

void set_writer::write_points(const xyzio::point_set &points, bool floats)
{
  points_ = points_part(prefix_, points, floats);
  points_open_failure_ = open_parts({ points_.get() });
  if (!points_open_failure_)
    points_write_failure_ = write_parts({ points_.get() });
  // The part is done with the points: they may move on now.
  points_->points = nullptr;
  written_ = { points.xyz.data(), points.xyz.size(), floats };
}

void set_writer::write_faces(const xyzio::index_list &faces)
{
  if (!faces_) {
    faces_ = index_part(prefix_, xyzio::index_kind::faces, nullptr);
    faces_->more = true;
    faces_open_failure_ = open_parts({ faces_.get() });
  }
  if (faces_open_failure_ || faces_write_failure_)
    return;
  // The faces come checked, so only the file can fail here, and no
  // error numbers a face within the batch.
  faces_->list = &faces;
  faces_write_failure_ = write_parts({ faces_.get() });
  faces_->list = nullptr;
  faces_written_ += faces.count();
  face_refs_written_ += static_cast<std::int64_t>(faces.data.size());
}

bool set_writer::wrote_points(const mesh_data &mesh) const
{
  return points_ && mesh.colours.empty() && written_.xyz == mesh.points.xyz.data()
         && written_.size == mesh.points.xyz.size() && written_.floats == mesh.floats;
}

bool set_writer::wrote_faces(const mesh_data &mesh) const
{
  return faces_ && faces_written_ == mesh.faces.count()
         && face_refs_written_ == static_cast<std::int64_t>(mesh.faces.data.size());
}

xyzio::status set_writer::finish(const mesh_data &mesh)
{
  std::vector<std::unique_ptr<set_part>> late;
  if (!wrote_points(mesh)) {
    points_ = points_part(prefix_, mesh.points, mesh.floats, &mesh.colours);
    points_open_failure_.reset();
    points_write_failure_.reset();
    late.push_back(std::move(points_));
  }
  if (!wrote_faces(mesh)) {
    faces_.reset();
    faces_open_failure_.reset();
    faces_write_failure_.reset();
    if (mesh.faces.count() > 0)
      late.push_back(index_part(prefix_, xyzio::index_kind::faces, &mesh.faces));
  }
  if (mesh.lines.count() > 0)
    late.push_back(index_part(prefix_, xyzio::index_kind::lines, &mesh.lines));
  // The errors come in the order one write of the whole set gives: the
  // files that cannot be made, then those that cannot be written.
  for (const xyzio::status *s : { &points_open_failure_, &faces_open_failure_ })
    if (*s)
      return *s;
  if (xyzio::status s = open_parts(views(late)))
    return s;
  for (const xyzio::status *s : { &points_write_failure_, &faces_write_failure_ })
    if (*s)
      return *s;
  if (xyzio::status s = write_parts(views(late)))
    return s;
  if (faces_)
    if (xyzio::status s = faces_->file.finish())
      return refusal(faces_->name, s->explanation);
  std::vector<set_part *> all = views(late);
  for (set_part *p : { points_.get(), faces_.get() })
    if (p)
      all.push_back(p);
  std::sort(all.begin(), all.end(),
            [](const set_part *a, const set_part *b) { return a->place < b->place; });
  std::vector<xyzio::atomic_file *> files;
  for (set_part *p : all)
    files.push_back(&p->file);
  // The set the prefix names is replaced whole: an old faces or lines file
  // the new set has none for goes in the same step.
  std::vector<std::string> stale;
  if (mesh.faces.count() == 0)
    stale.push_back(prefix_ + ".xyzf");
  if (mesh.lines.count() == 0)
    stale.push_back(prefix_ + ".xyzl");
  removed_.clear();
  if (xyzio::status s = xyzio::commit_group(files, stale, &removed_))
    return refusal(s->file, s->explanation);
  written_names_.clear();
  for (set_part *p : all)
    written_names_.push_back(p->name);
  return std::nullopt;
}

xyzio::status check_set_names(const std::string &prefix)
{
  const std::string names[] = { prefix + ".xyz", prefix + ".xyzf", prefix + ".xyzl" };
  for (const std::string &name : names) {
    std::string taken = xyzio::not_a_file(name);
    if (!taken.empty())
      return refusal(name, taken);
  }
  for (int i = 1; i < 3; i++)
    for (int j = 0; j < i; j++)
      if (xyzio::same_file(names[j], names[i]))
        return refusal(names[i], names[j] + " and " + names[i] + " are one file");
  return std::nullopt;
}

xyzio::status write_our_set(const mesh_data &mesh, const std::string &prefix,
                            written_files *written)
{
  if (xyzio::status s = check_set_names(prefix))
    return s;
  set_writer writer(prefix);
  if (xyzio::status s = writer.finish(mesh))
    return s;
  if (written)
    *written = { writer.files_written(), writer.removed(), {} };
  return std::nullopt;
}

} // namespace xyzkit
