"""xyzkit's subcommands on point clouds, end to end as built: convert's
report byte for byte and its files, --pcd and --las-scale, info's summary
of a LAS file's classes, render and html of clouds, and the refusals (a
LAZ file, a word --pcd does not know) with their status.

Run with CLOUD_DUMP and XYZKIT set."""

import os
import struct
import unittest

from cloud_support import CloudFolder, dump, need_programs, xyzkit
from test_las import SCALE, OFFSET, exact, las_file, make_points, read_written

NAN = float("nan")


def short(v):
    """The shortest text of v as the library writes it: 5, not 5.0; 1e-7."""
    text = repr(v)
    text = text[:-2] if text.endswith(".0") else text
    mantissa, e, exponent = text.partition("e")
    return mantissa + (e + str(int(exponent)) if e else "")


def organised_pcd():
    head = (b"# organised\nVERSION 0.7\nFIELDS x y z rgb intensity\nSIZE 4 4 4 4 4\n"
            b"TYPE F F F U F\nCOUNT 1 1 1 1 1\nWIDTH 2\nHEIGHT 2\nVIEWPOINT 1 2 3 1 0 0 0\n"
            b"POINTS 4\nDATA binary\n")
    rows = [(1, 2, 3, 0xff0000, 1), (NAN, NAN, NAN, 0, 2), (0.5, 0.25, -1, 0x00ff00, 3),
            (NAN, 0, 0, 0, 4)]
    return head + b"".join(struct.pack("<3fIf", *r) for r in rows)


class XyzkitClouds(CloudFolder):
    def test_convert_an_organised_pcd(self):
        src = self.path("org.pcd", organised_pcd())
        out = self.path("org")
        status, stdout, stderr = xyzkit("convert", src, out)
        self.assertEqual((status, stdout), (0, ""))
        self.assertEqual(stderr, (
            "xyzkit: read {0}: 2 points, 0 faces, 0 lines, with colours\n"
            "xyzkit: dropped the file's field intensity (4): our set has no place for them\n"
            "xyzkit: PCD 0.7, DATA binary, 2 x 2 (an organised cloud)\n"
            "xyzkit: viewpoint (tx ty tz qw qx qy qz): 1 2 3 1 0 0 0\n"
            "xyzkit: left out 2 missing points (x, y or z not a number) of the organised cloud\n"
            "xyzkit: wrote {1}.xyz: 2 points, 0 faces, 0 lines\n").format(src, out))
        self.assertEqual(open(out + ".xyz").read(),
                         "# x y z red green blue\n1 2 3 255 0 0\n0.5 0.25 -1 0 255 0\n")

    def test_pcd_data_kinds(self):
        src = self.path("org.pcd", organised_pcd())
        want = dump("pcd", src)
        for word, data in (("ascii", b"ascii"), ("Binary", b"binary"),
                           ("compressed", b"binary_compressed")):
            with self.subTest(word):
                out = self.path("o.pcd")
                status, _, stderr = xyzkit("convert", "--pcd", word, src, out)
                self.assertEqual(status, 0, stderr)
                self.assertIn(b"\nDATA " + data + b"\n", open(out, "rb").read())
                again = dump("pcd", out)
                self.assertEqual((again["points"], again["colours"]),
                                 (want["points"], want["colours"]))
        status, stdout, stderr = xyzkit("convert", "--pcd", "zip", src, self.path("z.pcd"))
        self.assertEqual((status, stdout), (2, ""))
        self.assertIn("--pcd: zip is not one of ascii, binary, compressed", stderr)
        self.assertFalse(os.path.exists(self.path("z.pcd")))

    def test_las_scale_and_report(self):
        src = self.path("s.xyzrgb", b"0.1234 5 -2 0 0.5 1\n1.5 5.0004 -1.9996 1 1 1\n")
        out = self.path("s.las")
        status, _, stderr = xyzkit("convert", "--las-scale", "0.001", src, out)
        self.assertEqual(status, 0, stderr)
        h, records = read_written(open(out, "rb").read())
        change = max(abs(exact(i, 0.001, o) - v)
                     for r, p in zip(records, ((0.1234, 5, -2), (1.5, 5.0004, -1.9996)))
                     for i, o, v in zip(r[0], h["offsets"], p))
        self.assertTrue(stderr.endswith(
            "xyzkit: wrote %s: 2 points, 0 faces, 0 lines\n"
            "xyzkit: LAS scale 0.001 0.001 0.001, offset %s %s %s; the largest change of a "
            "coordinate %s\n" % ((out,) + tuple(short(v) for v in h["offsets"] + (change,)))),
            stderr)
        h, records = read_written(open(out, "rb").read())
        self.assertEqual(h["scale"], (0.001, 0.001, 0.001))
        self.assertEqual([r[0] for r in records], [(0, 0, 0), (1377, 0, 0)])
        status, _, stderr = xyzkit("convert", "--las-scale", "0.5", src, out)
        self.assertEqual(status, 0, stderr)
        h, records = read_written(open(out, "rb").read())
        self.assertEqual((h["scale"], h["offsets"]), ((0.5, 0.5, 0.5), (0.0, 5.0, -2.0)))

    def test_info_summarises_a_las_file(self):
        points = make_points(12, 6, seed=4, wide_colours=False)
        src = self.path("c.las", las_file(4, 6, points, SCALE, OFFSET))
        status, stdout, stderr = xyzkit("info", src)
        classes = {}
        for p in points:
            classes[p["cls"]] = classes.get(p["cls"], 0) + 1
        names = {1: "unclassified", 2: "ground", 5: "high vegetation", 6: "building", 9: "water"}
        line = "  told: classes (class, name, points): " + ", ".join(
            "%d %s %d" % (k, names[k], n) for k, n in sorted(classes.items())) + "\n"
        self.assertIn(line, stdout)
        self.assertIn("  told: LAS 1.4, point format 6, scale 0.01 0.001 1e-7, offset "
                      "123456.789 -0.3 4.1\n", stdout)
        self.assertIn("  left out: GPS time (12)\n", stdout)

    def test_render_and_html_of_clouds(self):
        src = self.path("org.pcd", organised_pcd())
        png = self.path("org.png")
        status, _, stderr = xyzkit("render", src, png)
        self.assertEqual(status, 0, stderr)
        self.assertEqual(open(png, "rb").read(8), b"\x89PNG\r\n\x1a\n")
        points = make_points(20, 2, seed=6, wide_colours=True)
        las = self.path("r.las", las_file(2, 2, points, SCALE, OFFSET))
        page = self.path("r.html")
        status, _, stderr = xyzkit("html", las, page)
        self.assertEqual(status, 0, stderr)
        self.assertIn("<html", open(page).read())

    def test_laz_refused_by_name(self):
        points = make_points(3, 1, seed=8, wide_colours=False)
        data = bytearray(las_file(2, 1, points, SCALE, OFFSET))
        data[104] |= 0x80
        src = self.path("c.laz", bytes(data))
        out = self.path("c.ply")
        status, stdout, stderr = xyzkit("convert", src, out)
        self.assertEqual((status, stdout, stderr), (1, "", (
            "xyzkit: cannot convert %s: is LAZ (compressed LAS): decompress it first (for "
            "example with laszip)\n" % src)))
        self.assertFalse(os.path.exists(out))

    def test_a_mesh_into_a_cloud(self):
        src = self.path("m.off", b"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")
        out = self.path("m.las")
        status, _, stderr = xyzkit("convert", src, out)
        self.assertEqual(status, 0, stderr)
        self.assertIn("xyzkit: dropped 1 face: LAS holds points alone\n", stderr)
        self.assertEqual(dump("las", out)["count"], 3)


if __name__ == "__main__":
    unittest.main()
