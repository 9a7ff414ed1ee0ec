// xyzkit_convert_test_driver IN OUT [options]: the conversion engine on
// its own, as xyzkit convert runs it, for the end-to-end tests.
//
//   --ascii              PLY and STL as text
//   --triangulate        split polygons into triangles
//   --time-limit S       seconds the import may take
//   --memory-limit MIB   memory the import may use
//   --max-count N        the most points and references a set may hold
#include "convert.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

bool parse_number(const char *text, double &out)
{
  char *end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out > 0;
}

int usage()
{
  std::cerr << "usage: xyzkit_convert_test_driver IN OUT [--ascii] [--triangulate]"
               " [--time-limit S] [--memory-limit MIB] [--max-count N]\n";
  return 2;
}

} // namespace

int main(int argc, char *argv[])
{
  xyzkit::convert_options options;
  std::string files[2];
  int file_num = 0;
  for (int i = 1; i < argc; i++) {
    std::string_view a = argv[i];
    double value = 0;
    if (a == "--ascii")
      options.output.ascii = true;
    else if (a == "--triangulate")
      options.triangulate = true;
    else if ((a == "--time-limit" || a == "--memory-limit" || a == "--max-count") && i + 1 < argc
             && parse_number(argv[i + 1], value)) {
      i++;
      if (a == "--time-limit")
        options.limits.seconds = value;
      else if (a == "--memory-limit")
        options.limits.memory_bytes = static_cast<std::uint64_t>(value * 1048576.0);
      else
        options.limits.counts = { static_cast<std::int64_t>(value),
                                  static_cast<std::int64_t>(value) };
    } else if (a.size() > 1 && a[0] == '-' && a != "-")
      return usage();
    else if (file_num < 2)
      files[file_num++] = argv[i];
    else
      return usage();
  }
  if (file_num != 2)
    return usage();
  if (xyzio::status s = xyzkit::convert(files[0], files[1], options, std::cerr)) {
    std::cerr << xyzkit::refusal_text(*s) << "\n";
    return 1;
  }
  return 0;
}
