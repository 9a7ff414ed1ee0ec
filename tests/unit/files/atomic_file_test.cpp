// Files replaced whole: the old file survives every failure, no temporary
// is left, the new file gets the right mode, a link at the target is
// followed, and a folder that cannot be written is a clear error.
#include "api/xyzio_write.hpp"
#include "files/atomic_file.hpp"
#include "files/commit_pause.hpp"
#include "files/temp_cleanup.hpp"
#include "fixture_test.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class atomic_file_test : public fixture_test {};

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
  EXPECT_EQ(fixture_read(path), "bytes");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries(dir.path), 1);
}

TEST_F(atomic_file_test, a_replaced_file_keeps_its_mode)
{
  const std::string path = fixture_write(dir, "old.bin", "old");
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  EXPECT_FALSE(xyzio::write_file_atomic(path, "new"));
  EXPECT_EQ(fixture_read(path), "new");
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
  EXPECT_EQ(fixture_read(real), "new\n");
  EXPECT_EQ(entries(dir.path + "/real"), 1);
}

TEST_F(atomic_file_test, a_folder_that_is_not_there_or_not_writable_is_an_error)
{
  xyzio::status s = xyzio::write_file_atomic(dir.path + "/none/f.bin", "x");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, "Cannot create a temporary file in the folder " + dir.path
                                + "/none: No such file or directory.");
  // The same as a phrase, for a line that goes on from it.
  EXPECT_EQ(s->phrase, "cannot create a temporary file in the folder " + dir.path
                           + "/none: No such file or directory");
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
  EXPECT_EQ(fixture_read(prefix + ".xyz"), "old points\n");
  EXPECT_EQ(fixture_read(prefix + ".xyzf"), "old faces\n");
  EXPECT_EQ(entries(small.path), 2);
}

// A bad value found while writing a file that exists leaves it alone.
TEST_F(atomic_file_test, a_refused_value_keeps_the_old_file)
{
  const std::string path = fixture_write(dir, "p.xyz", "old\n");
  xyzio::point_set points = { { 1, 2, 3, 4, 5, NAN } };
  EXPECT_TRUE(xyzio::write_points(path, points));
  EXPECT_EQ(fixture_read(path), "old\n");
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
  EXPECT_EQ(fixture_read(a), "new a\n");
  EXPECT_EQ(mode_of(a), 0604u);
  EXPECT_TRUE(std::filesystem::is_symlink(b));
  EXPECT_EQ(fixture_read(real_b), "new b\n");
  EXPECT_EQ(fixture_read(dir.path + "/c"), "new c\n");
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
    EXPECT_EQ(fixture_read(folder + "/a"), "old a\n");
    EXPECT_EQ(fixture_read(folder + "/b"), "old b\n");
    EXPECT_EQ(fixture_read(folder + "/s"), "stale\n");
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
  EXPECT_EQ(fixture_read(a), "old\n");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "a", "b" }));
}

// A target whose own name is as long as names may be is written: the
// temporary's name is cut to fit.
TEST_F(atomic_file_test, a_name_of_the_longest_length_is_written)
{
  const std::string longest(NAME_MAX, 'n');
  EXPECT_FALSE(xyzio::write_file_atomic(dir.path + "/" + longest, "one\n"));
  EXPECT_FALSE(xyzio::write_file_atomic(dir.path + "/" + longest, "two\n"));
  EXPECT_EQ(fixture_read(dir.path + "/" + longest), "two\n");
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
  EXPECT_EQ(fixture_read(prefix + ".xyzl"), "0 1 2\n");
  // Its two files one file: refused, and the old set kept.
  ASSERT_EQ(unlink((prefix + ".xyzl").c_str()), 0);
  ASSERT_EQ(symlink("set.xyz", (prefix + ".xyzf").c_str()), 0);
  const std::string before = fixture_read(prefix + ".xyz");
  xyzio::status s = xyzio::write_set(prefix, points, xyzio::index_kind::faces, items);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, prefix + ".xyz and " + prefix + ".xyzf are one file.");
  EXPECT_EQ(fixture_read(prefix + ".xyz"), before);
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

// ---- nodes that are not files ----

// A node of each kind the test can make in its own folder: a FIFO, a
// socket, a folder, and as root a character device (the one of
// /dev/null, made here by mknod).
struct node_kind {
  std::string name;
  std::string kind; // as the refusal names it
};

bool make_node(const std::string &path, const std::string &kind)
{
  if (kind == "a FIFO")
    return mkfifo(path.c_str(), 0644) == 0;
  if (kind == "a folder")
    return mkdir(path.c_str(), 0755) == 0;
  if (kind == "a character device")
    return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

std::vector<node_kind> node_kinds()
{
  std::vector<node_kind> kinds = { { "fifo", "a FIFO" },
                                   { "socket", "a socket" },
                                   { "folder", "a folder" } };
  if (geteuid() == 0)
    kinds.push_back({ "device", "a character device" });
  else
    std::cout << "not root: no character device is made, the other kinds are tested\n";
  return kinds;
}

struct node_identity {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  dev_t rdev = 0;
  bool operator==(const node_identity &o) const
  {
    return dev == o.dev && ino == o.ino && mode == o.mode && rdev == o.rdev;
  }
};

node_identity identity_of(const std::string &path)
{
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return { st.st_dev, st.st_ino, st.st_mode, st.st_rdev };
}

// The writer refuses a node, by its name or through a link, before it
// makes anything: the node stays the node it was, no temporary beside it.
TEST_F(atomic_file_test, a_target_that_is_not_a_file_is_refused_and_kept)
{
  for (const node_kind &node : node_kinds()) {
    const std::string path = dir.path + "/" + node.name + ".ply";
    ASSERT_TRUE(make_node(path, node.kind)) << path << ": " << std::strerror(errno);
    const std::string link = dir.path + "/link-" + node.name + ".ply";
    ASSERT_EQ(symlink((node.name + ".ply").c_str(), link.c_str()), 0);
    const node_identity before = identity_of(path);
    const std::set<std::string> names = names_in(dir.path);
    for (const std::string &given : { path, link }) {
      SCOPED_TRACE(given);
      EXPECT_EQ(xyzio::not_a_file(given), given + " is " + node.kind + ", not a file");
      xyzio::atomic_file file;
      xyzio::status s = file.open(given, "TEST");
      ASSERT_TRUE(s);
      EXPECT_EQ(s->explanation, given + " is " + node.kind + ", not a file.");
      EXPECT_EQ(s->phrase, given + " is " + node.kind + ", not a file");
      EXPECT_EQ(s->file, given);
      EXPECT_EQ(names_in(dir.path), names);
      s = xyzio::write_file_atomic(given, "bytes\n");
      ASSERT_TRUE(s);
      EXPECT_EQ(s->explanation, given + " is " + node.kind + ", not a file.");
      EXPECT_EQ(identity_of(path), before);
      EXPECT_EQ(names_in(dir.path), names);
    }
  }
  EXPECT_EQ(xyzio::not_a_file(fixture_write(dir, "plain", "x")), "");
  EXPECT_EQ(xyzio::not_a_file(dir.path + "/absent"), "");
}

// A node put where the target was, after the open: the rename is refused
// and the node kept, for one file and for a group alike.
TEST_F(atomic_file_test, a_node_put_at_the_target_meanwhile_is_not_replaced)
{
  const std::string one = fixture_write(dir, "one", "old\n");
  xyzio::atomic_file file;
  ASSERT_FALSE(file.open(one, "TEST"));
  ASSERT_FALSE(file.write("new\n"));
  ASSERT_FALSE(file.finish());
  ASSERT_EQ(unlink(one.c_str()), 0);
  ASSERT_TRUE(make_node(one, "a FIFO"));
  xyzio::status s = file.commit();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, one + " is a FIFO, not a file.");
  EXPECT_EQ(s->phrase, one + " is a FIFO, not a file");
  EXPECT_TRUE(S_ISFIFO(identity_of(one).mode));
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{ "one" });

  const std::string a = fixture_write(dir, "a", "old a\n");
  const std::string b = fixture_write(dir, "b", "old b\n");
  finished_group group;
  group.add(a, "new a\n");
  group.add(b, "new b\n");
  ASSERT_EQ(unlink(b.c_str()), 0);
  ASSERT_TRUE(make_node(b, "a socket"));
  s = xyzio::commit_group(group.files);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->explanation, b + " is a socket, not a file.");
  group = finished_group{};
  EXPECT_EQ(fixture_read(a), "old a\n");
  EXPECT_TRUE(S_ISSOCK(identity_of(b).mode));
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "a", "b", "one" }));
}

// The library's set writer: a node at either file of the set, or at the
// file of the other kind that the set would remove, is refused and the
// old set kept whole.
TEST_F(atomic_file_test, write_set_refuses_a_node_among_its_names)
{
  const std::string prefix = dir.path + "/set";
  xyzio::point_set points = { { 0, 0, 0, 1, 0, 0, 0, 1, 0 } };
  xyzio::index_list items;
  items.data = { 0, 1, 2 };
  items.pointer = { 0, 3 };
  for (const char *suffix : { ".xyz", ".xyzf", ".xyzl" }) {
    SCOPED_TRACE(suffix);
    for (const char *other : { ".xyz", ".xyzf", ".xyzl" })
      std::filesystem::remove(prefix + other);
    fixture_write(dir, "set.xyz", "9 9 9\n");
    const std::string node = prefix + suffix;
    std::filesystem::remove(node);
    ASSERT_TRUE(make_node(node, "a FIFO"));
    const std::set<std::string> names = names_in(dir.path);
    xyzio::status s = xyzio::write_set(prefix, points, xyzio::index_kind::faces, items);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->explanation, node + " is a FIFO, not a file.");
    EXPECT_EQ(names_in(dir.path), names);
    EXPECT_TRUE(S_ISFIFO(identity_of(node).mode));
    if (std::string(suffix) != ".xyz") {
      EXPECT_EQ(fixture_read(prefix + ".xyz"), "9 9 9\n");
    }
  }
}

// ---- two writers, and signals, at the pause points ----

// The pipes of a child paused in commit_group: it says where it is on
// one, and waits on the other for a byte, its end, or a signal.
int paused_fd = -1;
int resume_fd = -1;
xyzio::commit_point pause_point = xyzio::commit_point::linked;

void pause_here(xyzio::commit_point point, std::size_t step)
{
  if (point != pause_point || step != 0)
    return;
  const char at = 'p';
  if (write(paused_fd, &at, 1) != 1)
    _exit(10);
  char c;
  (void)!read(resume_fd, &c, 1);
}

struct pipe_pair {
  int fds[2] = { -1, -1 };
  pipe_pair() { EXPECT_EQ(pipe(fds), 0); }
  ~pipe_pair()
  {
    for (int fd : fds)
      if (fd >= 0)
        close(fd);
  }
  void close_end(int k)
  {
    close(fds[k]);
    fds[k] = -1;
  }
};

// A child that commits the group a, b of text "TAG a\n", "TAG b\n" and
// ends with status 0, or 1 on a refusal; paused at point when pauses.
pid_t commit_in_child(const std::string &folder, const std::string &tag, bool pauses,
                      pipe_pair &paused, pipe_pair &resume)
{
  pid_t pid = fork();
  if (pid != 0)
    return pid;
  xyzio::install_temp_cleanup();
  paused_fd = paused.fds[1];
  resume_fd = resume.fds[0];
  close(resume.fds[1]);
  xyzio::set_commit_pause(pauses ? pause_here : nullptr);
  std::vector<std::unique_ptr<xyzio::atomic_file>> owned;
  std::vector<xyzio::atomic_file *> files;
  for (const char *name : { "a", "b" }) {
    owned.push_back(std::make_unique<xyzio::atomic_file>());
    xyzio::atomic_file &file = *owned.back();
    if (file.open(folder + "/" + name, "TEST") || file.write(tag + " " + name + "\n")
        || file.finish())
      _exit(2);
    files.push_back(&file);
  }
  _exit(xyzio::commit_group(files) ? 1 : 0);
}

bool read_pause(int fd)
{
  char c = 0;
  return read(fd, &c, 1) == 1 && c == 'p';
}

// Whether pid waits for an flock (its line in /proc/locks marked "->").
bool waits_for_a_lock(pid_t pid)
{
  std::ifstream locks("/proc/locks");
  EXPECT_TRUE(locks) << "/proc/locks cannot be read";
  std::string line;
  while (std::getline(locks, line))
    if (line.find("-> FLOCK") != std::string::npos
        && line.find(" " + std::to_string(pid) + " ") != std::string::npos)
      return true;
  return false;
}

int exit_status(pid_t pid)
{
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A, paused between its two renames, holds its folder's lock; B, started
// then, waits for it and goes after it, so B's whole set remains.
// Without the lock B would put both its files in place meanwhile and A's
// second rename would leave a mixed set.
TEST_F(atomic_file_test, two_groups_in_one_folder_never_mix)
{
  fixture_write(dir, "a", "old a\n");
  fixture_write(dir, "b", "old b\n");
  pipe_pair paused, resume;
  pause_point = xyzio::commit_point::renamed;
  pid_t first = commit_in_child(dir.path, "A", true, paused, resume);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(read_pause(paused.fds[0]));
  EXPECT_EQ(fixture_read(dir.path + "/a"), "A a\n");
  EXPECT_EQ(fixture_read(dir.path + "/b"), "old b\n");

  int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_NE(flock(folder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(folder);

  pid_t second = commit_in_child(dir.path, "B", false, paused, resume);
  ASSERT_GE(second, 0);
  // B waits for the lock (or, wrongly, ends): then A goes on.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool second_ended = false;
  int second_status = -1;
  while (!waits_for_a_lock(second) && std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    if (waitpid(second, &status, WNOHANG) == second) {
      second_ended = true;
      second_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    usleep(10000);
  }
  EXPECT_FALSE(second_ended) << "the second group did not wait for the first";
  resume.close_end(1);
  EXPECT_EQ(exit_status(first), 0);
  if (!second_ended)
    second_status = exit_status(second);
  EXPECT_EQ(second_status, 0);
  EXPECT_EQ(fixture_read(dir.path + "/a"), "B a\n");
  EXPECT_EQ(fixture_read(dir.path + "/b"), "B b\n");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{ "a", "b" }));
}

// SIGTERM at a pause point of a real process: just after the second
// names of the old files are made, it ends the process at once and they
// go with the temporaries (the old set stays); between two renames it
// waits for the last one (the new set stays).  Nothing else is left, and
// the folder's lock is free again.
TEST_F(atomic_file_test, a_signal_at_a_pause_point_leaves_one_whole_set_and_nothing_else)
{
  struct pause_case {
    xyzio::commit_point point;
    const char *kept; // the set that remains
  };
  for (const pause_case &c : { pause_case{ xyzio::commit_point::linked, "old" },
                               pause_case{ xyzio::commit_point::renamed, "new" } }) {
    SCOPED_TRACE(c.kept);
    const std::string folder = dir.path + "/" + c.kept;
    std::filesystem::create_directory(folder);
    fixture_write(dir, std::string(c.kept) + "/a", "old a\n");
    fixture_write(dir, std::string(c.kept) + "/b", "old b\n");
    pipe_pair paused, resume;
    pause_point = c.point;
    pid_t pid = commit_in_child(folder, "new", true, paused, resume);
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(read_pause(paused.fds[0]));
    // The second names are there now: a, b and one for each old file,
    // with the two temporaries.
    EXPECT_EQ(names_in(folder).size(), c.point == xyzio::commit_point::linked ? 6u : 5u);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    resume.close_end(1);
    EXPECT_EQ(exit_status(pid), 128 + SIGTERM);
    EXPECT_EQ(fixture_read(folder + "/a"), std::string(c.kept) + " a\n");
    EXPECT_EQ(fixture_read(folder + "/b"), std::string(c.kept) + " b\n");
    EXPECT_EQ(names_in(folder), (std::set<std::string>{ "a", "b" }));
    // The lock went with the process.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
  }
}

} // namespace
