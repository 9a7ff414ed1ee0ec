// Pieces of the mesh readers' and writers' messages: counts grouped by
// thousands as a reader takes them in at a glance ("75,408"), and a word
// of the file quoted, cut short and with its unprintable bytes spelled out.
#ifndef XYZIO_FORMATS_DETAIL_MESSAGE_TEXT_HPP
#define XYZIO_FORMATS_DETAIL_MESSAGE_TEXT_HPP

#include <cstdint>
#include <string>
#include <string_view>

namespace xyzio {

std::string count_text(std::int64_t n);

// A word of the file as a message shows it: printable ASCII as it is,
// any other byte as \xNN, cut after 40 bytes with "...".
std::string shown_word(std::string_view word);

// "\"word\"", at most 40 bytes of it and then "...", bytes outside
// printable ASCII as \xNN.
std::string quoted_word(std::string_view word);

} // namespace xyzio

#endif
