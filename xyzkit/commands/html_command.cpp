/*
 * Registers the options of the page writer, checks their values during the parse, and then has the
 * page written. The parse fills one shared options object, and the returned subcommand reads it
 * later. Once the words of the subcommand are parsed, a callback records which look options were
 * given, so this is settled before the run. Failures of the run end as one line on standard error
 * and status 1.
 */
#include "commands/html_command.hpp"

#include <CLI/CLI.hpp>

#include "base/refusal.hpp"
#include "commands/exhaustion.hpp"
#include "commands/look_options.hpp"
#include "commands/render_command.hpp"
#include "commands/set_options.hpp"
#include "page/page_file.hpp"
#include "pictures/output_file.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// Gives back the failure status, so that a caller can print and return in one statement.
int report(const std::string &message)
{
  std::fprintf(stderr, "xyzkit: %s\n", message.c_str());
  return 1;
}

// Case is ignored and only the last five characters count: "page.HTM" leaves "e.htm", which
// matches once its first character is dropped.
bool is_html_path(std::string_view path)
{
  std::string tail;
  // The size test keeps the unsigned subtraction from wrapping round on a short path, and the cast
  // is needed because tolower is undefined for negative char values.
  for (char c : path.substr(path.size() >= 5 ? path.size() - 5 : 0))
    tail.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return tail == ".html" || tail.substr(1) == ".htm";
}

int run_html(html_options &options)
{
  // The output is checked before the page is begun, so that a refusal of OUT comes ahead of the
  // work.
  if (xyzio::status failed = check_output(options.out))
    return report(xyzkit::refusal_sentence(*failed, "render"));
  // write_html_page gets doing by reference, so when memory runs out the message can name the step
  // that was under way.
  return run_refusing_exhaustion("cannot write the page " + options.out, [&](std::string &doing) {
    xyzio::status failed = write_html_page(options, doing, std::cerr);
    return failed ? report(xyzkit::refusal_sentence(*failed, "render")) : 0;
  });
}

} // namespace

subcommand add_html_command(CLI::App &app)
{
  auto options = std::make_shared<html_options>();
  CLI::App *html = app.add_subcommand(
      "html", "Write one self-contained HTML page that shows FILE turning, as the viewer or "
              "render shows it, in any browser and offline");
  take_file_names(*html->add_option("FILE", options->prefix,
                                    "Any file render reads: a file convert reads, or the PREFIX of "
                                    "our data set (PREFIX.xyz with PREFIX.xyzf or .xyzl when they "
                                    "exist)")
                       ->required());
  html->add_option("OUT", options->out, "The page to write, ending in .html or .htm")
      ->required()
      ->check(CLI::Validator(
          [](std::string &path) {
            return is_html_path(path) ? std::string()
                                      : "the output must end in .html or .htm: " + path;
          },
          "OUT.html"));
  // Without --faces or --lines the choice keeps its default. The exclusion below makes giving both
  // a parse error, so the order of the two never decides.
  CLI::Option *faces = html->add_flag_callback(
      "--faces", [options] { options->choice = picture_choice::faces; },
      "Show the faces viewer's scene (the default when there are faces)");
  html->add_flag_callback(
          "--lines", [options] { options->choice = picture_choice::lines; },
          "Show the lines viewer's scene (the lines alone)")
      ->excludes(faces);
  html->add_option_function<std::string>(
      "--size",
      [options](const std::string &text) {
        if (!parse_size(text, options->page.width, options->page.height))
          throw CLI::ValidationError("--size", "wants WxH, each 1 to 8192: " + text);
      },
      "A view of WxH pixels (default: the view fills the window)");
  html->add_option("--speed", options->page.speed,
                   "Degrees a second the scene turns (default 12, a turn in 30 s)")
      ->check(CLI::Validator(
          [](std::string &text) {
            // The sign is free and the size is bounded: 3600 degrees a second is ten turns a
            // second, while the default 12 takes 360 / 12 = 30 seconds for one.
            double speed = std::strtod(text.c_str(), nullptr);
            return std::isfinite(speed) && std::fabs(speed) <= 3600.0
                       ? std::string()
                       : "wants degrees a second, -3600 to 3600: " + text;
          },
          "DEG/S"));
  html->add_flag("--still", options->page.still, "Open without turning");
  html->add_option("--max-points", options->page.max_points,
                   "Show at most N points of a point cloud, evenly spread (a note says so)")
      ->check(CLI::Range(1, 2147483647));
  // This shared pointer points at the looks member but owns the whole html_options, so callbacks
  // that hold it keep the enclosing object alive.
  add_look_options(*html, std::shared_ptr<look_choice>(options, &options->looks),
                   "The look the page opens with (key s switches; default render's for the "
                   "same file). viewer: the viewer's own picture; shaded: lit faces, lines and "
                   "points, framed whole");
  // Whether an option was given is known only after the parse, so the counts are read here and not
  // where the options are added.
  html->parse_complete_callback([options, html] { note_look_choices(options->looks, *html); });
  return subcommand{ html, [options] { return run_html(*options); } };
}
