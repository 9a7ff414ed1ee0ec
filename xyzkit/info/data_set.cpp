/*
 * Turns a points file and its face or line file into what one viewer would draw, or into the first
 * error that viewer would meet. Both public entry points go through run_rules and differ only in
 * whether the files are read here or handed in already read. Control passes from the point rules
 * to the item rules and stops at the first failure. The items come second because their references
 * are judged against the number of points.
 */
#include "info/data_set.hpp"

#include "files/line_file.hpp"

#include <sys/stat.h>

#include <cctype>
#include <string_view>
#include <utility>

xyzio::index_kind index_kind_of(const viewer_profile &viewer)
{
  // The string_view makes this compare the characters, not two pointers. Any suffix other than
  // ".xyzf" counts as lines.
  return std::string_view(viewer.index_suffix) == ".xyzf" ? xyzio::index_kind::faces
                                                          : xyzio::index_kind::lines;
}

std::string index_file_of(const std::string &prefix, const viewer_profile &viewer)
{
  return prefix + viewer.index_suffix;
}

std::string viewer_program(const viewer_profile &viewer)
{
  std::string name = viewer.name;
  // tolower is undefined for a negative char, hence the step through unsigned char.
  for (char &c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool is_regular_file(const std::string &path)
{
  struct stat info;
  // stat follows links, so a link to a regular file passes; a path that cannot be examined gives
  // false.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

long data_line_number(const std::string &filename, long index)
{
  xyzio::line_file input;
  // The type is tested before opening, since opening a pipe could block or take data meant for
  // another reader.
  if (!is_regular_file(filename) || xyzio::line_file_open(input, "", filename))
    return 0;
  std::string_view text;
  for (long k = 0; xyzio::line_file_next_data(input, text); k++)
    if (k == index)
      return input.line;
  return 0;
}

// A rule's error is about the whole file, or about the point or item it
// names, whose line is looked up only now.
static xyzio::error placed(xyzio::error failure, const std::string &filename)
{
  failure.file = filename;
  if (failure.item >= 0)
    failure.line = data_line_number(filename, failure.item);
  return failure;
}

// known: what the caller found already, or null.
static xyzio::status check_points(const std::string &filename, const viewer_profile &viewer,
                                  const read_facts *known, data_set &out)
{
  xyzio::point_set &points = out.points;
  if (xyzio::status failure = xyzio::check_has_points(points.count(), viewer.name))
    return placed(*failure, filename);
  // Taken before normalize changes the points in place, so the box keeps the values as read.
  out.box = known ? known->box : xyzio::point_bounds(points);
  if (xyzio::status failure = xyzio::check_not_flat(out.box, viewer.name))
    return placed(*failure, filename);
  xyzio::result<xyzio::normalization> norm =
      xyzio::find_normalization(points, out.box, viewer.scale_factor, viewer.name);
  if (!norm)
    return placed(norm.failure(), filename);
  if (xyzio::status failure = xyzio::normalize(points, norm.value(), viewer.name))
    return placed(*failure, filename);
  return std::nullopt;
}

static xyzio::status check_items(const std::string &filename, const viewer_profile &viewer,
                                 const read_facts *known, data_set &out)
{
  const int point_num = out.points.count();
  out.one_based = known ? known->one_based : xyzio::is_one_based(out.items, point_num);
  // The shift must precede the range check: with 8 points, a 1-based 8 becomes 7, the last valid
  // index, but unshifted it would be out of range.
  if (out.one_based)
    xyzio::make_zero_based(out.items);
  if (xyzio::status failure =
          xyzio::check_references(out.items, point_num, viewer.item_word, viewer.name))
    return placed(*failure, filename);
  return std::nullopt;
}

// The viewer's order: the points read, their rules, then the face or line
// file read (only once the points passed) and its rules.
template <typename read_items_fn>
static xyzio::result<data_set> run_rules(const std::string &prefix, const viewer_profile &viewer,
                                         xyzio::result<xyzio::point_set> points,
                                         read_items_fn read_items, const read_facts *known)
{
  // Returning here leaves read_items uncalled, so when both readings failed the points' error is
  // the one told.
  if (!points)
    return points.failure();
  data_set out;
  out.points = std::move(points.value());
  if (xyzio::status failure = check_points(prefix + ".xyz", viewer, known, out))
    return *failure;
  xyzio::result<xyzio::index_list> items = read_items();
  if (!items)
    return items.failure();
  out.items = std::move(items.value());
  if (xyzio::status failure = check_items(index_file_of(prefix, viewer), viewer, known, out))
    return *failure;
  return out;
}

xyzio::result<data_set> apply_viewer_rules(const std::string &prefix, const viewer_profile &viewer,
                                           xyzio::result<xyzio::point_set> points,
                                           xyzio::result<xyzio::index_list> items,
                                           const read_facts &known)
{
  // The lambda moves items out, so it may be called only once; run_rules does so at most once.
  return run_rules(
      prefix, viewer, std::move(points), [&items] { return std::move(items); }, &known);
}

xyzio::result<data_set> load_data_set(const std::string &prefix, const viewer_profile &viewer)
{
  // The points are read while the arguments are evaluated, the index file only when the lambda
  // runs. The null makes the rules work out box and base themselves.
  return run_rules(
      prefix, viewer, xyzio::read_points(prefix + ".xyz"),
      [&] { return xyzio::read_index(index_kind_of(viewer), index_file_of(prefix, viewer)); },
      nullptr);
}
