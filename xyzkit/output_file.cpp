/*
 * Writes bytes to a path through write_file_atomic and turns an error into one phrase, "cannot
 * write PATH: REASON", without its full stop; nullopt means success.
 */
#include "output_file.hpp"

#include "atomic_file.hpp"

#include <string_view>

outcome write_output(const std::string &path, const std::vector<unsigned char> &bytes)
{
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  xyzio::status failed = xyzio::write_file_atomic(path, text);
  if (!failed)
    return std::nullopt;
  std::string why = failed->explanation; // "Cannot ...: the system's reason."
  if (!why.empty() && why.back() == '.')
    why.pop_back();
  return failure{ "cannot write " + path + ": " + why };
}
