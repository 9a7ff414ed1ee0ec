/*
 * Reads a number option's text strictly and turns it into a value for a caller's function. Each
 * option is registered with CLI11 as a string option, so the raw text arrives here instead of
 * going through CLI11's own number conversion. The callback parses the text, checks the range and
 * only then calls take; text that is no number and a number out of range end in the same
 * validation error.
 */
#include "commands/option_numbers.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

std::optional<std::int64_t> whole_number(std::string_view text)
{
  std::int64_t value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The stop != end test refuses trailing text: "5s" stops at the s. A number too large for 64
  // bits comes back as an error, not as a wrapped value.
  if (text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

std::optional<double> real_number(std::string_view text)
{
  double value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan"; a nan would slip through the comparisons in
  // add_real_option, as neither holds for it.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

namespace {

// "INT:INT in [1 - 3600]", as CLI11 shows a range in the help.
template <typename T>
std::string range_type(const char *type, T low, T high)
{
  std::ostringstream text;
  text << type << ":" << type << " in [" << low << " - " << high << "]";
  return text.str();
}

// CLI11's own words for a value out of range.
[[noreturn]] void out_of_range(const std::string &name, const std::string &text,
                               const std::string &low, const std::string &high)
{
  throw CLI::ValidationError(name, "Value " + text + " not in range " + low + " to " + high);
}

} // namespace

CLI::Option *add_whole_option(CLI::App &app, const std::string &name, std::int64_t low,
                              std::int64_t high, std::function<void(std::int64_t)> take,
                              const std::string &help)
{
  return app
      .add_option_function<std::string>(
          name,
          [=](const std::string &text) {
            // The lambda copies name, the limits and take, since it runs during parsing, after
            // this function has returned.
            std::optional<std::int64_t> value = whole_number(text);
            if (!value || *value < low || *value > high)
              out_of_range(name, text, std::to_string(low), std::to_string(high));
            take(*value);
          },
          help)
      ->type_name(range_type("INT", low, high));
}

CLI::Option *add_real_option(CLI::App &app, const std::string &name, double low, double high,
                             std::function<void(double)> take, const std::string &help)
{
  return app
      .add_option_function<std::string>(
          name,
          [=](const std::string &text) {
            std::optional<double> value = real_number(text);
            if (!value || *value < low || *value > high)
              out_of_range(name, text, std::to_string(low), std::to_string(high));
            take(*value);
          },
          help)
      ->type_name(range_type("FLOAT", low, high));
}
