/*
 * Turns points and index lists into the text of the three formats, for a string or for a file that
 * is replaced in one step. Each public function first runs all its checks, so refused data touches
 * neither the string nor the disk. The producers put_points and put_index then build lines in a
 * stack block and append it to a text_sink, which passes large pieces on to an atomic_file if it
 * has one. For a single file, write_through ends with the temporary file synced, and commit
 * renames it over the old one. A set of two files takes the same checks but is handed to
 * write_set_contents.
 */
#include "api/xyzio_write.hpp"

#include "api/memory_refusal.hpp"
#include "api/set_write.hpp"
#include "files/atomic_file.hpp"
#include "numbers/number_text.hpp"
#include "numbers/real_text.hpp"
#include "sets/point_colours.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace xyzio {
namespace {

const char *title_of(index_kind kind)
{
  return kind == index_kind::faces ? "XYZF_WRITE" : "XYZL_WRITE";
}

const char *item_name(index_kind kind)
{
  return kind == index_kind::faces ? "face" : "line";
}

const char *suffix_of(index_kind kind)
{
  return kind == index_kind::faces ? ".xyzf" : ".xyzl";
}

// Where the text goes: a string, written out to a file whenever it holds
// enough, so the text producers serve files and strings alike.
struct text_sink {
  std::string text;
  // Null when the text is meant for a string; the sink does not own the file.
  atomic_file *file = nullptr;

  // Called after each block, this keeps the text in memory near 1 MiB however large the file gets.
  // Pieces of that size are also above the limit from which atomic_file writes directly, so they
  // are not copied into its buffer.
  status spill_if_full()
  {
    if (file == nullptr || text.size() < (1u << 20))
      return std::nullopt;
    status s = file->write(text);
    text.clear();
    return s;
  }
  // Sends the remainder, which may be less than a full piece, and then has the file flushed and
  // synced. The rename is left to the caller's commit.
  status finish()
  {
    if (file == nullptr)
      return std::nullopt;
    status s = file->write(text);
    text.clear();
    return s ? s : file->finish();
  }
};

// A line feed would end the comment line early, and the rest would stand in the file without its
// "# ", where a reader could take it for data. Comments are numbered from 1 in the message.
status check_comments(const write_options &options, const char *title, const std::string &file)
{
  for (std::size_t i = 0; i < options.comments.size(); i++)
    if (options.comments[i].find('\n') != std::string::npos)
      return error{ title, "Comment " + std::to_string(i + 1) + " holds a line feed.", file,
                    static_cast<long>(i + 1) };
  return std::nullopt;
}

bool has_colours(const write_options &options)
{
  return options.colours != nullptr && !options.colours->empty();
}

// The lines before the data: for points with colours, the line that says
// so first.
void put_comments(std::string &out, const write_options &options, bool points)
{
  // A later part of a file is appended after data lines, so it must not bring the opening lines
  // again.
  if (options.continued)
    return;
  if (points && has_colours(options)) {
    out += colour_line;
    out += '\n';
  }
  for (const std::string &comment : options.comments) {
    out += comment.empty() ? "#" : "# ";
    out += comment;
    out += '\n';
  }
}

// A coordinate that cannot be written: not finite, or (as a float) one
// that a float does not hold (float_holds).
bool unwritable(double value, bool floats)
{
  if (!std::isfinite(value))
    return true;
  return floats && !float_holds(value);
}

// The line of the first point in the file.
long first_point_line(const write_options &options)
{
  return static_cast<long>(options.comments.size()) + (has_colours(options) ? 2 : 1);
}

// Why a colour value cannot be written, or null.
const char *unwritable_colour(colour_kind kind, double value)
{
  if (std::isnan(value))
    return "NaN";
  // The condition is written as what must hold and then negated: 0 and 255 pass, while 12.5, -1
  // and 256 do not. Reals are refused here only for NaN; colour_byte turns them into bytes later.
  if (kind == colour_kind::bytes && !(value >= 0 && value <= 255 && value == std::floor(value)))
    return "not an integer from 0 to 255";
  return nullptr;
}

status check_colours(const point_set &points, const write_options &options, const std::string &file)
{
  if (!has_colours(options))
    return std::nullopt;
  const point_colours &colours = *options.colours;
  const std::size_t channels = static_cast<std::size_t>(colours.channels());
  // The values lie flat, channels to a point, so 10 points with 4 channels need exactly 40.
  // put_points indexes by this layout without checking again.
  if (colours.values.size() != channels * static_cast<std::size_t>(points.count()))
    return error{ "XYZ_WRITE",
                  "There are " + std::to_string(colours.values.size() / channels) + " colours for "
                      + std::to_string(points.count()) + " points.",
                  file };
  for (std::size_t i = 0; i < colours.values.size(); i++)
    if (const char *why = unwritable_colour(colours.kind, colours.values[i])) {
      // Integer division finds the owner: with 4 channels, value 9 belongs to point 2.
      long point = static_cast<long>(i / channels);
      return error{ "XYZ_WRITE",
                    "Point " + std::to_string(point) + " has a colour that is " + why + ".", file,
                    first_point_line(options) + point, point };
    }
  return std::nullopt;
}

// Runs over all coordinates before any text is made, so put_points can format them without a way
// to fail.
status check_points(const point_set &points, const write_options &options, const std::string &file)
{
  const long first_line = first_point_line(options);
  for (std::size_t i = 0; i < points.xyz.size(); i++)
    if (unwritable(points.xyz[i], options.floats)) {
      long point = static_cast<long>(i / 3);
      const double v = points.xyz[i];
      // The order of the tests matters: by the third one the value is a finite double that no
      // float holds. If the cast is still finite, as for 1e-50, which becomes 0, the value was too
      // small; 1e39 becomes infinite and was too large.
      std::string why = std::isnan(v)                          ? "NaN"
                        : !std::isfinite(v)                    ? "infinite"
                        : std::isfinite(static_cast<float>(v)) ? "too small for a float"
                                                               : "beyond the float range";
      return error{ "XYZ_WRITE",
                    "Point " + std::to_string(point) + " has a coordinate that is " + why + ".",
                    file, first_line + point, point };
    }
  return std::nullopt;
}

// Returns the place just after the last character written, where the caller puts the separator.
char *put_coordinate(double value, bool floats, char *out)
{
  return floats ? format_float(static_cast<float>(value), out) : format_double(value, out);
}

// Lines are made in a block on the stack and appended a block at a time,
// which costs less than an append for every line.
constexpr std::size_t block_size = 4096;

status put_points(text_sink &sink, const point_set &points, const write_options &options)
{
  put_comments(sink.text, options, true);
  // The longest possible line: three numbers with a separator each, then three colours of up to
  // three digits with a separator each.
  constexpr std::size_t line_max = 3 * number_text_max + 3 + 3 * 4;
  const point_colours *colours = has_colours(options) ? options.colours : nullptr;
  // The stride between the colours of neighbouring points; it counts an alpha too, though only
  // three channels are written.
  const std::size_t channels = colours ? static_cast<std::size_t>(colours->channels()) : 0;
  char block[block_size];
  char *end = block;
  const int count = points.count();
  for (int p = 0; p < count; p++) {
    for (int axis = 0; axis < 3; axis++) {
      end = put_coordinate(points.xyz[3 * static_cast<std::size_t>(p) + axis], options.floats, end);
      *end++ = axis < 2 || colours ? ' ' : '\n';
    }
    // Stopping at three leaves out a fourth channel, while the index still steps over it through
    // channels.
    for (std::size_t c = 0; c < 3 && colours; c++) {
      double value = colours->values[channels * static_cast<std::size_t>(p) + c];
      end = std::to_chars(end, end + 4, colour_byte(colours->kind, value)).ptr;
      *end++ = c < 2 ? ' ' : '\n';
    }
    // The block is emptied as soon as another longest line might not fit, so each turn starts with
    // enough room and the formatting needs no checks of its own. The last point empties it
    // whatever its fill. With no points the loop never runs, and the comments wait in the sink for
    // finish.
    if (end + line_max > block + block_size || p + 1 == count) {
      sink.text.append(block, static_cast<std::size_t>(end - block));
      end = block;
      if (status s = sink.spill_if_full())
        return s;
    }
  }
  return std::nullopt;
}

// point_count < 0: the points are not known, so only negative references
// are refused.
status check_index(index_kind kind, const index_list &items, int point_count,
                   const write_options &options, const std::string &file)
{
  const char *title = title_of(kind);
  const auto &ptr = items.pointer;
  // The offsets must start at 0, end at the size of the data and never step back. Only then do the
  // loops here and in put_index stay inside the data, so this comes before any reference is read.
  // For 7 references, 0 3 7 fits, while 0 4 3 7 and 0 3 6 do not.
  bool offsets_fit =
      !ptr.empty() && ptr.front() == 0 && ptr.back() == static_cast<int>(items.data.size());
  for (std::size_t k = 1; offsets_fit && k < ptr.size(); k++)
    offsets_fit = ptr[k - 1] <= ptr[k];
  if (!offsets_fit)
    return error{ title, "The offsets of the index list do not fit its data.", file };

  // An index file has no colours' line, so only the comments come before the first item, even if
  // the options carry colours.
  const long first_line = static_cast<long>(options.comments.size()) + 1;
  auto which = [kind](int k) { return std::string(item_name(kind)) + " " + std::to_string(k); };
  for (int k = 0; k < items.count(); k++) {
    // Equal neighbouring offsets mean an item without references.
    if (ptr[k] == ptr[k + 1])
      return error{ title, "The " + which(k) + " has no references.", file, first_line + k, k };
    for (int i = ptr[k]; i < ptr[k + 1]; i++) {
      int ref = items.data[i];
      if (ref < 0 || (point_count >= 0 && ref >= point_count))
        return error{ title,
                      "The " + which(k) + " refers to point " + std::to_string(ref) + ", but there "
                          + (point_count >= 0 ? "are " + std::to_string(point_count) + " points"
                                              : "is no point below 0")
                          + ".",
                      file, first_line + k, k };
    }
  }
  return std::nullopt;
}

// The references go through a block as the points do; a line longer than
// a block goes out a block at a time.
status put_index(text_sink &sink, const index_list &items, const write_options &options)
{
  // The false keeps the colours' line out of an index file.
  put_comments(sink.text, options, false);
  constexpr int number_max = 12; // "-2147483648" and its separator
  char block[block_size];
  char *end = block;
  // Empties the block into the sink and gives back the status of the spill, so a failed write
  // stops the loop below.
  auto flush = [&]() {
    sink.text.append(block, static_cast<std::size_t>(end - block));
    end = block;
    return sink.spill_if_full();
  };
  for (int k = 0; k < items.count(); k++) {
    for (int i = items.pointer[k]; i < items.pointer[k + 1]; i++) {
      // Room is checked for each number rather than each line, because an item may have any number
      // of references.
      if (end + number_max > block + block_size)
        if (status s = flush())
          return s;
      // A space follows a reference if another of the same item comes after it, else a line feed:
      // the items 0 1 2 and 2 3 give "0 1 2\n2 3\n".
      end = std::to_chars(end, end + number_max, items.data[i]).ptr;
      *end++ = i + 1 < items.pointer[k + 1] ? ' ' : '\n';
    }
  }
  // What is left in the block goes out here; for a list without items that is nothing, which does
  // no harm.
  return flush();
}

// The first failure is the one reported: comments, then coordinates, then colours.
status check_all_points(const point_set &points, const write_options &options,
                        const std::string &file)
{
  if (status s = check_comments(options, "XYZ_WRITE", file))
    return s;
  if (status s = check_points(points, options, file))
    return s;
  return check_colours(points, options, file);
}

status check_all_index(index_kind kind, const index_list &items, int point_count,
                       const write_options &options, const std::string &file)
{
  if (status s = check_comments(options, title_of(kind), file))
    return s;
  return check_index(kind, items, point_count, options, file);
}

// Everything but the rename: the checks, the text, the temporary synced.
template <typename Put>
status write_through(atomic_file &file, const std::string &path, const char *title, const Put &put)
{
  return refuse_exhaustion<status>(title, path, "the file's contents", [&]() -> status {
    // An early return from here on needs no cleanup: the destructor of the caller's atomic_file
    // closes and removes a temporary file that was not committed, and the old file stays.
    if (status s = file.open(path, title))
      return s;
    text_sink sink;
    sink.file = &file;
    if (status s = put(sink))
      return s;
    return sink.finish();
  });
}

} // namespace

status append_points(std::string &out, const point_set &points, const write_options &options,
                     const std::string &filename)
{
  if (status s = check_all_points(points, options, filename))
    return s;
  // Taking the string's contents comes after the checks, so a refusal leaves out untouched, and
  // moving avoids copying what it already holds.
  text_sink sink{ std::move(out) }; // with no file, the text only grows
  // The status can be ignored: without a file the sink's spill always succeeds, and that is the
  // only failure put_points reports.
  put_points(sink, points, options);
  out = std::move(sink.text);
  return std::nullopt;
}

status append_index(std::string &out, index_kind kind, const index_list &items,
                    const write_options &options, const std::string &filename)
{
  // The -1 says the number of points is not known here, so a reference too large for the points
  // goes unnoticed; write_set passes the real count.
  if (status s = check_all_index(kind, items, -1, options, filename))
    return s;
  text_sink sink{ std::move(out) }; // with no file, the text only grows
  put_index(sink, items, options);
  out = std::move(sink.text);
  return std::nullopt;
}

status write_points(const std::string &filename, const point_set &points,
                    const write_options &options)
{
  if (status s = check_all_points(points, options, filename))
    return s;
  atomic_file file;
  if (status s = write_through(file, filename, "XYZ_WRITE",
                               [&](text_sink &sink) { return put_points(sink, points, options); }))
    return s;
  // Only now is the old file replaced, after the whole text has been written and synced.
  return file.commit();
}

status write_index(index_kind kind, const std::string &filename, const index_list &items,
                   const write_options &options)
{
  if (status s = check_all_index(kind, items, -1, options, filename))
    return s;
  atomic_file file;
  if (status s = write_through(file, filename, title_of(kind),
                               [&](text_sink &sink) { return put_index(sink, items, options); }))
    return s;
  return file.commit();
}

status write_set(const std::string &prefix, const point_set &points, index_kind kind,
                 const index_list &items, const write_options &options)
{
  const std::string point_file = prefix + ".xyz";
  const std::string index_file = prefix + suffix_of(kind);
  // Both halves are checked before the writer starts, each under its own file name, so a bad face
  // also keeps the point file from being replaced.
  if (status s = check_all_points(points, options, point_file))
    return s;
  if (status s = check_all_index(kind, items, points.count(), options, index_file))
    return s;

  // The set the prefix names is replaced whole: a file of the other kind
  // would join the old set's lines (or faces) to the new points.
  set_contents set;
  // The set only points at the caller's data, which stays alive through the call below.
  set.points = &points;
  (kind == index_kind::faces ? set.faces : set.lines) = &items;
  set.options = options;
  return refuse_exhaustion<status>("XYZ_WRITE", point_file, "the file's contents",
                                   [&] { return write_set_contents(prefix, set); });
}

} // namespace xyzio
