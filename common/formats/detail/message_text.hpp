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

// A reference outside the points: "face 3 corner 2 refers to point 9,
// and there are 8 points"; place names the corner ("face 3 corner 2",
// "polyline 1 point 2"), point is the reference as it stands.
std::string refers_outside(std::string_view place, std::string_view point, std::int64_t point_num);

// The same of corner (from 1) of item number item of what ("face"),
// item and point numbered from 0, as the mesh and OFF and PLY number them.
std::string corner_refers_outside(std::string_view what, std::int64_t item, std::int64_t corner,
                                  std::int64_t point, std::int64_t point_num);

// A word of the file as a message shows it: printable ASCII as it is,
// any other byte as \xNN, cut after 40 bytes with "...".
std::string shown_word(std::string_view word);

// "\"word\"", at most 40 bytes of it and then "...", bytes outside
// printable ASCII as \xNN.
std::string quoted_word(std::string_view word);

} // namespace xyzio

#endif
