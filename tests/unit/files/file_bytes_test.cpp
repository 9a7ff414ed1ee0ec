// Whole files read by file_bytes.hpp: regular files, empty files, pipes
// and text in memory, and the failures that name the file.
#include "files/file_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Writes bytes to a new, uniquely named file and returns its path. The file outlives the call, so
// the caller has to unlink it.
std::string temp_file(const std::string &bytes)
{
  // mkstemp overwrites the six X's in place, so the name has to be a writable array.
  char name[] = "/tmp/file_bytes_testXXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return name;
}

TEST(file_bytes, whole_files_and_sources)
{
  // The explicit length keeps the zero byte: without it the string would end after "format", at 10
  // bytes instead of 17.
  const std::string data("ply\nformat\0binary", 17);
  const std::string name = temp_file(data);
  xyzio::result<xyzio::file_bytes> mapped = xyzio::read_file_bytes(name, "PLY");
  ASSERT_TRUE(mapped);
  // The bytes are compared only after a move, so the moved-to object has to give them all by
  // itself.
  xyzio::file_bytes moved = std::move(mapped.value());
  EXPECT_EQ(moved.bytes(), data);

  const std::string empty = temp_file("");
  xyzio::result<xyzio::file_bytes> none = xyzio::read_file_bytes(empty, "PLY");
  ASSERT_TRUE(none);
  EXPECT_EQ(none.value().bytes().size(), 0u);

  // A pipe is read to its end.
  FILE *pipe = popen("printf 'a b'", "r");
  ASSERT_NE(pipe, nullptr);
  // /dev/fd/N names the descriptor that popen opened, so the pipe has to stay open until the read
  // is over; pclose therefore comes last.
  xyzio::result<xyzio::file_bytes> piped =
      xyzio::read_file_bytes("/dev/fd/" + std::to_string(fileno(pipe)), "OFF");
  ASSERT_TRUE(piped);
  xyzio::file_bytes short_copy = std::move(piped.value());
  EXPECT_EQ(short_copy.bytes(), "a b");
  pclose(pipe);

  xyzio::result<xyzio::file_bytes> text =
      xyzio::source_bytes(xyzio::text_source("OFF\n0 0 0\n", "m.off"), "OFF");
  ASSERT_TRUE(text);
  EXPECT_EQ(text.value().bytes(), "OFF\n0 0 0\n");
  unlink(name.c_str());
  unlink(empty.c_str());
}

TEST(file_bytes, failures_name_the_file)
{
  xyzio::result<xyzio::file_bytes> missing = xyzio::read_file_bytes("/nonexistent/m.ply", "PLY");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().title, "PLY");
  EXPECT_EQ(missing.failure().explanation,
            "Cannot open /nonexistent/m.ply: No such file or directory.");
  EXPECT_EQ(missing.failure().file, "/nonexistent/m.ply");
  // Opening a directory for reading can succeed on Linux and fail only at the first read; the
  // message expected is "Cannot open" either way.
  xyzio::result<xyzio::file_bytes> folder = xyzio::read_file_bytes("/tmp", "OBJ");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.failure().explanation, "Cannot open /tmp: Is a directory.");
}

} // namespace
