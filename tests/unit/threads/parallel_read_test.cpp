// Text cut at line starts for several threads, the parts run on them, and
// a mapped file's pages given back while its bytes stay readable.
#include "files/file_bytes.hpp"
#include "threads/ordered_write.hpp"
#include "threads/parallel_read.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using xyzio::cut_at_lines;
using xyzio::run_parts;

// Glues the pieces back together in order, so that a comparison with the source text catches a
// byte lost, doubled or moved. The views own nothing: the text they were cut from must still be
// alive here.
std::string joined(const std::vector<std::string_view> &pieces)
{
  std::string all;
  for (std::string_view p : pieces)
    all += p;
  return all;
}

TEST(text_parts, cuts_follow_line_feeds_and_cover_the_text)
{
  struct row {
    const char *what;
    std::string text;
    std::size_t parts;
    bool continued;
  };
  std::string long_lines;
  // The four endings take turns: i = 0 gives a backslash and a feed, i = 1 puts two carriage
  // returns between them, i = 2 and i = 3 end their lines plainly. So half the lines are
  // continued, and a cut has to look past carriage returns to see it.
  for (int i = 0; i < 1000; i++)
    long_lines += std::to_string(i * 7919)
                  + (i % 4 == 0   ? " \\\n"
                     : i % 4 == 1 ? "\\\r\r\n"
                     : i % 4 == 2 ? "\r\n"
                                  : "\n");
  const row rows[] = {
    { "empty", "", 4, false },
    { "one line without a feed", "1 2 3", 4, false },
    { "fewer lines than parts", "a\nb\n", 8, false },
    { "many lines", long_lines, 7, false },
    { "many lines, continued", long_lines, 7, true },
    { "one part", long_lines, 1, false },
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<std::string_view> pieces = cut_at_lines(r.text, r.parts, r.continued);
    EXPECT_EQ(joined(pieces), r.text);
    EXPECT_LE(pieces.size(), r.parts);
    EXPECT_EQ(pieces.empty(), r.text.empty());
    for (std::size_t i = 0; i < pieces.size(); i++) {
      EXPECT_FALSE(pieces[i].empty());
      if (i + 1 == pieces.size())
        continue;
      EXPECT_EQ(pieces[i].back(), '\n');
      if (r.continued) {
        std::string_view p = pieces[i].substr(0, pieces[i].size() - 1);
        while (!p.empty() && p.back() == '\r')
          p.remove_suffix(1);
        EXPECT_TRUE(p.empty() || p.back() != '\\') << "cut inside a continued line";
      }
    }
  }
  // Without continued lines the pieces come near the lengths asked for.
  const std::vector<std::string_view> even = cut_at_lines(long_lines, 4);
  ASSERT_EQ(even.size(), 4u);
  // A cut has to move to a line start, and the longest line is 11 bytes (i = 997 gives 7895243 and
  // a four-byte ending), which the 16 bytes allowed cover.
  for (std::string_view p : even)
    EXPECT_NEAR(static_cast<double>(p.size()), long_lines.size() / 4.0, 16.0);
}

TEST(text_parts, every_part_runs_once_and_a_failure_comes_back)
{
  for (unsigned threads : { 1u, 3u, 16u }) {
    std::vector<std::atomic<int>> runs(100);
    run_parts(runs.size(), threads, [&](std::size_t i) { runs[i]++; });
    for (std::size_t i = 0; i < runs.size(); i++)
      EXPECT_EQ(runs[i].load(), 1) << "part " << i << ", threads " << threads;
    EXPECT_THROW(run_parts(50, threads,
                           [](std::size_t i) {
                             // An exception that leaves a std::thread's function ends the program,
                             // so it has to be caught there and thrown again in the caller.
                             if (i == 17)
                               throw std::bad_alloc();
                           }),
                 std::bad_alloc);
  }
  run_parts(0, 4, [](std::size_t) { FAIL() << "no part to run"; });
}

// A maker's bad_alloc on a worker thread comes back to the calling thread
// in its piece's turn, after the pieces before it were taken in order.
TEST(text_parts, a_piece_makers_bad_alloc_comes_back_to_the_caller)
{
  for (unsigned threads : { 1u, 3u, 8u }) {
    std::vector<std::size_t> taken;
    auto make = [](std::size_t piece, std::string &out) -> xyzio::status {
      // Other threads may already have made piece 6 or 7 when piece 5 fails; those must not be
      // taken.
      if (piece == 5)
        throw std::bad_alloc();
      out = std::to_string(piece);
      return std::nullopt;
    };
    // The vector taken has no lock of its own, so this relies on run_pieces making its take calls
    // one at a time.
    auto take = [&](std::size_t piece, const std::string &text) -> xyzio::status {
      EXPECT_EQ(text, std::to_string(piece));
      taken.push_back(piece);
      return std::nullopt;
    };
    EXPECT_THROW(xyzio::run_pieces(40, threads, make, take), std::bad_alloc)
        << "threads " << threads;
    EXPECT_EQ(taken, (std::vector<std::size_t>{ 0, 1, 2, 3, 4 })) << "threads " << threads;
  }
}

TEST(text_parts, pages_given_back_are_read_again_from_the_file)
{
  char name[] = "/tmp/text_parts_XXXXXX";
  // mkstemp overwrites the X's in place, so name has to be a writable array and holds the real
  // path from here on.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string text;
  for (int i = 0; i < 200000; i++)
    text += std::to_string(i) + "\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  xyzio::result<xyzio::file_bytes> bytes = xyzio::read_file_bytes(name, "test");
  // Removes the name before the check below can end the test. The mapped bytes stay readable,
  // since a file lives on until its last mapping goes.
  unlink(name);
  ASSERT_TRUE(bytes.ok());
  const std::string_view all = bytes.value().bytes();
  for (std::string_view part : cut_at_lines(all, 5))
    bytes.value().done_with(part);
  bytes.value().done_with(all.substr(3, 10)); // within one page: nothing
  EXPECT_EQ(all, text);
}

} // namespace
