// Running out of memory, or a thread that cannot start, inside one of the
// library's calls: an error value that says what was being made, never an
// exception across the API.
//
//   return refuse_exhaustion<result<mesh>>(title, from.name, "the points and faces",
//                                          [&] { return read_whole(from); });
#ifndef XYZIO_API_MEMORY_REFUSAL_HPP
#define XYZIO_API_MEMORY_REFUSAL_HPP

#include "api/xyzio_error.hpp"

#include <new>
#include <string>
#include <system_error>

namespace xyzio {

// "out of memory while making the faces".
inline error out_of_memory(const std::string &title, const std::string &file,
                           const std::string &making)
{
  return error{ title, "out of memory while making " + making, file };
}

// "cannot start a thread while making the faces: Resource temporarily
// unavailable".
inline error no_thread(const std::string &title, const std::string &file, const std::string &making,
                       const std::system_error &e)
{
  return error{ title, "cannot start a thread while making " + making + ": " + e.code().message(),
                file };
}

// body's answer, or the refusal of what it threw.
template <typename Answer, typename Body>
Answer refuse_exhaustion(const std::string &title, const std::string &file,
                         const std::string &making, const Body &body)
{
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return out_of_memory(title, file, making);
  } catch (const std::system_error &e) {
    return no_thread(title, file, making, e);
  }
}

} // namespace xyzio

#endif
