// What the fuzz targets share: fatal errors turned into exceptions,
// standard output captured into a memory file, and an independent
// reading of the line rules to compare the readers with.
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_HPP
#define TESTS_FUZZ_FUZZ_SUPPORT_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Thrown by the fatal_exit that fuzz_setup installs.
struct fuzz_fatal {
  int status;
};

// Installs the throwing fatal_exit and sends standard output to a memory
// file.  Safe to call on every input; it acts once.
void fuzz_setup();

// Runs body with standard output captured.  Returns what body wrote;
// fatal is set when body ended in a fatal error (whose status must be 1).
std::string fuzz_run(const std::function<void()> &body, bool &fatal);

// Stops the run with a message on standard error when ok is false.
void fuzz_check(bool ok, const char *what);

// The fatal message of title with explanation, as the readers write it.
std::string fuzz_fatal_text(const std::string &title, const std::string &explanation);

// Bytes taken off the front of the input to steer a target.
struct fuzz_input {
  const std::uint8_t *data;
  std::size_t size;
};
std::uint8_t fuzz_take_byte(fuzz_input &in);

// Two bytes as a padding length: mostly under 256, and for a first byte
// of 240 or more up to 272 KB, beyond the readers' first blocks of 64 KiB.
std::size_t fuzz_take_pad(fuzz_input &in);

// The file as the target writes it: the input behind a comment line of
// pad_bytes bytes, so that lines fall across the readers' block
// boundaries and long lines make their buffer grow.
std::string fuzz_padded_file(std::string_view body, std::size_t pad_bytes);

// The data lines of a file under the line rules, worked out without the
// library: text up to each line feed; a last line without one is dropped;
// '#' in column 1 is a comment, a line of spaces only is blank.
std::vector<std::string_view> fuzz_data_lines(std::string_view file);

// The number, from 1, of the line of file that starts at line (a view
// into file).
long fuzz_line_number(std::string_view file, std::string_view line);

// Words of s split at the C library's white space.
std::vector<std::string_view> fuzz_words(std::string_view s);

// True when s is a decimal integer of at most 9 digits with an optional
// '-': a form whose value strtol gives exactly.
bool fuzz_plain_int(std::string_view s);

// Checks that scan_vec(s, n, ...) equals the reference's vector form
// (scan_reference.hpp): the same flag, and the same elements (same: equal
// values), those after a failed one left as untouched.  n is at most 8.
template <typename T>
void fuzz_check_vector(std::string_view s, int n, T untouched,
                       bool (*scan_vec)(std::string_view, int, T[]),
                       bool (*reference)(std::string_view, int, T[]), bool (*same)(T, T))
{
  T vec[8];
  T expect[8];
  for (int i = 0; i < 8; i++)
    vec[i] = expect[i] = untouched;
  bool failed = scan_vec(s, n, vec);
  bool expect_failed = reference(s, n, expect);
  fuzz_check(failed == expect_failed, "vector flag equals the reference's");
  for (int i = 0; i < 8; i++)
    fuzz_check(same(vec[i], expect[i]), "vector elements equal the reference's");
}

#endif
