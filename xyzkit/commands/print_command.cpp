#include "print_command.hpp"

#include <CLI/CLI.hpp>

#include "data_set.hpp"
#include "set_options.hpp"
#include "sets/index_fatal.hpp"
#include "sets/xyz_fatal.hpp"
#include "viewer/viewer_profiles.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <string>

static int cannot_read(const xyzio::error &failure)
{
  std::fflush(stdout);
  std::string place = failure.file;
  if (failure.line > 0)
    place += " line " + std::to_string(failure.line);
  std::fprintf(stderr, "xyzkit: cannot read %s: %s\n", place.c_str(), failure.explanation.c_str());
  return 1;
}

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
  if (!is_regular_file(file))
    return xyzio::point_colours{};
  return xyzio::read_point_colours(xyzio::file_source(file), options.columns);
}

int run_print(const print_options &options)
{
  xyzio::result<xyzio::point_set> points = xyzio::read_points(options.prefix + ".xyz");
  if (!points)
    return cannot_read(points.failure());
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
  return 0;
}

subcommand add_print_command(CLI::App &app)
{
  auto options = std::make_shared<print_options>();
  CLI::App *print = app.add_subcommand(
      "print", "Write the files of PREFIX as the library's printers write them, as read");
  take_file_names(*print
                       ->add_option("PREFIX", options->prefix,
                                    "Reads PREFIX.xyz and PREFIX.xyzf and/or .xyzl (or the name of "
                                    "one of them)")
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
