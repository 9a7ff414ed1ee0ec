"""xyzkit render end to end with no X display: the pictures it writes
(read back with PIL), its usage errors, its failures and how it writes the
output file."""

import os
import pty
import shutil
import stat
import struct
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
# 1 in the sanitizer build (tests/xyzkit/CMakeLists.txt).
SANITIZED = os.environ.get("XYZKIT_SANITIZED") == "1"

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
    # options, frames, delay in ms, size, frames equal to a still of the
    # options given (in the shaded style, whose stills are framed as its
    # turns are): a turntable about the up axis, the camera going round,
    # unless --turn names the model's axis
    CASES = [
        (["--style", "shaded"], 36, 40, (500, 500),
         [(0, ["--angles", "0,0,0"]), (9, ["--azimuth", "90"])]),
        (["--frames", "12", "--delay", "7", "--size", "200x150", "--style", "shaded"], 12, 70,
         (200, 150), [(0, []), (4, ["--azimuth", "120"])]),
        (["--frames", "12", "--style", "shaded", "--up", "+z", "--elevation", "30"], 12, 40,
         (500, 500), [(3, ["--up", "+z", "--elevation", "30", "--azimuth", "90"])]),
        (["--turn", "z", "--style", "shaded"], 36, 40, (500, 500),
         [(0, ["--angles", "0,0,0"]), (9, ["--angles", "0,0,90"])]),
        (["--turn", "x", "--frames", "4", "--angles", "10,0,30", "--style", "shaded"], 4, 40,
         (500, 500), [(0, ["--angles", "10,0,30"]), (1, ["--angles", "100,0,30"])]),
        (["--turn", "y", "--frames", "1", "--style", "shaded"], 1, 40, (500, 500),
         [(0, ["--angles", "0,0,0"])]),
        # numbers are decimal, leading zeros and all
        (["--frames", "010", "--delay", "08", "--size", "0100x050", "--style", "shaded"], 10, 80,
         (100, 50),
         [(0, [])]),
    ]

    def test_gif_frames_size_delay_loop_and_frames_equal_to_stills(self):
        for options, count, delay, size, stills in self.CASES:
            with self.subTest(options=options):
                out = self.path("turn.gif")
                self.render_ok(TORUS, out, *options)
                frames, shown_size, durations, loop, pictures = gif_frames(out)
                self.assertEqual((frames, shown_size, loop), (count, size, 0))
                self.assertEqual(durations, [delay] * count)
                picture_options = ["--style", "shaded"]
                if "--size" in options:
                    picture_options += ["--size", "%dx%d" % size]
                for frame, still_options in stills:
                    still = self.png(TORUS, "still.png", *still_options, *picture_options)
                    self.assertEqual(differing_pixels(pictures[frame], still), 0,
                                     (frame, still_options))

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
        # rows of the squares only: the two points that set the box are
        # drawn as the loose points they are, above and below
        colours = {at(c, r) for r in range(175, 330, 5) for c in range(0, 500, 5)}
        self.assertTrue(all(c[0] == c[1] == c[2] for c in colours), colours)
        self.assertEqual(at(10, 10), WHITE)
        self.assertNotEqual(facing, WHITE)
        self.assertNotEqual(turned, WHITE)
        self.assertGreater(facing[0], turned[0] + 40)



CUBE = os.path.join(SAMPLES, "cube")
RED = (255, 0, 0)
BLUE = (0, 0, 255)


def write_points(folder, name, points):
    """Our point file alone: folder/name.xyz."""
    path = os.path.join(folder, name + ".xyz")
    with open(path, "w") as out:
        for p in points:
            out.write("%r %r %r\n" % p)
    return path


def write_ply(path, points, faces=()):
    """A binary PLY of float points (not-a-number allowed) and faces."""
    head = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
            "property float x\nproperty float y\nproperty float z\n" % len(points))
    if faces:
        head += "element face %d\nproperty list uchar int vertex_indices\n" % len(faces)
    head += "end_header\n"
    body = b"".join(struct.pack("<3f", *p) for p in points)
    body += b"".join(struct.pack("<B%di" % len(f), len(f), *f) for f in faces)
    with open(path, "wb") as out:
        out.write(head.encode() + body)
    return path


def pixel(picture, column, row):
    width, _height, rgb = picture
    k = (row * width + column) * 3
    return tuple(rgb[k:k + 3])


def viewer_column_row(x, y, side=500):
    """Where the viewer's box puts a point already in it (-1 to 1): the
    shorter side spans -1.05 to 1.05."""
    half = side / 2.0
    return int(half + x * half / 1.05), int(half - y * half / 1.05)


def inked(picture, background=WHITE):
    """The (column, row) of every pixel that is not the background."""
    width, height, rgb = picture
    return [(k // 3 % width, k // 3 // width) for k in range(0, len(rgb), 3)
            if tuple(rgb[k:k + 3]) != background]


class EverySet(Folder):

    def test_points_alone_in_the_viewer_style_are_red_dots_at_their_projections(self):
        # Box from -2 to 2 in x, -1 to 1 in y and z: the viewer divides by 2.
        points = [(-2.0, -1.0, 0.5), (2.0, 1.0, -1.0), (0.0, 0.0, 1.0), (1.0, -0.5, 0.0)]
        path = write_points(self.folder, "cloud", points)
        picture = self.png(path, "cloud.png", "--style", "viewer")
        for x, y, _z in points:
            column, row = viewer_column_row(x / 2.0, y / 2.0)
            column, row = min(column, 499), min(row, 499)
            self.assertEqual(pixel(picture, column, row), RED, (x, y))
        ink = inked(picture)
        self.assertTrue(all(pixel(picture, c, r) != WHITE for c, r in ink))
        # four dots of six pixels, no more
        self.assertLess(len(ink), 4 * 50)
        self.assertGreater(len(ink), 4 * 10)

    def test_a_flat_square_is_drawn_with_its_outline_and_a_note(self):
        square = [(-1.0, -1.0, 0.0), (1.0, -1.0, 0.0), (1.0, 1.0, 0.0), (-1.0, 1.0, 0.0)]
        run.write_data(self.folder, "square", ".xyzf", square, ["1 2 3 4"])
        out = self.path("square.png")
        done = xyzkit("render", self.path("square"), out)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        self.assertIn("xyzkit: note: %s is flat (its z range is 0)" % self.path("square"),
                      done.stderr)
        picture = rgb_pixels(out)
        left, top = viewer_column_row(-1.0, 1.0)
        right, bottom = viewer_column_row(1.0, -1.0)
        for along in range(top + 5, bottom - 5, 7):
            for column in (left, right):
                near = {pixel(picture, column + d, along) for d in (-1, 0, 1)}
                self.assertIn(BLUE, near, (column, along))
            for row in (top, bottom):
                near = {pixel(picture, along, row + d) for d in (-1, 0, 1)}
                self.assertIn(BLUE, near, (along, row))
        self.assertEqual(pixel(picture, 250, 250), (204, 242, 230))
        self.assertEqual(pixel(picture, left - 4, 250), WHITE)

    def test_a_set_of_no_extent_is_refused(self):
        path = write_points(self.folder, "one", [(1.0, 2.0, 3.0), (1.0, 2.0, 3.0)])
        done = xyzkit("render", path, self.path("one.png"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("every range is 0", done.stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), ["one.xyz"])

    def test_missing_points_are_left_out_by_render_and_convert_with_a_note(self):
        nan = float("nan")
        cloud = write_ply(self.path("cloud.ply"),
                          [(0, 0, 0), (1, 0, 0), (nan, 0, 0), (0, 1, 1), (1, 1, 0), (nan, nan, nan)])
        note = ("xyzkit: left out 2 points of %s whose coordinates are not finite and that no "
                "face or line uses\n" % cloud)
        done = xyzkit("render", cloud, self.path("cloud.png"))
        self.assertEqual((done.returncode, done.stderr), (0, note))
        done = xyzkit("convert", cloud, self.path("out"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(note, done.stderr + done.stdout)
        with open(self.path("out.xyz")) as written:
            rows = [[float(v) for v in line.split()] for line in written
                    if line.strip() and not line.startswith("#")]
        self.assertEqual(rows, [[0, 0, 0], [1, 0, 0], [0, 1, 1], [1, 1, 0]])

    def test_a_missing_point_a_face_uses_is_refused(self):
        nan = float("nan")
        mesh = write_ply(self.path("mesh.ply"), [(0, 0, 0), (1, 0, 0), (nan, 1, 0), (0, 1, 1)],
                         [(0, 1, 2), (0, 1, 3)])
        done = xyzkit("render", mesh, self.path("mesh.png"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("not finite", done.stderr)
        self.assertFalse(os.path.exists(self.path("mesh.png")))

    def test_a_name_ending_in_xyz_is_the_set(self):
        self.assertEqual(differing_pixels(self.png(CUBE + ".xyz", "a.png"),
                                          self.png(CUBE, "b.png")), 0)

    def test_a_dense_mesh_is_drawn_shaded_with_a_note_unless_a_style_is_asked_for(self):
        side = 224  # 2 * 223 * 223 triangles: just above 100,000
        points = [(float(i), float(j), float((i * j) % 7)) for j in range(side + 1)
                  for i in range(side + 1)]
        faces = []
        for j in range(side):
            for i in range(side):
                a = j * (side + 1) + i + 1
                faces += ["%d %d %d" % (a, a + 1, a + side + 2), "%d %d %d" % (a, a + side + 2, a + side + 1)]
        run.write_data(self.folder, "dense", ".xyzf", points, faces)
        done = xyzkit("render", self.path("dense"), self.path("d.png"), "--size", "64x64")
        self.assertEqual((done.returncode, done.stderr),
                         (0, "xyzkit: dense mesh of 100352 faces: drawn shaded (--style viewer "
                             "for the viewer's look)\n"))
        done = xyzkit("render", self.path("dense"), self.path("v.png"), "--size", "64x64",
                      "--style", "viewer")
        self.assertEqual((done.returncode, done.stderr),
                         (0, "xyzkit: dense mesh: --style shaded shows its shape\n"))
        done = xyzkit("render", self.path("dense"), self.path("s.png"), "--size", "64x64",
                      "--style", "shaded")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(differing_pixels(rgb_pixels(self.path("d.png")),
                                          rgb_pixels(self.path("s.png"))), 0)


class Styles(Folder):

    def test_other_files_default_to_the_shaded_style_and_our_sets_to_the_viewer(self):
        ply = self.path("cube.ply")
        done = xyzkit("convert", CUBE, ply)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(differing_pixels(self.png(ply, "ply.png"),
                                          self.png(CUBE, "shaded.png", "--style", "shaded")), 0)
        viewer = self.png(CUBE, "viewer.png", "--angles", "30,30,0")
        self.assertIn(BLUE, {pixel(viewer, c, r) for c in range(0, 500, 3) for r in range(0, 500, 3)})

    def test_no_turn_crops_the_cube(self):
        for style in ("viewer", "shaded"):
            with self.subTest(style):
                out = self.path("turn-%s.gif" % style)
                self.render_ok(CUBE, out, "--style", style, "--angles", "30,20,0", "--frames", "12",
                               "--size", "200x200")
                for frame in gif_frames(out)[4]:
                    ink = inked(frame)
                    self.assertGreater(len(ink), 1000)
                    self.assertTrue(all(2 <= c < 198 and 2 <= r < 198 for c, r in ink),
                                    [p for p in ink if not (2 <= p[0] < 198 and 2 <= p[1] < 198)][:5])

    def test_zoom_scales_the_picture(self):
        def width_of(*options):
            ink = inked(self.png(CUBE, "zoom.png", "--style", "shaded", *options))
            return max(c for c, _r in ink) - min(c for c, _r in ink)
        plain, near, far = width_of(), width_of("--zoom", "1.5"), width_of("--zoom", "0.5")
        self.assertAlmostEqual(near / plain, 1.5, delta=0.03)
        self.assertAlmostEqual(far / plain, 0.5, delta=0.03)


class Camera(Folder):
    # One point on +x, one on +y and one on +z about the origin: where the
    # +z point lands (left, right, up, down of the centre) shows the view.
    def marks(self, *options):
        points = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0),
                  (-1.0, -1.0, -1.0)]
        path = write_points(self.folder, "marks", points)
        picture = self.png(path, "marks.png", "--style", "viewer", *options)
        return picture

    def assertRedNear(self, picture, x, y, scale=1.0):
        column, row = viewer_column_row(x * scale, y * scale)
        near = {pixel(picture, column + dc, row + dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1)}
        self.assertIn(RED, near, (x, y))

    def test_azimuth_elevation_and_up_turn_the_view(self):
        # the viewer's box: from -1 to 1 the points are already in it
        cases = [
            ([], [(1, 0), (0, 1)]),
            (["--azimuth", "90"], [(-1, 0), (0, 1)]),          # +z goes left
            (["--elevation", "90"], [(0, -1), (1, 0)]),        # +z goes down
            (["--up", "+z"], [(0, 1), (1, 0)]),                # +z goes up
            (["--up", "-x"], [(0, -1), (1, 0)]),              # +x goes down, +y right
            (["--up", "+z", "--angles", "0,0,90"], [(0, 1), (0, 0)]),
        ]
        # With a camera the viewer style frames the sphere through (-1, -1, -1)
        # with the margin 1.08, in place of its box of 1.05.
        sphere = 1.05 / (1.08 * 3 ** 0.5)
        for options, where in cases:
            with self.subTest(options):
                picture = self.marks(*options)
                for x, y in where:
                    self.assertRedNear(picture, x, y, sphere if options else 1.0)


class Look(Folder):

    def test_background_colour_by_name_or_digits(self):
        for text, colour in [("navy", (0, 0, 128)), ("SteelBlue", (70, 130, 180)),
                             ("#102030", (16, 32, 48)), ("#fA0", (255, 170, 0))]:
            with self.subTest(text):
                self.assertEqual(pixel(self.png(CUBE, "bg.png", "--background", text), 0, 0),
                                 colour)

    def test_transparent_png_has_alpha_and_gif_a_transparent_index(self):
        out = self.path("clear.png")
        self.render_ok(CUBE, out, "--transparent", "--style", "shaded")
        image = Image.open(out)
        self.assertEqual(image.mode, "RGBA")
        self.assertEqual(image.getpixel((0, 0))[3], 0)
        self.assertEqual(image.getpixel((250, 250))[3], 255)
        # the viewer's few colours (an exact palette) and the shaded style's
        # many (the fixed one)
        for style in ("viewer", "shaded"):
            with self.subTest(style):
                out = self.path("clear-%s.gif" % style)
                self.render_ok(TORUS, out, "--transparent", "--frames", "2", "--style", style)
                image = Image.open(out)
                self.assertIn("transparency", image.info)
                self.assertEqual(image.getpixel((0, 0)), image.info["transparency"])
                self.assertNotEqual(image.getpixel((250, 160)), image.info["transparency"])

    def test_model_colour_point_size_and_line_width(self):
        shaded = self.png(CUBE, "red.png", "--style", "shaded", "--color", "red", "--angles",
                          "20,30,0")
        r, g, b = pixel(shaded, 250, 250)
        self.assertGreater(r, 100)
        self.assertEqual((g, b), (0, 0))
        dot = write_points(self.folder, "dot", [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0)])
        small = len(inked(self.png(dot, "small.png", "--style", "viewer")))
        large = len(inked(self.png(dot, "large.png", "--style", "viewer", "--point-size", "20")))
        self.assertGreater(large, 6 * small)
        knot = os.path.join(SAMPLES, "knot")
        thin = len(inked(self.png(knot, "thin.png")))
        wide = len(inked(self.png(knot, "wide.png", "--line-width", "6")))
        self.assertGreater(wide, 2 * thin)

    def test_colour_by_height_runs_through_viridis(self):
        points = [(0.0, float(k) / 10, 0.0) for k in range(11)] + [(1.0, 0.0, 1.0)]
        path = write_points(self.folder, "column", points)
        picture = self.png(path, "by-y.png", "--style", "viewer", "--color-by", "y",
                           "--point-size", "9")
        # the box is 1 wide, high and deep, centred on (0.5, 0.5, 0.5)
        low, high = viewer_column_row(-1.0, -1.0), viewer_column_row(-1.0, 1.0)
        self.assertEqual(pixel(picture, low[0] + 2, low[1] - 2), (0x44, 0x01, 0x54))
        self.assertEqual(pixel(picture, high[0] + 2, high[1] + 2), (0xfd, 0xe7, 0x25))

    def test_colour_by_file_without_colours_is_refused(self):
        done = xyzkit("render", CUBE, self.path("c.png"), "--color-by", "file")
        self.assertEqual(done.returncode, 1)
        self.assertIn("holds no colours", done.stderr)
        self.assertEqual(os.listdir(self.folder), [])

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
        ("angle beyond a float", ["OUT.png", "--angles", "1e39,0,0"]),
        ("angle beyond a float, below", ["OUT.png", "--angles", "0,0,-1e39"]),
        ("angle beyond a double", ["OUT.png", "--angles", "0,1e400,0"]),
        ("angle in hexadecimal", ["OUT.png", "--angles", "0x10,0,0"]),
        ("frames not whole", ["OUT.gif", "--frames", "3.5"]),
        ("frames in hexadecimal", ["OUT.gif", "--frames", "0x10"]),
        ("frames after a blank", ["OUT.gif", "--frames", " 5"]),
        ("frames beyond an int", ["OUT.gif", "--frames", "4294967297"]),
        ("delay beyond 16 bits", ["OUT.gif", "--delay", "65536"]),
        ("delay with a unit", ["OUT.gif", "--delay", "4cs"]),
        ("no frames", ["OUT.gif", "--frames", "0"]),
        ("too many frames", ["OUT.gif", "--frames", "3601"]),
        ("negative delay", ["OUT.gif", "--delay", "-1"]),
        ("unknown axis", ["OUT.gif", "--turn", "w"]),
        ("unknown style", ["OUT.png", "--style", "glossy"]),
        ("faces and lines", ["OUT.png", "--faces", "--lines"]),
        ("frames of a still", ["OUT.png", "--frames", "5"]),
        ("unknown option", ["OUT.png", "--bogus"]),
        ("colour not a colour", ["OUT.png", "--background", "blurple"]),
        ("colour of five digits", ["OUT.png", "--color", "#12345"]),
        ("up axis not an axis", ["OUT.png", "--up", "+w"]),
        ("up axis without a sign", ["OUT.png", "--up", "y"]),
        ("zoom of zero", ["OUT.png", "--zoom", "0"]),
        ("elevation past the pole", ["OUT.png", "--elevation", "91"]),
        ("azimuth not a number", ["OUT.png", "--azimuth", "east"]),
        ("point size of zero", ["OUT.png", "--point-size", "0"]),
        ("colour by an unknown axis", ["OUT.png", "--color-by", "w"]),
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
            ("taken.png", "xyzkit: {}/taken.png is a folder, not a file\n"),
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
    # Frames of the torus large enough to take well over a second, however
    # many threads draw them: each is encoded in turn.  The sanitizer build
    # draws and encodes each some four times slower, so 12 take as long
    # there (about 6 s on two cores) as 40 in the normal build.
    FRAMES = 12 if SANITIZED else 40
    LONG = ["--frames", str(FRAMES), "--size", "2000x2000"]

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
        self.assertIn(b" of %d" % self.FRAMES, shown)


if __name__ == "__main__":
    unittest.main()
