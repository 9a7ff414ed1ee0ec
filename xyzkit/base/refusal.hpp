// xyzkit's refusals are the library's error value (api/xyzio_error.hpp):
// titled "xyzkit", the file it is about, and the reason as explanation.
// A refusal of no one file holds its whole sentence as the reason.  The
// text after "xyzkit: " is made from those fields by refusal_sentence.
#ifndef XYZKIT_REFUSAL_HPP
#define XYZKIT_REFUSAL_HPP

#include "api/xyzio_error.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace xyzkit {

// A refusal of file, for reason: "cannot VERB FILE: REASON" once shown.
inline xyzio::error refusal(std::string file, std::string reason)
{
  return xyzio::error{ "xyzkit", std::move(reason), std::move(file) };
}

// A refusal of no file, its reason a whole sentence, shown as it is
// ("cannot encode the PNG picture: ...").
inline xyzio::error refusal(std::string sentence)
{
  return refusal("", std::move(sentence));
}

// The library's error as a refusal of the file it names.
inline xyzio::error refusal_of(const xyzio::error &e)
{
  return refusal(e.file, e.explanation);
}

// The refusal of a file of no format read or written here, in every
// subcommand: "unknown format".
inline xyzio::error unknown_format(std::string file)
{
  return refusal(std::move(file), "unknown format");
}

// A refusal of the command line as given (status 2), not of the files.
constexpr const char *usage_title = "xyzkit usage";

inline xyzio::error usage_refusal(std::string file, std::string reason)
{
  return xyzio::error{ usage_title, std::move(reason), std::move(file) };
}

inline bool is_usage_refusal(const xyzio::error &e)
{
  return e.title == usage_title;
}

// What the refusal says after "xyzkit: ": "cannot VERB FILE: REASON", or
// the sentence of a refusal of no file.
inline std::string refusal_sentence(const xyzio::error &e, std::string_view verb)
{
  if (e.file.empty())
    return e.explanation;
  return "cannot " + std::string(verb) + " " + e.file + ": " + e.explanation;
}

// A refusal of convert as printed: "xyzkit: cannot convert FILE: REASON".
inline std::string refusal_text(const xyzio::error &e)
{
  return "xyzkit: cannot convert " + e.file + ": " + e.explanation;
}

} // namespace xyzkit

#endif
