/*
 * Runs a conversion for a command line and turns its outcome into text on standard error and an
 * exit status. Option callbacks fill one options object, held by a shared pointer like the two
 * names, so all three outlive the function that registers them and hold the parsed values when the
 * returned subcommand runs. Phases of the work go to a progress line, which a refusal takes away
 * before it is printed.
 */
#include "commands/convert_command.hpp"

#include <CLI/CLI.hpp>

#include "base/progress.hpp"
#include "commands/option_numbers.hpp"
#include "commands/option_words.hpp"
#include "commands/set_options.hpp"

#include <cctype>
#include <cstdint>
#include <iostream>

void add_reading_options(CLI::App &command, const std::shared_ptr<xyzkit::convert_options> &options)
{
  command.add_flag("--triangulate", options->triangulate,
                   "Split every polygon into triangles, so that the viewer draws the ones "
                   "that are not convex right");
  add_real_option(
      command, "--time-limit", 0.001, 1e6, [options](double s) { options->limits.seconds = s; },
      "Seconds the import of a model may take, and convert's export through assimp "
      "(default 60)");
  // Given in MiB and kept in bytes: 16 becomes 16777216, and the largest value, 2^30 MiB, becomes
  // 2^50, which still fits in 64 bits.
  add_whole_option(
      command, "--memory-limit", 16, std::int64_t{ 1 } << 30,
      [options](std::int64_t mib) { options->limits.memory_bytes = std::uint64_t(mib) << 20; },
      "MiB of memory the import of a model may use, and convert's export through "
      "assimp (default 4096)");
  add_whole_option(
      command, "--max-count", 1, 2147483647,
      [options](std::int64_t n) {
        // One N sets both limits, so points and references cannot be limited apart from here.
        options->limits.counts = { n, n };
      },
      "The most points, and the most references of faces and lines, a file may hold "
      "(default and most 2147483647)");
  add_columns_option(command, options->columns);
}

// OUT is a file, or the prefix of a set whose own name is not empty:
// "", "folder/" and ".xyz" would write the hidden files .xyz and .xyzf.
static std::string names_a_file(const std::string &out)
{
  const std::string name = xyzkit::is_our_set(out) ? xyzkit::set_prefix(out) : out;
  // The empty name is tested first, since back() of an empty string is undefined. An empty return
  // value is how a CLI11 validator accepts the word.
  if (name.empty() || name.back() == '/')
    return "names no file: give a file name or the PREFIX of our data set";
  return "";
}

int run_convert(const std::string &in, const std::string &out,
                const xyzkit::convert_options &options, const xyzkit::private_folder *private_out)
{
  progress_line progress("", 0);
  // A copy, as options is const and the callback belongs to this run alone. The callback refers to
  // progress, which is declared before the copy and so is destroyed after it.
  xyzkit::convert_options with_progress = options;
  with_progress.progress = [&progress](const std::string &phase) {
    if (phase.empty())
      progress.clear();
    else
      progress.say(phase);
  };
  xyzio::status refused = xyzkit::convert(in, out, with_progress, std::cerr);
  if (refused) {
    // The line has to leave the terminal before the refusal is written, or the two would run
    // together.
    progress.clear();
    // A name that without_path changes lies in the private folder. The user never gave that name,
    // so the refusal is put on IN, which they did give.
    if (private_out && private_out->without_path(refused->file) != refused->file)
      refused->file = in;
    // The reason may quote the private path as well, even when the file named is another one.
    if (private_out)
      refused->explanation = private_out->without_path(refused->explanation);
    std::cerr << xyzkit::refusal_text(*refused) << "\n";
    // Status 2 tells a command line that cannot be carried out from a failure with the files,
    // which is 1.
    return xyzkit::is_usage_refusal(*refused) ? 2 : 1;
  }
  return 0;
}

subcommand add_convert_command(CLI::App &app)
{
  auto options = std::make_shared<xyzkit::convert_options>();
  auto in = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  CLI::App *convert = app.add_subcommand(
      "convert", "Convert a mesh or point-cloud file (OBJ, PLY, OFF, STL, glTF, ... or our "
                 "data set) into another format, chosen by the name of OUT");
  convert->add_option("IN", *in, "The file to read, or the PREFIX of our data set")->required();
  convert->add_option("OUT", *out, "The file to write, or the PREFIX of our data set")
      ->required()
      ->check(CLI::Validator(names_a_file, ""));
  convert->add_flag("--ascii", options->output.ascii, "Write PLY and STL as text, not binary");
  add_word_option<xyzio::pcd_data>(*convert, "--pcd",
                                   { { "ascii", xyzio::pcd_data::ascii },
                                     { "binary", xyzio::pcd_data::binary },
                                     { "compressed", xyzio::pcd_data::compressed } },
                                   options->output.pcd,
                                   "The data of a PCD file: compressed is LZF (default binary)");
  add_real_option(
      *convert, "--las-scale", 1e-9, 1e9, [options](double s) { options->output.las_scale = s; },
      "The step of a LAS file's coordinates (default: a LAS input's own, else 0.001)");
  add_reading_options(*convert, options);
  return subcommand{ convert, [=] { return run_convert(*in, *out, *options); } };
}
