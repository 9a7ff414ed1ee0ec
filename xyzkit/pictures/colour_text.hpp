// Colours written as text: "#rrggbb", "#rgb" or a CSS colour name, in any
// case ("SteelBlue", "#FFA500").  The one reader of colours the command
// line and the page share.
#ifndef XYZKIT_COLOUR_TEXT_HPP
#define XYZKIT_COLOUR_TEXT_HPP

#include <optional>
#include <string_view>

struct rgb_colour {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
};

// The colour text names, or nothing when it names none.
std::optional<rgb_colour> parse_colour(std::string_view text);

#endif
