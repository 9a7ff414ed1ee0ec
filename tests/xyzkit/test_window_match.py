"""xyzkit's picture against the faces viewer's own window under Xvfb.
The viewer is stopped by a click soon after its window opens; the angle
its trace records for the last frame is given to xyzkit, which renders
with no display.  Face, outline and point may share a depth, where the
two rasterisations may settle a few pixels differently."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))

import viewer_run as run  # noqa: E402
from xyzkit_run import differing_pixels, rgb_pixels, xyzkit  # noqa: E402

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")
ALLOWED = 25

# prefix in samples/, presses, least angle from square on, seconds before
# each press in the runs to try in turn: one press stops
# the turn about z; three stop it, turn about x for a while and stop
# again, so x and z both count.  Seen within a degree or so of square on,
# the cube's side faces stand nearly edge-on, where face, outline and point
# share a depth along whole edges and the two framebuffers part on many
# more pixels than at any other angle.  The viewer turns a fixed step a
# frame, so how far it turns in a second depends on the machine: the run
# is made again with longer turns until the trace shows a view clear of
# square on.
CASES = [("torus", 1, 0.0, (0.3,)), ("cube", 3, 2.0, (1.0, 3.0, 8.0))]


def off_square(theta):
    """The least distance in degrees of a turned angle from a multiple of 90
    (an axis never turned stays at 0 and is left out)."""
    turned = [abs(a) % 90.0 for a in theta if a != 0.0]
    return min((min(a, 90.0 - a) for a in turned), default=0.0)


def still_screen(path):
    """The screen once two shots in a row agree: on a slow machine the last
    press may not have stopped the turn yet, and the trace's last frame
    must be the one on the screen."""
    run.pause(0.4)
    width, _height, last = run.screenshot(path)
    for _try in range(30):
        run.pause(0.2)
        _width, _height, screen = run.screenshot(path)
        if screen == last:
            return width, screen
        last = screen
    raise AssertionError("the viewer did not come to rest after the last press")


def window_frame(folder, prefix, presses, seconds):
    """The viewer's 500 x 500 window as (width, height, rgb), and theta."""
    trace = os.path.join(folder, prefix + ".trace")
    with run.running(run.MESHSPIN, os.path.join(SAMPLES, prefix), folder, trace) as process:
        window = run.find_window(os.path.join(SAMPLES, prefix), process)
        for _press in range(presses):
            run.pause(seconds)
            run.click(window, 1)
        width, screen = still_screen(os.path.join(folder, "screen.ppm"))
        run.close(process, window)
    rows = [screen[(row * width) * 3:(row * width + 500) * 3] for row in range(500)]
    return (500, 500, b"".join(rows)), run.angles(run.frames(run.gl_calls(trace))[-1])


class WindowMatch(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-window-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def test_render_equals_the_viewer_window_at_the_same_angles(self):
        for prefix, presses, least, turns in CASES:
            with self.subTest(prefix):
                for seconds in turns:
                    seen, theta = window_frame(self.folder, prefix, presses, seconds)
                    if off_square(theta) >= least:
                        break
                else:
                    self.fail("%s: no view %.1f degrees off square on after %s s turns: %r"
                              % (prefix, least, turns[-1], theta))
                out = os.path.join(self.folder, prefix + ".png")
                angles = ",".join(repr(float(a)) for a in theta)
                done = xyzkit("render", os.path.join(SAMPLES, prefix), out, "--angles", angles)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                differ = differing_pixels(rgb_pixels(out), seen)
                print("%s at %s: %d of 250000 pixels differ" % (prefix, angles, differ))
                self.assertLessEqual(differ, ALLOWED)
                # The comparison sees the scene: the window is not blank.
                self.assertGreater(len(set(seen[2][k:k + 3] for k in range(0, 750000, 3))), 2)


if __name__ == "__main__":
    unittest.main()
