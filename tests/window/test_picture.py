"""What the faces viewer puts on the screen: a run is stopped by a click
soon after its window opens, the screen is captured, and the angle the
trace shows for the last frame tells where each part of the scene must
be.  The colours are checked at those pixels."""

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


class FacesPicture(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="picture-")
        run.write_data(cls.folder, "picture", ".xyzf", POINTS, FACES)
        trace = os.path.join(cls.folder, "run.trace")
        with run.running(run.MESHSPIN, "picture", cls.folder, trace) as process:
            window = run.find_window("picture")
            run.pause(0.2)
            run.click(window, 1)
            run.pause(0.3)
            cls.image = run.screenshot(os.path.join(cls.folder, "screen.ppm"))
            run.close(process, window)
        cls.theta = run.angles(run.frames(run.gl_calls(trace))[-1])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def around(self, x, y, reach):
        """The colours of the pixels within reach of where (x, y) is shown."""
        column, row = window_pixel(x, y, self.theta[2])
        return [run.pixel(self.image, column + dc, row + dr)
                for dr in range(-reach, reach + 1) for dc in range(-reach, reach + 1)]

    def test_the_run_stopped_turning_about_z_only(self):
        self.assertEqual(self.theta[:2], (0.0, 0.0))
        self.assertGreater(self.theta[2], 0.0)

    def test_each_part_of_the_scene_shows_its_colour_where_it_lies(self):
        # (what, x, y, colour, reach, every pixel within reach or only one)
        cases = [
            ("background at the centre", 0.0, 0.0, WHITE, 2, all),
            ("background right of the centre", 0.5, 0.0, WHITE, 2, all),
            ("inside of the square face", -0.4, 0.1, FACE, 3, all),
            ("lone point", 0.5, 0.5, RED, 1, all),
            ("outline of the two-point face", 0.5, -0.6, BLUE, 1, any),
            ("outline of the square, bottom edge", -0.4, -0.2, BLUE, 2, any),
            ("outline of the square, left edge", -0.7, 0.1, BLUE, 2, any),
        ]
        for what, x, y, colour, reach, how in cases:
            with self.subTest(what):
                colours = self.around(x, y, reach)
                self.assertTrue(how(near(c, colour) for c in colours), colours)

    def test_window_holds_only_the_four_colours_as_blending_is_off(self):
        width, height = 500, 500
        seen = set()
        for row in range(height):
            for column in range(width):
                seen.add(run.pixel(self.image, column, row))
        unknown = [c for c in seen if not any(near(c, k) for k in (WHITE, RED, BLUE, FACE))]
        self.assertEqual(unknown, [])
        for colour in (WHITE, RED, BLUE, FACE):
            self.assertTrue(any(near(c, colour) for c in seen), colour)


if __name__ == "__main__":
    unittest.main()
