#!/usr/bin/env python3
"""The file-format examples of the README and of the man pages are the same
files, and the viewers read them as the text around them says.

Usage (with DISPLAY set, as under tests/tools/with-xvfb):
  doc_examples.py README FORMATS_MAN MESHSPIN WIRESPIN CLOSE_WINDOW

The examples are the blocks that start with "# a tetrahedron", "# the four
faces" and "# the six edges": fenced blocks in the README, .EX blocks in
the man page fragment.  Each viewer runs on them in a window, which is then
closed; it must end with status 0 and the report lines below.

Then the single lines whose reading the docs spell out: the README's tables
headed "point line" and "face or line", the man page's .TP lists in the
sections "The point file" and "Reading a face or a line".  Each entry is a
line and a claim, "gives `VALUES`" or "fails: `MESSAGE`" (in the man page
the values and the message are bold), with a tab written as an arrow.  Both
documents must list the same entries.  Each viewer then reads each line: a
point line as the first of two points, the other 0 0 0, so the report's
minimum and maximum show the three values; a face or line as the only one
of the tetrahedron's file.  The counts, the 1-based step, the range check
and the messages the report must show follow from the claim by the rules
of the docs.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

STARTS = {".xyz": "# a tetrahedron", ".xyzf": "# the four faces", ".xyzl": "# the six edges"}
WAIT_SECONDS = 30
TAB_SIGN = "\u2192"

# Where each document lists its single lines: README table header, man
# page section.
LINE_LISTS = {"points": ("point line", "The point file"),
              "references": ("face or line", "Reading a face or a line")}

# What each viewer prints while it reads its index file.
VIEWERS = {
    "meshspin": {"suffix": ".xyzf", "count": "  The number of faces FACE_NUM           = %d",
                 "items": "  The number of face items FACE_DATA_NUM = %d",
                 "convert": "  Converting face data from 1-based to 0-based indexing.",
                 "item": "Face", "reader": "XYZF_DATA_READ", "title": "MESHSPIN"},
    "wirespin": {"suffix": ".xyzl", "count": "  The number of lines LINE_NUM           = %d",
                 "items": "  The number of line items LINE_DATA_NUM = %d",
                 "convert": "  Converting line data from 1-based to 0-based indexing.",
                 "item": "Line", "reader": "XYZL_DATA_READ", "title": "WIRESPIN"},
}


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


def parse_claim(text):
    """("gives", [numbers]) or ("fails", message) from a claim as the
    README writes it; None for anything else."""
    gives = re.match(r"gives `([^`]*)`", text)
    if gives:
        return "gives", [float(word) for word in gives.group(1).split()]
    fails = re.match(r"fails: `([^`]*)`", text)
    return ("fails", fails.group(1)) if fails else None


def readme_lines(text, header):
    """(line, claim) of each row of the table headed header."""
    rows, inside = [], False
    for row in text.splitlines():
        if row.startswith("| %s |" % header):
            inside = True
        elif inside and not row.startswith("|"):
            break
        elif inside and not row.startswith("|---"):
            cells = [cell.strip() for cell in row.strip("|").split("|")]
            rows.append((cells[0].strip("`").replace(TAB_SIGN, "\t"), parse_claim(cells[1])))
    return rows


def man_unescape(text):
    """The text a man page line shows, bold spans written as code."""
    for escape, shown in (("\\(->", "\t"), ("\\-", "-"), ("\\fB", "`"), ("\\fP", "`")):
        text = text.replace(escape, shown)
    return text


def man_lines(text, heading):
    """(line, claim) of each .TP entry of the section whose heading starts
    with heading."""
    section = re.search(r"^\.SS %s.*?\n(.*?)(?=^\.S[SH] |\Z)" % re.escape(heading), text,
                        re.S | re.M)
    if section is None:
        return []
    entries = re.findall(r"^\.TP.*\n\.B (.*)\n(.*)$", section.group(1), re.M)
    return [(man_unescape(line), parse_claim(man_unescape(claim))) for line, claim in entries]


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


def point_expectation(claim):
    """(status, report lines) of a viewer reading a point line with this
    claim, then the point 0 0 0."""
    kind, value = claim
    if kind == "fails":
        return 1, ["XYZ_DATA_READ - Fatal error!", "  " + value]
    if len(value) != 3 or 0.0 in value:
        raise ValueError("a point example must give three values other than 0: %r" % (value,))
    low = "  ".join("%g" % min(0.0, v) for v in value)
    high = "  ".join("%g" % max(0.0, v) for v in value)
    return 0, ["  Minimum: " + low, "  Maximum: " + high]


def references_expectation(viewer, claim, point_num):
    """(status, report lines, lines that must be missing) of a viewer
    reading a file of one face or line with this claim."""
    kind, value = claim
    if kind == "fails":
        return 1, [viewer["reader"] + " - Fatal error!", "  " + value], []
    references = [int(v) for v in value]
    lines = [viewer["count"] % 1, viewer["items"] % len(references)]
    missing = []
    if min(references) >= 1 and max(references) == point_num:
        lines.append(viewer["convert"])
        references = [r - 1 for r in references]
    else:
        missing.append(viewer["convert"])
    outside = [r for r in references if not 0 <= r < point_num]
    if outside:
        lines += [viewer["title"] + " - Fatal error!",
                  "  %s 0 refers to point %d, outside 0 to %d." % (viewer["item"], outside[0],
                                                                   point_num - 1)]
        return 1, lines, missing
    return 0, lines, missing


def documented_lines(readme_text, man_text):
    """{list name: [(line, claim)]}, with the failures of reading them."""
    lists, failures = {}, []
    for name, (header, heading) in LINE_LISTS.items():
        in_readme, in_man = readme_lines(readme_text, header), man_lines(man_text, heading)
        if not in_readme or not in_man:
            failures.append("no %s examples found in the README or the man page" % name)
        if in_readme != in_man:
            failures.append("the README and the man page list different %s examples:\n  %r\n  %r"
                            % (name, in_readme, in_man))
        failures += ["%r: the claim is neither 'gives `...`' nor 'fails: `...`'" % line
                     for line, claim in in_readme if claim is None]
        lists[name] = [(line, claim) for line, claim in in_readme if claim is not None]
    return lists, failures


def check_run(program, folder, prefix, close_window, status, lines, missing=()):
    """The failures of one run against what it must give."""
    got_status, report = run_in_window(program, folder, prefix, close_window)
    what = "%s on %r" % (os.path.basename(program), prefix)
    failures = [] if got_status == status else ["%s ended with status %s, not %s"
                                                % (what, got_status, status)]
    failures += ["%s: no line %r" % (what, line) for line in lines if line not in report]
    failures += ["%s: a line %r" % (what, line) for line in missing if line in report]
    return failures


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as out:
        out.write(text)


def check_line_examples(lists, examples, programs, folder, close_window):
    """Every documented point and reference line through both viewers."""
    failures = []
    point_num = len([l for l in examples[".xyz"].splitlines() if not l.startswith("#")])
    for name, program in programs.items():
        viewer = VIEWERS[name]
        for k, (line, claim) in enumerate(lists["points"]):
            prefix = "point%d" % k
            write(folder, prefix + ".xyz", line + "\n0 0 0\n")
            write(folder, prefix + viewer["suffix"], "1 2\n")
            status, lines = point_expectation(claim)
            failures += check_run(program, folder, prefix, close_window, status, lines)
        for k, (line, claim) in enumerate(lists["references"]):
            prefix = "references%d" % k
            write(folder, prefix + ".xyz", examples[".xyz"])
            write(folder, prefix + viewer["suffix"], line + "\n")
            status, lines, missing = references_expectation(viewer, claim, point_num)
            failures += check_run(program, folder, prefix, close_window, status, lines, missing)
    return failures


def main(argv):
    readme, formats_man = argv[1:3]
    programs = {"meshspin": os.path.abspath(argv[3]), "wirespin": os.path.abspath(argv[4])}
    close_window = os.path.abspath(argv[5])
    with open(readme) as page:
        readme_text = page.read()
    with open(formats_man) as page:
        man_text = page.read()
    failures = []
    examples = readme_examples(readme)
    if examples != man_examples(formats_man):
        failures.append("the README and %s show different examples" % formats_man)
    lists, list_failures = documented_lines(readme_text, man_text)
    failures += list_failures

    tetra_counts = {"meshspin": (4, 12), "wirespin": (2, 8)}
    with tempfile.TemporaryDirectory() as folder:
        for suffix, text in examples.items():
            write(folder, "tetra" + suffix, text)
        for name, program in programs.items():
            viewer = VIEWERS[name]
            items, references = tetra_counts[name]
            lines = ["  The number of points POINT_NUM = 4", viewer["count"] % items,
                     viewer["items"] % references, viewer["convert"]]
            failures += check_run(program, folder, "tetra", close_window, 0, lines)
        failures += check_line_examples(lists, examples, programs, folder, close_window)

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: the examples agree and both viewers read them as the docs say")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
