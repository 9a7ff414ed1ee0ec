/*
 * Walks the words of a command line ahead of the parser and throws at the first subcommand or
 * option it does not know. One pass covers the options of the app up to the first plain word,
 * which must name a subcommand; a second covers the rest against that subcommand's own options.
 * The error carries a suggestion, chosen by edit distance or else by a shared beginning. Nothing
 * is stored, so the parser still has all the words to read.
 */
#include "commands/known_words.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// Derives from CLI11's own parse error and uses its exit code for extra words, so a handler of
// CLI::ParseError catches it too.
class unknown_word : public CLI::ParseError {
public:
  explicit unknown_word(std::string message)
      : CLI::ParseError("UnknownWord", std::move(message), CLI::ExitCodes::ExtrasError)
  {
  }
};

char lower(char c)
{
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits (one letter added, left out, changed, or two side by side
// swapped) from a to b, case aside.
std::size_t edits(std::string_view a, std::string_view b)
{
  // d[i][j] is the number of edits from the first i letters of a to the first j of b. Row 0 and
  // column 0 stand for an empty word, where every letter is added or left out.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); i++)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); j++)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); i++)
    for (std::size_t j = 1; j <= b.size(); j++) {
      std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change });
      // Two neighbours swapped cost one edit, not two: for "hlep" and "help", d[3][3] becomes
      // d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2])
          && lower(a[i - 2]) == lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// Whether word is a beginning of known, case aside; a word equal to known counts as well.
bool starts(std::string_view word, std::string_view known)
{
  if (word.size() > known.size())
    return false;
  for (std::size_t k = 0; k < word.size(); k++)
    if (lower(word[k]) != lower(known[k]))
      return false;
  return true;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string> &known)
{
  std::string near = nearest_word(word, known);
  return near.empty() ? "" : "; did you mean " + near + "?";
}

std::vector<std::string> subcommand_names(const CLI::App &app)
{
  std::vector<std::string> names;
  // The filter that accepts everything makes CLI11 list all defined subcommands. Without a filter
  // it lists those parsed, and nothing has been parsed yet.
  for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

std::vector<std::string> option_names(const CLI::App &command)
{
  std::vector<std::string> names;
  for (const CLI::Option *option : command.get_options()) {
    for (const std::string &name : option->get_lnames())
      names.push_back("--" + name);
    for (const std::string &name : option->get_snames())
      names.push_back("-" + name);
  }
  return names;
}

// "-x", "--name" or "--name=value", but not "-", "-5" or "-.5".
bool is_option_word(std::string_view word)
{
  if (word.size() < 2 || word[0] != '-')
    return false;
  char next = word[1];
  return !(std::isdigit(static_cast<unsigned char>(next)) || next == '.');
}

// The option a word names, or the error of one that names none.
const CLI::Option &known_option(const CLI::App &command, std::string_view word)
{
  // Cuts off a joined value: "--size=3x4" gives "--size" and "-n5" gives "-n". Reading word[1]
  // relies on the caller having passed it through is_option_word.
  std::string name(word[1] == '-' ? word.substr(0, word.find('=')) : word.substr(0, 2));
  const CLI::Option *option = command.get_option_no_throw(name);
  if (option == nullptr)
    throw unknown_word("Unknown option " + name + did_you_mean(name, option_names(command)));
  return *option;
}

// The words of a command from first on, up to the end or the first word
// that is not one of its options (returned).
int check_options(const CLI::App &command, int first, int argc, const char *const argv[],
                  bool options_only)
{
  for (int k = first; k < argc; k++) {
    std::string_view word = argv[k];
    // After "--" everything is an argument, so argc is returned as if the words had run out.
    if (word == "--")
      return argc;
    if (!is_option_word(word)) {
      if (options_only)
        return k;
      continue;
    }
    const CLI::Option &option = known_option(command, word);
    // A joined value sits in the same word, as in "--size=3x4" or "-n5". Then the next word is not
    // skipped and gets its own check.
    bool joined = word[1] == '-' ? word.find('=') != std::string_view::npos : word.size() > 2;
    if (option.get_expected_min() > 0 && !joined)
      k++; // its value, whatever it looks like
  }
  return argc;
}

} // namespace

// Edit distance goes first and the beginning of a name second, for words cut short: "--ele" is six
// letters from "--elevation", too far for the first rule but found by the second.
std::string nearest_word(std::string_view word, const std::vector<std::string> &known)
{
  std::string best;
  std::size_t best_edits = 0;
  for (const std::string &name : known) {
    std::size_t n = edits(word, name);
    // On a tie the earlier name stays, so the order of known decides.
    if (best.empty() || n < best_edits) {
      best = name;
      best_edits = n;
    }
  }
  // Near: up to two edits, and fewer than half the letters of the word.
  if (!best.empty() && best_edits <= 2 && 2 * best_edits < word.size())
    return best;
  // Or the start of exactly one, of three letters at least.
  std::size_t dashes = std::min(word.find_first_not_of('-'), word.size());
  // Dashes do not count towards the three letters, so "--ele" is enough and "--el" is not. A word
  // of dashes alone has no letters and ends here.
  if (word.size() - dashes < 3)
    return "";
  std::string start;
  for (const std::string &name : known)
    if (starts(word, name)) {
      // A second name with the same beginning makes the word ambiguous, and no suggestion is
      // better than a guess.
      if (!start.empty())
        return "";
      start = name;
    }
  return start;
}

void check_known_words(const CLI::App &app, int argc, const char *const argv[])
{
  // Stops at the first plain word. With none there is no subcommand to check, and the rest is left
  // to the parser.
  int k = check_options(app, 1, argc, argv, true);
  if (k >= argc)
    return;
  std::string_view word = argv[k];
  const CLI::App *command = nullptr;
  for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
    if (sub->check_name(std::string(word)))
      command = sub;
  if (command == nullptr) {
    std::vector<std::string> names = subcommand_names(app);
    std::string hint = did_you_mean(word, names);
    // With no near name the message lists them all, joined as in "convert, html and info".
    if (hint.empty()) {
      hint = ": the subcommands are ";
      for (std::size_t n = 0; n < names.size(); n++)
        hint += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
    }
    throw unknown_word("Unknown subcommand " + std::string(word) + hint);
  }
  // Here plain words are passed over instead of ending the walk, since options may follow
  // arguments.
  check_options(*command, k + 1, argc, argv, false);
}
