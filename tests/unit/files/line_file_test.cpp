// The line reader against a plain split of the same bytes: line feeds are
// found 64 bytes at a time and blocks are 64 KiB, so lines that end just
// before, on and after those edges, a buffer that has to grow and a last
// line without its line feed must all come out exactly.
#include "capture.hpp"
#include "files/line_file.hpp"
#include "fixture_test.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class line_file_test : public fixture_test {};

// The lines that bytes hold: every line feed ends one; what follows the
// last line feed is not a line.
std::vector<std::string> split_lines(const std::string &bytes)
{
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < bytes.size(); i++)
    if (bytes[i] == '\n') {
      lines.push_back(bytes.substr(begin, i - begin));
      begin = i + 1;
    }
  return lines;
}

std::vector<std::string> read_lines(const std::string &path)
{
  xyzio::line_file file;
  xyzio::line_file_open(file, "TEST_READ", path);
  std::vector<std::string> lines;
  std::string_view text;
  while (xyzio::line_file_next(file, text))
    lines.emplace_back(text);
  xyzio::line_file_close(file);
  return lines;
}

// Lines of the given lengths, each filled with one letter.
std::string lines_of(const std::vector<std::size_t> &lengths, const std::string &tail)
{
  std::string bytes;
  char letter = 'a';
  for (std::size_t length : lengths) {
    bytes += std::string(length, letter) + '\n';
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  return bytes + tail;
}

TEST_F(line_file_test, lines_across_chunk_and_block_edges)
{
  const std::size_t block = 64 * 1024;
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
    { "empty", "" },
    { "no line feed at all", "abc" },
    { "only line feeds", std::string(200, '\n') },
    { "63, 64 and 65 bytes", lines_of({ 62, 63, 64, 0, 127, 128 }, "") },
    { "a feed as byte 64", lines_of({ 63 }, "x") },
    { "block of exact lines", lines_of(std::vector<std::size_t>(block / 64, 63), "") },
    { "line over the block edge", lines_of({ block - 3, 10, 5 }, "tail") },
    { "line of exactly a block", lines_of({ block - 1, block, block + 1 }, "") },
    { "buffer grows twice", lines_of({ 5, 3 * block + 17, 2 }, "") },
    { "feed as last byte of a block", std::string(block - 1, 'q') + "\n" + "r\n" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = fixture_write(dir, "lines.txt", c.bytes);
    EXPECT_EQ(read_lines(path), split_lines(c.bytes));
  }
}

TEST_F(line_file_test, random_line_lengths)
{
  std::mt19937 rng(4242);
  for (int round = 0; round < 20; round++) {
    std::vector<std::size_t> lengths;
    for (std::size_t total = 0; total < 300000;) {
      std::size_t length = rng() % 8 == 0 ? rng() % 2000 : rng() % 70;
      lengths.push_back(length);
      total += length + 1;
    }
    std::string bytes = lines_of(lengths, round % 2 == 0 ? "" : "unfinished");
    std::string path = fixture_write(dir, "random.txt", bytes);
    ASSERT_EQ(read_lines(path), split_lines(bytes)) << "round " << round;
  }
}

} // namespace
