"""xyzkit render end to end with no X display: the pictures it writes
(read back with PIL), its usage errors, its failures and how it writes the
output file."""

import os
import pty
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))

import viewer_run as run  # noqa: E402
from xyzkit_run import XYZKIT, differing_pixels, headless_env, rgb_pixels, xyzkit  # noqa: E402

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")
TORUS = os.path.join(SAMPLES, "torus")

WHITE = (255, 255, 255)


class Folder(unittest.TestCase):
    """Each test gets a private folder."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def render_ok(self, *args, **kwargs):
        done = xyzkit("render", *args, **kwargs)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        return done

    def png(self, prefix, name, *options):
        out = self.path(name)
        self.render_ok(prefix, out, *options)
        return rgb_pixels(out)


def gif_frames(path):
    """(frame count, size, [duration ms], loop, [frame as rgb]) of a GIF."""
    image = Image.open(path)
    durations, frames = [], []
    for k in range(image.n_frames):
        image.seek(k)
        durations.append(image.info.get("duration"))
        frames.append(rgb_pixels(image.convert("RGB")))
    return image.n_frames, image.size, durations, image.info.get("loop"), frames


class Animation(Folder):
    # options, frames, delay in ms, size, frames equal to a still at angles
    # (in the shaded style, whose stills are framed as its turns are)
    CASES = [
        (["--style", "shaded"], 36, 40, (500, 500), [(0, "0,0,0"), (9, "0,0,90")]),
        (["--frames", "12", "--delay", "7", "--size", "200x150", "--style", "shaded"], 12, 70,
         (200, 150), [(0, "0,0,0"), (4, "0,0,120")]),
        (["--turn", "x", "--frames", "4", "--angles", "10,0,30", "--style", "shaded"], 4, 40,
         (500, 500), [(0, "10,0,30"), (1, "100,0,30")]),
        (["--turn", "y", "--frames", "1", "--style", "shaded"], 1, 40, (500, 500),
         [(0, "0,0,0")]),
    ]

    def test_gif_frames_size_delay_loop_and_frames_equal_to_stills(self):
        for options, count, delay, size, stills in self.CASES:
            with self.subTest(options=options):
                out = self.path("turn.gif")
                self.render_ok(TORUS, out, *options)
                frames, shown_size, durations, loop, pictures = gif_frames(out)
                self.assertEqual((frames, shown_size, loop), (count, size, 0))
                self.assertEqual(durations, [delay] * count)
                picture_options = [o for o in options if o in ("--style", "shaded")]
                if "--size" in options:
                    picture_options += ["--size", "%dx%d" % size]
                for frame, angles in stills:
                    still = self.png(TORUS, "still.png", "--angles", angles, *picture_options)
                    self.assertEqual(differing_pixels(pictures[frame], still), 0, (frame, angles))

    def test_frames_of_a_turn_differ(self):
        out = self.path("turn.gif")
        self.render_ok(TORUS, out, "--frames", "3")
        pictures = gif_frames(out)[4]
        self.assertGreater(differing_pixels(pictures[0], pictures[1]), 1000)


class Pictures(Folder):

    def test_default_is_faces_when_the_face_file_exists_else_lines(self):
        points = [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (0.5, -0.5, 0.0), (-0.5, 0.5, 0.0)]
        run.write_data(self.folder, "both", ".xyzf", points, ["1 3 2 4"])
        run.write_data(self.folder, "both", ".xyzl", points, ["1 3 2"])
        run.write_data(self.folder, "lines", ".xyzl", points, ["1 3 2"])
        both = os.path.join(self.folder, "both")
        faces = self.png(both, "faces.png", "--faces")
        lines = self.png(both, "lines.png", "--lines")
        self.assertGreater(differing_pixels(faces, lines), 100)
        self.assertEqual(differing_pixels(self.png(both, "default.png"), faces), 0)
        only_lines = os.path.join(self.folder, "lines")
        self.assertEqual(differing_pixels(self.png(only_lines, "default.png"), lines), 0)

    def test_size_sets_the_picture(self):
        for size, width, height in [("300x200", 300, 200), ("120x240", 120, 240), ("1x1", 1, 1)]:
            with self.subTest(size):
                image = Image.open(self.path_of_png(size))
                self.assertEqual(image.size, (width, height))

    def path_of_png(self, size):
        out = self.path("size-%s.png" % size)
        self.render_ok(TORUS, out, "--size", size)
        return out

    def test_shaded_faces_are_grey_brighter_facing_the_eye_and_lit_on_both_sides(self):
        # Left square faces the eye; the right one is turned 60 degrees
        # about y.  The same squares with their corners in the other order
        # must look the same.  References are 0-based (the largest is not
        # the point count).
        points = [(-1.0, -0.5, 0.0), (-0.2, -0.5, 0.0), (-0.2, 0.5, 0.0), (-1.0, 0.5, 0.0),
                  (0.2, -0.5, -0.35), (0.6, -0.5, 0.35), (0.6, 0.5, 0.35), (0.2, 0.5, -0.35),
                  (0.0, -1.0, -1.0), (0.0, 1.0, 1.0)]
        run.write_data(self.folder, "ccw", ".xyzf", points, ["0 1 2 3", "4 5 6 7"])
        run.write_data(self.folder, "cw", ".xyzf", points, ["3 2 1 0", "7 6 5 4"])
        ccw = self.png(self.path("ccw"), "ccw.png", "--style", "shaded")
        cw = self.png(self.path("cw"), "cw.png", "--style", "shaded")
        self.assertEqual(differing_pixels(ccw, cw), 0)
        width, _height, rgb = ccw

        def at(column, row):
            k = (row * width + column) * 3
            return tuple(rgb[k:k + 3])

        # Framed by the sphere about the box's centre (-0.2, 0, 0) through
        # (0, 1, 1), of radius 1.43, the shorter side spanning 1.08 of it.
        facing, turned = at(185, 250), at(347, 250)
        colours = {at(c, r) for r in range(0, 500, 5) for c in range(0, 500, 5)}
        self.assertTrue(all(c[0] == c[1] == c[2] for c in colours), colours)
        self.assertEqual(at(10, 10), WHITE)
        self.assertNotEqual(facing, WHITE)
        self.assertNotEqual(turned, WHITE)
        self.assertGreater(facing[0], turned[0] + 40)


class Usage(Folder):
    # arguments after "render PREFIX", or the whole command line when the
    # first word is not an option
    CASES = [
        ("no subcommand", None),
        ("unknown subcommand", ["paint"]),
        ("render without arguments", ["render"]),
        ("no output", ["render", TORUS]),
        ("unknown extension", ["OUT.jpg"]),
        ("no extension", ["OUT"]),
        ("size of zero", ["OUT.png", "--size", "0x10"]),
        ("size above 8192", ["OUT.png", "--size", "10x8193"]),
        ("size without height", ["OUT.png", "--size", "10x"]),
        ("size in words", ["OUT.png", "--size", "big"]),
        ("two angles", ["OUT.png", "--angles", "1,2"]),
        ("four angles", ["OUT.png", "--angles", "1,2,3,4"]),
        ("angle not a number", ["OUT.png", "--angles", "nan,0,0"]),
        ("no frames", ["OUT.gif", "--frames", "0"]),
        ("too many frames", ["OUT.gif", "--frames", "3601"]),
        ("negative delay", ["OUT.gif", "--delay", "-1"]),
        ("unknown axis", ["OUT.gif", "--turn", "w"]),
        ("unknown style", ["OUT.png", "--style", "glossy"]),
        ("faces and lines", ["OUT.png", "--faces", "--lines"]),
        ("frames of a still", ["OUT.png", "--frames", "5"]),
        ("unknown option", ["OUT.png", "--bogus"]),
    ]

    def test_usage_errors_end_with_status_2_and_write_nothing(self):
        for what, args in self.CASES:
            with self.subTest(what):
                if args is None:
                    argv = []
                elif args[0] in ("paint", "render"):
                    argv = args
                else:
                    argv = ["render", TORUS] + [a.replace("OUT", self.path("out")) for a in args]
                done = xyzkit(*argv)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertNotEqual(done.stderr, "")
                self.assertEqual(os.listdir(self.folder), [])

    def test_help_and_version_end_with_status_0(self):
        for argv, expected in [(["--version"], "xyzkit "), (["--help"], "render"),
                               (["render", "--help"], "--size")]:
            with self.subTest(argv):
                done = xyzkit(*argv)
                self.assertEqual(done.returncode, 0)
                self.assertIn(expected, done.stdout)


class Failures(Folder):

    def assert_failed(self, done, start):
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertTrue(done.stderr.startswith(start), done.stderr)

    def test_no_egl_device_is_named_and_nothing_written(self):
        done = xyzkit("render", TORUS, self.path("out.png"),
                      env={"__EGL_VENDOR_LIBRARY_FILENAMES": self.path("none.json")})
        self.assert_failed(done, "xyzkit: cannot render: ")
        self.assertIn("EGL", done.stderr)
        self.assertEqual(os.listdir(self.folder), [])

    def test_unreadable_data_ends_with_the_loading_message(self):
        done = xyzkit("render", self.path("missing"), self.path("out.png"))
        self.assert_failed(done, "xyzkit: cannot render ")
        self.assertIn("missing.xyz", done.stderr)
        self.assertEqual(os.listdir(self.folder), [])

    def test_unwritable_output_ends_with_status_1_and_leaves_no_file(self):
        os.mkdir(self.path("taken.png"))
        with open(self.path("plain"), "w") as out:
            out.write("a file, not a folder\n")
        cases = [
            ("no such folder/out.png",
             "xyzkit: cannot create a temporary file in the folder {}/no such folder: "
             "No such file or directory\n"),
            ("plain/out.png",
             "xyzkit: cannot create a temporary file in the folder {}/plain: Not a directory\n"),
            ("taken.png", "xyzkit: cannot replace {}/taken.png: Is a directory\n"),
        ]
        for target, message in cases:
            with self.subTest(target):
                before = sorted(os.listdir(self.folder))
                done = xyzkit("render", TORUS, self.path(target))
                self.assert_failed(done, message.format(self.folder))
                self.assertEqual(done.stderr, message.format(self.folder))
                self.assertEqual(sorted(os.listdir(self.folder)), before)
                self.assertEqual(os.listdir(self.path("taken.png")), [])


class OutputFile(Folder):

    def mode(self, path):
        return stat.S_IMODE(os.stat(path).st_mode)

    def test_new_file_gets_the_plain_create_mode(self):
        written = []
        for umask in (0o022, 0o027, 0o077, 0o000):
            with self.subTest(umask=oct(umask)):
                out = self.path("new-%o.png" % umask)
                self.render_ok(TORUS, out, umask=umask)
                self.assertEqual(self.mode(out), 0o666 & ~umask)
                written.append(os.path.basename(out))
                self.assertEqual(sorted(os.listdir(self.folder)), sorted(written))

    def test_replaced_file_keeps_its_mode_and_gets_the_new_bytes(self):
        out = self.path("old.png")
        with open(out, "w") as old:
            old.write("old bytes")
        os.chmod(out, 0o604)
        self.render_ok(TORUS, out, umask=0o077)
        self.assertEqual(self.mode(out), 0o604)
        self.assertEqual(Image.open(out).format, "PNG")
        self.assertEqual(os.listdir(self.folder), ["old.png"])

    def test_a_link_at_the_target_is_followed_and_stays_a_link(self):
        os.mkdir(self.path("real"))
        os.symlink("real/picture.gif", self.path("link.gif"))
        self.render_ok(TORUS, self.path("link.gif"), "--frames", "2")
        self.assertTrue(os.path.islink(self.path("link.gif")))
        self.assertEqual(Image.open(self.path("real/picture.gif")).n_frames, 2)
        self.assertEqual(os.listdir(self.path("real")), ["picture.gif"])


class Progress(Folder):
    # Enough frames of the torus to take well over a second.
    LONG = ["--frames", "150"]

    def test_no_progress_line_when_standard_error_is_not_a_terminal(self):
        self.render_ok(TORUS, self.path("long.gif"), *self.LONG)

    def test_progress_line_on_a_terminal(self):
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen([XYZKIT, "render", TORUS, self.path("long.gif")] + self.LONG,
                                       env=headless_env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=slave)
            os.close(slave)
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            self.assertEqual(process.wait(timeout=120), 0)
        finally:
            os.close(master)
        self.assertIn(b"xyzkit: frame ", shown)
        self.assertIn(b" of 150", shown)


if __name__ == "__main__":
    unittest.main()
