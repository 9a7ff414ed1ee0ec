#include "pictures/output_file.hpp"

#include "files/atomic_file.hpp"

#include <string_view>

xyzio::status write_output(const std::string &path, const std::vector<unsigned char> &bytes)
{
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  xyzio::status failed = xyzio::write_file_atomic(path, text);
  if (!failed)
    return std::nullopt;
  // The library's phrase names the file or folder and the system's
  // reason ("cannot replace out.png: Is a directory"): it is the message.
  return xyzkit::refusal(failed->phrase.empty() ? failed->explanation : failed->phrase);
}

xyzio::status check_output(const std::string &path)
{
  std::string taken = xyzio::not_a_file(path);
  if (taken.empty())
    return std::nullopt;
  return xyzkit::refusal(taken);
}
