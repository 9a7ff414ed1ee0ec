"""The point size each viewer chooses from the number of points, around
the bounds 400 and 1000, with an empty index file (only the points are
drawn).  The prefixes hold a blank, and some a folder, to show that the
window title is the prefix exactly as given.  All runs share one X server
(of 2048 x 1024 pixels) and run side by side."""

import contextlib
import os
import shutil
import tempfile
import unittest

import viewer_run as run

# program, index suffix, folder of the data, number of points, point size
CASES = [
    (run.MESHSPIN, ".xyzf", "", 400, 6.0),
    (run.MESHSPIN, ".xyzf", "", 401, 3.0),
    (run.MESHSPIN, ".xyzf", "", 1000, 3.0),
    (run.MESHSPIN, ".xyzf", "", 1001, 1.0),
    (run.WIRESPIN, ".xyzl", "lines dir/", 400, 5.0),
    (run.WIRESPIN, ".xyzl", "lines dir/", 401, 3.0),
    (run.WIRESPIN, ".xyzl", "lines dir/", 1000, 3.0),
    (run.WIRESPIN, ".xyzl", "lines dir/", 1001, 1.0),
]


def spread_points(count):
    """count distinct points, none of the three ranges 0."""
    return [(float(k), float(k * 7 % 11), float(k * 3 % 13)) for k in range(count)]


def prefix_of(case):
    program, suffix, folder, count, _size = case
    return "%sset %s %d" % (folder, suffix[1:], count)


class PointSize(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="point-size-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.results = {}
        with contextlib.ExitStack() as runs:
            started = []
            for case in CASES:
                program, suffix, folder, count, _size = case
                os.makedirs(os.path.join(cls.folder, folder), exist_ok=True)
                prefix = prefix_of(case)
                run.write_data(cls.folder, prefix, suffix, spread_points(count), [])
                trace = os.path.join(cls.folder, "%d%s.trace" % (count, suffix))
                process = runs.enter_context(run.running(program, prefix, cls.folder, trace))
                started.append((prefix, trace, process))
            # Every window opens at the origin; GLUT draws no frame in a
            # window that another one hides, so each is moved to a place of
            # its own on a screen of 4 x 2 windows once its title and
            # geometry are read.
            shown = []
            for slot, (prefix, trace, process) in enumerate(started):
                window = run.find_window(prefix, process)
                seen = (run.window_name(window), run.window_geometry(window))
                run.xdotool("windowmove", window, slot % 4 * 510, slot // 4 * 510)
                shown.append((prefix, trace, process, window, seen))
            run.pause(1.0)
            for prefix, trace, process, window, (title, geometry) in shown:
                status = run.close(process, window)
                # The set-up and the first frame of 1001 points fit in 4000
                # calls.
                calls = run.gl_calls(trace, last=4000)
                cls.results[prefix] = (title, geometry, status, calls)


    def test_point_size_by_point_count(self):
        for case in CASES:
            with self.subTest(prefix=prefix_of(case)):
                calls = self.results[prefix_of(case)][3]
                sizes = [args for name, args in calls if name == "glPointSize"]
                self.assertEqual(sizes, [(case[4],)])

    def test_title_is_the_prefix_as_given_and_the_window_500_by_500(self):
        for case in CASES:
            prefix = prefix_of(case)
            with self.subTest(prefix=prefix):
                title, geometry, status, _calls = self.results[prefix]
                self.assertEqual(title, prefix)
                self.assertEqual(geometry, (0, 0, 500, 500))
                self.assertEqual(status, 0)

    def test_without_faces_or_lines_only_the_points_are_drawn(self):
        for case in CASES:
            with self.subTest(prefix=prefix_of(case)):
                first = run.frames(self.results[prefix_of(case)][3])[0]
                modes = [args[0] for name, args in first if name == "glBegin"]
                self.assertEqual(modes, ["GL_POINTS"] * case[3])


if __name__ == "__main__":
    unittest.main()
