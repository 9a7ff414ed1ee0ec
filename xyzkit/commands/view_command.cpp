/*
 * Converts a file into a private folder and shows the result in a viewer program found beside
 * xyzkit. run_view goes step by step and stops at the first failure: the display, the folder, the
 * conversion, the viewer's path, then the index file for points alone. The exit status is that of
 * the failed step or the viewer's own.
 */
#include "commands/view_command.hpp"

#include <CLI/CLI.hpp>

#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "commands/convert_command.hpp"
#include "convert/mesh_export.hpp"
#include "convert/private_folder.hpp"
#include "files/atomic_file.hpp"
#include "files/temp_cleanup.hpp"
#include "view/viewer_run.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

int run_view(const std::string &file, viewer_choice choice, const xyzkit::convert_options &options)
{
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::cerr << "xyzkit: cannot view " << file
              << ": there is no display (DISPLAY is not set); xyzkit render draws the "
                 "viewer's picture into a PNG or GIF file without one\n";
    return 1;
  }
  // A local of run_view, so the folder object lasts until the viewer, which is given a prefix
  // inside it, has returned.
  xyzkit::private_folder folder;
  if (!folder.make(xyzkit::temporary_parent(), "xyzkit-view")) {
    std::cerr << "xyzkit: cannot view " << file << ": cannot make a folder in "
              << xyzkit::temporary_parent() << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::string prefix = folder.path() + "/" + set_name_of(file);
  // A non-zero status is passed on with no message added here.
  if (int status = run_convert(file, prefix, options, &folder))
    return status;
  // Chosen after the conversion, as view_program is given the prefix of the files just written.
  const char *program = view_program(choice, prefix);
  const std::string path = viewer_beside(program);
  if (path.empty()) {
    std::cerr << "xyzkit: cannot view " << file << ": there is no " << program
              << " beside xyzkit in " << folder_of_self() << "\n";
    return 1;
  }
  if (xyzio::status failed = add_index_file_for_points_alone(prefix, program)) {
    std::cerr << "xyzkit: cannot view " << file << ": " << failed->explanation << "\n";
    return 1;
  }
  // Status 1 from the viewer only adds a call to hint_when_flat; the status is returned unchanged.
  int status = run_viewer(path, prefix);
  if (status == 1)
    hint_when_flat(prefix);
  return status;
}

subcommand add_view_command(CLI::App &app)
{
  // Held by shared pointers, which the returned lambda copies, because parsing fills them after
  // this function has returned.
  auto options = std::make_shared<xyzkit::convert_options>();
  auto file = std::make_shared<std::string>();
  auto choice = std::make_shared<viewer_choice>(viewer_choice::by_files);
  CLI::App *view = app.add_subcommand(
      "view", "Show any file convert reads in the viewer: meshspin, or wirespin for lines "
              "without faces");
  view->add_option("FILE", *file, "The file to show, or the PREFIX of our data set")->required();
  CLI::Option *faces = view->add_flag_callback(
      "--faces", [choice] { *choice = viewer_choice::faces; }, "Show the faces, in meshspin");
  view->add_flag_callback(
          "--lines", [choice] { *choice = viewer_choice::lines; }, "Show the lines, in wirespin")
      ->excludes(faces);
  add_reading_options(*view, options);
  return subcommand{ view, [=] { return run_view(*file, *choice, *options); } };
}
