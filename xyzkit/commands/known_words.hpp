// The words of a command line looked at before CLI11 parses it, so that a
// mistyped subcommand or option is named as what it is (CLI11 would take
// an unknown option's value for an argument, and complain of that) and
// answered with the nearest known one: "did you mean --angles?".
#ifndef XYZKIT_KNOWN_WORDS_HPP
#define XYZKIT_KNOWN_WORDS_HPP

#include "commands/subcommand.hpp"

#include <string>
#include <string_view>
#include <vector>

// Throws CLI11's parse error, a usage error, for the first word of argv
// that names no subcommand of app where one is wanted, or no option of
// the subcommand (or of app before it).  A word after "--", the value of
// an option, and a word like "-5" are arguments and are not looked at.
void check_known_words(const CLI::App &app, int argc, const char *const argv[]);

// The known word nearest to word (case aside: a few letters added, left
// out, changed or swapped, or word the start of one), or "" when none
// is near.
std::string nearest_word(std::string_view word, const std::vector<std::string> &known);

#endif
