"""Every refusal of the OBJ and STL readers, each with the file of the
fuzzers' seed corpus (tests/fuzz/corpus) that gives it, so that the
corpus keeps reaching every one of them.

Not listed, as no test file can reach them: the limits of a mesh's int
counts (more than 2,147,483,647 points or references, a binary STL of
more than 715,827,882 triangles, which takes a 35 GB file).

Run with MESH_DUMP set to tests/tools' mesh_dump."""

import os
import subprocess
import unittest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")

REFUSALS = [
    ("obj", "too_few_numbers", 1, "point 1 has 2 numbers, and a point needs x y z"),
    ("obj", "not_a_number", 1, 'point 1: "x" is not a number'),
    ("obj", "coordinate_not_finite", 1, "point 1 has a coordinate that is not finite"),
    ("obj", "w_or_colour_not_finite", 1, "point 1 has a w or colour that is not finite"),
    ("obj", "colour_not_finite", 1, "point 1 has a colour that is not finite"),
    ("obj", "number_count", 1,
     "point 1 has a number count other than 3, 4 (x y z w) or 6 (x y z r g b)"),
    ("obj", "reference_out_of_range", 5,
     "face 1 corner 3 refers to point 5, and there are 4 points before it"),
    ("obj", "reference_negative_far", 5,
     "face 1 corner 3 refers to point -5, and there are 4 points before it"),
    ("obj", "reference_before_points", 1,
     "face 1 corner 1 refers to point 1, and there are 0 points before it"),
    ("obj", "reference_huge", 5,
     "face 1 corner 3 refers to point 99999999999999999999, and there are 4 points before it"),
    ("obj", "reference_zero", 5,
     "face 1 corner 1 refers to point 0, and references count from 1 (or back from -1)"),
    ("obj", "reference_malformed", 5, 'face 1 corner 3: "3/x" is not a point reference'),
    ("obj", "face_two_corners", 5, "face 1 has 2 corners, and a face needs 3"),
    ("obj", "polyline_malformed", 5, 'polyline 1 point 2: "2/x" is not a point reference'),
    ("obj", "points_malformed", 5, 'points statement 1 point 2: "-" is not a point reference'),
    ("obj", "polyline_one_point", 5, "polyline 1 has 1 point, and a polyline needs 2"),
    ("obj", "polyline_out_of_range", 5,
     "polyline 1 point 2 refers to point 9, and there are 4 points before it"),
    ("obj", "points_out_of_range", 5,
     "points statement 1 point 1 refers to point 7, and there are 4 points before it"),
    ("obj", "no_statement", 2, 'the line holds no OBJ statement: it starts with "\\x01\\x02"'),
    ("stl", "too_short", 0, 'the file has 1 byte, too few for a binary STL (84 at least), '
     'and does not start with "solid"'),
    ("stl", "binary_short", 0,
     "at byte 80: the header counts 2 triangles, which need 184 bytes, and the file has 183"),
    ("stl", "binary_count_lies", 0,
     "at byte 80: the header counts 5 triangles, which need 334 bytes, and the file has 184"),
    ("stl", "ascii_nul", 0, "at byte 80: the header counts 538,976,288 triangles, which need "
     "26,948,814,484 bytes, and the file has 109"),
    ("stl", "ascii_after_solid", 3, 'after a solid: expected "solid", found "garbage"'),
    ("stl", "ascii_end_inside_solid", 9,
     'expected "facet" or "endsolid", found the end of the file'),
    ("stl", "ascii_no_facet", 2, 'expected "facet" or "endsolid", found "vertex"'),
    ("stl", "ascii_no_normal", 2, 'facet 1: expected "normal", found "nor"'),
    ("stl", "ascii_not_a_number", 2, 'facet 1 normal: expected a number, found "x"'),
    ("stl", "ascii_not_finite", 4, "facet 1 vertex 1 has a coordinate that is not finite"),
    ("stl", "ascii_four_vertices", 7,
     "facet 1 has more than 3 vertices, and STL facets are triangles"),
    ("stl", "ascii_two_vertices", 6, 'facet 1 vertex 3: expected "vertex", found "endloop"'),
]


class refusals(unittest.TestCase):
    def test_each_refusal_comes_from_its_corpus_file(self):
        for kind, name, line, reason in REFUSALS:
            with self.subTest(name=name):
                path = os.path.join(CORPUS, kind + "_file", name)
                run = subprocess.run([MESH_DUMP, kind, path], capture_output=True, timeout=30)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout.decode(), "refused line %d: %s\n" % (line, reason))

    def test_the_other_corpus_files_are_read(self):
        listed = {(kind, name) for kind, name, _, _ in REFUSALS}
        for kind in ("obj", "stl"):
            folder = os.path.join(CORPUS, kind + "_file")
            for name in sorted(os.listdir(folder)):
                if (kind, name) in listed or name.startswith(("crash-", "timeout-")):
                    continue
                run = subprocess.run([MESH_DUMP, kind, os.path.join(folder, name)],
                                     capture_output=True, timeout=30)
                if run.returncode != 0:
                    # A file the fuzzer kept: its refusal must be one listed.
                    message = run.stdout.decode()
                    self.assertTrue(message.startswith("refused line "), name)
                    self.assertTrue(any(self.same_kind(message, r) for r in REFUSALS
                                        if r[0] == kind), "%s: %s" % (name, message))

    @staticmethod
    def same_kind(message, refusal):
        """The message is of the listed one's form: the same words, other
        numbers, quoted text, statement (face, polyline, points) or place
        in a facet (normal, vertex)."""
        import re

        def shape(text):
            text = text.split(": ", 1)[1]
            text = re.sub(r'"[^"]*"|the end of the file', "Q", text)
            text = re.sub(r"[-+]?[0-9][0-9,]*", "#", text)
            text = re.sub(r"(face|polyline|points statement) # (corner|point) #", "ITEM", text)
            return re.sub(r"facet # (normal|vertex #)", "FACET PART", text)

        return shape(message.strip()) == shape("refused line %d: %s" % (refusal[2], refusal[3]))


if __name__ == "__main__":
    unittest.main()
