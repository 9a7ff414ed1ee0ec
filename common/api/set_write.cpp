#include "api/set_write.hpp"

#include "files/atomic_file.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace xyzio {

// One file of the set: the points or an index list.
struct set_part {
  std::string name;
  const char *title = "XYZ_WRITE"; // of the file's errors
  index_kind kind = index_kind::faces;
  const point_set *points = nullptr; // null for an index list
  const index_list *list = nullptr;
  int place = 0;     // points, faces, lines: the order the files are put in place
  bool more = false; // more lines come after these: the file is not finished yet
  write_options options;
  std::size_t pieces = 0;
  atomic_file file;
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

point_set points_slice(const point_set &points, std::size_t begin, std::size_t end)
{
  point_set slice;
  slice.xyz.assign(points.xyz.begin() + static_cast<long>(3 * begin),
                   points.xyz.begin() + static_cast<long>(3 * end));
  return slice;
}

index_list list_slice(const index_list &list, std::size_t begin, std::size_t end)
{
  index_list slice;
  const int base = list.pointer[begin];
  slice.pointer.resize(end - begin + 1);
  for (std::size_t k = begin; k <= end; k++)
    slice.pointer[k - begin] = list.pointer[k] - base;
  slice.data.assign(list.data.begin() + base, list.data.begin() + list.pointer[end]);
  return slice;
}

point_colours colours_slice(const point_colours &colours, std::size_t begin, std::size_t end)
{
  point_colours slice;
  slice.kind = colours.kind;
  slice.alpha = colours.alpha;
  const std::size_t channels = static_cast<std::size_t>(colours.channels());
  slice.values.assign(colours.values.begin() + static_cast<long>(channels * begin),
                      colours.values.begin() + static_cast<long>(channels * end));
  return slice;
}

// The text of lines [begin, end) of the part.  The lines before the data
// (the colours' line, the comments) come with the first lines only.
status append_lines(std::string &out, const set_part &p, std::size_t begin, std::size_t end)
{
  write_options options = p.options;
  options.continued = options.continued || begin > 0;
  if (p.list)
    return append_index(out, p.kind, list_slice(*p.list, begin, end), options, p.name);
  if (options.colours == nullptr || options.colours->empty()) {
    options.colours = nullptr;
    return append_points(out, points_slice(*p.points, begin, end), options, p.name);
  }
  const point_colours colours = colours_slice(*p.options.colours, begin, end);
  options.colours = &colours;
  return append_points(out, points_slice(*p.points, begin, end), options, p.name);
}

// A piece refused: the error of the whole part, whose numbers count from
// its start rather than the piece's.
error whole_failure(const set_part &p, const error &piece)
{
  std::string text;
  status s = append_lines(text, p, 0, lines_of(p));
  return s ? *s : piece;
}

std::unique_ptr<set_part> points_part(const std::string &prefix, const point_set &points,
                                      const write_options &options)
{
  auto p = std::make_unique<set_part>();
  p->name = prefix + ".xyz";
  p->points = &points;
  p->options = options;
  return p;
}

std::unique_ptr<set_part> index_part(const std::string &prefix, index_kind kind,
                                     const index_list *list, const write_options &options)
{
  auto p = std::make_unique<set_part>();
  const bool faces = kind == index_kind::faces;
  p->name = prefix + (faces ? ".xyzf" : ".xyzl");
  p->title = faces ? "XYZF_WRITE" : "XYZL_WRITE";
  p->kind = kind;
  p->list = list;
  p->place = faces ? 1 : 2;
  p->options.comments = options.comments; // not the points' colours or floats
  p->options.continued = options.continued;
  return p;
}

status open_parts(const std::vector<set_part *> &parts)
{
  for (set_part *p : parts)
    if (status s = p->file.open(p->name, p->title))
      return s;
  return std::nullopt;
}

// The text of one opened part, in pieces on threads workers, its file
// finished (synced) once its last piece is in, unless more is to come.
status write_part(set_part &p, unsigned threads)
{
  p.pieces = std::max<std::size_t>(1, (lines_of(p) + piece_lines - 1) / piece_lines);
  auto make = [&](std::size_t piece, std::string &out) -> status {
    const std::size_t begin = piece * piece_lines;
    const std::size_t end = std::min(lines_of(p), begin + piece_lines);
    if (status s = append_lines(out, p, begin, end))
      return whole_failure(p, *s);
    return std::nullopt;
  };
  auto take = [&](std::size_t piece, const std::string &text) -> status {
    status s = p.file.write(text);
    if (!s && !p.more && piece + 1 == p.pieces)
      s = p.file.finish();
    return s;
  };
  return run_pieces(p.pieces, threads, make, take);
}

// The opened parts, all at once: each file is written by its own thread
// as its pieces come, so none waits for another to be written out (with
// fewer threads to be had, the parts wait their turn).  The points' text
// costs the most to make, an index's little more than its writing, so an
// index part has a quarter of the workers.  The first failure in the
// parts' order is returned, as one part after the other would give; what
// a part throws (bad_alloc) is thrown again here once every part is done.
status write_parts(const std::vector<set_part *> &parts)
{
  const unsigned threads = piece_threads();
  auto workers_for = [&](const set_part &p) {
    return p.list ? std::max(1u, threads / 4) : threads;
  };
  std::vector<status> results(parts.size());
  run_parts(parts.size(), static_cast<unsigned>(parts.size()),
            [&](std::size_t i) { results[i] = write_part(*parts[i], workers_for(*parts[i])); });
  for (const status &s : results)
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

// The old files of the set that the new one has none for.
std::vector<std::string> stale_files(const std::string &prefix, bool faces, bool lines)
{
  std::vector<std::string> stale;
  if (!faces)
    stale.push_back(prefix + ".xyzf");
  if (!lines)
    stale.push_back(prefix + ".xyzl");
  return stale;
}

// The finished parts put in place in their order, the stale files removed
// in the same step.
status commit_parts(std::vector<set_part *> parts, const std::vector<std::string> &stale,
                    written_files *written)
{
  std::sort(parts.begin(), parts.end(),
            [](const set_part *a, const set_part *b) { return a->place < b->place; });
  std::vector<atomic_file *> files;
  for (set_part *p : parts)
    files.push_back(&p->file);
  written_files done;
  if (status s = commit_group(files, stale, &done.removed))
    return s;
  for (set_part *p : parts)
    done.files.push_back(p->name);
  if (written)
    *written = std::move(done);
  return std::nullopt;
}

write_options mesh_options(const mesh &m)
{
  write_options options;
  options.floats = m.floats;
  options.colours = &m.colours;
  return options;
}

} // namespace

status write_set_contents(const std::string &prefix, const set_contents &set,
                          written_files *written)
{
  std::vector<std::unique_ptr<set_part>> parts;
  parts.push_back(points_part(prefix, *set.points, set.options));
  if (set.faces)
    parts.push_back(index_part(prefix, index_kind::faces, set.faces, set.options));
  if (set.lines)
    parts.push_back(index_part(prefix, index_kind::lines, set.lines, set.options));
  if (status s = open_parts(views(parts)))
    return s;
  if (status s = write_parts(views(parts)))
    return s;
  return commit_parts(views(parts), stale_files(prefix, set.faces, set.lines), written);
}

status write_mesh_set(const std::string &prefix, const mesh &m, written_files *written)
{
  set_contents set;
  set.points = &m.points;
  set.faces = m.faces.count() > 0 ? &m.faces : nullptr;
  set.lines = m.lines.count() > 0 ? &m.lines : nullptr;
  set.options = mesh_options(m);
  return write_set_contents(prefix, set, written);
}

status check_set_names(const std::string &prefix)
{
  const std::string names[] = { prefix + ".xyz", prefix + ".xyzf", prefix + ".xyzl" };
  for (const std::string &name : names) {
    std::string taken = not_a_file(name);
    if (!taken.empty())
      return error{ "XYZ_WRITE", taken, name };
  }
  for (int i = 1; i < 3; i++)
    for (int j = 0; j < i; j++)
      if (same_file(names[j], names[i]))
        return error{ "XYZ_WRITE", names[j] + " and " + names[i] + " are one file", names[i] };
  return std::nullopt;
}

set_writer::set_writer(std::string prefix) : prefix_(std::move(prefix))
{
}

set_writer::~set_writer() = default;

void set_writer::write_points(const point_set &points, bool floats)
{
  write_options options;
  options.floats = floats;
  points_ = points_part(prefix_, points, options);
  points_open_failure_ = open_parts({ points_.get() });
  if (!points_open_failure_)
    points_write_failure_ = write_parts({ points_.get() });
  // The part is done with the points: they may move on now.
  points_->points = nullptr;
  early_ = { points.xyz.data(), points.xyz.size(), floats };
}

void set_writer::write_faces(const index_list &faces)
{
  if (!faces_) {
    faces_ = index_part(prefix_, index_kind::faces, nullptr, {});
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

bool set_writer::wrote_points(const mesh &m) const
{
  return points_ && m.colours.empty() && early_.xyz == m.points.xyz.data()
         && early_.size == m.points.xyz.size() && early_.floats == m.floats;
}

bool set_writer::wrote_faces(const mesh &m) const
{
  return faces_ && faces_written_ == m.faces.count()
         && face_refs_written_ == static_cast<std::int64_t>(m.faces.data.size());
}

status set_writer::finish(const mesh &m)
{
  std::vector<std::unique_ptr<set_part>> late;
  if (!wrote_points(m)) {
    points_open_failure_.reset();
    points_write_failure_.reset();
    points_.reset();
    late.push_back(points_part(prefix_, m.points, mesh_options(m)));
  }
  if (!wrote_faces(m)) {
    faces_.reset();
    faces_open_failure_.reset();
    faces_write_failure_.reset();
    if (m.faces.count() > 0)
      late.push_back(index_part(prefix_, index_kind::faces, &m.faces, {}));
  }
  if (m.lines.count() > 0)
    late.push_back(index_part(prefix_, index_kind::lines, &m.lines, {}));
  // The errors come in the order one write of the whole set gives: the
  // files that cannot be made, then those that cannot be written.
  for (const status *s : { &points_open_failure_, &faces_open_failure_ })
    if (*s)
      return *s;
  if (status s = open_parts(views(late)))
    return s;
  for (const status *s : { &points_write_failure_, &faces_write_failure_ })
    if (*s)
      return *s;
  if (status s = write_parts(views(late)))
    return s;
  if (faces_)
    if (status s = faces_->file.finish())
      return s;
  std::vector<set_part *> all = views(late);
  for (set_part *p : { points_.get(), faces_.get() })
    if (p)
      all.push_back(p);
  return commit_parts(all, stale_files(prefix_, m.faces.count() > 0, m.lines.count() > 0),
                      &written_);
}

} // namespace xyzio
