"""The processes xyzkit starts, end to end: the import's child and the
viewer die with xyzkit however it ends, the import's child holds a limit
of processor time of its own, and when the child ends by itself, how it
ended is the reason given.

XYZKIT and MESHSPIN name the built programs, XYZKIT_SANITIZED is 1 in the
sanitizer build.  Runs in an X server (the viewer case opens a window)."""

import os
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

XYZKIT = os.environ["XYZKIT"]
MESHSPIN = os.environ["MESHSPIN"]
SANITIZED = os.environ.get("XYZKIT_SANITIZED") == "1"
WAIT_SECONDS = 30
MARK = "XYZKIT_TEST_MARK"


def marked(mark):
    """The processes whose environment holds our mark, as pid: ppid."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if f"{MARK}={mark}".encode() not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue  # gone, or not ours
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z":
            found[int(name)] = int(fields[1])
    return found


def wait_for(condition, seconds=WAIT_SECONDS):
    """The first true value of condition() within the time, or None."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def executable(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return ""


def is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2:].split()[0] == "Z"


class Children(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        # An SMD file whose nodes section never ends: assimp's importer
        # (a child of xyzkit, the library reading no SMD) loops on it for
        # ever at the end of the file, spending processor time.
        self.hang = self.path("hang.smd")
        with open(self.hang, "w") as f:
            f.write("version 1\nnodes\n")
        with open(self.path("tetra.obj"), "w") as f:
            f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n")

    def path(self, name):
        return os.path.join(self.work.name, name)

    def start(self, *args):
        """xyzkit ARGS in a session of its own, as `setsid xyzkit ... &`,
        its processes marked; the mark is returned with it."""
        mark = uuid.uuid4().hex
        env = dict(os.environ, TMPDIR=self.work.name, **{MARK: mark})
        err = tempfile.TemporaryFile("w+")
        process = subprocess.Popen([XYZKIT, *args], cwd=self.work.name, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=err, start_new_session=True)
        process.err = err
        self.addCleanup(self.end, process, mark)
        return process, mark

    @staticmethod
    def end(process, mark):
        for pid in marked(mark):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()
        process.err.close()

    @staticmethod
    def stderr(process):
        process.err.seek(0)
        return process.err.read()

    def child_of(self, process, mark, program=XYZKIT):
        """The pid of the child that process started, running program."""
        child = wait_for(lambda: next((pid for pid, ppid in marked(mark).items()
                                       if ppid == process.pid and executable(pid) == program),
                                      None))
        self.assertIsNotNone(child, f"no child of {process.args} running {program}")
        return child

    def assertAllGone(self, mark):
        left = wait_for(lambda: not marked(mark), 10)
        self.assertTrue(left, f"left running: {marked(mark)}")

    def test_children_die_with_xyzkit(self):
        # command, program of the child, signal sent to xyzkit alone
        cases = [(["convert", self.hang, self.path("o")], XYZKIT, sig)
                 for sig in (signal.SIGTERM, signal.SIGKILL)]
        cases += [(["view", self.hang], XYZKIT, sig) for sig in (signal.SIGTERM, signal.SIGKILL)]
        cases.append((["view", "tetra.obj"], MESHSPIN, signal.SIGKILL))
        for args, program, sig in cases:
            with self.subTest(args=args, signal=sig.name):
                process, mark = self.start(*args)
                self.child_of(process, mark, program)
                time.sleep(0.3)
                process.send_signal(sig)
                self.assertEqual(process.wait(timeout=WAIT_SECONDS), -sig)
                self.assertAllGone(mark)

    def test_how_the_child_ended_is_the_reason(self):
        crash = "the importer crashed (signal 11, Segmentation fault)"
        if SANITIZED:
            # AddressSanitizer takes the signal, reports and exits.
            crash = "the importer failed (exit status 1)"
        cases = [
            (signal.SIGSEGV, crash),
            (signal.SIGKILL, "the importer was killed (signal 9, Killed)"),
            (signal.SIGTERM, "the importer was killed (signal 15, Terminated)"),
        ]
        for sig, reason in cases:
            with self.subTest(signal=sig.name):
                process, mark = self.start("convert", self.hang, self.path("o"))
                os.kill(self.child_of(process, mark), sig)
                self.assertEqual(process.wait(timeout=WAIT_SECONDS), 1)
                self.assertEqual(self.stderr(process),
                                 f"xyzkit: cannot convert {self.hang}: {reason}\n")
                self.assertEqual(sorted(os.listdir(self.work.name)), ["hang.smd", "tetra.obj"])
                self.assertAllGone(mark)

    def test_child_holds_a_processor_time_limit_of_its_own(self):
        # xyzkit stopped cannot keep its watch: the child's own limit, a
        # little above the time limit, ends it.
        process, mark = self.start("convert", self.hang, self.path("o"), "--time-limit", "1")
        child = self.child_of(process, mark)
        process.send_signal(signal.SIGSTOP)
        try:
            self.assertTrue(wait_for(lambda: is_zombie(child), 60), "the child ran on")
        finally:
            process.send_signal(signal.SIGCONT)
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), 1)
        self.assertEqual(self.stderr(process),
                         f"xyzkit: cannot convert {self.hang}: "
                         "the import took longer than the limit of 1 s\n")


if __name__ == "__main__":
    unittest.main()
