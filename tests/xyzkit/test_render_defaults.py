"""xyzkit render's defaults end to end, DISPLAY unset: the style a file
takes when none is asked for, the colours each style takes, the framing
that follows the camera, the turntable of a GIF, the words of the options
and the smoothed edges.  Every expectation is worked out here from the
points the test writes, and the pictures are read back with PIL."""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))

import viewer_run as run  # noqa: E402
from test_render import (CUBE, RED, SAMPLES, WHITE, Folder, gif_frames, inked, pixel,  # noqa: E402
                         viewer_column_row, write_points)
from xyzkit_run import differing_pixels, rgb_pixels, xyzkit  # noqa: E402

KNOT = os.path.join(SAMPLES, "knot")
TORUS = os.path.join(SAMPLES, "torus")
OTHER = " (--style viewer for the viewer's look)\n"

# Five coloured points about the box's centre (1, 1, 1), the farthest
# sqrt(3) from it.
SCAN = [((0.0, 0.0, 0.0), (255, 0, 0)), ((2.0, 0.0, 0.0), (0, 255, 0)),
        ((0.0, 2.0, 0.0), (0, 0, 255)), ((2.0, 2.0, 2.0), (10, 20, 30)),
        ((1.0, 1.0, 1.0), (200, 100, 50))]


def scan_text(said=True):
    rows = "".join("%r %r %r %d %d %d\n" % (p + c) for p, c in SCAN)
    return ("# x y z red green blue\n" if said else "") + rows


def shaded_column_row(point, centre, radius, side=500):
    """Where the shaded style puts a point seen from the front: the sphere
    about the centre through the farthest point spans 1.08 of its radius
    on each side of the picture's middle."""
    half = side / 2.0
    x = (point[0] - centre[0]) / radius
    y = (point[1] - centre[1]) / radius
    return int(half + x * half / 1.08), int(half - y * half / 1.08)


def colours_near(picture, column, row, reach=1):
    return {pixel(picture, column + dc, row + dr)
            for dc in range(-reach, reach + 1) for dr in range(-reach, reach + 1)}


class DefaultStyle(Folder):

    def write(self, name, text):
        with open(self.path(name), "w") as out:
            out.write(text)
        return self.path(name)

    def render(self, *args):
        done = xyzkit("render", *args)
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)
        return done.stderr

    def test_points_alone_are_drawn_shaded_in_their_colours_with_a_note(self):
        centre, radius = (1.0, 1.0, 1.0), math.sqrt(3.0)
        note = "xyzkit: points alone: drawn shaded in the file's colours" + OTHER
        for name, text, options in [("said", scan_text(), []),
                                    ("told", scan_text(False), ["--columns", "xyzrgb"])]:
            with self.subTest(name):
                path = self.write(name + ".xyz", text)
                out = self.path(name + ".png")
                self.assertEqual(self.render(path, out, *options), note)
                picture = rgb_pixels(out)
                for point, colour in SCAN:
                    column, row = shaded_column_row(point, centre, radius)
                    self.assertIn(colour, colours_near(picture, column, row), point)
                # five dots six pixels across, their smoothed rims too, no more
                self.assertLess(len(inked(picture)), 5 * 60)

    def test_points_without_colours_say_so_and_the_viewer_style_is_the_viewers_picture(self):
        path = write_points(self.folder, "plain", [p for p, _c in SCAN])
        self.assertEqual(self.render(path, self.path("p.png")),
                         "xyzkit: points alone: drawn shaded" + OTHER)
        self.assertEqual(self.render(path, self.path("v.png"), "--style", "viewer"), "")
        viewer = rgb_pixels(self.path("v.png"))
        for point, _colour in SCAN:
            column, row = viewer_column_row(point[0] - 1.0, point[1] - 1.0)
            self.assertIn(RED, colours_near(viewer, min(column, 498), min(row, 498)), point)

    def test_our_sets_of_faces_or_lines_keep_the_viewers_picture(self):
        for prefix in (CUBE, KNOT, TORUS):
            with self.subTest(os.path.basename(prefix)):
                self.assertEqual(self.render(prefix, self.path("d.png"), "--size", "100x100"), "")
                self.assertEqual(self.render(prefix, self.path("v.png"), "--size", "100x100",
                                             "--style", "viewer"), "")
                self.assertEqual(differing_pixels(rgb_pixels(self.path("d.png")),
                                                  rgb_pixels(self.path("v.png"))), 0)

    def test_lines_of_more_than_100000_segments_are_dense(self):
        # one polyline of n points: n - 1 segments
        for n, stderr in [(100001, ""),
                          (100002, "xyzkit: dense set of 100001 line segments: drawn shaded"
                           + OTHER)]:
            with self.subTest(n):
                points = [(math.cos(k * 0.01), math.sin(k * 0.01), k * 1e-5) for k in range(n)]
                run.write_data(self.folder, "coil", ".xyzl", points,
                               [" ".join(str(k + 1) for k in range(n))])
                self.assertEqual(self.render(self.path("coil"), self.path("c.png"),
                                             "--size", "64x64"), stderr)

    def test_a_refusal_comes_without_the_note(self):
        path = self.write("scan.xyz", scan_text())
        for options, reason in [(["--lines"], "--lines, but it holds no lines"),
                                (["--faces"], "--faces, but it holds no faces")]:
            with self.subTest(options):
                done = xyzkit("render", path, self.path("s.png"), *options)
                self.assertEqual((done.returncode, done.stderr),
                                 (1, "xyzkit: cannot render %s: %s\n" % (path[:-4], reason)))
        plain = write_points(self.folder, "plain", [p for p, _c in SCAN])
        done = xyzkit("render", plain, self.path("s.png"), "--color-by", "file")
        self.assertEqual((done.returncode, done.stderr),
                         (1, "xyzkit: cannot render %s: --color-by file, but it holds no "
                             "colours\n" % plain[:-4]))
        self.assertEqual(sorted(os.listdir(self.folder)), ["plain.xyz", "scan.xyz"])

    def test_the_style_asked_for_always_wins(self):
        path = self.write("scan.xyz", scan_text())
        for style in ("viewer", "shaded"):
            with self.subTest(style):
                self.assertEqual(self.render(path, self.path("s.png"), "--style", style), "")


class PageOpensAsRenderDraws(Folder):

    def test_the_page_opens_in_the_style_render_takes(self):
        scan = self.path("scan.xyz")
        with open(scan, "w") as out:
            out.write(scan_text())
        ply = self.path("cube.ply")
        self.assertEqual(xyzkit("convert", CUBE, ply).returncode, 0)
        cases = [(scan, [], "shaded"), (scan, ["--style", "viewer"], "viewer"),
                 (CUBE, [], "viewer"), (KNOT, [], "viewer"), (CUBE, ["--style", "shaded"], "shaded"),
                 (ply, [], "shaded")]
        for path, options, style in cases:
            with self.subTest(path=os.path.basename(path), options=options):
                page = self.path("page.html")
                done = xyzkit("html", path, page, *options)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                with open(page) as f:
                    self.assertIn('"style":"%s"' % style, f.read())


class Colours(Folder):
    # (options, the colour of each point at its place)
    def scan_picture(self, *options):
        path = self.path("scan.xyz")
        with open(path, "w") as out:
            out.write(scan_text())
        out = self.path("scan.png")
        done = xyzkit("render", path, out, *options)
        self.assertEqual(done.returncode, 0, done.stderr)
        return rgb_pixels(out)

    def test_the_files_colours_unless_a_colour_option_is_given(self):
        centre, radius = (1.0, 1.0, 1.0), math.sqrt(3.0)
        file_colours = [c for _p, c in SCAN]
        # viridis at the ends of the z range (the middle one is not pinned)
        by_z = [(0x44, 0x01, 0x54), (0x44, 0x01, 0x54), (0x44, 0x01, 0x54), (0xfd, 0xe7, 0x25),
                None]
        cases = [
            (["--style", "shaded"], "shaded", file_colours),
            (["--style", "shaded", "--color", "red"], "shaded", [RED] * 5),
            (["--color", "#00ff00"], "shaded", [(0, 255, 0)] * 5),
            (["--color-by", "z"], "shaded", by_z),
            (["--color", "red", "--color-by", "file"], "shaded", file_colours),
            (["--style", "viewer"], "viewer", [RED] * 5),
            (["--style", "viewer", "--color-by", "file"], "viewer", file_colours),
        ]
        for options, style, colours in cases:
            with self.subTest(options):
                picture = self.scan_picture(*options)
                for (point, _c), colour in zip(SCAN, colours):
                    if colour is None:
                        continue
                    if style == "shaded":
                        column, row = shaded_column_row(point, centre, radius)
                    else:
                        column, row = viewer_column_row(point[0] - 1.0, point[1] - 1.0)
                    near = colours_near(picture, min(column, 498), min(row, 498))
                    self.assertIn(colour, near, point)


# Twenty cameras: azimuth, elevation, up.
CAMERAS = [(az, el, up) for az, el in [(45, 35), (0, 90), (-30, -60), (135, 10), (200, -89.5),
                                       (90, 0), (12.5, 45)]
           for up in ("+y", "+z", "-x")][:20]


def clear_border(picture, border=2):
    """The inked pixels within border pixels of the picture's edge."""
    width, height, _rgb = picture
    return [(c, r) for c, r in inked(picture)
            if c < border or r < border or c >= width - border or r >= height - border]


class Framing(Folder):
    SIZE = 200

    def camera_options(self, camera):
        azimuth, elevation, up = camera
        return ["--azimuth", str(azimuth), "--elevation", str(elevation), "--up", up]

    def test_no_camera_crops_the_samples_in_either_style(self):
        self.assertEqual(len(CAMERAS), 20)
        for prefix in (CUBE, TORUS, KNOT):
            for style in ("viewer", "shaded"):
                for camera in CAMERAS:
                    with self.subTest(sample=os.path.basename(prefix), style=style, camera=camera):
                        picture = self.png(prefix, "c.png", "--style", style, "--size",
                                           "%dx%d" % (self.SIZE, self.SIZE),
                                           *self.camera_options(camera))
                        self.assertGreater(len(inked(picture)), 200)
                        self.assertEqual(clear_border(picture)[:5], [])

    def test_no_frame_of_a_turn_is_cropped(self):
        for prefix in (CUBE, TORUS, KNOT):
            for style in ("viewer", "shaded"):
                for options in ([], self.camera_options(CAMERAS[0]), ["--angles", "30,20,0"],
                                ["--turn", "x", "--elevation", "-40"]):
                    with self.subTest(sample=os.path.basename(prefix), style=style,
                                      options=options):
                        out = self.path("t.gif")
                        self.render_ok(prefix, out, "--style", style, "--frames", "9", "--size",
                                       "%dx%d" % (self.SIZE, self.SIZE), *options)
                        for k, frame in enumerate(gif_frames(out)[4]):
                            self.assertGreater(len(inked(frame)), 200, k)
                            self.assertEqual(clear_border(frame)[:5], [], k)

    def test_without_a_camera_the_viewer_style_keeps_the_viewers_box(self):
        # The cube's corners reach the viewer's box of 1.05 a side: at
        # 45 degrees about y the box cuts them, as the viewer's window does.
        picture = self.png(CUBE, "a.png", "--style", "viewer", "--angles", "0,45,0")
        self.assertNotEqual(clear_border(picture), [])
        self.assertEqual(clear_border(self.png(CUBE, "b.png", "--azimuth", "45")), [])


def write_cylinder(path, sides=96, radius=0.5, height=2.0):
    """An OFF cylinder along y, centred on the origin, with its two caps."""
    ring = [(radius * math.cos(2 * math.pi * k / sides), radius * math.sin(2 * math.pi * k / sides))
            for k in range(sides)]
    points = [(x, y, z) for y in (-height / 2, height / 2) for x, z in ring]
    faces = [(k, (k + 1) % sides, sides + (k + 1) % sides, sides + k) for k in range(sides)]
    faces += [tuple(range(sides)), tuple(range(2 * sides - 1, sides - 1, -1))]
    with open(path, "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(points), len(faces)))
        out.writelines("%r %r %r\n" % p for p in points)
        out.writelines("%d %s\n" % (len(f), " ".join(map(str, f))) for f in faces)
    return path


def silhouette(picture):
    return set(inked(picture))


class Turntable(Folder):

    def test_a_y_up_cylinder_keeps_its_silhouette_in_every_frame(self):
        cylinder = write_cylinder(self.path("cylinder.off"))
        for options in ([], ["--elevation", "30"], ["--up", "+y", "--azimuth", "20"]):
            with self.subTest(options):
                out = self.path("turn.gif")
                self.render_ok(cylinder, out, "--frames", "8", "--size", "160x160", *options)
                frames = gif_frames(out)[4]
                first = silhouette(frames[0])
                self.assertGreater(len(first), 2000)
                for k, frame in enumerate(frames[1:], 1):
                    self.assertLess(len(first ^ silhouette(frame)), len(first) // 100, k)

    def test_the_viewer_style_and_turn_name_the_models_axis(self):
        # about z the y-up cylinder lies down a quarter of the way round
        cylinder = write_cylinder(self.path("cylinder.off"))
        for options in (["--turn", "z"], ["--turn", "x"]):
            with self.subTest(options):
                out = self.path("turn.gif")
                self.render_ok(cylinder, out, "--frames", "4", "--size", "160x160", *options)
                frames = gif_frames(out)[4]
                self.assertGreater(len(silhouette(frames[0]) ^ silhouette(frames[1])), 1000)
        viewer = self.path("viewer.gif")
        self.render_ok(CUBE, viewer, "--frames", "4", "--size", "160x160")
        still = self.png(CUBE, "still.png", "--size", "160x160", "--angles", "0,0,90",
                         "--azimuth", "0")
        self.assertEqual(differing_pixels(gif_frames(viewer)[4][1], still), 0)


def write_tilted_square(path, degrees=30.0):
    """An OFF square near the xy plane turned about z, so that its edges
    run slanted across the pixels."""
    turn = math.radians(degrees)
    # a little out of the plane, so that it is not flat
    corners = [(math.cos(turn + k * math.pi / 2), math.sin(turn + k * math.pi / 2),
                0.05 * math.sin(turn + k * math.pi / 2)) for k in range(4)]
    with open(path, "w") as out:
        out.write("OFF\n4 1 0\n")
        out.writelines("%r %r %r\n" % c for c in corners)
        out.write("4 0 1 2 3\n")
    return path


class SmoothEdges(Folder):

    def colours(self, path, *options):
        picture = self.png(path, "edge.png", "--size", "200x200", "--color", "#204080",
                           *options)
        return picture, [pixel(picture, c, r) for r in range(200) for c in range(200)]

    def test_multisampled_edges_hold_colours_between_the_face_and_the_background(self):
        square = write_tilted_square(self.path("square.off"))
        sharp, sharp_pixels = self.colours(square, "--samples", "1")
        face = pixel(sharp, 100, 100)
        self.assertNotEqual(face, WHITE)
        # one sample: every pixel is the face or the background
        self.assertEqual(set(sharp_pixels), {face, WHITE})

        def between(c):
            return all(min(f, w) <= v <= max(f, w) for f, v, w in zip(face, c, WHITE))
        for options in ([], ["--samples", "4"], ["--samples", "2"]):
            with self.subTest(options):
                smooth, smooth_pixels = self.colours(square, *options)
                self.assertEqual(pixel(smooth, 100, 100), face)
                edge = [c for c in smooth_pixels if c not in (face, WHITE)]
                self.assertGreater(len(edge), 300)
                self.assertTrue(all(between(c) for c in edge), edge[:5])

    def test_the_viewer_style_has_no_multisampling(self):
        plain = self.png(CUBE, "a.png", "--azimuth", "20", "--elevation", "30")
        for samples in ("1", "4"):
            with self.subTest(samples):
                other = self.png(CUBE, "b.png", "--azimuth", "20", "--elevation", "30",
                                 "--samples", samples)
                self.assertEqual(differing_pixels(plain, other), 0)

    def test_more_samples_than_the_renderer_offers_are_refused(self):
        done = xyzkit("render", "--style", "shaded", "--samples", "64", CUBE, self.path("c.png"))
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stderr, r"^xyzkit: cannot render: the renderer offers at most "
                                      r"\d+ samples a pixel\n$")
        self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main()
