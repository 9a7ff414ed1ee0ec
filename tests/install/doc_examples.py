#!/usr/bin/env python3
"""The file-format examples of the README and of the man pages are the same
files, and the viewers read them as the text around them says.

Usage (with DISPLAY set, as under tests/tools/with-xvfb):
  doc_examples.py README FORMATS_MAN MESHSPIN WIRESPIN CLOSE_WINDOW

The examples are the blocks that start with "# a tetrahedron", "# the four
faces" and "# the six edges": fenced blocks in the README, .EX blocks in
the man page fragment.  Each viewer runs on them in a window, which is then
closed; it must end with status 0 and the report lines below.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

STARTS = {".xyz": "# a tetrahedron", ".xyzf": "# the four faces", ".xyzl": "# the six edges"}
WAIT_SECONDS = 30


def fenced_blocks(text):
    """The contents of the fenced code blocks of a Markdown text."""
    blocks, current = [], None
    for line in text.splitlines(keepends=True):
        if line.startswith("```"):
            if current is None:
                current = []
            else:
                blocks.append("".join(current))
                current = None
        elif current is not None:
            current.append(line)
    return blocks


def readme_examples(path):
    with open(path) as readme:
        blocks = fenced_blocks(readme.read())
    return {suffix: next(b for b in blocks if b.startswith(start))
            for suffix, start in STARTS.items()}


def man_examples(path):
    with open(path) as page:
        blocks = re.findall(r"^\.EX\n(.*?)^\.EE$", page.read(), re.S | re.M)
    return {suffix: next(b for b in blocks if b.startswith(start))
            for suffix, start in STARTS.items()}


def find_window(process, title):
    """The id of the shown window titled title, or None once process ended
    or the wait is over."""
    deadline = time.monotonic() + WAIT_SECONDS
    while process.poll() is None and time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def run_in_window(program, folder, prefix, close_window):
    """Runs program on prefix in folder and closes its window; (status,
    report lines), the status None when the program did not end."""
    with open(os.path.join(folder, prefix + ".report"), "w+") as report:
        process = subprocess.Popen([program, prefix], cwd=folder, stdout=report,
                                   stdin=subprocess.DEVNULL)
        try:
            window = find_window(process, prefix)
            if window is not None:
                subprocess.run([close_window, window], check=True, timeout=WAIT_SECONDS)
            status = process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            status = None
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        report.seek(0)
        return status, report.read().splitlines()


def main(argv):
    readme, formats_man = argv[1:3]
    meshspin, wirespin, close_window = (os.path.abspath(p) for p in argv[3:6])
    failures = []
    examples = readme_examples(readme)
    if examples != man_examples(formats_man):
        failures.append("the README and %s show different examples" % formats_man)

    expected = {
        meshspin: (".xyzf", ["  The number of points POINT_NUM = 4",
                             "  The number of faces FACE_NUM           = 4",
                             "  The number of face items FACE_DATA_NUM = 12",
                             "  Converting face data from 1-based to 0-based indexing."]),
        wirespin: (".xyzl", ["  The number of points POINT_NUM = 4",
                             "  The number of lines LINE_NUM           = 2",
                             "  The number of line items LINE_DATA_NUM = 8",
                             "  Converting line data from 1-based to 0-based indexing."]),
    }
    with tempfile.TemporaryDirectory() as folder:
        for suffix, text in examples.items():
            with open(os.path.join(folder, "tetra" + suffix), "w") as out:
                out.write(text)
        for program, (suffix, lines) in expected.items():
            status, report = run_in_window(program, folder, "tetra", close_window)
            name = os.path.basename(program)
            if status != 0:
                failures.append("%s ended with status %s" % (name, status))
            failures += ["%s: no line %r" % (name, line) for line in lines if line not in report]

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: the examples agree and both viewers read them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
