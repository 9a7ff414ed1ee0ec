// The loading runs the viewers' own phases.  They report on standard
// output and end the process on an error, so here standard output goes to
// a temporary file for their run, and their fatal end is caught: the
// report is dropped and the fatal explanation becomes the failure.
#include "scene_load.hpp"

#include "fatal.hpp"
#include "viewer_load.hpp"
#include "viewer_profiles.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

bool has_face_file(const std::string &prefix)
{
  struct stat info;
  return stat((prefix + ".xyzf").c_str(), &info) == 0;
}

namespace {
struct fatal_end {};
} // namespace

[[noreturn]] static void throw_fatal_end(int)
{
  throw fatal_end{};
}

// The explanation line of the last fatal message in the report.
static std::string fatal_explanation(std::FILE *report)
{
  std::string text;
  std::rewind(report);
  for (int c = std::getc(report); c != EOF; c = std::getc(report))
    text += static_cast<char>(c);
  std::size_t at = text.rfind(" - Fatal error!\n");
  if (at == std::string::npos)
    return "the files cannot be read";
  std::string_view rest = std::string_view(text).substr(at + 16);
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  return std::string(rest.substr(0, rest.find('\n')));
}

static void run_phases(const viewer_profile &viewer, const std::string &prefix, scene &out)
{
  double *xyz = nullptr;
  int data_num = 0;
  int *pointer = nullptr;
  int *data = nullptr;
  viewer_load_points(viewer, prefix, out.point_num, xyz);
  out.xyz.reset(xyz);
  viewer_load_index(viewer, prefix, out.point_num, out.item_num, data_num, pointer, data);
  out.pointer.reset(pointer);
  out.data.reset(data);
}

outcome load_scene(const std::string &prefix, scene_kind kind, scene &out)
{
  const viewer_profile &viewer = kind == scene_kind::faces ? meshspin_profile : wirespin_profile;
  std::FILE *report = std::tmpfile();
  if (report == nullptr)
    return failure{ "cannot load " + prefix + ": no temporary file for the report" };
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(report), STDOUT_FILENO);
  void (*previous_exit)(int) = fatal_exit;
  fatal_exit = throw_fatal_end;
  outcome result;
  try {
    run_phases(viewer, prefix, out);
  } catch (const fatal_end &) {
    std::fflush(stdout);
    result = failure{ "cannot load " + prefix + ": " + fatal_explanation(report) };
  }
  fatal_exit = previous_exit;
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(report);
  return result;
}
