"""What the viewers put on the screen, checked pixel by pixel where the
geometry puts each part of the scene.  The faces viewer is stopped by a
click soon after its window opens, and the angle its trace shows for the
last frame tells where everything is.  The lines viewer cannot be
stopped; the place of a marker point in the captured picture tells its
angle."""

import math
import os
import shutil
import tempfile
import unittest

import viewer_run as run

# The box of these points is already -1 to 1 on every axis, so the viewer
# leaves them as they are.  Points 4 to 7 are a square face, 8 and 9 a face
# of two corners (no area: only its outline shows), point 3 a lone point.
POINTS = [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (0.5, 0.5, 0.5),
          (-0.7, -0.2, 0.0), (-0.1, -0.2, 0.0), (-0.1, 0.4, 0.0), (-0.7, 0.4, 0.0),
          (0.2, -0.6, 0.0), (0.8, -0.6, 0.0)]
FACES = ["4 5 6 7", "8 9"]

WHITE = (255, 255, 255)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
FACE = (204, 242, 230)  # (0.8, 0.95, 0.9) in 8 bits


# The width of a pixel in scene units.
PIXEL = 2.1 / 500


def near(colour, expected, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def window_pixel(x, y, theta_z):
    """The pixel (column, row from the top) of scene point (x, y) turned by
    theta_z degrees about z, in the 500 x 500 window spanning -1.05 to
    1.05."""
    c, s = math.cos(math.radians(theta_z)), math.sin(math.radians(theta_z))
    turned_x, turned_y = x * c - y * s, x * s + y * c
    column = (turned_x / 1.05 + 1.0) * 250.0 - 0.5
    row = (1.0 - turned_y / 1.05) * 250.0 - 0.5
    return round(column), round(row)


class PictureRun:
    """Tests of one captured picture; a subclass takes it (in setUpClass)
    and gives the table of CASES and the COLOURS that may appear."""

    def around(self, x, y, reach):
        """The colours of the pixels within reach of where (x, y) is shown."""
        column, row = window_pixel(x, y, self.theta[2])
        return [run.pixel(self.image, column + dc, row + dr)
                for dr in range(-reach, reach + 1) for dc in range(-reach, reach + 1)]

    def test_each_part_of_the_scene_shows_its_colour_where_it_lies(self):
        for what, x, y, colour, reach, how in self.CASES:
            with self.subTest(what):
                colours = self.around(x, y, reach)
                self.assertTrue(how(near(c, colour) for c in colours), colours)

    def test_window_holds_only_the_scene_colours_as_blending_is_off(self):
        seen = {run.pixel(self.image, column, row) for row in range(500) for column in range(500)}
        unknown = [c for c in seen if not any(near(c, k) for k in self.COLOURS)]
        self.assertEqual(unknown, [])
        for colour in self.COLOURS:
            self.assertTrue(any(near(c, colour) for c in seen), colour)


class FacesPicture(PictureRun, unittest.TestCase):
    COLOURS = (WHITE, RED, BLUE, FACE)
    # (what, x, y, colour, reach, every pixel within reach or only one)
    CASES = [
        ("background at the centre", 0.0, 0.0, WHITE, 2, all),
        ("background right of the centre", 0.5, 0.0, WHITE, 2, all),
        ("inside of the square face", -0.4, 0.1, FACE, 3, all),
        ("lone point", 0.5, 0.5, RED, 1, all),
        ("outline of the two-point face", 0.5, -0.6, BLUE, 1, any),
        ("outline of the square, bottom edge", -0.4, -0.2, BLUE, 2, any),
        ("outline of the square, left edge", -0.7, 0.1, BLUE, 2, any),
        # Face, outline and corner point lie at one depth, and what is drawn
        # first stays: the outline shows only outside the face, and the
        # point only outside both.
        ("face side of the right edge", -0.1 - PIXEL, 0.1, FACE, 0, all),
        ("corner point outside the square", -0.1, 0.4, RED, 3, any),
        ("corner point inside the square", -0.1 - 1.5 * PIXEL, 0.4 - 1.5 * PIXEL, FACE, 0, all),
    ]

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="picture-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        run.write_data(cls.folder, "picture", ".xyzf", POINTS, FACES)
        trace = os.path.join(cls.folder, "run.trace")
        with run.running(run.MESHSPIN, "picture", cls.folder, trace) as process:
            window = run.find_window("picture", process)
            run.pause(0.2)
            run.click(window, 1)
            run.pause(0.3)
            cls.image = run.screenshot(os.path.join(cls.folder, "screen.ppm"))
            run.close(process, window)
        cls.theta = run.angles(run.frames(run.gl_calls(trace))[-1])

    def test_the_run_stopped_turning_about_z_only(self):
        self.assertEqual(self.theta[:2], (0.0, 0.0))
        self.assertGreater(self.theta[2], 0.0)


# The lines viewer's box of these points is -1 to 1 too, and it divides them
# by the square root of 3.  Point 3 is the marker; 4, 5, 6 are one open
# polyline.
LINE_POINTS = [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (0.6, 0.0, 0.0),
               (-0.9, 0.3, 0.0), (-0.3, 0.3, 0.0), (-0.3, 0.9, 0.0)]
LINES = ["4 5 6"]
SCENE = run.normalised(LINE_POINTS, 1.7320508075688772)


def middle(a, b):
    return (SCENE[a][0] + SCENE[b][0]) / 2.0, (SCENE[a][1] + SCENE[b][1]) / 2.0


def marker_angle(image):
    """The angle in degrees about z at which the marker point (scene point
    2, on the x axis) is shown: the direction of the centre of the red
    pixels at its distance from the window's centre."""
    radius = math.hypot(SCENE[2][0], SCENE[2][1]) / 1.05 * 250.0
    sum_x = sum_y = 0.0
    for row in range(500):
        for column in range(500):
            dx, dy = column + 0.5 - 250.0, 250.0 - (row + 0.5)
            if abs(math.hypot(dx, dy) - radius) < 8 and near(run.pixel(image, column, row), RED):
                sum_x, sum_y = sum_x + dx, sum_y + dy
    return math.degrees(math.atan2(sum_y, sum_x))


class LinesPicture(PictureRun, unittest.TestCase):
    COLOURS = (WHITE, RED, BLUE)
    CASES = [
        ("background at the centre", 0.0, 0.0, WHITE, 2, all),
        ("first segment", *middle(3, 4), BLUE, 1, any),
        ("second segment", *middle(4, 5), BLUE, 1, any),
        ("no segment back to the start", *middle(5, 3), WHITE, 2, all),
        # The points come first and win over the line at a vertex.
        ("inner vertex", *SCENE[4][:2], RED, 1, all),
        ("lone point", *SCENE[2][:2], RED, 1, all),
    ]

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="picture-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        run.write_data(cls.folder, "lines", ".xyzl", LINE_POINTS, LINES)
        with run.running(run.WIRESPIN, "lines", cls.folder) as process:
            window = run.find_window("lines", process)
            run.pause(0.3)
            cls.image = run.screenshot(os.path.join(cls.folder, "screen.ppm"))
            run.close(process, window)
        cls.theta = (0.0, 0.0, marker_angle(cls.image))

    def test_the_picture_has_turned_about_z(self):
        self.assertGreater(self.theta[2], 0.0)
        self.assertLess(self.theta[2], 180.0)


if __name__ == "__main__":
    unittest.main()
