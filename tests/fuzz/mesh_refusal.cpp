// Prints what the library's OFF or PLY reader (by the extension) makes of
// each file named: "NAME: ok", or "NAME: " and the refusal, with its line
// when it has one.  For the test of the readers' refusals against their
// corpus (refusals_test.py).
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"

#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
  for (int k = 1; k < argc; k++) {
    const std::string name = argv[k];
    const bool ply = name.size() > 4 && name.compare(name.size() - 4, 4, ".ply") == 0;
    const xyzio::source from = xyzio::file_source(name);
    xyzio::result<xyzio::mesh> read = ply ? xyzio::read_ply(from) : xyzio::read_off(from);
    std::string base = name.substr(name.rfind('/') + 1);
    if (read)
      std::printf("%s: ok\n", base.c_str());
    else if (read.failure().line > 0)
      std::printf("%s: line %ld: %s\n", base.c_str(), read.failure().line,
                  read.failure().explanation.c_str());
    else
      std::printf("%s: %s\n", base.c_str(), read.failure().explanation.c_str());
  }
  return 0;
}
