// s_to_r8 and s_to_r8vec on arbitrary text.
#include "fuzz_support.hpp"
#include "numbers/text_scan.hpp"
#include "scan_reference.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static bool same_double(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Digits with at most one point and 15 digits in all, after an optional
// '-': rtop and rbot are then exact, so the quotient is the correctly
// rounded value that strtod gives.
static bool exact_decimal(std::string_view s)
{
  if (!s.empty() && s[0] == '-')
    s.remove_prefix(1);
  int digits = 0;
  int points = 0;
  for (char c : s) {
    if (c == '.')
      points++;
    else if (c >= '0' && c <= '9')
      digits++;
    else
      return false;
  }
  return digits >= 1 && digits <= 15 && points <= 1;
}

static void check_single(std::string_view s)
{
  int lchar = -7;
  bool error = true;
  double value = s_to_r8(s, lchar, error);
  fuzz_check(lchar >= 0 && lchar <= ref::len_trim(s), "lchar lies within the trimmed text");
  if (error)
    fuzz_check(value == 0.0, "a failed scan gives 0");

  // Trailing spaces are never looked at.
  std::string spaced(s);
  spaced += "   ";
  int lchar2 = -7;
  bool error2 = true;
  double value2 = s_to_r8(spaced, lchar2, error2);
  fuzz_check(lchar2 == lchar && error2 == error && same_double(value2, value),
             "trailing spaces change nothing");

  // The result depends only on the characters used.
  int lchar3 = -7;
  bool error3 = true;
  double value3 = s_to_r8(s.substr(0, static_cast<std::size_t>(lchar)), lchar3, error3);
  fuzz_check(error3 == error && same_double(value3, value),
             "the characters used give the same result");

  std::size_t first = s.find_first_not_of(" \t");
  if (first != std::string_view::npos && ref::len_trim(s) == static_cast<int>(s.size())) {
    std::string_view body = s.substr(first);
    if (exact_decimal(body)) {
      std::string copy(body);
      fuzz_check(!error && value == std::strtod(copy.c_str(), nullptr),
                 "a short decimal scans to its exact value");
      fuzz_check(lchar == static_cast<int>(s.size()), "a lone decimal is used whole");
    }
  }
}

// The vector form equals the reference's: one value at a time from where
// the one before stopped; elements after a failed one stay untouched.
static void check_vector(std::string_view s, int n)
{
  fuzz_check_vector<double>(s, n, 12345.5, s_to_r8vec, ref::s_to_r8vec, same_double);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string_view s(reinterpret_cast<const char *>(data), size);
  check_single(s);
  for (int n = 0; n <= 5; n++)
    check_vector(s, n);
  return 0;
}
