// s_to_i4 and s_to_i4vec on arbitrary text.
#include "fuzz_support.hpp"
#include "numbers/text_scan.hpp"
#include "scan_reference.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The scan worked out from the text's form: spaces, an optional sign,
// spaces, a run of digits that ends the number at the first other
// character; the digits, without leading zeros, within the 32-bit range.
struct i4_form {
  bool ok;
  int last;
  bool negative;
  std::string digits; // without leading zeros; "0" for zero
};

static i4_form i4_form_of(std::string_view s)
{
  i4_form form = { false, 0, false, "" };
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ')
    i++;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    form.negative = s[i] == '-';
    i++;
    while (i < s.size() && s[i] == ' ')
      i++;
  }
  std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    i++;
  if (i == start)
    return form;
  std::string_view digits = s.substr(start, i - start);
  std::size_t nonzero = digits.find_first_not_of('0');
  form.digits = nonzero == std::string_view::npos ? "0" : std::string(digits.substr(nonzero));
  form.last = static_cast<int>(i);
  const std::string limit = form.negative ? "2147483648" : "2147483647";
  form.ok = form.digits.size() < limit.size()
            || (form.digits.size() == limit.size() && form.digits <= limit);
  return form;
}

static void check_single(std::string_view s)
{
  int last = -7;
  bool error = false;
  int value = s_to_i4(s, last, error);
  i4_form form = i4_form_of(s);
  fuzz_check(error == !form.ok, "s_to_i4 fails exactly on a text of no valid integer");
  if (error) {
    fuzz_check(value == 0 && last == -7, "a failed scan gives 0 and keeps last");
    return;
  }
  fuzz_check(last == form.last && last >= 1 && last <= static_cast<int>(s.size()),
             "last is the end of the digits");
  std::string expect = (form.negative && form.digits != "0" ? "-" : "") + form.digits;
  fuzz_check(std::to_string(value) == expect, "the value prints back to the digits used");
}

static bool same_int(int a, int b)
{
  return a == b;
}

// The vector form equals the reference's, one value at a time.
static void check_vector(std::string_view s, int n)
{
  fuzz_check_vector<int>(s, n, 424242, s_to_i4vec, ref::s_to_i4vec, same_int);
}

// The one-walk reading of a plain line, where it takes the line, equals
// the reference's word count and integer scan; it never writes past its room,
// whether the room fits the line or is one short.
static void check_plain(std::string_view s, int room)
{
  std::vector<int> ivec(static_cast<std::size_t>(room) + 1, 424242);
  int n = xyzio::s_to_i4vec_plain(s, room, ivec.data());
  fuzz_check(ivec[static_cast<std::size_t>(room)] == 424242,
             "the plain reading stays within its room");
  if (n < 0)
    return;
  std::vector<int> expect(static_cast<std::size_t>(n) + 1);
  fuzz_check(n <= room && n == ref::s_word_count(s), "a plain line has as many runs as words");
  fuzz_check(!ref::s_to_i4vec(s, n, expect.data()), "a plain line scans as integers");
  for (int i = 0; i < n; i++)
    fuzz_check(ivec[static_cast<std::size_t>(i)] == expect[static_cast<std::size_t>(i)],
               "the plain values are the scanned ones");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  std::string_view s(reinterpret_cast<const char *>(data), size);
  check_single(s);
  for (int n = 0; n <= 5; n++)
    check_vector(s, n);
  int words = ref::s_word_count(s);
  check_plain(s, words);
  if (words > 0)
    check_plain(s, words - 1);
  return 0;
}
