"""One recorded run of each viewer on a tiny data set: the window, the
fixed GL state, the projection before and after resizes, the calls of
every frame, the angle steps and the mouse.  Each viewer is run once (in
setUpClass) and every test reads that run's trace."""

import os
import shutil
import tempfile
import unittest

import viewer_run as run
from viewer_run import f32

# x, y and z of the file's points: after centring and scaling by 3 the
# third point's x is 1/3, which no float holds exactly.
POINTS = [(-3.0, -3.0, -3.0), (3.0, 3.0, 3.0), (1.0, 0.0, 0.0), (0.0, -1.5, 2.0), (0.3, 0.3, 0.3)]

# Lines of the index files: references counted from 1, out of order, a line
# of a tab only (no items) and an item list of one.
FACE_LINES = ["3 1 2", "\t", "2 4 5 3"]
LINE_LINES = ["1 2 3", "\t", "5 4", "3"]

# X buttons pressed (and released) in turn: the wheel (4 and 5) and a
# side button (8) between the left, middle and right buttons.
BUTTONS = [4, 5, 1, 4, 2, 8, 3, 1, 2, 3]

# Window sizes set in turn after the first reshape to 500 x 500.
RESIZES = [(400, 800), (800, 400), (300, 300)]

STEP = 0.02
CLEAR = ("glClear", (("GL_COLOR_BUFFER_BIT", "GL_DEPTH_BUFFER_BIT"),))

# Everything the viewers may call; no lighting, culling, depth function,
# shading model, display list or vertex array.
ALLOWED = {"glEnable", "glClearColor", "glHint", "glLineWidth", "glPointSize", "glBlendFunc",
           "glViewport", "glMatrixMode", "glLoadIdentity", "glOrtho", "glClear", "glRotatef",
           "glColor3f", "glBegin", "glVertex3fv", "glEnd", "glFlush", "glXSwapBuffers"}


def reshape_calls(w, h):
    if w <= h:
        ortho = (-1.05, 1.05, -1.05 * h / w, 1.05 * h / w, -10.0, 10.0)
    else:
        ortho = (-1.05 * w / h, 1.05 * w / h, -1.05, 1.05, -10.0, 10.0)
    return [("glViewport", (0, 0, w, h)), ("glMatrixMode", ("GL_PROJECTION",)),
            ("glLoadIdentity", ()), ("glOrtho", ortho), ("glMatrixMode", ("GL_MODELVIEW",))]


def colour(r, g, b):
    return ("glColor3f", (f32(r), f32(g), f32(b)))


def vertex(point):
    return ("glVertex3fv", (tuple(f32(c) for c in point),))


def references(lines):
    """The 0-based references of each index line."""
    return [[int(word) - 1 for word in line.split()] for line in lines]


def strip(points, refs):
    return [("glBegin", ("GL_LINE_STRIP",))] + [vertex(points[r]) for r in refs] + [("glEnd", ())]


def red_points(points):
    calls = [colour(1, 0, 0)]
    for p in points:
        calls += [("glBegin", ("GL_POINTS",)), vertex(p), ("glEnd", ())]
    return calls


def faces_geometry(points, faces):
    calls = [colour(0.8, 0.95, 0.9)]
    for refs in faces:
        calls += [("glBegin", ("GL_POLYGON",))] + [vertex(points[r]) for r in refs]
        calls += [("glEnd", ())]
    calls.append(colour(0, 0, 1))
    for refs in faces:
        if refs:
            calls += strip(points, refs + refs[:1])
    return calls + red_points(points)


def lines_geometry(points, lines):
    calls = red_points(points) + [colour(0, 0, 1)]
    for refs in lines:
        calls += strip(points, refs)
    return calls


def frame_body(frame):
    """The frame without its closing glFlush calls (GLUT's buffer swap may
    flush once more), and the number of those."""
    end = len(frame)
    while end > 0 and frame[end - 1][0] == "glFlush":
        end -= 1
    return frame[:end], len(frame) - end


def stepped(angle):
    """An angle after one idle step: the float-rounded sum, less a whole
    turn once it passes 360 (a slow run turns that far)."""
    turned = f32(angle + STEP)
    return turned - 360.0 if turned > 360.0 else turned


def turn_label(before, after):
    """Which angle one idle step turned between two frames: "x", "y" or
    "z" when exactly that angle grew by the float-rounded step, "stop" when
    none changed, else a description of the fault."""
    changed = [k for k in range(3) if before[k] != after[k]]
    if not changed:
        return "stop"
    if len(changed) == 1 and after[changed[0]] == stepped(before[changed[0]]):
        return "xyz"[changed[0]]
    return "bad step %r -> %r" % (before, after)


def collapsed(labels):
    result = []
    for label in labels:
        if not result or result[-1] != label:
            result.append(label)
    return result


class SceneRun:
    """One run of PROGRAM; the subclasses below give the viewer's table."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="scene-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        run.write_data(cls.folder, "tiny", cls.SUFFIX, POINTS, cls.INDEX_LINES)
        trace = os.path.join(cls.folder, "run.trace")
        with run.running(cls.PROGRAM, "tiny", cls.folder, trace) as process:
            window = run.find_window("tiny", process)
            cls.title = run.window_name(window)
            cls.geometry = run.window_geometry(window)
            run.pause(0.4)
            for w, h in RESIZES:
                run.xdotool("windowsize", window, w, h)
                run.pause(0.3)
            for button in BUTTONS:
                run.click(window, button, 100, 100)
                run.pause(0.3)
            cls.status = run.close(process, window)
        cls.calls = run.gl_calls(trace)
        cls.frames = run.frames(cls.calls)
        cls.points = run.normalised(POINTS, cls.FACTOR)


    def test_ends_with_status_0_when_the_window_is_closed(self):
        self.assertEqual(self.status, 0)

    def test_window_is_titled_with_the_prefix_500_by_500_at_the_origin(self):
        self.assertEqual(self.title, "tiny")
        self.assertEqual(self.geometry, (0, 0, 500, 500))

    def test_set_up_enables_depth_then_runs_myinit_then_the_first_reshape(self):
        self.assertEqual(run.set_up_calls(self.calls), self.MYINIT + reshape_calls(500, 500))

    def test_only_fixed_function_calls_and_no_state_change_after_set_up(self):
        names = {name for name, _args in self.calls}
        self.assertLessEqual(names, ALLOWED)
        set_up = run.set_up_calls(self.calls)
        enables = [call for call in self.calls if call[0] == "glEnable"]
        self.assertEqual(enables, [call for call in set_up if call[0] == "glEnable"])
        self.assertNotIn(("glEnable", ("GL_BLEND",)), enables)

    def test_resizes_keep_the_shorter_side_at_1_05(self):
        # A window system may repeat a reshape of the same size.
        sizes = [(500, 500)] + RESIZES
        seen = []
        for block in run.reshapes(self.calls):
            if not seen or seen[-1] != block:
                seen.append(block)
        self.assertEqual(seen, [reshape_calls(w, h) for w, h in sizes])
        tall, wide = seen[1][3][1], seen[2][3][1]
        self.assertAlmostEqual(tall[3], 2.1, places=14)
        self.assertAlmostEqual(wide[1], 2.1, places=14)

    def test_first_frame_sends_the_scene_as_nearest_floats(self):
        body, flushes = frame_body(self.frames[0])
        rotations = [("glRotatef", (0.0, 1.0, 0.0, 0.0)), ("glRotatef", (0.0, 0.0, 1.0, 0.0)),
                     ("glRotatef", (0.0, 0.0, 0.0, 1.0))]
        expected = [CLEAR, ("glLoadIdentity", ())] + rotations
        expected += self.geometry_calls(self.points, references(self.INDEX_LINES))
        self.assertEqual(body, expected)
        self.assertGreaterEqual(flushes, 1)
        third = ("glVertex3fv", ((f32(1.0 / (3.0 * self.FACTOR)), 0.0, 0.0),))
        self.assertIn(third, body)

    def test_every_frame_sends_the_same_calls_but_the_angles(self):
        first = [call for call in self.frames[0] if call[0] != "glRotatef"]
        for number, frame in enumerate(self.frames):
            others = [call for call in frame if call[0] != "glRotatef"]
            self.assertEqual(others, first, "frame %d" % number)
            axes = [call[1][1:] for call in frame if call[0] == "glRotatef"]
            self.assertEqual(axes, [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)])

    def test_each_idle_step_adds_the_rounded_step_to_one_angle(self):
        thetas = [run.angles(frame) for frame in self.frames]
        self.assertEqual(thetas[0], (0.0, 0.0, 0.0))
        labels = [turn_label(a, b) for a, b in zip(thetas, thetas[1:])]
        faults = [label for label in labels if label.startswith("bad")]
        self.assertEqual(faults, [])
        # The first phase turns about z alone, step after step.
        z = [theta[2] for theta in thetas[:50]]
        expected = [0.0]
        for _k in range(49):
            expected.append(f32(expected[-1] + STEP))
        self.assertEqual(z, expected)

    def test_presses_change_the_turning_and_releases_and_the_wheel_do_not(self):
        thetas = [run.angles(frame) for frame in self.frames]
        labels = collapsed(turn_label(a, b) for a, b in zip(thetas, thetas[1:]))
        self.assertEqual(labels, self.PHASES)


class MeshspinScene(SceneRun, unittest.TestCase):
    PROGRAM = run.MESHSPIN
    SUFFIX = ".xyzf"
    FACTOR = 1.0
    INDEX_LINES = FACE_LINES
    MYINIT = [("glEnable", ("GL_DEPTH_TEST",)), ("glClearColor", (1.0, 1.0, 1.0, 1.0)),
              ("glEnable", ("GL_POINT_SMOOTH",)), ("glEnable", ("GL_LINE_SMOOTH",)),
              ("glBlendFunc", ("GL_SRC_ALPHA", "GL_ONE_MINUS_SRC_ALPHA")),
              ("glHint", ("GL_LINE_SMOOTH_HINT", "GL_DONT_CARE")), ("glPointSize", (6.0,)),
              ("glLineWidth", (2.0,))]
    # Left, middle and right alike: stop, turn about x, stop, y, stop, z.
    PHASES = ["z", "stop", "x", "stop", "y", "stop", "z"]
    geometry_calls = staticmethod(faces_geometry)


class WirespinScene(SceneRun, unittest.TestCase):
    PROGRAM = run.WIRESPIN
    SUFFIX = ".xyzl"
    FACTOR = 1.7320508075688772
    INDEX_LINES = LINE_LINES
    MYINIT = [("glEnable", ("GL_DEPTH_TEST",)), ("glClearColor", (1.0, 1.0, 1.0, 1.0)),
              ("glPointSize", (5.0,))]
    # Each press passes the turning on: x, y, z, x, ...
    PHASES = ["z", "x", "y", "z", "x", "y", "z"]
    geometry_calls = staticmethod(lines_geometry)


if __name__ == "__main__":
    unittest.main()
