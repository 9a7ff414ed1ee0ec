"""The library's PCD reader and writer against files no one here wrote.

Clouds written by Open3D (write_point_cloud, all three data kinds) and
turned into every data kind by PCL's own pcl_convert_pcd_ascii_binary are
read by cloud_dump (tests/tools), which prints what the library made of
them, and held value for value to what Open3D reads and to the PLY that
PCL's pcl_pcd2ply writes of the same file (read here with struct).  Clouds
the library writes are read by PCL's tools and by Open3D, equal to ours.
Hand-made files cover the variants those lack (types, counts, organised
clouds, padding), each refusal has its broken file, and hostile headers
(huge counts, compressed blocks whose sizes lie) are refused before
anything is allocated.

Run with CLOUD_DUMP and XYZKIT set, under Debian's python3."""

import os
import struct
import subprocess
import unittest

import numpy
import open3d

from cloud_support import (CloudFolder, pcl_ply_vertices, dump, float32, need_programs, xyzkit)


def o3d_cloud(n=40, seed=3):
    """A cloud with colours and normals, its points as doubles."""
    rng = numpy.random.default_rng(seed)
    cloud = open3d.geometry.PointCloud()
    cloud.points = open3d.utility.Vector3dVector(rng.normal(size=(n, 3)) * [10, 20, 0.001])
    cloud.colors = open3d.utility.Vector3dVector(rng.random((n, 3)))
    cloud.normals = open3d.utility.Vector3dVector(rng.normal(size=(n, 3)))
    return cloud


def pcl(*args):
    run = subprocess.run(list(args), capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError(" ".join(args) + " failed: " + run.stdout + run.stderr)
    return run.stdout


def pcl_ply(pcd, folder):
    """PCL's reading of a PCD file: the vertices of the binary PLY that
    pcl_pcd2ply writes of it."""
    out = os.path.join(folder, os.path.basename(pcd) + ".ply")
    pcl("pcl_pcd2ply", "-format", "1", pcd, out)
    return pcl_ply_vertices(out)


def header(fields, sizes, types, counts, width, height=1, data="binary", extra=""):
    return ("# made by hand\nVERSION 0.7\nFIELDS %s\nSIZE %s\nTYPE %s\nCOUNT %s\nWIDTH %d\n"
            "HEIGHT %d\n%sPOINTS %d\nDATA %s\n" % (fields, sizes, types, counts, width, height,
                                                    extra, width * height, data)).encode()


XYZ = dict(fields="x y z", sizes="4 4 4", types="F F F", counts="1 1 1")
NAN = float("nan")


def binary_xyz(points, **kw):
    return header(width=len(points), **XYZ, **kw) + b"".join(
        struct.pack("<3f", *p) for p in points)


class PcdFiles(CloudFolder):
    def assert_points(self, ours, theirs, as_float):
        self.assertEqual(len(ours["points"]), len(theirs))
        for k, (a, b) in enumerate(zip(ours["points"], theirs)):
            want = tuple(float32(v) for v in b) if as_float else tuple(float(v) for v in b)
            self.assertEqual(a, want, "point %d" % k)

    def assert_o3d_colours(self, ours, colours):
        self.assertEqual([tuple(c) for c in ours["colours"]],
                         [tuple(float(round(v * 255)) for v in c) for c in colours])
        for c, o in zip(ours["colours"], colours):
            self.assertEqual(tuple(v / 255.0 for v in c), tuple(o))

    # ---- files of Open3D and PCL ----

    def test_open3d_files_read_as_open3d_reads_them(self):
        cloud = o3d_cloud()
        for name, kw in (("a.pcd", dict(write_ascii=True)), ("b.pcd", {}),
                         ("c.pcd", dict(compressed=True))):
            with self.subTest(name=name):
                p = self.path(name)
                self.assertTrue(open3d.io.write_point_cloud(p, cloud, **kw))
                theirs = open3d.io.read_point_cloud(p)
                ours = dump("pcd", p)
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                # Open3D reads an ascii float field as the double of its
                # text; the file declares floats, which the library keeps.
                self.assert_points(ours, numpy.asarray(theirs.points), as_float=True)
                self.assert_o3d_colours(ours, numpy.asarray(theirs.colors))
                self.assertEqual(ours["floats"], "1")
                self.assertEqual(ours["dropped"], {})
                self.assertEqual(ours["normals"], [tuple(float32(v) for v in n)
                                                   for n in numpy.asarray(theirs.normals)])
                self.assertEqual(ours["viewpoint"], "0 0 0 1 0 0 0")

    def test_pcl_converted_files_read_as_pcl_reads_them(self):
        source = self.path("source.pcd")
        open3d.io.write_point_cloud(source, o3d_cloud(), compressed=True)
        for kind, name in ((0, "ascii"), (1, "binary"), (2, "binary_compressed")):
            with self.subTest(kind=name):
                p = self.path("pcl_%d.pcd" % kind)
                pcl("pcl_convert_pcd_ascii_binary", source, p, str(kind))
                ours = dump("pcd", p)
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                self.assertEqual(ours["data"], name)
                theirs = pcl_ply(p, self.dir)
                self.assertEqual(ours["points"], [(v["x"], v["y"], v["z"]) for v in theirs])
                self.assertEqual(ours["colours"],
                                 [(v["red"], v["green"], v["blue"]) for v in theirs])

    def test_written_files_read_by_pcl_and_open3d(self):
        source = self.path("source.pcd")
        open3d.io.write_point_cloud(source, o3d_cloud(), compressed=True)
        ours = dump("pcd", source)
        for option in ("ascii", "binary", "compressed"):
            with self.subTest(data=option):
                out = self.path("ours_%s.pcd" % option)
                self.assertEqual(dump("pcd", source, out, option)["status"], 0)
                theirs = pcl_ply(out, self.dir)
                self.assertEqual(ours["points"], [(v["x"], v["y"], v["z"]) for v in theirs])
                self.assertEqual(ours["colours"],
                                 [(v["red"], v["green"], v["blue"]) for v in theirs])
                o3d = open3d.io.read_point_cloud(out)
                self.assertEqual(ours["points"],
                                 [tuple(float32(v) for v in p) for p in numpy.asarray(o3d.points)])
                self.assert_o3d_colours(ours, numpy.asarray(o3d.colors))
                self.assertEqual(ours["normals"],
                                 [tuple(float32(v) for v in n) for n in numpy.asarray(o3d.normals)])
                self.assertEqual(len(ours["normals"]), 40)
                # And by the library again, the same.
                again = dump("pcd", out)
                self.assertEqual((again["points"], again["colours"], again["normals"],
                                  again["floats"]),
                                 (ours["points"], ours["colours"], ours["normals"], "1"))

    def test_doubles_written_as_doubles(self):
        # Points of doubles (an xyzrgb file) make double fields, which PCL
        # reads bit for bit from every data kind (Open3D reads floats only).
        points = [(0.1 * k, -1e-300 * k, 1e15 + k) for k in range(7)]
        text = "".join("%r %r %r 0.5 0.25 1\n" % p for p in points)
        src = self.path("d.xyzrgb", text.encode())
        for option in ("ascii", "binary", "compressed"):
            with self.subTest(data=option):
                out = self.path("d_%s.pcd" % option)
                self.assertEqual(dump("xyzrgb", src, out, option)["status"], 0)
                self.assertIn(b"SIZE 8 8 8 4", open(out, "rb").read())
                theirs = pcl_ply(out, self.dir)
                self.assertEqual([(v["x"], v["y"], v["z"]) for v in theirs], points)
                self.assertEqual({(v["red"], v["green"], v["blue"]) for v in theirs},
                                 {(128, 64, 255)})

    # ---- variants made by hand ----

    def test_variants(self):
        f = struct.pack
        cases = [
            ("version 0.6, no VIEWPOINT or COUNT, an intensity",
             b"VERSION .6\nFIELDS x y z intensity\nSIZE 4 4 4 4\nTYPE F F F F\nWIDTH 2\n"
             b"HEIGHT 1\nPOINTS 2\nDATA ascii\n1.5 2 3 7\n-0.1 1e-3 4 8\n",
             dict(points=[(1.5, 2.0, 3.0), (float32(-0.1), float32(1e-3), 4.0)],
                  dropped={"field intensity": 2}, floats="1")),
            ("integer and double coordinates, a label of two values, padding",
             header("x y z label _", "4 2 8 4 1", "I U F U U", "1 1 1 2 3", 2)
             + f("<iHdII3x", -7, 65535, 0.1, 1, 2) + f("<iHdII3x", 2**31 - 1, 0, -2.5, 3, 4),
             dict(points=[(-7.0, 65535.0, 0.1), (2147483647.0, 0.0, -2.5)],
                  dropped={"field label": 2}, floats="0")),
            ("rgb in a float, rgba in an unsigned integer",
             header("x y z rgba rgb", "4 4 4 4 4", "F F F U F", "1 1 1 1 1", 1)
             + f("<3fI", 1, 2, 3, 0x80102030) + f("<I", 0x00ffffff),
             dict(colours=[(16.0, 32.0, 48.0, 128.0)], colour_kind="bytes alpha")),
            ("an ascii rgb float written as its text",
             header("x y z rgb", "4 4 4 4", "F F F F", "1 1 1 1", 2, data="ascii")
             + b"0 0 0 2.3418052e-38\n1 1 1 4278190335\n",
             dict(colours=[(255.0, 0.0, 0.0), (0.0, 0.0, 255.0)])),
            ("an organised cloud with missing points",
             header("x y z rgb", "4 4 4 4", "F F F U", "1 1 1 1", 2, 2,
                    extra="VIEWPOINT 1 2 3 0.5 0.5 0.5 0.5\n")
             + f("<3fI", 1, 2, 3, 1) + f("<3fI", float("nan"), 0, 0, 2)
             + f("<3fI", 4, 5, 6, 3) + f("<3fI", 0, float("nan"), float("nan"), 4),
             dict(points=[(1.0, 2.0, 3.0), (4.0, 5.0, 6.0)], missing="2",
                  colours=[(0.0, 0.0, 1.0), (0.0, 0.0, 3.0)],
                  viewpoint="1 2 3 0.5 0.5 0.5 0.5", size="2 2")),
            ("an organised cloud without colours",
             header(width=2, height=2, **XYZ)
             + b"".join(struct.pack("<3f", *p) for p in [(NAN, 0, 0), (1, 2, 3), (NAN, NAN, NAN),
                                                          (4, 5, 6)]),
             dict(points=[(1.0, 2.0, 3.0), (4.0, 5.0, 6.0)], missing="2", colour_kind="none")),
            ("a cloud of one row keeps a point that is not a number",
             binary_xyz([(1, 2, 3), (float("nan"), 0, 0)]),
             dict(missing="0", count=2)),
            ("normals in an organised cloud, a double among floats",
             header("x y z normal_x normal_y normal_z", "4 4 4 4 8 4", "F F F F F F",
                    "1 1 1 1 1 1", 3, 1) + f("<4fdf", 1, 2, 3, 0.5, 0.1, -1)
             + f("<4fdf", 4, 5, 6, 0, 0, 1) + f("<4fdf", 7, 8, 9, 1, 0, 0),
             dict(normals=[(0.5, 0.1, -1.0), (0.0, 0.0, 1.0), (1.0, 0.0, 0.0)], floats="1",
                  dropped={})),
            ("normals follow the points a missing one leaves out",
             header("x y z normal_z normal_y normal_x", "4 4 4 4 4 4", "F F F F F F",
                    "1 1 1 1 1 1", 1, 2, data="ascii")
             + b"nan 0 0 1 2 3\n4 5 6 0.25 0.5 1\n",
             dict(points=[(4.0, 5.0, 6.0)], normals=[(1.0, 0.5, 0.25)], missing="1")),
            ("normals not whole are dropped",
             header("x y z normal_x normal_y", "4 4 4 4 4", "F F F F F", "1 1 1 1 1", 1)
             + f("<5f", 1, 2, 3, 0, 1),
             dict(normals=[], dropped={"normals": 1})),
            ("zero bytes after the points, as PCL pads its files",
             binary_xyz([(1, 2, 3)]) + bytes(4000), dict(points=[(1.0, 2.0, 3.0)])),
            ("comments and blank lines in the header",
             b"# one\n\nVERSION 0.7\n# two\n" + binary_xyz([(1, 2, 3)]).split(b"\n", 2)[2],
             dict(points=[(1.0, 2.0, 3.0)])),
        ]
        for name, data, want in cases:
            with self.subTest(name):
                ours = dump("pcd", self.path("v.pcd", data))
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                for key, value in want.items():
                    self.assertEqual(ours[key], value, key)

    # ---- refusals ----

    def test_broken_files_refused_with_their_reason(self):
        f = struct.pack
        good = binary_xyz([(1, 2, 3), (4, 5, 6)])
        body = len(good) - 24
        compressed_head = header(width=2, data="binary_compressed", **XYZ)
        h = len(compressed_head)
        wide_head = header(width=100000, data="binary_compressed", **XYZ)
        cases = [
            ("one byte", b"#", "the file is empty, or holds comments alone"),
            ("a word", b"x", "the header line x is none of PCD's"),
            ("no DATA line", good[:good.index(b"DATA")], "the header ends without its DATA line"),
            ("a field size of 3", header("x y z", "4 4 3", "F F F", "1 1 1", 1) + bytes(11),
             "field z has a SIZE of 3, not 1, 2, 4 or 8"),
            ("a real of 2 bytes", header("x y z", "4 4 2", "F F F", "1 1 1", 1) + bytes(10),
             "field z is a real of 2 bytes, not 4 or 8"),
            ("a type W", header("x y z", "4 4 4", "F F W", "1 1 1", 1), "field z has a TYPE of W, not I, U or F"),
            ("sizes for too few fields", header("x y z", "4 4", "F F F", "1 1 1", 1),
             "SIZE gives 2 values for 3 fields"),
            ("no z", header("x y q", "4 4 4", "F F F", "1 1 1", 1) + bytes(12),
             "the file has no x, y and z fields of one value each"),
            ("POINTS that is not WIDTH times HEIGHT",
             good.replace(b"POINTS 2", b"POINTS 3"), "POINTS 3 is not WIDTH times HEIGHT (2)"),
            ("a record cut short", good[:-5],
             "at byte %d: the file ends after 1 of 2 points" % (body + 12)),
            ("bytes after the points", good + b"\x01", "at byte %d: 1 bytes more after the "
             "last point the header declares, not all zero" % (body + 24)),
            ("huge declared counts",
             header(width=2000000000, **XYZ), "at byte %d: the file ends after 0 of "
             "2,000,000,000 points" % len(header(width=2000000000, **XYZ))),
            ("more points than an int",
             header(width=3000000000, **XYZ), "more than 2,147,483,647 points"),
            ("a compressed block cut before its sizes", compressed_head + b"\0\0\0",
             "at byte %d: the file ends before the sizes of its compressed block" % (h + 3)),
            ("a compressed block that says it is longer than the file",
             compressed_head + f("<II", 100, 24) + bytes(10),
             "at byte %d: the file ends 10 bytes into a compressed block of 100" % (h + 18)),
            ("a compressed block whose unpacked size lies",
             compressed_head + f("<II", 10, 2000000) + bytes(10),
             "at byte %d: the compressed block unpacks to 2,000,000 bytes, and 2 points take 24"
             % (h + 4)),
            ("a compressed block too small for its unpacked size",
             wide_head + f("<II", 10, 1200000) + bytes(10),
             "at byte %d: a compressed block of 10 bytes cannot unpack to 1,200,000"
             % len(wide_head)),
            ("a compressed block that is not LZF",
             compressed_head + f("<II", 4, 24) + b"\xff\xff\xff\xff",
             "at byte %d: the compressed block does not unpack to its declared size" % (h + 8)),
            ("an ascii point short of values",
             header(width=2, data="ascii", **XYZ) + b"1 2 3\n4 5\n",
             "point 1 has fewer values than its fields' 3"),
            ("an ascii point with a word",
             header(width=1, data="ascii", **XYZ) + b"1 two 3\n",
             "point 0 has a y of two that is not a number"),
            ("an ascii file one point short",
             header(width=2, data="ascii", **XYZ) + b"1 2 3\n", "the file ends after 1 of 2 points"),
            ("an ascii file one point long",
             header(width=1, data="ascii", **XYZ) + b"1 2 3\n4 5 6\n",
             "a point more than the header's 1 point"),
            ("DATA of another kind", good.replace(b"DATA binary", b"DATA zip"),
             "DATA is ascii, binary or binary_compressed"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                ours = dump("pcd", self.path("bad.pcd", data))
                self.assertEqual(ours["status"], 1)
                self.assertEqual(ours.get("refused"), reason)

    def test_refusal_through_convert(self):
        good = binary_xyz([(1, 2, 3), (4, 5, 6)])
        bad = self.path("cut.pcd", good[:-5])
        out = self.path("out.ply")
        status, stdout, stderr = xyzkit("convert", bad, out)
        self.assertEqual((status, stdout), (1, ""))
        self.assertEqual(stderr, "xyzkit: cannot convert %s: at byte %d: the file ends after 1 "
                         "of 2 points\n" % (bad, len(good) - 24 + 12))
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
