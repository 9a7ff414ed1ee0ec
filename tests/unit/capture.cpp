/*
 * Swaps two process-wide things during a test, the xyzio::fatal_exit hook and the standard output
 * descriptor, and puts each back afterwards. A fixture directory must exist before capture_fatal
 * runs, since making it installs the hook that throws. That exception is caught inside the
 * captured call, so text printed before the fatal error is still returned.
 */
#include "capture.hpp"

#include "api/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

static void throw_fatal(int status)
{
  throw fatal_called{ status };
}

void fixture_dir_make(fixture_dir &dir)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "unit.XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
  char *made = mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr);
  dir.path = made;
  dir.saved_exit = xyzio::fatal_exit;
  xyzio::fatal_exit = throw_fatal;
}

void fixture_dir_remove(fixture_dir &dir)
{
  xyzio::fatal_exit = dir.saved_exit;
  std::filesystem::remove_all(dir.path);
}

std::string fixture_write(const fixture_dir &dir, const std::string &name, const std::string &bytes)
{
  std::string path = dir.path + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

std::string fixture_read(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> folder_names(const std::string &folder)
{
  std::vector<std::string> names;
  DIR *d = opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list.
  while (dirent *e = d ? readdir(d) : nullptr)
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  if (d)
    closedir(d);
  return names;
}

std::string capture_stdout(const std::function<void()> &body)
{
  // Text buffered earlier must leave before the descriptor moves, or it would land in sink.
  std::fflush(stdout);
  std::FILE *sink = std::tmpfile();
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  auto restore = [&]() {
    // Flushed while the descriptor still leads to sink, or the end of body's output would escape
    // the capture.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  };
  try {
    body();
  } catch (...) {
    restore();
    std::fclose(sink);
    throw;
  }
  restore();

  std::string text;
  // The duplicated descriptor shares sink's file offset, which body's output has moved to the end.
  std::rewind(sink);
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, sink)) > 0)
    text.append(block, got);
  std::fclose(sink);
  return text;
}

std::string capture_fatal(const std::function<void()> &body)
{
  bool ended = false;
  int status = -1;
  std::string text = capture_stdout([&]() {
    try {
      body();
    } catch (const fatal_called &called) {
      ended = true;
      status = called.status;
    }
  });
  EXPECT_TRUE(ended) << "no fatal error; output was:\n" << text;
  EXPECT_EQ(status, 1);
  return text;
}
