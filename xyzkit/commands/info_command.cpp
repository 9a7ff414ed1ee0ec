#include "info_command.hpp"

#include <CLI/CLI.hpp>

#include "cloud_formats.hpp"
#include "convert.hpp"
#include "data_set.hpp"
#include "mesh_formats.hpp"
#include "private_folder.hpp"
#include "set_options.hpp"
#include "viewer/viewer_profiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>

// The most warnings a file lists; the rest are counted.
static const std::size_t warnings_kept = 20;

static bool file_exists(const std::string &path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The viewers concerned: the one chosen; else those whose file exists;
// else both, which then end on the missing file.
static std::vector<const viewer_profile *> viewers_for(const std::string &prefix,
                                                       index_choice choice)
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

// Text to standard output as it is, at once.
static void write_out(const std::string &text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The point file and the index files of every prefix.
static int files_to_read(const info_options &options)
{
  std::size_t files = 0;
  for (const std::string &prefix : options.prefixes)
    files += 1 + viewers_for(prefix, options.choice).size();
  return static_cast<int>(files);
}

// A file of another format that convert reads, rather than a prefix of
// ours (which may hold a dot too).
static bool is_other_format(const std::string &name)
{
  if (xyzkit::is_our_set(name) || file_exists(name + ".xyz"))
    return false;
  return xyzkit::library_format_of(name) || xyzkit::cloud_format_of(name)
         || xyzkit::assimp_reads(name);
}

static const char *temporary_parent()
{
  const char *folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

// The converted sets, in private folders that go when the run ends; the
// reports name the files without their folder.
struct converted_sets {
  std::vector<std::unique_ptr<xyzkit::private_folder>> folders;

  std::string shown(std::string text) const
  {
    for (const auto &folder : folders) {
      const std::string hidden = folder->path() + "/";
      for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at))
        text.erase(at, hidden.size());
    }
    return text;
  }
};

static std::string base_without_extension(const std::string &file)
{
  std::size_t slash = file.rfind('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0)
    base.erase(dot);
  return base.empty() ? "model" : base;
}

// The file converted into our set as convert converts it, and the facts of
// that set with what the conversion told; nothing after a refusal, which
// goes to standard error.
static std::optional<prefix_facts> gather_file_facts(const std::string &file, index_choice choice,
                                                     progress_line &progress, converted_sets &sets)
{
  auto folder = std::make_unique<xyzkit::private_folder>();
  if (!folder->make(temporary_parent(), "xyzkit-info-")) {
    std::cerr << "xyzkit: cannot read " << file << ": cannot make a folder in "
              << temporary_parent() << ": " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  const std::string prefix = folder->path() + "/" + base_without_extension(file);
  std::ostringstream report;
  if (xyzio::status s = xyzkit::convert(file, prefix, xyzkit::convert_options{}, report)) {
    std::cerr << xyzkit::refusal_text(*s) << "\n";
    return std::nullopt;
  }
  prefix_facts facts = gather_facts(prefix, choice, progress);
  facts.prefix = file;
  std::istringstream lines(report.str());
  for (std::string line; std::getline(lines, line);)
    facts.conversion.push_back(line.rfind("xyzkit: ", 0) == 0 ? line.substr(8) : line);
  sets.folders.push_back(std::move(folder));
  return facts;
}

int run_info(const info_options &options)
{
  std::vector<prefix_facts> all;
  converted_sets sets;
  int status = 0;
  bool written = false;
  progress_line progress("file", files_to_read(options));
  for (const std::string &name : options.prefixes) {
    std::optional<prefix_facts> facts;
    if (is_other_format(name))
      facts = gather_file_facts(name, options.choice, progress, sets);
    else
      facts = gather_facts(name, options.choice, progress, options.columns);
    if (!facts) {
      status = 1;
      continue;
    }
    status = std::max(status, facts_status(*facts));
    if (options.json) {
      all.push_back(std::move(*facts));
      continue;
    }
    // The text of each prefix goes out as soon as it is known.
    write_out((written ? "\n" : "") + sets.shown(facts_text(*facts)));
    written = true;
  }
  if (options.json)
    write_out(sets.shown(facts_json(all)) + "\n");
  return status;
}

subcommand add_info_command(CLI::App &app)
{
  auto options = std::make_shared<info_options>();
  CLI::App *info = app.add_subcommand(
      "info", "Tell what the files of each PREFIX (or FILE of any format convert reads) hold "
              "and whether each viewer would show them");
  take_file_names(
      *info->add_option(
               "PREFIX", options->prefixes,
               "Reads PREFIX.xyz and PREFIX.xyzf and/or PREFIX.xyzl, or a FILE of another "
               "format converted as convert converts it; -- before a PREFIX that starts with -")
           ->required());
  CLI::Option *faces = info->add_flag_callback(
      "--faces", [options] { options->choice = index_choice::faces; },
      "Only the faces viewer and PREFIX.xyzf");
  info->add_flag_callback(
          "--lines", [options] { options->choice = index_choice::lines; },
          "Only the lines viewer and PREFIX.xyzl")
      ->excludes(faces);
  info->add_flag("--json", options->json, "Write one JSON document instead of the text");
  add_columns_option(*info, options->columns);
  return subcommand{ info, [options] { return run_info(*options); } };
}
