#include "pictures/output_file.hpp"

#include "files/atomic_file.hpp"

#include <cctype>
#include <string_view>

xyzio::status write_output(const std::string &path, const std::vector<unsigned char> &bytes)
{
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  xyzio::status failed = xyzio::write_file_atomic(path, text);
  if (!failed)
    return std::nullopt;
  // The library's explanation names the file or folder and the system's
  // reason ("Cannot replace out.png: Is a directory."): it is the message.
  std::string why = failed->explanation;
  if (!why.empty() && why.back() == '.')
    why.pop_back();
  if (!why.empty())
    why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return xyzkit::refusal(why);
}

xyzio::status check_output(const std::string &path)
{
  std::string taken = xyzio::not_a_file(path);
  if (taken.empty())
    return std::nullopt;
  return xyzkit::refusal(taken);
}
