#!/usr/bin/env python3
"""End-to-end runs of meshspin and wirespin from the console.

Every case of the table below writes its fixture files into a fresh
directory, runs each program it names there with the given arguments and
standard input, and compares standard output byte for byte and the exit
status; standard error must stay empty.  Only the timestamp line and the
build line are matched by pattern.

Cases that end before a window opens run without a display.  Cases whose
load succeeds open the window: they run (with --window) under a private X
server; the test waits for the window titled with the prefix, asks it to
close, and expects status 0 with the whole report written.

Usage: console_test.py --meshspin EXE --wirespin EXE
                       [--window --close-window EXE] [unittest options]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

# What the two programs write and read differently.
PROFILES = {
    "meshspin": {
        "NAME": "MESHSPIN",
        "PURPOSE": "  to display the points and faces defined by an XYZF file.",
        "PROMPT": '  Please enter the "prefix" of the XYZ and XYZF files.',
        "SUFFIX": ".xyzf",
        "COUNT": "  The number of faces FACE_NUM           = ",
        "ITEMS": "  The number of face items FACE_DATA_NUM = ",
        "CONVERT": "  Converting face data from 1-based to 0-based indexing.",
        "ITEM": "Face",
        "READER": "XYZF",
    },
    "wirespin": {
        "NAME": "WIRESPIN",
        "PURPOSE": "  to display the points and lines defined by an XYZL file.",
        "PROMPT": '  Please enter the "prefix" of the XYZ and XYZL files.',
        "SUFFIX": ".xyzl",
        "COUNT": "  The number of lines LINE_NUM           = ",
        "ITEMS": "  The number of line items LINE_DATA_NUM = ",
        "CONVERT": "  Converting line data from 1-based to 0-based indexing.",
        "ITEM": "Line",
        "READER": "XYZL",
    },
}

TIMESTAMP = re.compile(
    r"(0[1-9]|[12][0-9]|3[01]) (January|February|March|April|May|June|July|"
    r"August|September|October|November|December) [0-9]{4} "
    r"(0[1-9]|1[0-2]):[0-5][0-9]:[0-6][0-9] (AM|PM)")
COMPILED = re.compile(
    r"  Compiled on (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    r"( [1-9]|[12][0-9]|3[01]) [0-9]{4} at [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.")

BANNER = ("\n<timestamp>\n\n{NAME}:\n  C++ version\n\n<compiled>\n\n"
          "  This is a program which uses OpenGL\n{PURPOSE}\n")
PROMPT = "\n{NAME}:\n{PROMPT}\n"


def points(n, minimum="", maximum="", extent=""):
    """The point count and, when given, the three bounds lines."""
    text = "\n  The number of points POINT_NUM = %d\n" % n
    if minimum:
        text += ("\n  Minimum: %s\n  Maximum: %s\n  Range:   %s\n"
                 % (minimum, maximum, extent))
    return text


def counts(items, data, converted=False):
    text = "\n{COUNT}%d\n{ITEMS}%d\n" % (items, data)
    return text + ("\n{CONVERT}\n" if converted else "")


def fatal(title, explanation):
    return "\n%s - Fatal error!\n  %s\n" % (title, explanation)


def cannot_open(title, filename):
    return fatal(title, 'Cannot open the input file "%s".' % filename)


SQUARE = "0 0 0\n1 0 0\n1 1 0\n0 1 1\n"   # 4 points, no flat axis
SQUARE_REPORT = points(4, "0  0  0", "1  1  1", "1  1  1")
NO_INDEX = cannot_open("{READER}_HEADER_READ", "p{SUFFIX}")


class Case:
    """One run: fixture files, command line, input, and what must come out.

    files maps a name (formatted with the profile, so "p{SUFFIX}" is the
    face or line file) to its bytes; None makes a directory of that name,
    and a pair of texts makes a named pipe that serves the first text to
    the counting pass and the second to the reading pass.  expect is the
    output after the banner, formatted with the profile.
    """

    def __init__(self, name, files, args, expect, status, stdin="",
                 window=False, programs=("meshspin", "wirespin")):
        self.name = name
        self.files = files
        self.args = args
        self.expect = expect
        self.status = status
        self.stdin = stdin
        self.window = window
        self.programs = programs


CASES = [
    # The prefix.
    Case("second_argument_ignored", {}, ["first", "second"],
         cannot_open("XYZ_HEADER_READ", "first.xyz"), 1),
    Case("prefix_with_blanks_from_argv", {}, ["my cube"],
         cannot_open("XYZ_HEADER_READ", "my cube.xyz"), 1),
    Case("prefix_read_as_one_word", {"other.xyz": SQUARE}, [],
         PROMPT + cannot_open("XYZ_HEADER_READ", "mesh.xyz"), 1,
         stdin="   mesh   other\n"),
    Case("prefix_word_at_end_of_input", {}, [],
         PROMPT + cannot_open("XYZ_HEADER_READ", "p.xyz"), 1, stdin="\n\tp"),
    Case("empty_input_gives_empty_prefix", {}, [],
         PROMPT + cannot_open("XYZ_HEADER_READ", ".xyz"), 1, stdin=""),
    Case("blank_input_gives_empty_prefix", {}, [],
         PROMPT + cannot_open("XYZ_HEADER_READ", ".xyz"), 1, stdin="  \n\t\n"),

    # The points.
    Case("single_point_is_flat_in_x", {"p.xyz": "1 2 3\n"}, ["p"],
         points(1, "1  2  3", "1  2  3", "0  0  0")
         + fatal("{NAME}", "The X data range is 0."), 1),
    Case("flat_in_y", {"p.xyz": "0 5 0\n1 5 2\n"}, ["p"],
         points(2, "0  5  0", "1  5  2", "1  0  2")
         + fatal("{NAME}", "The Y data range is 0."), 1),
    Case("flat_in_x_and_y_names_only_x", {"p.xyz": "1 5 0\n1 5 2\n"}, ["p"],
         points(2, "1  5  0", "1  5  2", "0  0  2")
         + fatal("{NAME}", "The X data range is 0."), 1),
    Case("flat_in_z", {"p.xyz": "0 0 -7\n1 2 -7\n"}, ["p"],
         points(2, "0  0  -7", "1  2  -7", "1  2  0")
         + fatal("{NAME}", "The Z data range is 0."), 1),
    Case("general_notation", {"p.xyz": "1234567 0 0\n0 1e-05 0.1\n-0.5 0 2\n"},
         ["p"],
         points(3, "-0.5  0  0", "1.23457e+06  1e-05  2",
                "1.23457e+06  1e-05  2") + NO_INDEX, 1),
    Case("comments_blanks_and_missing_line_feed",
         {"p.xyz": "# points\n\n   \n0 0 0\n1,2;3 extra\n9 9 9"}, ["p"],
         points(2, "0  0  0", "1  2  3", "1  2  3") + NO_INDEX, 1),
    # Points that cannot be drawn: reported as read, then refused.  The
    # flat-axis test comes first; then a coordinate that is not finite
    # (the first in file order), the centre, the scale.
    Case("not_a_number_first_point", {"p.xyz": "0e400 0 0\n1 1 1\n"}, ["p"],
         points(2, "-nan  0  0", "-nan  1  1", "-nan  1  1")
         + fatal("{NAME}", "The X coordinate of point 0 is not finite."), 1),
    Case("not_a_number_later_point", {"p.xyz": "0 0 0\n1 1 1\n0 0e999 0\n"}, ["p"],
         points(3, "0  0  0", "1  1  1", "1  1  1")
         + fatal("{NAME}", "The Y coordinate of point 2 is not finite."), 1),
    Case("infinite_coordinate", {"p.xyz": "0 0 0\n1 1 1\n2 2 -1e400\n"}, ["p"],
         points(3, "0  0  -inf", "2  2  1", "2  2  inf")
         + fatal("{NAME}", "The Z coordinate of point 2 is not finite."), 1),
    Case("infinite_range", {"p.xyz": "-1e308 0 0\n1e308 1 1\n"}, ["p"],
         points(2, "-1e+308  0  0", "1e+308  1  1", "inf  1  1")
         + fatal("{NAME}", "The data scale is not finite."), 1),
    Case("centre_overflows", {"p.xyz": "9000e304 0 0\n17000e304 1 1\n"}, ["p"],
         points(2, "9e+307  0  0", "1.7e+308  1  1", "8e+307  1  1")
         + fatal("{NAME}", "The X data centre is not finite."), 1),
    Case("half_range_rounds_to_zero",
         {"p.xyz": "0 0 0\n" + " ".join(["0.000000000000000000000005e-300"] * 3) + "\n"},
         ["p"],
         points(2, "0  0  0", "4.94066e-324  4.94066e-324  4.94066e-324",
                "4.94066e-324  4.94066e-324  4.94066e-324")
         + fatal("{NAME}", "The data scale is 0."), 1),
    Case("flat_axis_before_not_finite", {"p.xyz": "1e400 5 0\n1 5 1\n"}, ["p"],
         points(2, "1  5  0", "inf  5  1", "inf  0  1")
         + fatal("{NAME}", "The Y data range is 0."), 1),
    Case("empty_point_set", {"p.xyz": "# nothing here\n\n1 2 3"}, ["p"],
         points(0) + fatal("{NAME}", "The point file holds no points."), 1),
    Case("point_line_that_does_not_scan", {"p.xyz": "0 0 0\n1 2\n"}, ["p"],
         points(2) + fatal("XYZ_DATA_READ", "S_TO_R8VEC returned error flag."), 1),
    Case("point_file_is_a_directory", {"p.xyz": None}, ["p"],
         fatal("XYZ_HEADER_READ", 'Cannot read the input file "p.xyz".'), 1),
    Case("points_the_file_lost_are_zero",
         {"p.xyz": ("1 1 1\n2 2 2\n3 3 3\n", "1 1 1\n2 2 2\n")}, ["p"],
         points(3, "0  0  0", "2  2  2", "2  2  2") + NO_INDEX, 1),

    # The faces or lines.
    Case("index_line_that_does_not_scan",
         {"p.xyz": SQUARE, "p{SUFFIX}": "1 2 3\n1\t3\t4\n"}, ["p"],
         SQUARE_REPORT + counts(2, 6)
         + fatal("{READER}_DATA_READ", "Error from S_TO_I4VEC."), 1),
    Case("index_remark_does_not_scan",
         {"p.xyz": SQUARE, "p{SUFFIX}": "1 2 3 # a remark\n"}, ["p"],
         SQUARE_REPORT + counts(1, 6)
         + fatal("{READER}_DATA_READ", "Error from S_TO_I4VEC."), 1),
    Case("index_file_is_a_directory", {"p.xyz": SQUARE, "p{SUFFIX}": None}, ["p"],
         SQUARE_REPORT
         + fatal("{READER}_HEADER_READ", 'Cannot read the input file "p{SUFFIX}".'), 1),
    Case("index_file_gained_words",
         {"p.xyz": SQUARE, "p{SUFFIX}": ("1 2 3\n", "1 2 3 4 1 2 3 4\n")}, ["p"],
         SQUARE_REPORT + counts(1, 3)
         + fatal("{READER}_DATA_READ", "The input file changed while it was read."), 1),
    Case("index_file_lost_lines",
         {"p.xyz": SQUARE, "p{SUFFIX}": ("1 2 3\n1 3 4\n", "1 2 3\n")}, ["p"],
         SQUARE_REPORT + counts(2, 6)
         + fatal("{READER}_DATA_READ", "Unexpected end of information."), 1),
    Case("reference_equal_to_point_num_when_zero_based",
         {"p.xyz": SQUARE, "p{SUFFIX}": "0 1 2\n0 2 4\n"}, ["p"],
         SQUARE_REPORT + counts(2, 6)
         + fatal("{NAME}", "{ITEM} 1 refers to point 4, outside 0 to 3."), 1),
    Case("negative_reference",
         {"p.xyz": SQUARE, "p{SUFFIX}": "1 2 3\n2 -1 4\n"}, ["p"],
         SQUARE_REPORT + counts(2, 6)
         + fatal("{NAME}", "{ITEM} 1 refers to point -1, outside 0 to 3."), 1),

    # Loads that succeed and open the window.
    Case("two_points", {"two.xyz": "1 2 3\n3 6 11\n", "two{SUFFIX}": "1 2\n"},
         ["two"],
         points(2, "1  2  3", "3  6  11", "2  4  8") + counts(1, 2, True),
         0, window=True),
    Case("one_based_faces", {"square.xyz": SQUARE, "square{SUFFIX}": "1 2 3\n1 3 4\n"},
         ["square"], SQUARE_REPORT + counts(2, 6, True), 0, window=True),
    Case("zero_based_faces", {"zsquare.xyz": SQUARE, "zsquare{SUFFIX}": "0 1 2\n0 2 3\n"},
         ["zsquare"], SQUARE_REPORT + counts(2, 6), 0, window=True),
    Case("largest_reference_below_point_num",
         {"five.xyz": SQUARE + "2 2 2\n", "five{SUFFIX}": "1 2 3\n2 3 4\n"},
         ["five"], points(5, "0  0  0", "2  2  2", "2  2  2") + counts(2, 6),
         0, window=True),
    Case("no_faces_or_lines", {"bare.xyz": SQUARE, "bare{SUFFIX}": "# none\n\n"},
         ["bare"], SQUARE_REPORT + counts(0, 0), 0, window=True),
    Case("three_points_two_polylines",
         {"tri.xyz": "0 0 0\n1 0 1\n0 1 2\n", "tri{SUFFIX}": "1 2 3\n3 1\n"},
         ["tri"], points(3, "0  0  0", "1  1  2", "1  1  2") + counts(2, 5, True),
         0, window=True),
    Case("prefix_typed_then_window",
         {"typed.xyz": SQUARE, "typed{SUFFIX}": "\t\n1 2 3 4\n"}, [],
         PROMPT + SQUARE_REPORT + counts(2, 4, True), 0, stdin=" typed \n",
         window=True),
]


def program_env(window):
    env = dict(os.environ)
    env["LC_ALL"] = "C"
    if not window:
        # A run that should stop before its window must not find a display.
        env.pop("DISPLAY", None)
    return env


def open_for_writing(path, proc):
    """Opens the pipe once a reader has it open; None if proc ends first."""
    deadline = time.monotonic() + 20
    while True:
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            if proc.poll() is not None or time.monotonic() > deadline:
                return None
            time.sleep(0.002)


def holds_open(proc, path):
    try:
        for fd in os.listdir("/proc/%d/fd" % proc.pid):
            if os.readlink("/proc/%d/fd/%s" % (proc.pid, fd)) == path:
                return True
    except OSError:
        pass
    return False


def serve_passes(path, texts, proc):
    """Serves each text to one reader of the pipe in turn.

    A reader cannot see the end of a text before the writer closes, so it
    holds the pipe from the moment its opening returns until after that;
    once it holds the pipe no more, the next reader is a new opening.
    """
    for text in texts:
        fd = open_for_writing(path, proc)
        if fd is None:
            return
        while not holds_open(proc, path) and proc.poll() is None:
            time.sleep(0.002)
        os.set_blocking(fd, True)
        try:
            os.write(fd, text.encode())
        except BrokenPipeError:
            pass
        os.close(fd)
        while holds_open(proc, path) and proc.poll() is None:
            time.sleep(0.002)


def make_fixtures(directory, files, profile):
    """Writes the files; returns the pipes to serve as (path, texts)."""
    pipes = []
    for name, content in files.items():
        path = os.path.realpath(os.path.join(directory, name.format(**profile)))
        if content is None:
            os.mkdir(path)
        elif isinstance(content, tuple):
            os.mkfifo(path)
            pipes.append((path, content))
        else:
            with open(path, "wb") as f:
                f.write(content.encode())
    return pipes


def masked(stdout):
    """The output with the timestamp and build lines replaced by tags."""
    lines = stdout.split("\n")
    if len(lines) > 6:
        if TIMESTAMP.fullmatch(lines[1]):
            lines[1] = "<timestamp>"
        if COMPILED.fullmatch(lines[6]):
            lines[6] = "<compiled>"
    return "\n".join(lines)


class Tools:
    meshspin = None
    wirespin = None
    close_window = None


def find_window(title, proc):
    """The id of the window titled title, or None once proc has ended."""
    deadline = time.monotonic() + 20
    pattern = "^" + re.escape(title) + "$"
    while time.monotonic() < deadline and proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--name", pattern],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        if found.returncode == 0 and ids:
            return ids[0]
        time.sleep(0.05)
    return None


def run(argv, directory, stdin, pipes, title=None):
    """Runs the program; with a title, closes its window once it is up."""
    with tempfile.TemporaryFile() as source:
        source.write(stdin.encode())
        source.seek(0)
        proc = subprocess.Popen(argv, cwd=directory, stdin=source,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=program_env(title is not None))
    servers = [threading.Thread(target=serve_passes, args=(path, texts, proc),
                                daemon=True) for path, texts in pipes]
    for server in servers:
        server.start()
    note = b""
    if title is not None:
        window = find_window(title, proc)
        if window is None:
            note += b"\n(test: no window titled %s appeared)" % title.encode()
        else:
            subprocess.run([Tools.close_window, window], check=True, timeout=10)
    try:
        stdout, stderr = proc.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        stdout, stderr = proc.communicate()
        note += b"\n(test: the program did not end)"
    for server in servers:
        server.join(timeout=5)
    return proc.returncode, stdout, stderr + note


class ConsoleTest(unittest.TestCase):
    maxDiff = None

    def check(self, case, program):
        profile = PROFILES[program]
        directory = tempfile.mkdtemp(prefix="console.")
        try:
            pipes = make_fixtures(directory, case.files, profile)
            argv = [getattr(Tools, program)] + case.args
            title = None
            if case.window:
                title = case.args[0] if case.args else case.stdin.split()[0]
            status, stdout, stderr = run(argv, directory, case.stdin, pipes, title)
        finally:
            shutil.rmtree(directory)
        expected = (BANNER + case.expect).format(**profile)
        self.assertEqual(masked(stdout.decode("latin-1")), expected)
        self.assertEqual(stderr.decode("latin-1"), "")
        self.assertEqual(status, case.status)


def add_tests(window):
    for case in CASES:
        if case.window != window:
            continue
        for program in case.programs:
            def test(self, case=case, program=program):
                self.check(case, program)
            setattr(ConsoleTest, "test_%s_%s" % (program, case.name), test)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--meshspin", required=True)
    parser.add_argument("--wirespin", required=True)
    parser.add_argument("--close-window")
    parser.add_argument("--window", action="store_true",
                        help="run the cases that open a window (needs DISPLAY)")
    args, rest = parser.parse_known_args()
    Tools.meshspin = os.path.abspath(args.meshspin)
    Tools.wirespin = os.path.abspath(args.wirespin)
    if args.close_window:
        Tools.close_window = os.path.abspath(args.close_window)
    if args.window and (Tools.close_window is None or "DISPLAY" not in os.environ):
        parser.error("--window needs --close-window and a DISPLAY")
    add_tests(args.window)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
