// Files replaced whole: the old file survives every failure, no temporary
// is left, the new file gets the right mode, a link at the target is
// followed, and a folder that cannot be written is a clear error.
#include "api/xyzio_write.hpp"
#include "files/atomic_file.hpp"
#include "files/temp_cleanup.hpp"
#include "fixture_test.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// ---- groups ----

std::set<std::string> names_in(const std::string &folder)
{
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Finished files waiting for their commit.
struct finished_group {
  std::vector<std::unique_ptr<xyzio::atomic_file>> owned;
  std::vector<xyzio::atomic_file *> files;

  void add(const std::string &path, const std::string &text)
  {
    owned.push_back(std::make_unique<xyzio::atomic_file>());
    xyzio::atomic_file &file = *owned.back();
    EXPECT_FALSE(file.open(path, "TEST"));
    EXPECT_FALSE(file.write(text));
    EXPECT_FALSE(file.finish());
    files.push_back(&file);
  }
};

TEST_F(atomic_file_test, a_group_replaces_every_file_and_removes_the_stale_ones)
{
  std::filesystem::create_directory(dir.path + "/real");
  const std::string a = fixture_write(dir, "a", "old a\n");
  ASSERT_EQ(chmod(a.c_str(), 0604), 0);
  const std::string real_b = fixture_write(dir, "real/b", "old b\n");
  const std::string b = dir.path + "/b";
  ASSERT_EQ(symlink("real/b", b.c_str()), 0);
  const std::string stale = fixture_write(dir, "s", "stale\n");
  finished_group group;
  group.add(a, "new a\n");
  group.add(b, "new b\n");
  group.add(dir.path + "/c", "new c\n");
  std::vector<std::string> removed;
  EXPECT_FALSE(xyzio::commit_group(group.files, { stale, dir.path + "/absent" }, &removed));
  EXPECT_EQ(file_bytes(a), "new a\n");
  EXPECT_EQ(mode_of(a), 0604u);
  EXPECT_TRUE(std::filesystem::is_symlink(b));
  EXPECT_EQ(file_bytes(real_b), "new b\n");
  EXPECT_EQ(file_bytes(dir.path + "/c"), "new c\n");
  EXPECT_EQ(removed, std::vector<std::string>{ stale });
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "a", "b", "c", "real" }));
  EXPECT_EQ(names_in(dir.path + "/real"), std::set<std::string>{ "b" });
}

// The temporary of the file at step k taken away before the commit: the
// renames before it must be undone, old files back and new ones gone.
TEST_F(atomic_file_test, a_refusal_at_any_step_puts_every_old_file_back)
{
  const char *names[] = { "a", "b", "c" }; // c is new
  for (int failing = 0; failing < 3; failing++) {
    SCOPED_TRACE("failing step " + std::to_string(failing));
    const std::string folder = dir.path + "/" + std::to_string(failing);
    std::filesystem::create_directory(folder);
    fixture_write(dir, std::to_string(failing) + "/a", "old a\n");
    fixture_write(dir, std::to_string(failing) + "/b", "old b\n");
    fixture_write(dir, std::to_string(failing) + "/s", "stale\n");
    finished_group group;
    for (const char *name : names)
      group.add(folder + "/" + name, std::string("new ") + name + "\n");
    for (const std::string &n : names_in(folder)) {
      if (n.rfind(std::string(names[failing]) + ".", 0) == 0) {
        ASSERT_EQ(unlink((folder + "/" + n).c_str()), 0);
      }
    }
    std::vector<std::string> removed;
    xyzio::status s = xyzio::commit_group(group.files, { folder + "/s" }, &removed);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->explanation,
              "Cannot replace " + folder + "/" + names[failing] + ": No such file or directory.");
    EXPECT_TRUE(removed.empty());
    group = finished_group{}; // the temporaries go with their files
    EXPECT_EQ(file_bytes(folder + "/a"), "old a\n");
    EXPECT_EQ(file_bytes(folder + "/b"), "old b\n");
    EXPECT_EQ(file_bytes(folder + "/s"), "stale\n");
    EXPECT_EQ(names_in(folder), (std::set<std::string>{ "a", "b", "s" }));
  }
}

TEST_F(atomic_file_test, two_names_of_one_file_are_refused)
{
  const std::string a = fixture_write(dir, "a", "old\n");
  const std::string b = dir.path + "/b";
  ASSERT_EQ(symlink("a", b.c_str()), 0);
  EXPECT_TRUE(xyzio::same_file(a, b));
  EXPECT_TRUE(xyzio::same_file(dir.path + "/new", dir.path + "/new"));
  EXPECT_FALSE(xyzio::same_file(a, dir.path + "/new"));
  finished_group group;
  group.add(a, "one\n");
  group.add(b, "two\n");
  xyzio::status s = xyzio::commit_group(group.files);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, a + " and " + b + " are one file.");
  group = finished_group{};
  EXPECT_EQ(file_bytes(a), "old\n");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "a", "b" }));
}

// A target whose own name is as long as names may be is written: the
// temporary's name is cut to fit.
TEST_F(atomic_file_test, a_name_of_the_longest_length_is_written)
{
  const std::string longest(NAME_MAX, 'n');
  EXPECT_FALSE(xyzio::write_file_atomic(dir.path + "/" + longest, "one\n"));
  EXPECT_FALSE(xyzio::write_file_atomic(dir.path + "/" + longest, "two\n"));
  EXPECT_EQ(file_bytes(dir.path + "/" + longest), "two\n");
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{ longest });
}

// write_set replaces the set its prefix names: the file of the other kind goes.
TEST_F(atomic_file_test, write_set_removes_the_other_index_file)
{
  const std::string prefix = dir.path + "/set";
  fixture_write(dir, "set.xyz", "9 9 9\n");
  fixture_write(dir, "set.xyzl", "0 0\n");
  xyzio::point_set points = { { 0, 0, 0, 1, 0, 0, 0, 1, 0 } };
  xyzio::index_list items;
  items.data = { 0, 1, 2 };
  items.pointer = { 0, 3 };
  EXPECT_FALSE(xyzio::write_set(prefix, points, xyzio::index_kind::faces, items));
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "set.xyz", "set.xyzf" }));
  EXPECT_FALSE(xyzio::write_set(prefix, points, xyzio::index_kind::lines, items));
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "set.xyz", "set.xyzl" }));
  EXPECT_EQ(file_bytes(prefix + ".xyzl"), "0 1 2\n");
  // Its two files one file: refused, and the old set kept.
  ASSERT_EQ(unlink((prefix + ".xyzl").c_str()), 0);
  ASSERT_EQ(symlink("set.xyz", (prefix + ".xyzf").c_str()), 0);
  const std::string before = file_bytes(prefix + ".xyz");
  xyzio::status s = xyzio::write_set(prefix, points, xyzio::index_kind::faces, items);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, prefix + ".xyz and " + prefix + ".xyzf are one file.");
  EXPECT_EQ(file_bytes(prefix + ".xyz"), before);
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "set.xyz", "set.xyzf" }));
}

// In a child: the registered names go on a signal, which then ends the
// child as it would have; a signal held back acts at the end of the hold.
TEST_F(atomic_file_test, registered_names_go_on_a_signal)
{
  const std::string folder = dir.path;
  for (int number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
    SCOPED_TRACE("signal " + std::to_string(number));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const struct rlimit no_core = { 0, 0 };
      setrlimit(RLIMIT_CORE, &no_core); // SIGQUIT would leave one
      xyzio::install_temp_cleanup();
      xyzio::temp_registration file_name, folder_name;
      std::string file_path, folder_path;
      int fd = xyzio::create_temp_file(folder, "file", file_path, file_name);
      if (fd < 0 || !xyzio::create_temp_folder(folder, "folder", folder_path, folder_name))
        _exit(3);
      // More files than one read of the folder gives.
      for (int k = 0; k < 500; k++)
        if (close(open((folder_path + "/inside" + std::to_string(k)).c_str(), O_CREAT | O_WRONLY,
                       0600))
            != 0)
          _exit(4);
      {
        xyzio::signal_hold hold;
        raise(number);
        // Still here: the signal waits for the end of the hold.
        if (close(open((folder + "/held").c_str(), O_CREAT | O_WRONLY, 0600)) != 0)
          _exit(5);
      }
      _exit(6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_EQ(names_in(folder), std::set<std::string>{ "held" });
    std::filesystem::remove(folder + "/held");
  }
}

} // namespace
