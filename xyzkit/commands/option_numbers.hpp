// Numbers given on the command line, each read as what it is used as: the
// whole text a number in decimal ("010" is ten; "0x10", " 5" and "5s" are
// no numbers), finite, and within the range its use allows.  A value that
// does not hold is a usage error, with CLI11's message for a value out of
// range: "--frames: Value 0 not in range 1 to 3600".
#ifndef XYZKIT_OPTION_NUMBERS_HPP
#define XYZKIT_OPTION_NUMBERS_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Option;
} // namespace CLI

// The number the whole text writes in decimal, an optional '-' first.
std::optional<std::int64_t> whole_number(std::string_view text);
// The double the whole text writes in decimal, when it is finite.
std::optional<double> real_number(std::string_view text);

// Adds the option name to app; its value, a whole number from low to
// high, is given to take.
CLI::Option *add_whole_option(CLI::App &app, const std::string &name, std::int64_t low,
                              std::int64_t high, std::function<void(std::int64_t)> take,
                              const std::string &help);
// The same for a real number from low to high.
CLI::Option *add_real_option(CLI::App &app, const std::string &name, double low, double high,
                             std::function<void(double)> take, const std::string &help);

#endif
