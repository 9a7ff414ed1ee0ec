/*
 * Runs code with its standard output redirected to an in-memory file and its fatal exits turned
 * into exceptions, so that one process can go through many inputs. The redirection is set up on
 * the first run and stays in place; each run empties the file, calls the body and reads back what
 * it wrote. The remaining functions take padding lengths off the input, build padded files and
 * split text into lines and words, and a failed check aborts the process.
 */
#include "fuzz_support.hpp"

#include "api/fatal.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

[[noreturn]] static void fuzz_throw(int status)
{
  throw fuzz_fatal{ status };
}

static int capture_fd = -1;

void fuzz_setup()
{
  if (capture_fd >= 0)
    return;
  xyzio::fatal_exit = fuzz_throw;
  capture_fd = memfd_create("fuzz-stdout", 0);
  fuzz_check(capture_fd >= 0, "memfd_create");
  // Text still buffered belongs to the old standard output; flushed after dup2 it would land in
  // the capture file.
  std::fflush(stdout);
  fuzz_check(dup2(capture_fd, STDOUT_FILENO) == STDOUT_FILENO, "dup2 onto standard output");
}

std::string fuzz_run(const std::function<void()> &body, bool &fatal)
{
  fuzz_setup();
  std::fflush(stdout);
  fuzz_check(ftruncate(STDOUT_FILENO, 0) == 0, "ftruncate");
  // Truncating does not move the offset, so without this rewind new output would start after a gap
  // of zero bytes.
  fuzz_check(lseek(STDOUT_FILENO, 0, SEEK_SET) == 0, "lseek");
  fatal = false;
  try {
    body();
  } catch (const fuzz_fatal &f) {
    fuzz_check(f.status == 1, "a fatal error ends with status 1");
    fatal = true;
  }
  std::fflush(stdout);
  // The offset started at 0, so once the buffer is flushed it gives the number of bytes written.
  off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  std::string out(static_cast<std::size_t>(size), '\0');
  fuzz_check(pread(capture_fd, out.data(), out.size(), 0) == size, "pread");
  return out;
}

void fuzz_check(bool ok, const char *what)
{
  if (ok)
    return;
  std::fprintf(stderr, "\nproperty failed: %s\n", what);
  std::abort();
}

std::string fuzz_fatal_text(const std::string &title, const std::string &explanation)
{
  return "\n" + title + " - Fatal error!\n  " + explanation + "\n";
}

std::uint8_t fuzz_take_byte(fuzz_input &in)
{
  if (in.size == 0)
    return 0;
  std::uint8_t b = in.data[0];
  in.data++;
  in.size--;
  return b;
}

std::size_t fuzz_take_pad(fuzz_input &in)
{
  std::size_t high = fuzz_take_byte(in);
  std::size_t low = fuzz_take_byte(in);
  // A first byte of 240 gives 17000 + low and 255 gives 16 * 17000 + low, at most 272255; an empty
  // input gives 0.
  return high >= 240 ? (high - 239) * 17000 + low : low;
}

std::string fuzz_padded_file(std::string_view body, std::size_t pad_bytes)
{
  std::string file;
  if (pad_bytes > 0) {
    file.assign(pad_bytes, 'p');
    file[0] = '#';
    // Set after the '#', so a pad of one byte becomes a lone line feed, which is a blank line.
    file[pad_bytes - 1] = '\n';
  }
  file.append(body);
  return file;
}

std::vector<std::string_view> fuzz_data_lines(std::string_view file)
{
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = file.find('\n', start);
    if (lf == std::string_view::npos)
      break;
    std::string_view line = file.substr(start, lf - start);
    start = lf + 1;
    if (!line.empty() && line[0] == '#')
      continue;
    if (line.find_first_not_of(' ') == std::string_view::npos)
      continue;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string_view> fuzz_words(std::string_view s)
{
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
      i++;
    std::size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
      i++;
    if (i > start)
      words.push_back(s.substr(start, i - start));
  }
  return words;
}

bool fuzz_plain_int(std::string_view s)
{
  if (!s.empty() && s[0] == '-')
    s.remove_prefix(1);
  // Nine digits reach at most 999999999, which fits even a 32-bit long.
  if (s.empty() || s.size() > 9)
    return false;
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

long fuzz_line_number(std::string_view file, std::string_view line)
{
  // memchr, not a loop of our own: the fuzzer's instrumentation of a
  // loop over a padded file would cost more than the reading checked.
  const char *p = file.data();
  const char *end = line.data();
  long number = 1;
  // When line starts right after a line feed, p ends up equal to end, the length is 0 and memchr
  // returns null.
  while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))
         != nullptr) {
    number++;
    p++;
  }
  return number;
}
