// format_double and format_float on doubles and floats taken from the
// input's bytes: every text matches the grammar and reads back through
// s_to_r8 exactly (above 1e306, where s_to_r8 cannot reach every double,
// through strtod), and a float's text, read as a double and written
// again, comes out the same.
#include "fuzz_support.hpp"
#include "numbers/number_text.hpp"
#include "numbers/text_scan.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Walks s once with i: an optional '-', a whole part, an optional point with digits after it, and
// an optional exponent. "-0.5e-7" passes; "01", ".5", "1.", "1e+5" and "1e05" fail.
static bool grammar_ok(std::string_view s)
{
  std::size_t i = 0;
  auto digits = [&]() {
    std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      i++;
    return i - first;
  };
  if (i < s.size() && s[i] == '-')
    i++;
  std::size_t whole = i;
  std::size_t n = digits();
  // A lone 0 is a whole part, but a longer run may not start with 0.
  if (n == 0 || (n > 1 && s[whole] == '0'))
    return false;
  if (i < s.size() && s[i] == '.') {
    i++;
    if (digits() == 0)
      return false;
  }
  if (i < s.size() && s[i] == 'e') {
    i++;
    if (i < s.size() && s[i] == '-')
      i++;
    std::size_t first = i;
    // The digit count is tested first, so s[first] is read only when a digit stands there.
    if (digits() == 0 || s[first] == '0')
      return false;
  }
  return i == s.size();
}

static double own_read(std::string_view s)
{
  int lchar = 0;
  bool error = false;
  double v = s_to_r8(s, lchar, error);
  // Without the length test, a number read from only the front of the text would pass.
  fuzz_check(!error && lchar == static_cast<int>(s.size()), "s_to_r8 takes the whole text");
  return v;
}

static void check_double(double v)
{
  if (!std::isfinite(v))
    return;
  char buf[xyzio::number_text_max];
  std::string_view s(buf, static_cast<std::size_t>(xyzio::format_double(v, buf) - buf));
  fuzz_check(grammar_ok(s), "a double's text matches the grammar");
  double back = own_read(s);
  // Comparing bytes tells -0 from 0, which == would not. Even up here own_read has already
  // required s_to_r8 to take the whole text; only its value may differ.
  if (std::fabs(v) > 1e306 && std::memcmp(&back, &v, sizeof v) != 0) {
    // strtod needs a terminating null, which a view into buf does not promise.
    std::string copy(s);
    back = std::strtod(copy.c_str(), nullptr);
  }
  fuzz_check(std::memcmp(&back, &v, sizeof v) == 0, "a double reads back exactly");
}

static void check_float(float f)
{
  if (!std::isfinite(f))
    return;
  char buf[xyzio::number_text_max];
  std::string_view s(buf, static_cast<std::size_t>(xyzio::format_float(f, buf) - buf));
  fuzz_check(grammar_ok(s), "a float's text matches the grammar");
  const double reading = own_read(s);
  float back = static_cast<float>(reading);
  fuzz_check(std::memcmp(&back, &f, sizeof f) == 0, "a float reads back exactly");
  char again[xyzio::number_text_max];
  // Formats the double read from the text, not f widened: for 0.1f written as "0.1", widening
  // would give about 0.100000001490116.
  std::string_view t(again, static_cast<std::size_t>(xyzio::format_double(reading, again) - again));
  fuzz_check(t == s, "a float's text is written again as itself");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  // The same bytes serve twice: 20 bytes give doubles at 0 and 8, then floats at 0, 4, 8, 12 and
  // 16.
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    double v;
    std::memcpy(&v, data + i, sizeof v);
    check_double(v);
  }
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    float f;
    std::memcpy(&f, data + i, sizeof f);
    check_float(f);
  }
  return 0;
}
