/*
 * Matches an option's text against a list of words and hands the caller the position of the match.
 * The callback CLI11 runs while parsing looks the text up with word_index; the list's own length,
 * which is no valid index, means no match and becomes a validation error.
 */
#include "commands/option_words.hpp"

#include <CLI/CLI.hpp>

#include <cctype>

namespace {

bool same_word(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  // tolower is undefined for a negative char, so each byte is made unsigned first.
  for (std::size_t k = 0; k < a.size(); k++)
    if (std::tolower(static_cast<unsigned char>(a[k]))
        != std::tolower(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

std::string joined(const std::vector<std::string> &words, const char *between)
{
  std::string text;
  for (const std::string &word : words)
    text += (text.empty() ? "" : between) + word;
  return text;
}

} // namespace

std::size_t word_index(std::string_view text, const std::vector<std::string> &words)
{
  // The first match wins if two words differ only in case.
  for (std::size_t k = 0; k < words.size(); k++)
    if (same_word(text, words[k]))
      return k;
  return words.size();
}

CLI::Option *add_word_option(CLI::App &app, const std::string &name, std::vector<std::string> words,
                             std::function<void(std::size_t)> take, const std::string &help)
{
  const std::string shown = joined(words, "|");
  return app
      .add_option_function<std::string>(
          name,
          [name, words, take](const std::string &text) {
            std::size_t k = word_index(text, words);
            if (k == words.size())
              throw CLI::ValidationError(name, text + " is not one of " + joined(words, ", "));
            take(k);
          },
          help)
      ->type_name(shown);
}
