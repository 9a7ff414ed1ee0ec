// xyzkit: tools for the XYZ point, face and line files of the viewers.
// Each subcommand lives in a module of its own and is registered here.

#include "commands/convert_command.hpp"
#include "commands/exhaustion.hpp"
#include "commands/html_command.hpp"
#include "commands/info_command.hpp"
#include "commands/known_words.hpp"
#include "commands/print_command.hpp"
#include "commands/render_command.hpp"
#include "commands/subcommand.hpp"
#include "commands/view_command.hpp"
#include "files/temp_cleanup.hpp"

#include <CLI/CLI.hpp>

#include <vector>

// Usage errors end with this status, whatever CLI11 would choose.
static const int usage_status = 2;

int main(int argc, char *argv[])
{
  // Every temporary file and folder goes on an interrupt, quit,
  // termination or hang-up, at any moment of the run.
  xyzio::install_temp_cleanup();
  CLI::App app("xyzkit: tools for XYZ point, face and line files, and the usual mesh files",
               "xyzkit");
  app.set_version_flag("--version", "xyzkit " XYZKIT_VERSION);
  app.require_subcommand(1);
  std::vector<subcommand> commands;
  commands.push_back(add_render_command(app));
  commands.push_back(add_info_command(app));
  commands.push_back(add_print_command(app));
  commands.push_back(add_convert_command(app));
  commands.push_back(add_view_command(app));
  commands.push_back(add_html_command(app));

  try {
    check_known_words(app, argc, argv);
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    int status = app.exit(error);
    return status == static_cast<int>(CLI::ExitCodes::Success) ? 0 : usage_status;
  }
  // A subcommand refuses in its own words when memory runs out; this is
  // the last net, for a step that does not.
  for (const subcommand &command : commands)
    if (command.app->parsed())
      return run_refusing_exhaustion("cannot finish " + command.app->get_name(),
                                     [&](std::string &doing) {
                                       doing = "working";
                                       return command.run();
                                     });
  return usage_status;
}
