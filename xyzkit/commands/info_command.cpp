/*
 * Gathers facts about each name in the order given and writes them as text or as one JSON
 * document. Each name is either a prefix of our data set or a file of another format, and the two
 * kinds are read by different functions but go to the same output. Text leaves at once, while JSON
 * objects wait until the last name is done. The exit status is the worst that came up, a failure
 * to write included.
 */
#include "commands/info_command.hpp"

#include <CLI/CLI.hpp>

#include "commands/set_options.hpp"
#include "convert/convert.hpp"
#include "convert/mesh_formats.hpp"
#include "convert/private_folder.hpp"
#include "info/data_set.hpp"
#include "info/file_facts.hpp"
#include "viewer/viewer_profiles.hpp"
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

// Call it after the last write. write_out does not look at its own results, but the error mark of
// stdout stays set, so a write that failed earlier is still noticed here.
int output_written()
{
  // The flush comes first, because text still in the buffer has not met a full disk or a closed
  // pipe yet.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout))
    return 0;
  std::fprintf(stderr, "xyzkit: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// Text to standard output as it is, at once.
static void write_out(const std::string &text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The point file and the index files of every prefix; a file of another
// format is one.
static int files_to_read(const info_options &options)
{
  // The total for the progress line: one file of another format and one prefix with two viewers
  // concerned make 1 + (1 + 2) = 4.
  std::size_t files = 0;
  for (const std::string &name : options.prefixes)
    files += xyzkit::input_kind_of(name) != xyzkit::input_kind::ours
                 ? 1
                 : 1 + viewers_for(name, options.choice).size();
  return static_cast<int>(files);
}

// The text of each name goes out as soon as it is known; the JSON objects
// are kept for one document.
struct info_output {
  bool json = false;
  // True once a text has gone out; it stays false in JSON mode.
  bool written = false;
  std::vector<std::string> objects;

  void add(const std::string &text, const std::string &object)
  {
    if (json) {
      objects.push_back(object);
      return;
    }
    // From the second text on, a newline goes ahead of it, so none is left over before the first
    // or after the last.
    write_out((written ? "\n" : "") + text);
    written = true;
  }

  // Call it once, after the last add. In JSON mode a document is written even when every name was
  // refused and objects is empty.
  void finish() const
  {
    if (json)
      write_out(json_document(objects) + "\n");
  }
};

// A file that is not our set, told as it reads; 1 after the reader's
// refusal on standard error.
static int tell_file(const std::string &name, index_choice choice, info_output &output)
{
  xyzio::result<file_facts> facts = gather_file_facts(name, choice);
  if (!facts) {
    std::cerr << "xyzkit: cannot read " << name << ": " << facts.failure().explanation << "\n";
    return 1;
  }
  // A file that was read can still give a status other than 0, as file_status judges what it
  // holds.
  output.add(file_facts_text(facts.value()), file_facts_json(facts.value()));
  return file_status(facts.value());
}

int run_info(const info_options &options)
{
  info_output output;
  output.json = options.json;
  int status = 0;
  progress_line progress("file", files_to_read(options));
  for (const std::string &name : options.prefixes) {
    if (xyzkit::input_kind_of(name) != xyzkit::input_kind::ours) {
      // A refused file does not stop the loop: the names after it are still told, and max keeps
      // the failure from being lost under a later 0.
      status = std::max(status, tell_file(name, options.choice, output));
      // Counted as one file in files_to_read, so it takes one step whether it was read or refused.
      progress.step();
      continue;
    }
    // Takes the progress line along, since a prefix stands for several files of the total.
    prefix_facts facts = gather_facts(name, options.choice, progress, options.columns);
    status = std::max(status, facts_status(facts));
    output.add(facts_text(facts), facts_json_object(facts));
  }
  output.finish();
  return std::max(status, output_written());
}

subcommand add_info_command(CLI::App &app)
{
  auto options = std::make_shared<info_options>();
  CLI::App *info = app.add_subcommand(
      "info", "Tell what the files of each PREFIX hold and whether each viewer would show "
              "them, or what a FILE of any format convert reads holds and whether render, html "
              "and view take it");
  take_file_names(
      *info->add_option("PREFIX", options->prefixes,
                        "Reads PREFIX.xyz and PREFIX.xyzf and/or PREFIX.xyzl, or a FILE of another "
                        "format as convert reads it; -- before a PREFIX that starts with -")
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
