/*
 * Prints a data set, or a file of another known format, to standard output. A set of our own is
 * read into memory and written item by item: points first, with their colours when there are any,
 * then faces, then lines. Another format is converted into a private folder, and the resulting
 * files are copied out byte for byte. Both paths return the exit status, and a failure to read or
 * convert gives a message on standard error and status 1.
 */
#include "commands/print_command.hpp"

#include <CLI/CLI.hpp>

#include "commands/set_options.hpp"
#include "convert/convert.hpp"
#include "convert/private_folder.hpp"
#include "files/file_bytes.hpp"
#include "info/data_set.hpp"
#include "sets/index_fatal.hpp"
#include "sets/xyz_fatal.hpp"
#include "view/viewer_run.hpp"
#include "viewer/viewer_profiles.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Flushes standard output first, so that the message comes after what has been printed when both
// streams go to the same place. A line number of 0 or less is left out of the message.
static int cannot_read(const xyzio::error &failure)
{
  std::fflush(stdout);
  std::string place = failure.file;
  if (failure.line > 0)
    place += " line " + std::to_string(failure.line);
  std::fprintf(stderr, "xyzkit: cannot read %s: %s\n", place.c_str(), failure.explanation.c_str());
  return 1;
}

// The profiles are compared by address, so viewer must be one of the shared profile objects, not a
// copy. --faces and --lines pick their file without looking for it, so a missing one surfaces as a
// read failure in run_print; without either flag, the files on disk decide.
static bool wanted(const print_options &options, const viewer_profile &viewer)
{
  if (options.choice == index_choice::faces)
    return &viewer == &meshspin_profile;
  if (options.choice == index_choice::lines)
    return &viewer == &wirespin_profile;
  struct stat info;
  return stat(index_file_of(options.prefix, viewer).c_str(), &info) == 0;
}

static void print_index(const viewer_profile &viewer, int point_num, const xyzio::index_list &list)
{
  const int item_num = list.count();
  const int data_num = static_cast<int>(list.data.size());
  if (index_kind_of(viewer) == xyzio::index_kind::faces) {
    xyzf_header_print(point_num, item_num, data_num);
    xyzf_data_print(point_num, item_num, data_num, list.pointer.data(), list.data.data());
  } else {
    xyzl_header_print(point_num, item_num, data_num);
    xyzl_data_print(point_num, item_num, data_num, list.pointer.data(), list.data.data());
  }
}

// The points as the printer writes them, each line followed by the
// point's red, green and blue.
static void print_coloured_points(const xyzio::point_set &points,
                                  const xyzio::point_colours &colours)
{
  std::printf("\n");
  for (int j = 0; j < points.count(); j++) {
    // There are three doubles a point, so point 2 starts at element 6; the cast makes the
    // multiplication run in std::size_t, where 3 * j is not held to the range of int.
    const double *point = points.xyz.data() + 3 * static_cast<std::size_t>(j);
    const double *rgb = colours.values.data() + 3 * static_cast<std::size_t>(j);
    std::printf("%10g  %10g  %10g  %3g %3g %3g\n", point[0], point[1], point[2], rgb[0], rgb[1],
                rgb[2]);
  }
}

// The colours of a file that can be read again (a pipe is read once, for
// its points).
static xyzio::result<xyzio::point_colours> read_colours(const print_options &options)
{
  const std::string file = options.prefix + ".xyz";
  // Empty colours make run_print fall back to the plain point printer.
  if (!is_regular_file(file))
    return xyzio::point_colours{};
  return xyzio::read_point_colours(xyzio::file_source(file), options.columns);
}

namespace {

// The files of the set a conversion wrote, in their order, as the choice
// keeps them: the points, then the faces and/or the lines.
std::vector<std::string> set_files(const std::string &prefix, index_choice choice)
{
  // The points file is listed without a look at the disk, whatever the choice, so the result has
  // at least one entry; an index file is listed only if it exists.
  std::vector<std::string> files{ prefix + ".xyz" };
  struct stat info;
  for (const viewer_profile *viewer : { &meshspin_profile, &wirespin_profile }) {
    const bool faces = viewer == &meshspin_profile;
    if ((choice == index_choice::faces && !faces) || (choice == index_choice::lines && faces))
      continue;
    const std::string file = index_file_of(prefix, *viewer);
    if (stat(file.c_str(), &info) == 0)
      files.push_back(file);
  }
  return files;
}

int cannot_print(const std::string &file, const std::string &reason)
{
  std::fflush(stdout);
  std::fprintf(stderr, "xyzkit: cannot print %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

// FILE's bytes to standard output, under a heading when there are
// several; why it could not be done, or "".
std::string print_file(const std::string &path, const std::string &name, bool heading, bool first)
{
  xyzio::result<xyzio::file_bytes> bytes = xyzio::read_file_bytes(path, "xyzkit");
  // The read comes before the heading, so a file that cannot be read leaves no heading behind.
  if (!bytes)
    return "cannot read " + name + ": " + bytes.failure().explanation;
  if (heading)
    std::printf("%s==> %s <==\n", first ? "" : "\n", name.c_str());
  const std::string_view text = bytes.value().bytes();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return "";
}

// A file of another format: converted into a private folder as convert
// converts it into our set, and the files it wrote printed as they are.
int print_other_format(const print_options &options)
{
  const std::string &file = options.prefix;
  if (xyzkit::input_kind_of(file) == xyzkit::input_kind::unknown)
    return cannot_print(file, xyzkit::unknown_format(file).explanation);
  xyzkit::private_folder folder;
  if (!folder.make(xyzkit::temporary_parent(), "xyzkit-print"))
    return cannot_print(file, std::string("cannot make a folder in ") + xyzkit::temporary_parent()
                                  + ": " + std::strerror(errno));
  const std::string name = set_name_of(file);
  const std::string prefix = folder.path() + "/" + name;
  std::ostringstream report;
  // A status that tests true is a failure. What convert writes to report is dropped, so that
  // standard output holds the files alone.
  if (xyzio::status s = xyzkit::convert(file, prefix, xyzkit::convert_options{}, report))
    return cannot_print(file, folder.without_path(s->explanation));
  const std::vector<std::string> files = set_files(prefix, options.choice);
  // One file means the points alone, as set_files lists them in any case. That is fine by default,
  // but with --faces or --lines it means the requested file is absent.
  if (files.size() == 1 && options.choice != index_choice::by_files)
    return cannot_print(file, options.choice == index_choice::faces
                                  ? "--faces, but it holds no faces"
                                  : "--lines, but it holds no lines");
  for (std::size_t k = 0; k < files.size(); k++) {
    // Swaps the folder's path for the set's name: with name "cube", the file "<folder>/cube.xyzf"
    // loses the prefix and shows as "cube.xyzf".
    const std::string shown = name + files[k].substr(prefix.size());
    const std::string failed = print_file(files[k], shown, files.size() > 1, k == 0);
    if (!failed.empty())
      return cannot_print(file, folder.without_path(failed));
  }
  return output_written();
}

} // namespace

int run_print(const print_options &options)
{
  if (xyzkit::input_kind_of(options.prefix) != xyzkit::input_kind::ours)
    return print_other_format(options);
  xyzio::result<xyzio::point_set> points = xyzio::read_points(options.prefix + ".xyz");
  if (!points)
    return cannot_read(points.failure());
  // Points and colours are both read before the first line is printed, so a failure in either
  // leaves standard output empty. The index files are read one at a time further down, so a
  // failure there follows output already written.
  xyzio::result<xyzio::point_colours> colours = read_colours(options);
  if (!colours)
    return cannot_read(colours.failure());
  const int point_num = points.value().count();
  xyz_header_print(point_num);
  if (colours.value().empty())
    xyz_data_print(point_num, points.value().xyz.data());
  else
    print_coloured_points(points.value(), colours.value());
  for (const viewer_profile *viewer : { &meshspin_profile, &wirespin_profile }) {
    if (!wanted(options, *viewer))
      continue;
    xyzio::result<xyzio::index_list> list =
        xyzio::read_index(index_kind_of(*viewer), index_file_of(options.prefix, *viewer));
    if (!list)
      return cannot_read(list.failure());
    print_index(*viewer, point_num, list.value());
  }
  return output_written();
}

subcommand add_print_command(CLI::App &app)
{
  // The options must outlive this function, as CLI11 keeps references to their fields until it
  // parses; the returned run lambda holds a share of them.
  auto options = std::make_shared<print_options>();
  CLI::App *print = app.add_subcommand(
      "print", "Write the files of PREFIX as the library's printers write them, as read; of "
               "a FILE of another format, the files convert would write of it into our set");
  take_file_names(*print
                       ->add_option("PREFIX", options->prefix,
                                    "Reads PREFIX.xyz and PREFIX.xyzf and/or .xyzl (or the name of "
                                    "one of them), or a FILE of any format convert reads")
                       ->required());
  CLI::Option *faces = print->add_flag_callback(
      "--faces", [options] { options->choice = index_choice::faces; }, "Only PREFIX.xyzf");
  print
      ->add_flag_callback(
          "--lines", [options] { options->choice = index_choice::lines; }, "Only PREFIX.xyzl")
      ->excludes(faces);
  add_columns_option(*print, options->columns);
  return subcommand{ print, [options] { return run_print(*options); } };
}
