"""Hostile files through both viewers, end to end.

Each case is a set of files and a prefix.  A case that the line rules
accept must open its window (found by its title) and end with status 0
once the window is closed; any other case must end with status 1 and its
fatal message as the last bytes of standard output, before any window.
Every run must end within its time limit and write nothing to standard
error.  Run under a private X server: tests/tools/with-xvfb python3
hostile_test.py --meshspin M --wirespin W --close-window C.

With --xyzkit X instead, the same cases go through xyzkit info for each
viewer, with no display: it must end in time, keep standard error empty
and tell the viewer's outcome, its fatal message included."""

import argparse
import array
import contextlib
import fcntl
import os
import pwd
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

PROGRAMS = {}
FATAL_SECONDS = 10
WINDOW_SECONDS = 30

# What differs between the two viewers in file names and messages.
SIDES = {
    "meshspin": {"name": "MESHSPIN", "suffix": ".xyzf", "side": "XYZF", "item": "Face"},
    "wirespin": {"name": "WIRESPIN", "suffix": ".xyzl", "side": "XYZL", "item": "Line"},
}

CUBE_XYZ = b"0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
CUBE_INDEX = b"1 2 3 4\n5 6 7 8\n1 2 6 5\n2 3 7 6\n3 4 8 7\n4 1 5 8\n"
TEN_MB = 10 * 1024 * 1024


# File contents other than plain bytes.
class Directory:
    """A directory where the file should be."""


class Unreadable:
    """A file of these bytes with no permissions at all."""

    def __init__(self, data):
        self.data = data


class Changing:
    """A FIFO that serves the first bytes to the counting pass and the
    second to the reading pass."""

    def __init__(self, first, second):
        self.first = first
        self.second = second


def fatal(title, explanation):
    return "\n%s - Fatal error!\n  %s\n" % (title, explanation)


def point_fatal(explanation):
    return fatal("XYZ_DATA_READ", explanation)


def index_fatal(explanation):
    return fatal("{side}_DATA_READ", explanation)


# One row per case.  files maps a name after the prefix (".xyz", or
# "{suffix}" for the face or line file) to its contents; prefix is given
# as the first argument unless stdin is set, then typed at the prompt.
# fatal is the expected tail of standard output (None: the file is
# accepted); report lists lines that standard output must hold.
CASES = [
    # Binary and NUL bytes.  A NUL is no blank for either scanner: it
    # ends a number after its digits and fails a scan that starts on it.
    dict(name="binary_point_file",
         files={".xyz": bytes(range(256)) + b"\n", "{suffix}": CUBE_INDEX},
         fatal=point_fatal("S_TO_R8VEC returned error flag.")),
    dict(name="binary_index_file",
         files={".xyz": CUBE_XYZ, "{suffix}": bytes(range(256)) + b"\n"},
         fatal=index_fatal("Error from S_TO_I4VEC.")),
    dict(name="nul_after_three_reals",
         files={".xyz": CUBE_XYZ + b"1 1 1\x00junk\n", "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 9"]),
    dict(name="nul_between_reals",
         files={".xyz": b"1 2\x003\n" + CUBE_XYZ, "{suffix}": CUBE_INDEX},
         fatal=point_fatal("S_TO_R8VEC returned error flag.")),
    dict(name="nul_ends_last_index",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX + b"1 2 3\x00\n"},
         report=["  Converting"]),
    dict(name="nul_before_next_index",
         files={".xyz": CUBE_XYZ, "{suffix}": b"1\x00 2 3\n" + CUBE_INDEX},
         fatal=index_fatal("Error from S_TO_I4VEC.")),
    # CRLF line endings: the carriage return stays in the line.  It is an
    # "other" character that stops the real scan after a number, white
    # space for the word count, and it ends an integer after its digits,
    # so CRLF data lines scan.  A bare "\r" line is no blank line (only
    # spaces are trimmed): in a point file it is a data line that fails,
    # in a face or line file an item with no references.
    dict(name="crlf_files",
         files={".xyz": CUBE_XYZ.replace(b"\n", b"\r\n"),
                "{suffix}": b"#crlf\r\n" + CUBE_INDEX.replace(b"\n", b"\r\n")},
         report=["  The number of points POINT_NUM = 8", "= 6"]),
    dict(name="crlf_empty_line_in_point_file",
         files={".xyz": CUBE_XYZ + b"\r\n", "{suffix}": CUBE_INDEX},
         fatal=point_fatal("S_TO_R8VEC returned error flag.")),
    dict(name="crlf_empty_line_in_index_file",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX + b"\r\n"},
         report=["_NUM           = 7", "_DATA_NUM = 24"]),
    # 10 MB lines: a comment, text after the three reals, trailing blanks
    # after the indices; and ten million digits, one real only.
    dict(name="long_comment_line",
         files={".xyz": b"#" + b"c" * TEN_MB + b"\n" + CUBE_XYZ, "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 8"]),
    dict(name="long_point_line",
         files={".xyz": CUBE_XYZ + b"1 1 1 " + b"x" * TEN_MB + b"\n", "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 9"]),
    dict(name="long_index_line",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX + b"1 2 3" + b" " * TEN_MB + b"\n"},
         report=["_DATA_NUM = 27"]),
    dict(name="long_number",
         files={".xyz": b"1" * TEN_MB + b"\n" + CUBE_XYZ, "{suffix}": CUBE_INDEX},
         fatal=point_fatal("S_TO_R8VEC returned error flag.")),
    # 400-digit numbers and exponents.  Reals overflow to inf and
    # underflow to 0; exponent digits saturate, and leading zeros count
    # for nothing.  A point at infinity is reported, then refused.  A
    # 400-digit index is outside the 32-bit range.
    dict(name="digits_400",
         files={".xyz": CUBE_XYZ + b"1" + b"0" * 400 + b" 1 1\n", "{suffix}": CUBE_INDEX},
         report=["  Maximum: inf  1  1", "  Range:   inf  1  1"],
         fatal=fatal("{name}", "The X coordinate of point 8 is not finite.")),
    dict(name="exponent_digits_400",
         files={".xyz": CUBE_XYZ + b"5e+" + b"0" * 399 + b"1 1e-" + b"9" * 400 + b" 1\n",
                "{suffix}": CUBE_INDEX},
         report=["  Minimum: 0  0  0", "  Maximum: 50  1  1"]),
    dict(name="exponent_overflow_400",
         files={".xyz": CUBE_XYZ + b"1e" + b"9" * 400 + b" 1 1\n", "{suffix}": CUBE_INDEX},
         report=["  Maximum: inf  1  1"],
         fatal=fatal("{name}", "The X coordinate of point 8 is not finite.")),
    dict(name="index_digits_400",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX + b"1 2 " + b"9" * 400 + b"\n"},
         fatal=index_fatal("Error from S_TO_I4VEC.")),
    dict(name="index_leading_zeros_400",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX + b"1 2 " + b"0" * 399 + b"8\n"},
         report=["  Converting"]),
    # Files that cannot be read.
    dict(name="point_file_is_a_directory",
         files={".xyz": Directory(), "{suffix}": CUBE_INDEX},
         fatal=fatal("XYZ_HEADER_READ", 'Cannot read the input file "p.xyz".')),
    dict(name="index_file_is_a_directory",
         files={".xyz": CUBE_XYZ, "{suffix}": Directory()},
         fatal=fatal("{side}_HEADER_READ", 'Cannot read the input file "p{suffix}".')),
    dict(name="point_file_not_readable",
         files={".xyz": Unreadable(CUBE_XYZ), "{suffix}": CUBE_INDEX},
         fatal=fatal("XYZ_HEADER_READ", 'Cannot open the input file "p.xyz".')),
    dict(name="index_file_not_readable",
         files={".xyz": CUBE_XYZ, "{suffix}": Unreadable(CUBE_INDEX)},
         fatal=fatal("{side}_HEADER_READ", 'Cannot open the input file "p{suffix}".')),
    # A flat point set ends the program after the bounds were made: in
    # the sanitizer build this shows that nothing is left unreachable.
    dict(name="flat_point_set",
         files={".xyz": b"1 2 3\n4 2 5\n", "{suffix}": CUBE_INDEX},
         fatal=fatal("{name}", "The Y data range is 0.")),
    # Prefixes.
    dict(name="empty_prefix_argument", prefix="",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 8"]),
    dict(name="empty_prefix_typed", prefix="", stdin=True, files={},
         fatal=fatal("XYZ_HEADER_READ", 'Cannot open the input file ".xyz".')),
    dict(name="prefix_with_blanks", prefix="my cube",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 8"]),
    dict(name="prefix_with_blanks_typed", prefix="my cube", stdin=True,
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX},
         fatal=fatal("XYZ_HEADER_READ", 'Cannot open the input file "my.xyz".')),
    dict(name="prefix_with_folder", prefix="sub folder/cube",
         files={".xyz": CUBE_XYZ, "{suffix}": CUBE_INDEX},
         report=["  The number of points POINT_NUM = 8"]),
    # A face or line file that changes between the counting and the
    # reading pass.
    dict(name="index_gains_words",
         files={".xyz": CUBE_XYZ, "{suffix}": Changing(b"1 2 3\n", b"1 2 3 4\n")},
         fatal=index_fatal("The input file changed while it was read.")),
    dict(name="index_loses_words",
         files={".xyz": CUBE_XYZ, "{suffix}": Changing(b"1 2 3 4\n", b"1 2 3\n")},
         fatal=index_fatal("The input file changed while it was read.")),
    dict(name="index_loses_lines",
         files={".xyz": CUBE_XYZ, "{suffix}": Changing(CUBE_INDEX, b"1 2 3 4\n")},
         fatal=index_fatal("Unexpected end of information.")),
    dict(name="index_unchanged_through_fifo",
         files={".xyz": CUBE_XYZ, "{suffix}": Changing(CUBE_INDEX, CUBE_INDEX)},
         report=["  Converting"]),
]


# ---- the mesh files xyzkit reads itself (OFF, PLY) ----
#
# Through xyzkit convert and xyzkit info (with --xyzkit): each ends in
# time, with no signal, and either converts (reason None) or is refused
# with exactly "xyzkit: cannot convert FILE: REASON" (info: "cannot read"),
# nothing written.

def mesh_ply_head(fmt, nv, nf, extra=b""):
    return (b"ply\nformat " + fmt + b" 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
            b"property float z\nelement face %d\nproperty list uchar int vertex_indices\n" % (nv, nf)
            + extra + b"end_header\n")
PLY_ASCII = b"ascii"
PLY_LE = b"binary_little_endian"
MESH_POINTS = b"0 0 0\n1 0 0\n0 1 0\n"
MESH_POINTS_BINARY = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
MESH_FACE = b"3 0 1 2\n"
MESH_FACE_BINARY = struct.pack("<B3i", 3, 0, 1, 2)
MESH_OFF = b"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n"
MESH_CASES = [
    ("one_byte.ply", b"p",
     'line 1: the file does not start with a line "ply"'),
    ("one_byte.off", b"O",
     'line 1: the file does not start with an OFF header'),
    ("cut_in_header.ply", mesh_ply_head(PLY_ASCII, 3, 1)[:40],
     'line 4: the header has no end_header line'),
    ("cut_in_points.ply", mesh_ply_head(PLY_ASCII, 3, 1) + MESH_POINTS[:9],
     'line 11: vertex 1 ends before its property z'),
    ("cut_in_faces.ply", mesh_ply_head(PLY_ASCII, 3, 1) + MESH_POINTS + MESH_FACE[:5],
     'line 13: face 0 ends before its property vertex_indices'),
    ("cut_in_points_binary.ply", mesh_ply_head(PLY_LE, 3, 1) + MESH_POINTS_BINARY[:20],
     'at byte 169: the file ends after 1 of 3 vertices'),
    ("cut_in_faces_binary.ply", mesh_ply_head(PLY_LE, 3, 1) + MESH_POINTS_BINARY + MESH_FACE_BINARY[:9],
     'at byte 205: the list of face 0 (3 corners) runs past the end of the file'),
    ("more_points_than_declared.ply", mesh_ply_head(PLY_ASCII, 2, 1) + MESH_POINTS + MESH_FACE,
     'line 12: face 0 has more values than its 1 properties'),
    ("more_faces_than_declared.ply", mesh_ply_head(PLY_ASCII, 3, 1) + MESH_POINTS + MESH_FACE + MESH_FACE,
     'line 14: more after the last element the header declares'),
    ("more_bytes_than_declared.ply", mesh_ply_head(PLY_LE, 3, 1) + MESH_POINTS_BINARY + MESH_FACE_BINARY + b"\0",
     'at byte 218: 1 bytes more after the last element the header declares'),
    ("huge_vertex_count.ply", mesh_ply_head(PLY_LE, 2 ** 31 - 1, 0) + bytes(1024),
     'at byte 178: the file ends after 85 of 2,147,483,647 vertices'),
    ("huge_face_count.ply", mesh_ply_head(PLY_LE, 3, 4 * 10 ** 9) + MESH_POINTS_BINARY + bytes(1024),
     'at byte 214: the header declares 4,000,000,000 faces, more than the 1,024 bytes that remain can hold'),
    ("list_past_the_end.ply", mesh_ply_head(PLY_LE, 3, 1) + MESH_POINTS_BINARY + b"\xff" + bytes(12),
     'at byte 205: the list of face 0 (255 corners) runs past the end of the file'),
    ("negative_reference.ply", mesh_ply_head(PLY_ASCII, 3, 1) + MESH_POINTS + b"3 0 -1 2\n",
     'line 13: face 0 corner 2 refers to point -1, and there are 3 points'),
    ("reference_out_of_range.ply", mesh_ply_head(PLY_LE, 3, 1) + MESH_POINTS_BINARY + struct.pack("<B3i", 3, 0, 1, 99),
     'at byte 205: face 0 corner 3 refers to point 99, and there are 3 points'),
    ("garbage_behind_header.ply", mesh_ply_head(PLY_LE, 3, 2) + bytes(range(256)) * 16,
     'at byte 205: face 0 corner 1 refers to point 673654309, and there are 3 points'),
    ("ten_mb_comment.ply", b"ply\nformat ascii 1.0\ncomment " + b"x" * TEN_MB + b"\n"
     + mesh_ply_head(PLY_ASCII, 3, 1)[len(b"ply\nformat ascii 1.0\n"):] + MESH_POINTS + MESH_FACE,
     None),
    ("ten_mb_point_line.ply", mesh_ply_head(PLY_ASCII, 3, 1) + b"0 0 0" + b" 1" * (TEN_MB // 2) + b"\n",
     'line 10: vertex 0 has more values than its 3 properties'),
    ("cut_in_counts.off", b"OFF\n3",
     'line 2: the counts line needs the numbers of points and faces (and of edges)'),
    ("cut_in_points.off", MESH_OFF[:-6],
     'line 5: the file ends after 2 of 3 points'),
    ("cut_in_faces.off", MESH_OFF + b"3 0 1",
     'line 6: face 0 ends after 2 of its 3 corners'),
    ("more_faces_than_declared.off", MESH_OFF + MESH_FACE + MESH_FACE,
     'line 7: more after the 1 faces the counts line declares'),
    ("fewer_points_than_declared.off", b"OFF\n4 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
     'line 7: the file ends after 0 of 1 faces'),
    ("huge_counts.off", b"OFF\n2147483647 2147483647 0\n" + b"0 0 0\n" * 100,
     'line 103: the file ends after 100 of 2,147,483,647 points'),
    ("list_past_the_end.off", MESH_OFF + b"1000000 0 1 2\n",
     'line 6: face 0 ends after 3 of its 1000000 corners'),
    ("negative_reference.off", MESH_OFF + b"3 0 -1 2\n",
     'line 6: face 0 corner 2 refers to point -1, and there are 3 points'),
    ("reference_out_of_range.off", MESH_OFF + b"3 0 1 3\n",
     'line 6: face 0 corner 3 refers to point 3, and there are 3 points'),
    ("garbage_behind_header.off", b"OFF\n3 1 0\n" + bytes(range(256)) * 16,
     'line 3: point 0 needs three coordinates'),
    ("ten_mb_line.off", b"OFF\n3 1 0\n" + b"0 " * (TEN_MB // 2) + b"\n",
     'line 4: the file ends after 1 of 3 points'),
    ("empty_records.ply", mesh_ply_head(PLY_LE, 3, 1, b"element nothing 1000000000000000000\n")
     + MESH_POINTS_BINARY + MESH_FACE_BINARY,
     None),
    ("binary.off", b"OFF BINARY\n" + struct.pack(">3i", 3, 1, 0),
     'line 1: a binary OFF is not read: only the text form is'),
]


def runner_candidates():
    """Who may run the viewer where a file of mode 0 must stop it, as
    (Popen keyword arguments, who): this user, and for root also the user
    nobody; (None, why) for one that cannot be used."""
    candidates = [({}, "uid %d" % os.geteuid())]
    if os.geteuid() == 0:
        try:
            nobody = pwd.getpwnam("nobody")
            candidates.append((dict(user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=[]),
                               "user nobody"))
        except KeyError:
            candidates.append((None, "no user nobody to switch to"))
    return candidates


def unreadable_problem(runner, who, folder, prefix, files, side, viewer):
    """Why runner cannot show a case of unreadable files, or None: as that
    user, each of the case's files is opened and the viewer must be
    executable."""
    try:
        if subprocess.run(["test", "-x", viewer], **runner).returncode != 0:
            return "%s cannot run %s" % (who, viewer)
        for suffix, contents in files.items():
            if isinstance(contents, (Directory, Changing)):
                continue
            path = os.path.join(folder, prefix + fill(suffix, side))
            opened = subprocess.run(["cat", "--", path], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, **runner)
            if isinstance(contents, Unreadable) and opened.returncode == 0:
                return "%s opens %s despite its mode 0" % (who, path)
            if not isinstance(contents, Unreadable) and opened.returncode != 0:
                return "%s cannot read %s: %s" % (who, path, opened.stderr.strip())
    except (OSError, subprocess.SubprocessError) as e:
        return "cannot run a command as %s: %s" % (who, e)
    return None


def unreadable_runner(folder, prefix, files, side, viewer):
    """(Popen keyword arguments, None) for the first candidate to whom the
    case's files of mode 0 really are unreadable, or (None, why none is)."""
    problems = []
    for runner, who in runner_candidates():
        problem = who if runner is None else unreadable_problem(runner, who, folder, prefix,
                                                                files, side, viewer)
        if problem is None:
            return runner, None
        problems.append(problem)
    return None, "permissions cannot stop the viewer reading here: " + "; ".join(problems)


def fifo_open_by(pid, path):
    """True while process pid holds path open."""
    fd_dir = "/proc/%d/fd" % pid
    try:
        names = os.listdir(fd_dir)
    except OSError:
        return False
    for name in names:
        try:
            if os.readlink(os.path.join(fd_dir, name)) == path:
                return True
        except OSError:
            pass
    return False


def unread_bytes(fd):
    """The bytes written to the pipe fd and not yet read."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def serve_fifo(path, change, pid):
    """Writes change.first for the first open of the FIFO and, once the
    reader has closed it, change.second for the next one.  The write end
    stays open until the first bytes are read, so the reader surely holds
    the FIFO before its closing is waited for."""
    try:
        fd = os.open(path, os.O_WRONLY)
        os.write(fd, change.first)
        while unread_bytes(fd) > 0:
            time.sleep(0.01)
        os.close(fd)
        while fifo_open_by(pid, path):
            time.sleep(0.01)
        with open(path, "wb") as out:
            out.write(change.second)
    except OSError:
        pass  # the viewer ended before it read again


class HostileFiles(unittest.TestCase):
    pass


def fill(template, side):
    return template.format(**side)


def make_files(folder, prefix, files, side):
    """Creates the case's files; returns the FIFOs to serve."""
    fifos = []
    os.makedirs(os.path.dirname(os.path.join(folder, prefix + "x")), exist_ok=True)
    for suffix, contents in files.items():
        path = os.path.join(folder, prefix + fill(suffix, side))
        if isinstance(contents, Directory):
            os.mkdir(path)
        elif isinstance(contents, Changing):
            os.mkfifo(path)
            fifos.append((os.path.realpath(path), contents))
        else:
            data = contents.data if isinstance(contents, Unreadable) else contents
            with open(path, "wb") as out:
                out.write(data)
            if isinstance(contents, Unreadable):
                os.chmod(path, 0)
    return fifos


def window_pattern(title):
    return "^" + re.sub(r"([][\\.*^$+?(){}|])", r"\\\1", title) + "$"


@contextlib.contextmanager
def case_folder(test, case, side, program_path):
    """A private folder with the case's files, removed afterwards; yields
    (folder, prefix, FIFOs to serve, Popen keyword arguments of the user
    to run as)."""
    prefix = case.get("prefix", "p")
    unreadable = any(isinstance(c, Unreadable) for c in case["files"].values())
    folder = tempfile.mkdtemp(prefix="hostile-")
    try:
        os.chmod(folder, 0o755)
        fifos = make_files(folder, prefix, case["files"], side)
        runner = {}
        if unreadable:
            runner, reason = unreadable_runner(folder, prefix, case["files"], side, program_path)
            if runner is None:
                test.skipTest(reason)
        yield folder, prefix, fifos, runner
    finally:
        for root, dirs, names in os.walk(folder):
            for name in dirs + names:
                path = os.path.join(root, name)
                if not os.path.islink(path):
                    os.chmod(path, stat.S_IRWXU)
        shutil.rmtree(folder)


def run_in(folder, command, fifos, runner, stdin_text, finish):
    """Runs command in folder with the FIFOs served; finish(process) waits
    for its end and gives the status.  Returns (status, stdout, stderr,
    seconds)."""
    out_path = os.path.join(folder, "stdout")
    err_path = os.path.join(folder, "stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        started = time.monotonic()
        process = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE, stdout=out,
                                   stderr=err, **runner)
        for path, change in fifos:
            threading.Thread(target=serve_fifo, args=(path, change, process.pid),
                             daemon=True).start()
        process.stdin.write(stdin_text)
        process.stdin.close()
        status = finish(process)
        seconds = time.monotonic() - started
    with open(out_path, "rb") as out:
        stdout = out.read().decode("latin-1")
    with open(err_path, "rb") as err:
        stderr = err.read().decode("latin-1")
    return status, stdout, stderr, seconds


def run_case(test, case, program):
    side = SIDES[program]
    with case_folder(test, case, side, PROGRAMS[program]) as (folder, prefix, fifos, runner):
        command = [PROGRAMS[program]]
        if not case.get("stdin"):
            command.append(prefix)
        stdin_text = (prefix + "\n").encode() if case.get("stdin") else b""
        if case.get("fatal") is None:
            def finish(viewer):
                return close_when_shown(test, viewer, prefix)
        else:
            def finish(viewer):
                return wait_for(test, viewer, FATAL_SECONDS)
        status, stdout, stderr, seconds = run_in(folder, command, fifos, runner, stdin_text,
                                                 finish)
        check_outcome(test, case, side, status, stdout, stderr)
        print("  %s %s: status %d in %.2f s" % (program, case["name"], status, seconds),
              file=sys.stderr)


def run_info_case(test, case, program):
    """xyzkit info on the case, for the one viewer: it ends in time,
    writes nothing to standard error, and tells the viewer's outcome with
    the viewer's own message."""
    side = SIDES[program]
    with case_folder(test, case, side, PROGRAMS["xyzkit"]) as (folder, prefix, fifos, runner):
        option = "--faces" if side["suffix"] == ".xyzf" else "--lines"
        command = [PROGRAMS["xyzkit"], "info", option, "--", prefix]
        status, stdout, stderr, seconds = run_in(
            folder, command, fifos, runner, b"",
            lambda process: wait_for(test, process, FATAL_SECONDS))
        test.assertEqual(stderr, "", "standard error stays empty")
        expected = case.get("fatal")
        if expected is None:
            test.assertEqual(status, 0, stdout)
            test.assertTrue(stdout.endswith("  %s: shows the set\n" % program), stdout)
        else:
            title, explanation = fill(expected, side).strip("\n").split("\n")
            test.assertEqual(status, 1, stdout)
            test.assertIn("\n    %s\n      %s\n" % (title, explanation.strip()), stdout)
        print("  xyzkit info %s %s: status %d in %.2f s" % (program, case["name"], status,
                                                         seconds), file=sys.stderr)


def wait_for(test, viewer, seconds):
    try:
        return viewer.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        viewer.kill()
        viewer.wait()
        test.fail("the viewer did not end within %d seconds" % seconds)


def titled_window(title):
    """The id of a visible window whose WM_NAME is title, or None.  The
    name property must exist: the root window has none, and so matches
    an empty title's pattern."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            window_pattern(title)], capture_output=True, text=True)
    for window in found.stdout.split():
        prop = subprocess.run(["xprop", "-id", window, "WM_NAME"], capture_output=True,
                              text=True)
        if prop.stdout.startswith("WM_NAME("):
            return window
    return None


def close_when_shown(test, viewer, title):
    deadline = time.monotonic() + WINDOW_SECONDS
    window = None
    while window is None and viewer.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
        window = titled_window(title)
    if window is None:
        status = viewer.poll()
        if status is None:
            viewer.kill()
            viewer.wait()
        test.fail("no window titled %r appeared (viewer status %r)" % (title, status))
    subprocess.run([PROGRAMS["close_window"], window], check=True)
    return wait_for(test, viewer, WINDOW_SECONDS)


def check_outcome(test, case, side, status, stdout, stderr):
    test.assertEqual(stderr, "", "standard error stays empty")
    for line in case.get("report", []):
        test.assertIn(line, stdout)
    expected = case.get("fatal")
    if expected is None:
        test.assertEqual(status, 0, stdout)
        test.assertNotIn("Fatal error", stdout)
        return
    expected = fill(expected, side)
    test.assertEqual(status, 1, stdout)
    test.assertTrue(stdout.endswith(expected), "stdout ends with %r:\n%s" % (expected, stdout))
    test.assertEqual(stdout.count("Fatal error"), 1)


def add_cases(run, name):
    """A test for each case and viewer; the cases that type the prefix at
    the viewer's prompt are the viewers' own, with nothing for info."""
    for case in CASES:
        if run is run_info_case and case.get("stdin"):
            continue
        for program in SIDES:
            def test(self, case=case, program=program):
                run(self, case, program)
            setattr(HostileFiles, name % (program, case["name"]), test)


def run_mesh_case(test, name, data, reason):
    with tempfile.TemporaryDirectory(prefix="hostile-mesh-") as folder:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        for command in (["convert", path, os.path.join(folder, "out.ply")], ["info", path]):
            try:
                done = subprocess.run([PROGRAMS["xyzkit"], *command], capture_output=True,
                                      timeout=FATAL_SECONDS)
            except subprocess.TimeoutExpired:
                test.fail("xyzkit %s did not end in %d s" % (command[0], FATAL_SECONDS))
            test.assertGreaterEqual(done.returncode, 0, "no signal")
            if reason is None:
                # convert reports on standard error; info tells what the
                # file holds and the verdicts of render, html and view.
                if command[0] == "convert":
                    test.assertEqual(done.returncode, 0, done.stderr)
                else:
                    test.assertEqual(done.stderr, b"")
                continue
            verb = "convert" if command[0] == "convert" else "read"
            test.assertEqual((done.returncode, done.stderr.decode()),
                             (1, "xyzkit: cannot %s %s: %s\n" % (verb, path, reason)))
            test.assertEqual(os.listdir(folder), [name], "nothing written")


def add_mesh_cases():
    for name, data, reason in MESH_CASES:
        def test(self, name=name, data=data, reason=reason):
            run_mesh_case(self, name, data, reason)
        setattr(HostileFiles, "test_mesh_" + name.replace(".", "_"), test)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--meshspin")
    parser.add_argument("--wirespin")
    parser.add_argument("--close-window")
    parser.add_argument("--xyzkit", help="instead of the viewers, runs xyzkit info")
    args, rest = parser.parse_known_args()
    if args.xyzkit:
        PROGRAMS["xyzkit"] = os.path.abspath(args.xyzkit)
        add_cases(run_info_case, "test_info_%s_%s")
        add_mesh_cases()
    elif args.meshspin and args.wirespin and args.close_window:
        PROGRAMS["meshspin"] = os.path.abspath(args.meshspin)
        PROGRAMS["wirespin"] = os.path.abspath(args.wirespin)
        PROGRAMS["close_window"] = os.path.abspath(args.close_window)
        add_cases(run_case, "test_%s_%s")
    else:
        parser.error("give --xyzkit, or --meshspin, --wirespin and --close-window")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
