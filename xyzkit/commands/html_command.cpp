#include "html_command.hpp"

#include <CLI/CLI.hpp>

#include "exhaustion.hpp"
#include "look_options.hpp"
#include "output_file.hpp"
#include "page_write.hpp"
#include "render_command.hpp"
#include "scene_load.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

struct html_options {
  std::string prefix;
  std::string out;
  picture_choice choice = picture_choice::by_files;
  picture_style style = picture_style::viewer;
  bool style_chosen = false;
  colour_source colours = colour_source::style;
  bool colours_chosen = false;
  page_options page;
};

// Mail commonly refuses messages past this size.
constexpr std::size_t mail_limit = 20 * 1000 * 1000;

int report(const std::string &message)
{
  std::fprintf(stderr, "xyzkit: %s\n", message.c_str());
  return 1;
}

bool is_html_path(std::string_view path)
{
  std::string tail;
  for (char c : path.substr(path.size() >= 5 ? path.size() - 5 : 0))
    tail.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return tail == ".html" || tail.substr(1) == ".htm";
}

int html_steps(html_options &options, std::string &doing)
{
  doing = "reading the file";
  scene_request request;
  request.input = options.prefix;
  request.choice = options.choice;
  // The shaded look (key s) draws the lines of a set of faces too.
  request.lines_beside_faces = true;
  // The points stay in the viewer's box for both looks; the colours are
  // the ones chosen, else the file's, which the shaded look alone shows.
  request.colours_chosen = options.colours_chosen;
  request.colours = options.colours;
  request.file_colours_kept = true;
  scene shown;
  if (outcome failed = load_scene(request, shown, std::cerr))
    return report(failed->message);
  const bool faces = shown.how == drawing::faces;
  const xyzio::index_list &items = faces ? shown.faces : shown.lines;
  int max_points = options.page.max_points;
  if (max_points > 0 && items.count() > 0 && shown.point_num() > max_points)
    return report("--max-points thins point clouds only, and " + options.prefix + " has "
                  + std::to_string(items.count()) + (faces ? " faces" : " lines")
                  + ": a mesh is not thinned");
  int set_points = shown.point_num();
  thin_points(shown, max_points);
  options.page.faces = faces;
  options.page.title = options.prefix;
  options.page.shaded = (options.style_chosen ? options.style : default_style(options.prefix))
                        == picture_style::shaded;
  options.page.colours_in_viewer = options.colours_chosen;
  doing = "making the page";
  std::string page = make_page(shown, set_points, options.page);
  doing = "writing the page";
  if (outcome failed =
          write_output(options.out, std::vector<unsigned char>(page.begin(), page.end())))
    return report(failed->message);
  if (page.size() > mail_limit)
    std::fprintf(stderr, "xyzkit: warning: %s is %.1f MB; mail often refuses more than 20 MB\n",
                 options.out.c_str(), page.size() / 1e6);
  return 0;
}

int run_html(html_options &options)
{
  return run_refusing_exhaustion("cannot write the page " + options.out,
                                 [&](std::string &doing) { return html_steps(options, doing); });
}

} // namespace

subcommand add_html_command(CLI::App &app)
{
  auto options = std::make_shared<html_options>();
  CLI::App *html = app.add_subcommand(
      "html", "Write one self-contained HTML page that shows PREFIX turning as the viewer shows "
              "it, in any browser and offline");
  html->add_option("PREFIX", options->prefix, "Reads PREFIX.xyz and PREFIX.xyzf or .xyzl")
      ->required();
  html->add_option("OUT", options->out, "The page to write, ending in .html or .htm")
      ->required()
      ->check(CLI::Validator(
          [](std::string &path) {
            return is_html_path(path) ? std::string()
                                      : "the output must end in .html or .htm: " + path;
          },
          "OUT.html"));
  CLI::Option *faces = html->add_flag_callback(
      "--faces", [options] { options->choice = picture_choice::faces; },
      "Show the faces viewer's scene (the default when PREFIX.xyzf exists)");
  html->add_flag_callback(
          "--lines", [options] { options->choice = picture_choice::lines; },
          "Show the lines viewer's scene of PREFIX.xyzl")
      ->excludes(faces);
  html->add_option_function<std::string>(
      "--size",
      [options](const std::string &text) {
        if (!parse_size(text, options->page.width, options->page.height))
          throw CLI::ValidationError("--size", "wants WxH, each 1 to 8192: " + text);
      },
      "A view of WxH pixels (default: the view fills the window)");
  html->add_option_function<std::string>(
      "--angles",
      [options](const std::string &text) {
        if (!parse_angles(text, options->page.angles))
          throw CLI::ValidationError("--angles", "wants three degrees X,Y,Z: " + text);
      },
      "Start turned about x, y and z in degrees, as the viewer turns (default 0,0,0)");
  html->add_option("--speed", options->page.speed,
                   "Degrees a second the scene turns (default 12, a turn in 30 s)")
      ->check(CLI::Validator(
          [](std::string &text) {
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
  add_style_option(*html, options->style, "The look the page opens with (key s switches).");
  add_color_by_option(*html, options->colours);
  add_background_option(*html, [options](rgb_colour c) { options->page.background = c; });
  html->parse_complete_callback([options, html] {
    options->style_chosen = html->count("--style") > 0;
    options->colours_chosen = html->count("--color-by") > 0;
  });
  return subcommand{ html, [options] { return run_html(*options); } };
}
