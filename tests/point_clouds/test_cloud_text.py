"""The library's readers and writers of the text clouds Open3D writes
(.xyzn, .xyzrgb, .pts) against Open3D itself: files Open3D writes are read
by cloud_dump (tests/tools) equal, value for value, to what Open3D reads
of them (and to Python's float() of each coordinate's text); files the
library writes are read by Open3D equal to ours; each refusal has its
broken file.

Run with CLOUD_DUMP and XYZKIT set, under Debian's python3."""

import os
import unittest

import numpy
import open3d

from cloud_support import CloudFolder, dump, need_programs, xyzkit


def o3d_cloud(n=30, seed=11):
    rng = numpy.random.default_rng(seed)
    cloud = open3d.geometry.PointCloud()
    cloud.points = open3d.utility.Vector3dVector(rng.normal(size=(n, 3)) * [1e3, 1, 1e-3])
    cloud.colors = open3d.utility.Vector3dVector(rng.random((n, 3)))
    cloud.normals = open3d.utility.Vector3dVector(rng.normal(size=(n, 3)))
    return cloud


def text_points(path, skip=0):
    """float() of the first three words of each line."""
    lines = open(path).read().split("\n")[skip:]
    return [tuple(float(w) for w in line.split()[:3]) for line in lines if line.strip()]


class TextClouds(CloudFolder):
    def test_open3d_files_read_as_open3d_reads_them(self):
        cloud = o3d_cloud()
        for kind, dropped in (("xyzn", {}), ("xyzrgb", {}),
                              ("pts", {"intensity": 30})):
            with self.subTest(kind=kind):
                p = self.path("o3d." + kind)
                self.assertTrue(open3d.io.write_point_cloud(p, cloud))
                theirs = open3d.io.read_point_cloud(p)
                ours = dump(kind, p)
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                points = [tuple(v) for v in numpy.asarray(theirs.points)]
                self.assertEqual(ours["points"], points)
                self.assertEqual(ours["points"], text_points(p, skip=kind == "pts"))
                self.assertEqual(ours["dropped"], dropped)
                normals = [tuple(v) for v in numpy.asarray(theirs.normals)]
                self.assertEqual(ours["normals"], normals if kind == "xyzn" else [])
                colours = [tuple(c) for c in numpy.asarray(theirs.colors)]
                if kind == "xyzrgb":
                    self.assertEqual((ours["colour_kind"], ours["colours"]), ("reals", colours))
                elif kind == "pts":
                    self.assertEqual(ours["colour_kind"], "bytes")
                    self.assertEqual([tuple(v / 255.0 for v in c) for c in ours["colours"]],
                                     colours)
                else:
                    self.assertEqual(ours["colours"], [])

    def test_written_files_read_by_open3d(self):
        src = self.path("src.xyzrgb")
        open3d.io.write_point_cloud(src, o3d_cloud())
        ours = dump("xyzrgb", src)
        for kind in ("xyzn", "xyzrgb", "pts"):
            with self.subTest(kind=kind):
                out = self.path("ours." + kind)
                self.assertEqual(dump("xyzrgb", src, out)["status"], 0)
                theirs = open3d.io.read_point_cloud(out)
                self.assertEqual([tuple(v) for v in numpy.asarray(theirs.points)],
                                 ours["points"])
                colours = [tuple(c) for c in numpy.asarray(theirs.colors)]
                if kind == "xyzrgb":
                    self.assertEqual(colours, ours["colours"])
                elif kind == "pts":
                    self.assertEqual(colours, [tuple(round(v * 255) / 255.0 for v in c)
                                               for c in ours["colours"]])
                # And the library reads its own file back the same.
                again = dump(kind, out)
                self.assertEqual(again["points"], ours["points"])

    def test_pts_shapes(self):
        cases = [
            ("x y z", b"2\n1 2 3\n4 5 6\n", dict(colour_kind="none", dropped={})),
            ("x y z and an intensity", b"1\n1 2 3 -7\n", dict(dropped={"intensity": 1})),
            ("x y z r g b", b"1\n1 2 3 10 20 30\n",
             dict(colours=[(10.0, 20.0, 30.0)], dropped={})),
            ("blank lines between", b"\n2\n\n1 2 3\n\n4 5 6\n", dict(count=2)),
        ]
        for name, data, want in cases:
            with self.subTest(name):
                ours = dump("pts", self.path("s.pts", data))
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                for key, value in want.items():
                    self.assertEqual(ours[key], value, key)

    def test_broken_files_refused_with_their_reason(self):
        cases = [
            ("xyzn", b"1 2 3 0 0\n", "line 1: point 0 has 5 values, not 6"),
            ("xyzn", b"1 2 3 0 0 1 9\n", "line 1: point 0 has more than 6 values"),
            ("xyzrgb", b"1 2 3 0 0 1\n1 2 x 0 0 1\n", "line 2: point 1 value 3 is not a number"),
            ("xyzrgb", b"1 2 3 0 2 1\n", "line 1: point 0 has a colour 2 outside 0 to 1"),
            ("xyzrgb", b"1 2 1e999 0 0 1\n", "line 1: point 0 has a coordinate that is not "
             "finite"),
            ("pts", b"", "line 1: the file is empty: it has no count line"),
            ("pts", b"x\n", "line 1: the first line is not a count of points"),
            ("pts", b"2\n1 2 3\n", "line 3: the file ends after 1 of 2 points"),
            ("pts", b"1\n1 2 3\n4 5 6\n", "line 3: a point more than the count line's 1"),
            ("pts", b"1\n1 2 3 4 5\n", "line 2: point 0 has 5 values, not 3 (x y z), 4 (and "
             "intensity), 6 (and r g b) or 7"),
            ("pts", b"2\n1 2 3 4 5 6\n1 2 3\n", "line 3: point 1 has 3 values, not 6"),
            ("pts", b"1\n1 2 3 4 5 256\n", "line 2: point 0 has a colour 256 that is no "
             "integer from 0 to 255"),
            ("pts", b"99999999999\n", "line 2: the file ends after 0 of 99,999,999,999 points"),
        ]
        for kind, data, reason in cases:
            with self.subTest(kind=kind, data=data):
                ours = dump(kind, self.path("bad." + kind, data))
                self.assertEqual(ours["status"], 1)
                self.assertEqual("line %d: %s" % (ours["refused_line"], ours["refused"]), reason)

    def test_xyzn_normals_written_as_read(self):
        src = self.path("o3d.xyzn")
        self.assertTrue(open3d.io.write_point_cloud(src, o3d_cloud()))
        normals = [tuple(v) for v in numpy.asarray(open3d.io.read_point_cloud(src).normals)]
        out = self.path("ours.xyzn")
        self.assertEqual(dump("xyzn", src, out)["status"], 0)
        theirs = open3d.io.read_point_cloud(out)
        self.assertEqual([tuple(v) for v in numpy.asarray(theirs.normals)], normals)
        # convert keeps them into PLY and back, telling of no loss.
        ply = self.path("ours.ply")
        again = self.path("again.xyzn")
        for args in ((src, ply), (ply, again)):
            status, _, err = xyzkit("convert", *args)
            self.assertEqual(status, 0, err)
            self.assertNotIn("normal", err)
        self.assertEqual(dump("xyzn", again)["normals"], normals)

    def test_xyzrgb_needs_colours(self):
        src = self.path("plain.xyzn", b"1 2 3 0 0 1\n")
        out = self.path("plain.xyzrgb")
        ours = dump("xyzn", src, out)
        self.assertEqual(ours.get("not written"),
                         "the points have no colours, and XYZRGB is x y z r g b")
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
