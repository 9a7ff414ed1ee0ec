// Files replaced whole: the old file survives every failure, no temporary
// is left, the new file gets the right mode, a link at the target is
// followed, and a folder that cannot be written is a clear error.
#include "atomic_file.hpp"
#include "fixture_test.hpp"
#include "xyzio_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class atomic_file_test : public fixture_test {};

std::string file_bytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int entries(const std::string &folder)
{
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    n++;
  }
  return n;
}

mode_t mode_of(const std::string &path)
{
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A small tmpfs of its own, mounted while it lives (needs root).
struct small_tmpfs {
  std::string path;
  bool mounted = false;

  small_tmpfs(const std::string &where, const char *options) : path(where)
  {
    std::filesystem::create_directory(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
  }
  ~small_tmpfs()
  {
    if (mounted)
      umount(path.c_str());
  }
};

TEST_F(atomic_file_test, a_new_file_gets_the_plain_create_mode)
{
  const mode_t old_mask = umask(027);
  const std::string path = dir.path + "/new.bin";
  EXPECT_FALSE(xyzio::write_file_atomic(path, "bytes"));
  umask(old_mask);
  EXPECT_EQ(file_bytes(path), "bytes");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries(dir.path), 1);
}

TEST_F(atomic_file_test, a_replaced_file_keeps_its_mode)
{
  const std::string path = fixture_write(dir, "old.bin", "old");
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  EXPECT_FALSE(xyzio::write_file_atomic(path, "new"));
  EXPECT_EQ(file_bytes(path), "new");
  EXPECT_EQ(mode_of(path), 0604u);
  EXPECT_EQ(entries(dir.path), 1);
}

TEST_F(atomic_file_test, a_link_at_the_target_is_followed)
{
  std::filesystem::create_directory(dir.path + "/real");
  const std::string real = fixture_write(dir, "real/data.xyz", "old\n");
  const std::string link = dir.path + "/link.xyz";
  ASSERT_EQ(symlink("real/data.xyz", link.c_str()), 0);
  EXPECT_FALSE(xyzio::write_file_atomic(link, "new\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(file_bytes(real), "new\n");
  EXPECT_EQ(entries(dir.path + "/real"), 1);
}

TEST_F(atomic_file_test, a_folder_that_is_not_there_or_not_writable_is_an_error)
{
  xyzio::status s = xyzio::write_file_atomic(dir.path + "/none/f.bin", "x");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, "Cannot create a temporary file in the folder " + dir.path
                                + "/none: No such file or directory.");
  EXPECT_EQ(s->file, dir.path + "/none/f.bin");

  // Root writes through a folder's mode; a read-only mount stops it too.
  const std::string folder = dir.path + "/locked";
  small_tmpfs locked(folder, "size=64k,ro");
  if (!locked.mounted) {
    if (geteuid() == 0)
      FAIL() << "cannot mount a read-only tmpfs as root: the unwritable folder is not tested";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  s = xyzio::write_file_atomic(folder + "/f.bin", "x");
  ASSERT_TRUE(s);
  EXPECT_NE(s->explanation.find("Cannot create a temporary file in the folder " + folder + ": "),
            std::string::npos)
      << s->explanation;
}

// A set too large for its file system: both old files stay as they were
// and no temporary is left.
TEST_F(atomic_file_test, no_space_keeps_the_old_files)
{
  small_tmpfs small(dir.path + "/small", "size=64k");
  if (!small.mounted)
    FAIL() << "cannot mount a 64k tmpfs (needs root): the no-space case is not tested";
  const std::string prefix = small.path + "/set";
  ASSERT_FALSE(xyzio::write_file_atomic(prefix + ".xyz", "old points\n"));
  ASSERT_FALSE(xyzio::write_file_atomic(prefix + ".xyzf", "old faces\n"));

  xyzio::point_set points;
  for (int i = 0; i < 30000; i++)
    points.xyz.push_back(0.1234567 * i);
  xyzio::index_list faces;
  for (int i = 0; i + 2 < points.count(); i++) {
    faces.data.insert(faces.data.end(), { i, i + 1, i + 2 });
    faces.pointer.push_back(static_cast<int>(faces.data.size()));
  }
  xyzio::status s = xyzio::write_set(prefix, points, xyzio::index_kind::faces, faces);
  ASSERT_TRUE(s);
  EXPECT_NE(s->explanation.find("No space left on device"), std::string::npos) << s->explanation;
  EXPECT_EQ(file_bytes(prefix + ".xyz"), "old points\n");
  EXPECT_EQ(file_bytes(prefix + ".xyzf"), "old faces\n");
  EXPECT_EQ(entries(small.path), 2);
}

// A bad value found while writing a file that exists leaves it alone.
TEST_F(atomic_file_test, a_refused_value_keeps_the_old_file)
{
  const std::string path = fixture_write(dir, "p.xyz", "old\n");
  xyzio::point_set points = { { 1, 2, 3, 4, 5, NAN } };
  EXPECT_TRUE(xyzio::write_points(path, points));
  EXPECT_EQ(file_bytes(path), "old\n");
  EXPECT_EQ(entries(dir.path), 1);
}

} // namespace
