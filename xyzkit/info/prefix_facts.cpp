#include "info/prefix_facts.hpp"

#include "info/data_set.hpp"
#include "viewer/viewer_profiles.hpp"

#include <sys/stat.h>

#include <future>
#include <utility>

// The most warnings a file lists; the rest are counted.
static const std::size_t warnings_kept = 20;

static bool file_exists(const std::string &path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<const viewer_profile *> viewers_for(const std::string &prefix, index_choice choice)
{
  if (choice == index_choice::faces)
    return { &meshspin_profile };
  if (choice == index_choice::lines)
    return { &wirespin_profile };
  std::vector<const viewer_profile *> found;
  for (const viewer_profile *viewer : { &meshspin_profile, &wirespin_profile })
    if (file_exists(index_file_of(prefix, *viewer)))
      found.push_back(viewer);
  if (found.empty())
    return { &meshspin_profile, &wirespin_profile };
  return found;
}

// The points as read, with what is found in them alone.
struct point_reading {
  xyzio::result<xyzio::point_set> points;
  repeats repeated;
  warning_list warnings;
  colour_facts colours;
};

// The colours of a file that can be read again (a pipe is read by the
// point reader alone).
static colour_facts read_colour_facts(const std::string &file, xyzio::colour_columns columns)
{
  colour_facts facts;
  if (!is_regular_file(file))
    return facts;
  xyzio::result<xyzio::point_colours> read =
      xyzio::read_point_colours(xyzio::file_source(file), columns);
  facts.said = columns == xyzio::colour_columns::as_said;
  if (!read) {
    facts.found = true;
    facts.refusal = read.failure();
    return facts;
  }
  const xyzio::point_colours &colours = read.value();
  facts.found = !colours.empty();
  for (std::size_t i = 0; i < colours.values.size(); i++) {
    const int c = static_cast<int>(i % 3);
    facts.minimum[c] = i < 3 ? colours.values[i] : std::min(facts.minimum[c], colours.values[i]);
    facts.maximum[c] = i < 3 ? colours.values[i] : std::max(facts.maximum[c], colours.values[i]);
  }
  return facts;
}

static point_reading read_points_facts(const std::string &file, xyzio::colour_columns columns)
{
  warning_list warnings;
  xyzio::result<xyzio::point_set> points = xyzio::read_points(
      xyzio::file_source(file), point_warning_note(file, warnings_kept, warnings));
  point_reading reading{ std::move(points), {}, std::move(warnings), {} };
  if (reading.points) {
    reading.repeated = find_repeats(reading.points.value());
    reading.colours = read_colour_facts(file, columns);
  }
  return reading;
}

// An index file as read, with its warnings.
struct index_reading {
  xyzio::result<xyzio::index_list> items;
  warning_list warnings;
};

static index_reading read_index_facts(xyzio::index_kind kind, const std::string &file)
{
  warning_list warnings;
  xyzio::result<xyzio::index_list> items = xyzio::read_index(
      kind, xyzio::file_source(file), index_warning_note(file, warnings_kept, warnings));
  return index_reading{ std::move(items), std::move(warnings) };
}

static void gather_points(point_reading &reading, prefix_facts &facts)
{
  const xyzio::result<xyzio::point_set> &points = reading.points;
  facts.points_read = points.ok();
  if (!points)
    return;
  facts.point_num = points.value().count();
  if (facts.point_num > 0)
    facts.box = xyzio::point_bounds(points.value());
  facts.repeated = reading.repeated;
  facts.colours = reading.colours;
  facts.warnings = std::move(reading.warnings);
}

static index_facts gather_index(const viewer_profile &viewer, const std::string &prefix,
                                const xyzio::result<xyzio::index_list> &items,
                                warning_list warnings, int point_num)
{
  index_facts facts;
  facts.viewer = &viewer;
  facts.file = index_file_of(prefix, viewer);
  facts.read = items.ok();
  if (!items)
    return facts;
  const xyzio::index_list &list = items.value();
  facts.count = list.count();
  facts.references = static_cast<long>(list.data.size());
  facts.one_based = xyzio::is_one_based(list, point_num);
  bool faces = index_kind_of(viewer) == xyzio::index_kind::faces;
  facts.short_items = short_items(list, faces ? 3 : 2);
  facts.unreferenced = unreferenced_points(list, point_num, facts.one_based);
  facts.warnings = std::move(warnings);
  return facts;
}

// Work that runs beside the rest; the default policy runs it on a thread
// of its own where one can be had, else when its result is asked for.
template <typename work_fn>
static auto beside(work_fn work)
{
  return std::async(work);
}

// Each file is read, and looked through for warnings as it is read, at
// the same time as the others: they do not depend on each other.  The
// viewers' rules then run on what was read, in the viewers' order.
prefix_facts gather_facts(const std::string &prefix, index_choice choice, progress_line &progress,
                          xyzio::colour_columns columns)
{
  prefix_facts facts;
  facts.prefix = prefix;
  facts.point_file = prefix + ".xyz";
  const std::vector<const viewer_profile *> viewers = viewers_for(prefix, choice);
  auto point_side =
      beside([&facts, columns] { return read_points_facts(facts.point_file, columns); });
  std::vector<std::future<index_reading>> index_sides;
  for (const viewer_profile *viewer : viewers) {
    const std::string file = index_file_of(prefix, *viewer);
    const xyzio::index_kind kind = index_kind_of(*viewer);
    index_sides.push_back(beside([file, kind] { return read_index_facts(kind, file); }));
  }

  point_reading reading = point_side.get();
  gather_points(reading, facts);
  progress.step();
  for (std::size_t k = 0; k < viewers.size(); k++) {
    const viewer_profile &viewer = *viewers[k];
    index_reading index = index_sides[k].get();
    xyzio::result<xyzio::index_list> &items = index.items;
    facts.indexes.push_back(
        gather_index(viewer, prefix, items, std::move(index.warnings), facts.point_num));
    // The last viewer may have the points; the others work on a copy.
    xyzio::result<xyzio::point_set> mine = k + 1 == viewers.size()
                                               ? std::move(reading.points)
                                               : xyzio::result<xyzio::point_set>(reading.points);
    const read_facts known{ facts.box, facts.indexes.back().one_based };
    xyzio::result<data_set> loaded =
        apply_viewer_rules(prefix, viewer, std::move(mine), std::move(items), known);
    facts.verdicts.push_back(
        viewer_verdict{ &viewer, loaded ? xyzio::status() : xyzio::status(loaded.failure()) });
    progress.step();
  }
  return facts;
}

int facts_status(const prefix_facts &facts)
{
  for (const viewer_verdict &verdict : facts.verdicts)
    if (verdict.refusal)
      return 1;
  return 0;
}
