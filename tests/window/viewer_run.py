"""Runs a viewer in the X server named by $DISPLAY, optionally under
apitrace, drives its window with xdotool and reads back the recorded GL
calls.  The test modules of this folder share these helpers.

The programs come from the environment: MESHSPIN, WIRESPIN and
CLOSE_WINDOW hold the paths of the built executables."""

import contextlib
import io
import os
import pickle
import re
import signal
import struct
import subprocess
import time

MESHSPIN = os.environ.get("MESHSPIN", "meshspin")
WIRESPIN = os.environ.get("WIRESPIN", "wirespin")
CLOSE_WINDOW = os.environ.get("CLOSE_WINDOW", "close_window")

# How long a window may take to appear, or a viewer to end after a close.
WAIT_SECONDS = 30


def f32(value):
    """The single-precision float nearest to the double value."""
    return struct.unpack("f", struct.pack("f", value))[0]


def normalised(points, factor):
    """The points as the viewers centre and scale them: the bounding box
    centred on the origin, divided by the largest half-range times factor
    (1 for the faces viewer, the square root of 3 for the lines viewer)."""
    lows = [min(p[k] for p in points) for k in range(3)]
    highs = [max(p[k] for p in points) for k in range(3)]
    scale = 0.0
    for k in range(3):
        scale = max(scale, (highs[k] - lows[k]) / 2.0)
    scale = scale * factor
    centre = [(lows[k] + highs[k]) / 2.0 for k in range(3)]
    return [tuple((p[k] - centre[k]) / scale for k in range(3)) for p in points]


def write_data(folder, prefix, suffix, points, index_lines):
    """Writes PREFIX.xyz and PREFIX+suffix (".xyzf" or ".xyzl") in folder;
    index_lines are the text lines of the index file, without line feeds."""
    with open(os.path.join(folder, prefix + ".xyz"), "w") as out:
        for p in points:
            out.write("%r %r %r\n" % p)
    with open(os.path.join(folder, prefix + suffix), "w") as out:
        for line in index_lines:
            out.write(line + "\n")


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                          capture_output=True, text=True,
                          timeout=WAIT_SECONDS).stdout


@contextlib.contextmanager
def running(program, prefix, folder, trace=None):
    """Starts program on prefix in folder, under apitrace when a trace file
    is named, with its report in folder/report-PREFIX.txt; yields the
    process, and ends it (and what it started) if it is still running when
    the block is left."""
    command = [program, prefix]
    if trace is not None:
        command = ["apitrace", "trace", "-o", trace] + command
    report = os.path.join(folder, "report-%s.txt" % prefix.replace("/", "_"))
    with open(report, "w") as out:
        process = subprocess.Popen(command, cwd=folder, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
    process.report = report
    try:
        yield process
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def find_window(title, process):
    """The id of the window whose name is exactly title, once it is shown;
    fails at once, with the viewer's report, if the viewer ends first."""
    return find_window_matching("^" + re.sub(r"([][.*+?(){}|^$\\])", r"\\\1", title) + "$",
                                process)


def find_window_matching(pattern, process):
    """find_window for a name matching the extended regular expression."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               capture_output=True, text=True, timeout=WAIT_SECONDS)
        if found.stdout.split():
            return found.stdout.split()[0]
        if process.poll() is not None:
            with open(process.report) as report:
                raise RuntimeError("the viewer ended with status %d before its window "
                                   "showed:\n%s" % (process.returncode, report.read()))
        time.sleep(0.05)
    raise RuntimeError("no window named %r within %d seconds" % (pattern, WAIT_SECONDS))


def window_name(window):
    return xdotool("getwindowname", window).rstrip("\n")


def window_geometry(window):
    """(x, y, width, height) of the window."""
    values = dict(line.split("=", 1)
                  for line in xdotool("getwindowgeometry", "--shell", window).split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def click(window, button, x=250, y=250):
    xdotool("mousemove", "--window", window, x, y, "click", button)


def close(process, window):
    """Asks the window to close and returns the viewer's exit status."""
    subprocess.run([CLOSE_WINDOW, window], check=True, timeout=WAIT_SECONDS)
    return process.wait(timeout=WAIT_SECONDS)


def pause(seconds):
    time.sleep(seconds)


class _TraceLoader(pickle.Unpickler):
    # apitrace pickles pointers as its own int subclass.
    def find_class(self, module, name):
        if name == "Pointer":
            return int
        raise pickle.UnpicklingError("unexpected class %s.%s" % (module, name))


def _plain(value):
    if isinstance(value, list):
        return tuple(_plain(v) for v in value)
    if isinstance(value, tuple):
        # a bit mask, as a tuple of flag names in no fixed order
        return tuple(sorted(value))
    return value


def gl_calls(trace, last=None):
    """The calls of a complete trace (up to call number last, if given) as
    (name, args) pairs, args a tuple of plain values.  Calls apitrace made
    up itself and GLX calls other than the buffer swap are left out."""
    command = ["apitrace", "pickle", "-s"]
    if last is not None:
        command.append("--calls=0-%d" % last)
    dumped = subprocess.run(command + [trace], check=True, capture_output=True).stdout
    calls = []
    loader = _TraceLoader(io.BytesIO(dumped))
    while True:
        try:
            number, name, args, _result, flags = loader.load()
        except EOFError:
            return calls
        if flags & 1:
            continue
        if name.startswith("glX") and name != "glXSwapBuffers":
            continue
        calls.append((name, tuple(_plain(v) for _n, v in args)))


def frames(calls):
    """The frames of a run: the calls from each glClear up to the buffer
    swap that ends it (the swap left out), in order."""
    result = []
    current = None
    for call in calls:
        if call[0] == "glClear":
            current = []
        if current is None:
            continue
        if call[0] == "glXSwapBuffers":
            result.append(current)
            current = None
        else:
            current.append(call)
    return result


def set_up_calls(calls):
    """The calls before the first frame."""
    for at, call in enumerate(calls):
        if call[0] == "glClear":
            return calls[:at]
    return list(calls)


def angles(frame):
    """theta of a frame: the angles of its three glRotatef calls."""
    return tuple(args[0] for name, args in frame if name == "glRotatef")


def reshapes(calls):
    """Each glViewport with the four calls after it, as the program's
    reshape callback makes them."""
    return [calls[at:at + 5] for at, call in enumerate(calls) if call[0] == "glViewport"]


def screenshot(path):
    """The whole screen as (width, height, rgb bytes), taken with
    ImageMagick's import into a binary PPM file."""
    subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:" + path], check=True,
                   timeout=WAIT_SECONDS)
    with open(path, "rb") as image:
        data = image.read()
    # The header ends with a single white-space byte before the samples.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        raise ValueError("not an 8-bit binary PPM file: %s" % path)
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, data[header.end():header.end() + width * height * 3]


def pixel(image, column, row):
    width, _height, rgb = image
    at = (row * width + column) * 3
    return tuple(rgb[at:at + 3])
