"""The outputs of convert, render and html end to end: an OUT that is there
and is not a regular file (a FIFO, a socket, a folder, a character device),
by its name or through a symbolic link, is refused before any work with
status 1 and its reason, and is left as it was, with nothing made beside it.

XYZKIT names the built program, REPO the source tree.  The character
device is made with mknod in the test's own folder, where the test runs as
root (as CI does)."""

import os
import shutil
import socket
import stat
import tempfile
import unittest

from xyzkit_run import xyzkit

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")
CUBE = os.path.join(SAMPLES, "cube")


def make_fifo(path):
    os.mkfifo(path)


def make_socket(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.bind(path)


def make_folder(path):
    os.mkdir(path)


def make_device(path):
    os.mknod(path, 0o644 | stat.S_IFCHR, os.makedev(1, 3))


NODES = [("a FIFO", make_fifo), ("a socket", make_socket), ("a folder", make_folder)]
if os.geteuid() == 0:
    NODES.append(("a character device", make_device))
else:
    print("not root: no character device is made, the other kinds are tested")

# Each subcommand, its OUT's ending, and its message for OUT.
COMMANDS = [
    ("convert", ".ply", "xyzkit: cannot convert {0}: {0} is {1}, not a file\n"),
    ("convert", ".obj", "xyzkit: cannot convert {0}: {0} is {1}, not a file\n"),
    ("convert", ".xyz", "xyzkit: cannot convert {0}: {0} is {1}, not a file\n"),
    ("render", ".png", "xyzkit: {0} is {1}, not a file\n"),
    ("render", ".gif", "xyzkit: {0} is {1}, not a file\n"),
    ("html", ".html", "xyzkit: {0} is {1}, not a file\n"),
]


def identity(path):
    st = os.lstat(path)
    return (st.st_dev, st.st_ino, st.st_mode, st.st_rdev)


class Folder(unittest.TestCase):
    """Each test gets a private folder."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_refused(self, args, message, node):
        """xyzkit args ends with message alone and status 1; node and the
        folder are as they were."""
        before = identity(node)
        names = sorted(os.listdir(self.folder))
        done = xyzkit(*args, timeout=60)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, "", message))
        self.assertEqual(identity(node), before)
        self.assertEqual(sorted(os.listdir(self.folder)), names)


class NodeAtOut(Folder):

    def test_a_node_at_out_is_refused_and_kept(self):
        for command, ending, message in COMMANDS:
            for kind, make in NODES:
                with self.subTest(command=command, ending=ending, kind=kind):
                    name = kind.split()[-1]
                    node = self.path(name + ending)
                    make(node)
                    self.assert_refused((command, CUBE, node), message.format(node, kind), node)

    def test_a_link_to_a_node_is_refused_by_the_name_given(self):
        for command, ending, message in COMMANDS:
            for kind, make in NODES:
                with self.subTest(command=command, ending=ending, kind=kind):
                    name = kind.split()[-1]
                    node = self.path(name + "-target" + ending)
                    make(node)
                    link = self.path("link-" + name + ending)
                    os.symlink(os.path.basename(node), link)
                    self.assert_refused((command, CUBE, link), message.format(link, kind), node)


class NodeInTheSet(Folder):
    """convert to our set refuses a node at any of the set's names, the one
    the new set would remove included, before it reads anything."""

    def test_a_node_among_the_set_names_is_refused(self):
        for given in ("set", "set.xyz", "set.xyzf"):
            for suffix in (".xyz", ".xyzf", ".xyzl"):
                with self.subTest(out=given, node=suffix):
                    for old in os.listdir(self.folder):
                        os.unlink(self.path(old))
                    node = self.path("set" + suffix)
                    make_fifo(node)
                    message = "xyzkit: cannot convert {0}: {0} is a FIFO, not a file\n".format(node)
                    self.assert_refused(("convert", CUBE, self.path(given)), message, node)


if __name__ == "__main__":
    unittest.main()
