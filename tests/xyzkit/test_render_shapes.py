"""xyzkit render end to end on faces that are not convex, flat models,
coordinates near the ends of the doubles and pictures that would be empty.
The expected pictures are computed here from the polygons themselves: each
pixel centre inside the polygon (even-odd rule) is drawn, each outside is
background, the pixels within a pixel of an edge left out."""

import math
import os
import re
import shutil
import tempfile
import unittest

from xyzkit_run import differing_pixels, rgb_pixels, xyzkit

MODELS = "/usr/share/assimp/models/OBJ"
RING = os.path.join(MODELS, "concave_polygon.obj")
SPACE_IN_NAME = os.path.join(MODELS, "space_in_material_name.obj")

WHITE = (255, 255, 255)
SIZE = 100
MARGIN = 1.08  # the shaded framing: the sphere of the points, 1.08 times its radius


def obj_text(points, faces):
    lines = ["v %r %r %r" % tuple(p) for p in points]
    lines += ["f " + " ".join(str(k + 1) for k in face) for face in faces]
    return "\n".join(lines) + "\n"


def read_obj(path):
    """The points and faces of a plain OBJ (v and f lines only)."""
    points, faces = [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "v":
                points.append(tuple(float(w) for w in words[1:4]))
            elif words and words[0] == "f":
                faces.append([int(w.split("/")[0]) - 1 for w in words[1:]])
    return points, faces


def sphere(points):
    """The centre of the box of the points and the radius about it."""
    centre = [(min(p[k] for p in points) + max(p[k] for p in points)) / 2 for k in range(3)]
    radius = max(math.dist(p, centre) for p in points)
    return centre, radius


# Where a model point lands on the picture, -1 to 1 across the view of the
# sphere, for the camera that sees it square on: along z as it is, from
# the side (+x) for a model flat in x, from above (+y) for one flat in y.
SCREEN = {
    "z": lambda d: (d[0], d[1]),
    "x": lambda d: (-d[2], d[1]),
    "y": lambda d: (d[0], -d[2]),
}


def inside(polygon, p):
    result = False
    n = len(polygon)
    for i in range(n):
        (ax, ay), (bx, by) = polygon[i], polygon[i - 1]
        if (ay > p[1]) != (by > p[1]) and p[0] < (bx - ax) * (p[1] - ay) / (by - ay) + ax:
            result = not result
    return result


def segment_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def expected_picture(points, face, flat_axis):
    """{(x, y): drawn} for the pixels clear of the face's edges."""
    centre, radius = sphere(points)
    to_screen = SCREEN[flat_axis]
    polygon = [to_screen([(points[k][j] - centre[j]) / radius for j in range(3)]) for k in face]
    pixel = 2 * MARGIN / SIZE
    want = {}
    for y in range(SIZE):
        for x in range(SIZE):
            p = ((x + 0.5) * pixel - MARGIN, MARGIN - (y + 0.5) * pixel)
            near = min(segment_distance(p, polygon[i], polygon[i - 1]) for i in range(len(polygon)))
            if near > pixel:
                want[(x, y)] = inside(polygon, p)
    return want


def wrong_pixels(picture, want):
    width, _, data = picture
    wrong = 0
    for (x, y), drawn in want.items():
        k = 3 * (y * width + x)
        if (tuple(data[k:k + 3]) != WHITE) != drawn:
            wrong += 1
    return wrong


L_POINTS = [(2, 1, 0), (1, 1, 0), (1, 2, 0), (0, 2, 0), (0, 0, 0), (2, 0, 0)]
# A U with collinear corners along its sides, first corner inside its notch.
U_POINTS = [(2, 2, 0), (2, 1, 0), (1, 1, 0), (1, 2, 0), (1, 3, 0), (0, 3, 0), (0, 2, 0),
            (0, 1, 0), (0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (3, 1, 0), (3, 2, 0),
            (3, 3, 0), (2, 3, 0)]


def star_point(k):
    """Corner k of a five-pointed star: the points even, the corners between odd."""
    angle = math.pi / 2 + k * math.pi / 5
    reach = 1 if k % 2 == 0 else 0.4
    return (reach * math.cos(angle), reach * math.sin(angle), 0)


# From the top point, whose fan reaches outside the star.
STAR_POINTS = [star_point(k) for k in range(10)]
# The L flat in y, seen from above.
L_FLAT_Y = [(x, 0, -y) for x, y, _ in L_POINTS]


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def model(self, name, points, faces):
        path = self.path(name)
        with open(path, "w") as f:
            f.write(obj_text(points, faces))
        return path

    def render(self, model, out, *options):
        return xyzkit("render", model, out, "--size", "%dx%d" % (SIZE, SIZE), *options)

    def flat_note(self, model, axis):
        return ("xyzkit: note: %s is flat (its %s range is 0): drawn scaled by its largest range,"
                " though the viewers refuse it\n" % (model, axis))


class ConcaveFaces(Folder):
    # name, points, flat axis
    CASES = [
        ("L from a corner of its notch", L_POINTS, "z"),
        ("U with collinear corners", U_POINTS, "z"),
        ("star", STAR_POINTS, "z"),
        ("L flat in y, seen from above", L_FLAT_Y, "y"),
    ]

    def test_the_shaded_style_draws_each_face_as_it_is(self):
        for name, points, axis in self.CASES:
            with self.subTest(name):
                model = self.model("face.obj", points, [list(range(len(points)))])
                out = self.path("face.png")
                done = self.render(model, out)
                self.assertEqual((done.returncode, done.stderr),
                                 (0, self.flat_note(model, axis)))
                want = expected_picture(points, list(range(len(points))), axis)
                self.assertEqual(wrong_pixels(rgb_pixels(out), want), 0)

    def test_the_ring_joined_to_its_hole_is_drawn_as_a_ring(self):
        points, faces = read_obj(RING)
        for model in (RING, SPACE_IN_NAME):
            with self.subTest(model):
                out = self.path("ring.png")
                done = self.render(model, out)
                self.assertEqual((done.returncode, done.stderr), (0, self.flat_note(model, "x")))
                want = expected_picture(points, faces[0], "x")
                # The hole is there: background at the centre.
                self.assertFalse(want[(SIZE // 2, SIZE // 2)])
                self.assertEqual(wrong_pixels(rgb_pixels(out), want), 0)

    def test_triangulate_first_gives_the_same_pictures(self):
        sources = [(name, self.model("%d.obj" % k, points, [list(range(len(points)))]))
                   for k, (name, points, _) in enumerate(self.CASES)] + [("ring", RING)]
        for name, model in sources:
            with self.subTest(name):
                split = self.path("split.obj")
                done = xyzkit("convert", model, split, "--triangulate")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("xyzkit: split 1 polygon into triangles", done.stdout + done.stderr)
                self.assertEqual(self.render(model, self.path("a.png")).returncode, 0)
                self.assertEqual(self.render(split, self.path("b.png")).returncode, 0)
                self.assertEqual(differing_pixels(rgb_pixels(self.path("a.png")),
                                                  rgb_pixels(self.path("b.png"))), 0)

    def test_the_viewer_style_keeps_the_viewers_polygons_and_counts_those_not_convex(self):
        square = [(3, 0, 0), (4, 0, 0), (4, 1, 0), (3, 1, 0)]
        model = self.model("faces.obj", L_POINTS + square + U_POINTS,
                           [list(range(6)), [6, 7, 8, 9], list(range(10, 26))])
        out = self.path("viewer.png")
        done = self.render(model, out, "--style", "viewer")
        self.assertEqual((done.returncode, done.stderr), (0, self.flat_note(model, "z") + (
            "xyzkit: note: the viewers draw 2 faces that are not convex as they can;"
            " --style shaded draws them right\n")))
        # The L's fan from the corner of its notch fills a part of the
        # notch, as GL_POLYGON does.
        single = self.model("L.obj", L_POINTS, [list(range(6))])
        done = self.render(single, self.path("L.png"), "--style", "viewer")
        self.assertIn("the viewers draw 1 face that is not convex as they can", done.stderr)
        width, _, data = rgb_pixels(self.path("L.png"))
        # The notch's point (1.6, 1.2) of the box (0..2, 0..2), in the
        # viewer's framing: the box spans -1 to 1 of the 1.05 of the view.
        x = int((1.6 - 1 + 1.05) / 2.1 * SIZE)
        y = int((1.05 - (1.2 - 1)) / 2.1 * SIZE)
        self.assertNotEqual(tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]), WHITE)

    def test_faces_that_cross_themselves_or_are_far_from_planar_are_counted(self):
        bow_tie = [(0, 0, 0), (2, 2, 0), (2, 0, 0), (0, 2, 0)]
        bent = [(3, 0, 0), (5, 0, 0), (5, 1, 1.5), (4, 1, 0), (4, 2, 0), (3, 2, 0)]
        model = self.model("tangled.obj", bow_tie + bent, [[0, 1, 2, 3], [4, 5, 6, 7, 8, 9]])
        done = self.render(model, self.path("t.png"))
        self.assertEqual((done.returncode, done.stderr), (
            0, "xyzkit: note: 2 faces of %s cross themselves or are far from planar: drawn as"
               " fans from their first corner\n" % model))
        done = xyzkit("convert", model, self.path("t.off"), "--triangulate")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("xyzkit: 2 polygons cross themselves or are far from planar: split as fans"
                      " from their first corner\n", done.stdout + done.stderr)


class ExtremeCoordinates(Folder):
    """The same triangle, scaled: the same picture."""

    TRIANGLE = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    SPREAD = [(-1, -1, 0), (1, -1, 0), (0, 1, 0.5)]

    def test_tiny_and_huge_coordinates_draw_the_picture_of_the_unit_ones(self):
        for shape in (self.TRIANGLE, self.SPREAD):
            for scale in (1e-320, 1e-200, 1e200, 1.7e308):
                for style in ("shaded", "viewer"):
                    with self.subTest(shape=shape, scale=scale, style=style):
                        unit = self.model("unit.obj", shape, [[0, 1, 2]])
                        scaled = self.model("scaled.obj", [tuple(scale * c for c in p)
                                                           for p in shape], [[0, 1, 2]])
                        done = self.render(unit, self.path("unit.png"), "--style", style)
                        self.assertEqual((done.returncode, done.stderr), (0, ""))
                        # The viewers' own sums overflow past the spread of
                        # the largest doubles.
                        note = "" if scale < 1e308 or shape is self.TRIANGLE else (
                            "xyzkit: note: %s is drawn scaled by its largest range, though the"
                            " viewers refuse it: The data scale is not finite.\n" % scaled)
                        done = self.render(scaled, self.path("scaled.png"), "--style", style)
                        self.assertEqual((done.returncode, done.stderr), (0, note))
                        self.assertEqual(differing_pixels(rgb_pixels(self.path("unit.png")),
                                                          rgb_pixels(self.path("scaled.png"))), 0)

    def test_html_and_info_take_them_too(self):
        tiny = self.model("tiny.obj", [(1e-320, 0, 0), (0, 1e-320, 0), (0, 0, 1e-320)], [[0, 1, 2]])
        done = xyzkit("html", tiny, self.path("tiny.html"))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        done = xyzkit("info", tiny)
        self.assertEqual(done.returncode, 0, done.stdout)


class NothingInside(Folder):
    def test_flat_models_are_seen_square_on_in_the_shaded_style(self):
        for model in (RING, SPACE_IN_NAME):
            for out in ("flat.png", "flat.gif"):
                with self.subTest(model=model, out=out):
                    done = self.render(model, self.path(out), "--frames", "3") if out.endswith(
                        "gif") else self.render(model, self.path(out))
                    self.assertEqual((done.returncode, done.stderr),
                                     (0, self.flat_note(model, "x")))
                    width, height, data = rgb_pixels(self.path(out))
                    drawn = sum(1 for k in range(0, len(data), 3)
                                if tuple(data[k:k + 3]) != WHITE)
                    # The thin ring covers about a tenth of the picture.
                    self.assertGreater(drawn, width * height // 20)

    def test_a_picture_of_nothing_but_background_is_refused_and_not_written(self):
        # Seen edge on, the view inside the ring's hole, or between the
        # points of a cloud.
        corners = self.model("corners.obj", [(x, y, z) for x in (-1, 1) for y in (-1, 1)
                                             for z in (-1, 1)], [])
        # model, picture, options, whether the model is flat in x
        cases = [
            (RING, "edge.png", ["--azimuth", "0"], True),
            (RING, "edge.gif", ["--azimuth", "0", "--turn", "x", "--frames", "4"], True),
            (RING, "hole.png", ["--azimuth", "90", "--zoom", "50"], True),
            (corners, "middle.png", ["--style", "viewer", "--zoom", "50"], False),
            (SPACE_IN_NAME, "edge-up.png", ["--up", "+y"], True),
        ]
        for model, name, options, flat in cases:
            with self.subTest(name):
                out = self.path(name)
                with open(out, "w") as f:
                    f.write("kept")
                done = self.render(model, out, *options)
                notes = self.flat_note(model, "x") if flat else ""
                self.assertEqual((done.returncode, done.stderr), (1, notes + (
                    "xyzkit: nothing of %s falls inside the picture: try another camera or"
                    " --zoom\n" % model)))
                with open(out) as f:
                    self.assertEqual(f.read(), "kept")
                os.remove(out)
                self.assertEqual(self.render(model, out, *options).returncode, 1)
                self.assertFalse(os.path.exists(out))
                self.assertEqual(sorted(os.listdir(self.folder)), ["corners.obj"])


class HtmlPages(Folder):
    def page_start(self, page):
        """The page's starting turns, and its camera's azimuth and
        elevation."""
        with open(page) as f:
            text = f.read()
        start = text.index('"angles":[') + len('"angles":[')
        angles = [float(v) for v in text[start:text.index("]", start)].split(",")]
        camera = re.search(r'"camera":\{"azimuth":([^,]*),"elevation":([^,]*),', text)
        return angles, [float(camera.group(1)), float(camera.group(2))]

    def test_a_flat_model_opens_square_on_in_the_shaded_look(self):
        # model, options, the page's starting turns and camera, as render's
        cases = [(RING, [], [0, 0, 0], [90, 0]),
                 (self.model("L.obj", L_FLAT_Y, [list(range(6))]), [], [0, 0, 0], [0, 90]),
                 (RING, ["--angles", "10,20,30"], [10, 20, 30], [0, 0]),
                 (RING, ["--azimuth", "20"], [0, 0, 0], [20, 0]),
                 (RING, ["--style", "viewer"], [0, 0, 0], [0, 0])]
        for model, options, angles, camera in cases:
            with self.subTest(model=model, options=options):
                page = self.path("page.html")
                done = xyzkit("html", model, page, *options)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.page_start(page), (angles, camera))

    def test_a_page_that_would_open_on_nothing_is_refused_and_not_written(self):
        page = self.path("page.html")
        done = xyzkit("html", RING, page, "--angles", "0,0,0")
        self.assertEqual((done.returncode, done.stderr.splitlines()[-1]), (
            1, "xyzkit: nothing of %s falls inside the picture: try another camera or --zoom"
               % RING))
        self.assertEqual(os.listdir(self.folder), [])
        # The viewer's look draws the outline and points seen edge on.
        done = xyzkit("html", RING, page, "--angles", "0,0,0", "--style", "viewer")
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
