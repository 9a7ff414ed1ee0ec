// Prints what the library's point cloud readers make of each file named:
// "NAME: ok", or "NAME: " and the refusal, with its line when it has one.
// The reader is chosen by the extension: .pcd, .las, or .txt for the text
// clouds, whose first byte chooses xyzn, xyzrgb or pts as the fuzz target
// fuzz_cloud_text takes it.  For the test of the readers' refusals against
// their corpus (cloud_refusals_test.py).
#include "formats/cloud_text.hpp"
#include "formats/las_file.hpp"
#include "formats/pcd_file.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool ends_with(const std::string &s, const char *tail)
{
  const std::string t = tail;
  return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

xyzio::status read_any(const std::string &name)
{
  if (ends_with(name, ".pcd")) {
    auto r = xyzio::read_pcd(xyzio::file_source(name));
    return r ? xyzio::status() : xyzio::status(r.failure());
  }
  if (ends_with(name, ".las")) {
    auto r = xyzio::read_las(xyzio::file_source(name));
    return r ? xyzio::status() : xyzio::status(r.failure());
  }
  std::ifstream in(name, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.empty())
    return xyzio::error{ "", "an empty file chooses no format", name };
  static const xyzio::cloud_text_kind kinds[] = { xyzio::cloud_text_kind::xyzn,
                                                  xyzio::cloud_text_kind::xyzrgb,
                                                  xyzio::cloud_text_kind::pts };
  auto r = xyzio::read_cloud_text(kinds[static_cast<unsigned char>(all[0]) % 3],
                                  xyzio::text_source(std::string_view(all).substr(1), name));
  return r ? xyzio::status() : xyzio::status(r.failure());
}

} // namespace

int main(int argc, char *argv[])
{
  for (int k = 1; k < argc; k++) {
    const std::string name = argv[k];
    const xyzio::status s = read_any(name);
    const std::string base = name.substr(name.rfind('/') + 1);
    if (!s)
      std::printf("%s: ok\n", base.c_str());
    else if (s->line > 0)
      std::printf("%s: line %ld: %s\n", base.c_str(), s->line, s->explanation.c_str());
    else
      std::printf("%s: %s\n", base.c_str(), s->explanation.c_str());
  }
  return 0;
}
