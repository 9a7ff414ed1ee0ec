// Options whose value is one of a few words (--style viewer|shaded), read
// the same way in every subcommand: the words are taken in any case, the
// help shows them as the value ("--style viewer|shaded"), and any other
// text, a number too, is a usage error naming them: "--style: fancy is
// not one of viewer, shaded".
#ifndef XYZKIT_OPTION_WORDS_HPP
#define XYZKIT_OPTION_WORDS_HPP

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

// The index of the word text is, case aside, or words.size() for none.
std::size_t word_index(std::string_view text, const std::vector<std::string> &words);

// Adds the option name to app; the index of its word is given to take.
CLI::Option *add_word_option(CLI::App &app, const std::string &name, std::vector<std::string> words,
                             std::function<void(std::size_t)> take, const std::string &help);

// Adds the option name to app, setting target to the value of its word.
template <typename T>
CLI::Option *add_word_option(CLI::App &app, const std::string &name,
                             std::vector<std::pair<std::string, T>> words, T &target,
                             const std::string &help)
{
  std::vector<std::string> names;
  std::vector<T> values;
  for (auto &[word, value] : words) {
    names.push_back(word);
    values.push_back(value);
  }
  return add_word_option(
      app, name, names, [&target, values](std::size_t k) { target = values[k]; }, help);
}

#endif
