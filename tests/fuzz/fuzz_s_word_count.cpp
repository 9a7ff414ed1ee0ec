// s_word_count on arbitrary bytes.
#include "fuzz_support.hpp"
#include "numbers/text_scan.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string_view s(reinterpret_cast<const char *>(data), size);
  int count = s_word_count(s);
  fuzz_check(count == static_cast<int>(fuzz_words(s).size()),
             "the word count equals the words split at isspace");

  // Joined by a blank, two texts hold the words of both.
  std::size_t half = size / 2;
  std::string joined(s.substr(0, half));
  joined += '\t';
  joined += s.substr(half);
  fuzz_check(s_word_count(joined) == s_word_count(s.substr(0, half)) + s_word_count(s.substr(half)),
             "words of a blank-joined text add up");
  return 0;
}
