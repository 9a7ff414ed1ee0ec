"""A command line that helps, end to end: a mistyped subcommand or option
named as what it is with the nearest known one, choices taken in any case,
values that look like options kept as values, and the bash completion
offering every option each subcommand's --help lists."""

import os
import re
import shutil
import tempfile
import unittest

from test_completion import complete
from xyzkit_run import xyzkit

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")
TORUS = os.path.join(SAMPLES, "torus")
RUN_HELP = "Run with --help for more information."


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-command-line-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class Mistakes(Folder):
    # the arguments, and the first line of standard error
    CASES = [
        (["rendr", "p", "p.png"], "Unknown subcommand rendr; did you mean render?"),
        (["Info", "p"], "Unknown subcommand Info; did you mean info?"),
        (["convrt", "a", "b"], "Unknown subcommand convrt; did you mean convert?"),
        (["veiw", "p"], "Unknown subcommand veiw; did you mean view?"),
        (["htm", "p", "p.html"], "Unknown subcommand htm; did you mean html?"),
        (["paint", "p"], "Unknown subcommand paint; did you mean print?"),
        (["bogus", "p"], "Unknown subcommand bogus: the subcommands are render, info, print, "
                         "convert, view and html"),
        (["--verbose", "info", "p"], "Unknown option --verbose"),
        # the option is named before its value can be taken for OUT
        (["render", TORUS, "OUT.png", "--angle", "30,0,0"],
         "Unknown option --angle; did you mean --angles?"),
        (["render", "--angle=30,0,0", TORUS, "OUT.png"],
         "Unknown option --angle; did you mean --angles?"),
        (["render", "--stlye", "shaded", TORUS, "OUT.png"],
         "Unknown option --stlye; did you mean --style?"),
        (["render", "--fram", "3", TORUS, "OUT.gif"],
         "Unknown option --fram; did you mean --frames?"),
        (["render", "--bogus", TORUS, "OUT.png"], "Unknown option --bogus"),
        (["info", "--jsn", "p"], "Unknown option --jsn; did you mean --json?"),
        (["print", "--face", "p"], "Unknown option --face; did you mean --faces?"),
        (["convert", "--triangulat", "a", "b"],
         "Unknown option --triangulat; did you mean --triangulate?"),
        (["view", "--colums", "xyz", "p"], "Unknown option --colums; did you mean --columns?"),
        (["info", "-j", "p"], "Unknown option -j"),
        (["info", "--columns", "rgb", "p"], "--columns: rgb is not one of xyz, xyzrgb"),
        # a word in place of a word, never the number behind it
        (["render", TORUS, "OUT.png", "--style", "fancy"],
         "--style: fancy is not one of viewer, shaded"),
        (["render", TORUS, "OUT.png", "--style", "1"], "--style: 1 is not one of viewer, shaded"),
        (["html", TORUS, "OUT.html", "--style", "0"], "--style: 0 is not one of viewer, shaded"),
        (["render", TORUS, "OUT.gif", "--turn", "2"], "--turn: 2 is not one of x, y, z"),
        (["render", TORUS, "OUT.png", "--color-by", "4"],
         "--color-by: 4 is not one of x, y, z, file"),
        (["html", TORUS, "OUT.html", "--color-by", "w"],
         "--color-by: w is not one of x, y, z, file"),
        (["render", TORUS, "OUT.png", "--up", "y"],
         "--up: y is not one of +x, -x, +y, -y, +z, -z"),
        (["print", "--columns", "1", "p"], "--columns: 1 is not one of xyz, xyzrgb"),
        (["convert", "--columns", "", "a", "b"], "--columns:  is not one of xyz, xyzrgb"),
        (["view", "--columns", "xyzrgba", "p"], "--columns: xyzrgba is not one of xyz, xyzrgb"),
    ]

    def test_usage_errors_name_the_word(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                argv = [a.replace("OUT", self.path("out")) for a in args]
                done = xyzkit(*argv, cwd=self.folder)
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertEqual(done.stderr, message + "\n" + RUN_HELP + "\n")
                self.assertEqual(os.listdir(self.folder), [])

    def test_words_that_look_like_options_but_are_arguments(self):
        os.mkdir(self.path("-odd"))
        # after --, and as the value of an option
        done = xyzkit("info", "--", "-odd", cwd=self.folder)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertTrue(done.stdout.startswith("-odd:\n  points: not read from -odd.xyz\n"))
        done = xyzkit("render", "--angles", "-60,0,30", TORUS, self.path("a.png"))
        self.assertEqual((done.returncode, done.stderr), (0, ""))


class AnyCase(Folder):
    def file_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def render(self, name, *options):
        done = xyzkit("render", *options, TORUS, self.path(name))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        return self.file_bytes(name)

    def test_choices_are_taken_in_any_case(self):
        self.assertTrue(self.render("a.png", "--style", "Shaded")
                        == self.render("b.png", "--style", "shaded"))
        turned_y = self.render("y.gif", "--turn", "Y", "--frames", "2")
        self.assertTrue(turned_y == self.render("c.gif", "--turn", "y", "--frames", "2"))
        # the choice named, not another: a turn about y is not the one about z
        self.assertFalse(turned_y == self.render("z.gif", "--frames", "2"))


class HelpShowsTheWords(unittest.TestCase):
    # the subcommand, and the start of each help line of an option of words
    CASES = [
        ("render", ["--style viewer|shaded ", "--turn x|y|z ", "--color-by x|y|z|file ",
                    "--up +x|-x|+y|-y|+z|-z ", "--columns xyz|xyzrgb "]),
        ("html", ["--style viewer|shaded ", "--color-by x|y|z|file "]),
        ("info", ["--columns xyz|xyzrgb "]),
        ("print", ["--columns xyz|xyzrgb "]),
        ("convert", ["--columns xyz|xyzrgb "]),
        ("view", ["--columns xyz|xyzrgb "]),
    ]

    def test_each_subcommand(self):
        for command, starts in self.CASES:
            with self.subTest(command):
                done = xyzkit(command, "--help")
                self.assertEqual(done.returncode, 0)
                lines = [line.strip() for line in done.stdout.splitlines()]
                for start in starts:
                    self.assertTrue(any(line.startswith(start) for line in lines), start)
                self.assertNotIn("ENUM", done.stdout)
                self.assertNotIn("value in", done.stdout)


class FileNames(Folder):
    def test_a_prefix_given_as_a_file_of_the_set(self):
        for args, name in [(["info"], "cube.xyz"), (["info", "--faces"], "cube.xyzf"),
                           (["print"], "knot.xyzl")]:
            with self.subTest(name):
                bare = xyzkit(*args, name.split(".")[0], cwd=SAMPLES)
                named = xyzkit(*args, name, cwd=SAMPLES)
                self.assertEqual((named.returncode, named.stdout, named.stderr),
                                 (bare.returncode, bare.stdout, bare.stderr))
                self.assertEqual(bare.returncode, 0, bare.stderr)
        pictures = []
        for k, name in enumerate([TORUS, TORUS + ".xyz"]):
            out = self.path("%d.png" % k)
            self.assertEqual(xyzkit("render", name, out).returncode, 0)
            with open(out, "rb") as f:
                pictures.append(f.read())
        self.assertTrue(pictures[0] == pictures[1])

    def test_a_prefix_whose_points_file_exists_is_kept(self):
        with open(self.path("odd.xyz.xyz"), "w", encoding="utf-8") as out:
            out.write("0 0 0\n")
        done = xyzkit("info", "--faces", "odd.xyz", cwd=self.folder)
        self.assertTrue(done.stdout.startswith("odd.xyz:\n  points: 1 in odd.xyz.xyz\n"),
                        done.stdout)


def options_in_help(command):
    done = xyzkit(command, "--help")
    assert done.returncode == 0, done
    names = set(re.findall(r"^\s+(?:-\w,)?(--[\w-]+)", done.stdout, re.M))
    return names


class CompletionKnowsEveryOption(unittest.TestCase):
    def test_each_subcommand(self):
        folder = tempfile.mkdtemp(prefix="xyzkit-command-line-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for command in ["render", "info", "print", "convert", "view"]:
            with self.subTest(command):
                offered = set(complete(["xyzkit", command, "--"], folder)) - {"--"}
                self.assertEqual(offered, options_in_help(command))


if __name__ == "__main__":
    unittest.main()
