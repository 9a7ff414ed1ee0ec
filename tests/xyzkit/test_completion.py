"""The bash completion of xyzkit, sourced into bash and asked as bash asks
it: COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY read."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.environ.get("REPO", "../.."), "xyzkit", "commands", "xyzkit.bash")

ASK = r'''
source "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_xyzkit
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
'''


def complete(words, cwd):
    done = subprocess.run(["bash", "-c", ASK, "ask", SCRIPT] + words, cwd=cwd,
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 0 and done.stderr == "", done
    return [w for w in done.stdout.split("\n") if w]


class Completion(unittest.TestCase):
    CASES = [
        (["xyzkit", ""], ["--help", "--version", "convert", "html", "info", "print", "render",
                          "view"]),
        (["xyzkit", "html", "--s"], ["--size", "--speed", "--still", "--style"]),
        (["xyzkit", "html", "--speed", ""], []),
        (["xyzkit", "in"], ["info"]),
        (["xyzkit", "info", "--"], ["--", "--columns", "--faces", "--help", "--json", "--lines"]),
        (["xyzkit", "convert", "--col"], ["--columns"]),
        (["xyzkit", "print", "--columns", ""], ["xyz", "xyzrgb"]),
        # --columns takes a value: the word after it is not a prefix
        (["xyzkit", "render", "--columns", "xyz", "k"], ["knot"]),
        (["xyzkit", "print", "--f"], ["--faces"]),
        (["xyzkit", "render", "--st"], ["--style"]),
        (["xyzkit", "render", "--style", ""], ["shaded", "viewer"]),
        (["xyzkit", "render", "--turn", "y"], ["y"]),
        (["xyzkit", "render", "--up", "+"], ["+x", "+y", "+z"]),
        (["xyzkit", "render", "--color-by", ""], ["file", "x", "y", "z"]),
        (["xyzkit", "render", "--background", ""], []),
        (["xyzkit", "html", "--style", ""], ["shaded", "viewer"]),
        (["xyzkit", "html", "--color-by", ""], ["file", "x", "y", "z"]),
        (["xyzkit", "html", "--background", ""], []),
        (["xyzkit", "html", "--co"], ["--color", "--color-by", "--columns"]),
        (["xyzkit", "html", "--up", "-"], ["-x", "-y", "-z"]),
        (["xyzkit", "html", "--azimuth", ""], []),
        (["xyzkit", "html", "--zoom", "2", "c"], ["cube", "cube.off"]),
        (["xyzkit", "render", "--el"], ["--elevation"]),
        (["xyzkit", "render", "--frames", ""], []),
        # info: the prefixes (point files without .xyz, their index files
        # not offered), folders, and any other file, as convert reads them
        (["xyzkit", "info", "cube"], ["cube", "cube.off"]),
        (["xyzkit", "info", "s"], ["scene.glb", "spider.obj", "sub/"]),
        (["xyzkit", "info", "cube", "k"], ["knot"]),
        (["xyzkit", "info", "knot", "b"], ["bunny.ply"]),
        (["xyzkit", "info", "--lines", "p"], ["page.html", "part.stl"]),
        (["xyzkit", "info", "sub/"], ["sub/inner", "sub/tet.off"]),
        # print: the prefix or any other file, as info takes them, once
        (["xyzkit", "print", ""], ["-odd", "bunny.ply", "cube", "cube.off", "knot", "notes.txt",
                                   "old.png", "page.html", "part.stl", "scene.glb",
                                   "spider.obj", "sub/", "turn.gif"]),
        (["xyzkit", "print", "s"], ["scene.glb", "spider.obj", "sub/"]),
        # html: the prefix or any file render reads
        (["xyzkit", "html", "c"], ["cube", "cube.off"]),
        (["xyzkit", "html", "b"], ["bunny.ply"]),
        (["xyzkit", "html", "--still", "s"], ["scene.glb", "spider.obj", "sub/"]),
        (["xyzkit", "print", "cube", ""], []),
        # after --, a word starting with - is a prefix
        (["xyzkit", "info", "--", "-"], ["-odd"]),
        # render: the prefix or a file convert reads, then the picture, an
        # option's value skipped
        (["xyzkit", "render", "--size", "9x9", "c"], ["cube", "cube.off"]),
        (["xyzkit", "render", "sp"], ["spider.obj"]),
        (["xyzkit", "render", "spider.obj", ""], ["old.png", "sub/", "turn.gif"]),
        (["xyzkit", "render", "cube", ""], ["old.png", "sub/", "turn.gif"]),
        (["xyzkit", "render", "cube", "old.png", ""], []),
        (["xyzkit", "html", "--still", "cube", ""], ["page.html", "sub/"]),
        # convert and view: any file, whole names, options with values skipped
        (["xyzkit", "convert", "--a"], ["--ascii"]),
        (["xyzkit", "view", "--l"], ["--lines"]),
        (["xyzkit", "convert", "--time-limit", ""], []),
        (["xyzkit", "convert", "n"], ["notes.txt"]),
        (["xyzkit", "convert", "--max-count", "9", "cube.xyz", "o"], ["old.png"]),
        (["xyzkit", "convert", "cube.xyz", "old.png", ""], []),
        (["xyzkit", "view", "cube."], ["cube.off", "cube.xyz", "cube.xyzf"]),
        (["xyzkit", "view", "cube.xyz", ""], []),
    ]

    def test_words_and_files(self):
        folder = tempfile.mkdtemp(prefix="xyzkit-completion-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in ["cube.xyz", "cube.xyzf", "knot.xyz", "-odd.xyz", "old.png", "turn.gif",
                     "page.html", "notes.txt", "sub/inner.xyz", "sub/inner.xyzl", "sub/tet.off",
                     "cube.off", "spider.obj", "bunny.ply", "part.stl", "scene.glb"]:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            open(os.path.join(folder, name), "w").close()
        for words, expected in self.CASES:
            with self.subTest(words=words):
                self.assertEqual(complete(words, folder), expected)


if __name__ == "__main__":
    unittest.main()
