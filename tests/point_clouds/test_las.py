"""The library's LAS reader and writer against LAS files written here with
Python's struct from the published record layouts, an independent writer.

Every version (1.0 to 1.4) and every point data record format it allows
(0 to 10) is written with variable-length records, extra bytes in each
record, classification flags and return numbers, colours of 8 and of 16
bits; cloud_dump (tests/tools) prints what the library made of each, and
every coordinate must be the correctly rounded double of its integer times
the scale plus the offset, as Python's exact Fraction arithmetic gives it.
Each file has broken twins (counts that lie, a record cut short, a scale of
0, a LAZ signature, ...) refused with their reason and byte.  Files the
library writes are read here with struct: LAS 1.4, point format 7 or 6,
the scale and the offset as said, the nearest integers; a LAS file read and
written again keeps its integers, scale and offset exactly.

Run with CLOUD_DUMP and XYZKIT set."""

import math
import os
import random
import struct
import unittest
from fractions import Fraction

from cloud_support import CloudFolder, dump, need_programs, xyzkit

# The bytes of a record of each format, and where its parts are.
BASE_SIZE = {0: 20, 1: 28, 2: 26, 3: 34, 4: 57, 5: 63, 6: 30, 7: 36, 8: 38, 9: 59, 10: 67}
GPS = {1: 20, 3: 20, 4: 20, 5: 20, 6: 22, 7: 22, 8: 22, 9: 22, 10: 22}
RGB = {2: 20, 3: 28, 5: 28, 7: 30, 8: 30, 10: 30}


def exact(i, scale, offset):
    """The correctly rounded double of i times scale plus offset."""
    return float(Fraction(i) * Fraction(scale) + Fraction(offset))


def make_points(n, fmt, seed, wide_colours):
    rng = random.Random(seed)
    points = []
    for k in range(n):
        returns = rng.randint(1, 5 if fmt < 6 else 15)
        p = dict(xyz=(rng.randint(-2**31, 2**31 - 1), rng.randint(-1000, 1000),
                      rng.randint(0, 2**20)),
                 intensity=rng.randint(0, 65535), ret=returns,
                 cls=rng.choice([1, 2, 2, 5, 6, 9]), flags=rng.choice([0, 0x20, 0x80]),
                 gps=rng.random() * 1e6,
                 rgb=tuple(rng.randint(0, 65535 if wide_colours else 255) for _ in range(3)))
        points.append(p)
    return points


def record_bytes(p, fmt, extra):
    x, y, z = p["xyz"]
    if fmt < 6:
        r = struct.pack("<iiiHBBbBH", x, y, z, p["intensity"], p["ret"] | (p["ret"] << 3),
                        p["cls"] | p["flags"], -5, 7, 9)
    else:
        r = struct.pack("<iiiHBBBBhHd", x, y, z, p["intensity"], p["ret"] | (p["ret"] << 4), 0,
                        p["cls"], 7, -300, 9, p["gps"])
    if fmt in (1, 3, 4, 5):
        r += struct.pack("<d", p["gps"])
    if fmt in RGB:
        r += struct.pack("<HHH", *p["rgb"])
    if fmt in (8, 10):
        r += struct.pack("<H", 1234)
    if fmt in (4, 5, 9, 10):
        r += struct.pack("<BQIffff", 1, 0, 0, 0, 0, 0, 0)
    assert len(r) == BASE_SIZE[fmt], (fmt, len(r))
    return r + bytes(range(extra))


def las_file(minor, fmt, points, scale, offset, extra=0, vlr_payload=b"", evlr=b"",
             tweak=None):
    """A LAS 1.minor file of the points, from the published layout; tweak
    may change the header's fields (a dict) before they are packed."""
    n = len(points)
    header_size = {0: 227, 1: 227, 2: 227, 3: 235, 4: 375}[minor]
    vlrs = b""
    if vlr_payload:
        vlrs = struct.pack("<H16sHH32s", 0, b"test user", 1, len(vlr_payload), b"a record")
        vlrs += vlr_payload
    by_return = [0] * 15
    for p in points:
        if p["ret"] >= 1:
            by_return[p["ret"] - 1] += 1
    coords = [[exact(p["xyz"][j], scale[j], offset[j]) for p in points] for j in range(3)]
    h = dict(signature=b"LASF", major=1, minor=minor, header_size=header_size,
             offset=header_size + len(vlrs), nvlr=1 if vlr_payload else 0, format=fmt,
             record=BASE_SIZE[fmt] + extra, legacy=n if fmt < 6 else 0,
             legacy_returns=by_return[:5] if fmt < 6 else [0] * 5, scale=list(scale),
             offsets=list(offset), bounds=[max(coords[0]), min(coords[0]), max(coords[1]),
                                           min(coords[1]), max(coords[2]), min(coords[2])],
             count=n, returns=by_return, evlr_start=0, evlrs=0)
    records = b"".join(record_bytes(p, fmt, extra) for p in points)
    if evlr:
        h["evlr_start"] = h["offset"] + len(records)
        h["evlrs"] = 1
    if tweak:
        tweak(h)
    head = struct.pack("<4sHH16sBB32s32sHHHIIBHI5I3d3d6d", h["signature"], 0, 0, bytes(16),
                       h["major"], h["minor"], b"python struct", b"test_las", 1, 2027,
                       h["header_size"], h["offset"], h["nvlr"], h["format"], h["record"],
                       h["legacy"], *h["legacy_returns"], *h["scale"], *h["offsets"],
                       *h["bounds"])
    if minor >= 3:
        head += struct.pack("<Q", h.get("waveform", 0))
    if minor >= 4:
        head += struct.pack("<QIQ15Q", h["evlr_start"], h["evlrs"], h["count"], *h["returns"])
    assert len(head) == header_size
    evlr_bytes = b""
    if evlr:
        evlr_bytes = struct.pack("<H16sHQ32s", 0, b"test user", 2, len(evlr), b"extended") + evlr
    return head + vlrs + records + evlr_bytes


def read_written(data):
    """The header fields and records of a LAS 1.4 file the library wrote."""
    h = {}
    (h["signature"], _, h["encoding"], _, h["major"], h["minor"], _, _, _, _, h["header_size"],
     h["offset"], h["nvlr"], h["format"], h["record"], h["legacy"]) = struct.unpack_from(
         "<4sHH16sBB32s32sHHHIIBHI", data, 0)
    h["scale"] = struct.unpack_from("<3d", data, 131)
    h["offsets"] = struct.unpack_from("<3d", data, 155)
    h["bounds"] = struct.unpack_from("<6d", data, 179)
    h["count"] = struct.unpack_from("<Q", data, 247)[0]
    h["returns"] = struct.unpack_from("<15Q", data, 255)
    records = []
    for k in range(h["count"]):
        at = h["offset"] + k * h["record"]
        xyz = struct.unpack_from("<3i", data, at)
        rgb = struct.unpack_from("<3H", data, at + 30) if h["format"] == 7 else None
        records.append((xyz, data[at + 14], rgb))
    return h, records


# Every version and the point formats it holds.
VERSIONS = [(0, [0, 1]), (1, [0, 1]), (2, [0, 1, 2, 3]), (3, [0, 1, 2, 3, 4, 5]),
            (4, list(range(11)))]
SCALE = (0.01, 0.001, 1e-7)
OFFSET = (123456.789, -0.3, 4.1)


class LasFiles(CloudFolder):
    def test_every_version_and_point_format(self):
        rounded_twice = 0
        for minor, formats in VERSIONS:
            for fmt in formats:
                with self.subTest(version="1.%d" % minor, format=fmt):
                    wide = fmt % 2 == 0
                    points = make_points(60, fmt, seed=minor * 16 + fmt, wide_colours=wide)
                    extra = 3 if fmt in (1, 7) else 0
                    data = las_file(minor, fmt, points, SCALE, OFFSET, extra=extra,
                                    vlr_payload=b"0123456789" if fmt % 3 == 0 else b"")
                    ours = dump("las", self.path("f.las", data))
                    self.assertEqual(ours["status"], 0, ours.get("refused"))
                    self.assertEqual((ours["version"], ours["format"]), ("1.%d" % minor, str(fmt)))
                    want = [tuple(exact(p["xyz"][j], SCALE[j], OFFSET[j]) for j in range(3))
                            for p in points]
                    self.assertEqual(ours["points"], want)
                    rounded_twice += sum(
                        1 for p, w in zip(points, want)
                        if any(p["xyz"][j] * SCALE[j] + OFFSET[j] != w[j] for j in range(3)))
                    self.assertEqual(ours["integers"], [p["xyz"] for p in points])
                    self.assertEqual(ours["floats"], "0")
                    if fmt in RGB:
                        if wide:
                            colours = [tuple(float(round(v / 257)) for v in p["rgb"])
                                       for p in points]
                        else:
                            colours = [tuple(float(v) for v in p["rgb"]) for p in points]
                        self.assertEqual(ours["colours"], colours)
                        self.assertEqual(ours["colours16"], "1" if wide else "0")
                    else:
                        self.assertEqual((ours["colour_kind"], ours["colours"]), ("none", []))
                    classes = {}
                    returns = {}
                    for p in points:
                        classes[p["cls"]] = classes.get(p["cls"], 0) + 1
                        returns[p["ret"]] = returns.get(p["ret"], 0) + 1
                    self.assertEqual(ours["classes"], " ".join(
                        "%d:%d" % kv for kv in sorted(classes.items())))
                    self.assertEqual(ours["returns"], " ".join(
                        "%d:%d" % kv for kv in sorted(returns.items())))
                    dropped = {"intensity": 60, "return numbers": 60, "classification": 60}
                    if fmt in GPS:
                        dropped["GPS time"] = 60
                    if fmt in (8, 10):
                        dropped["near infrared"] = 60
                    if fmt in (4, 5, 9, 10):
                        dropped["waveform packets"] = 60
                    if extra:
                        dropped["extra bytes of the records"] = 60
                    if fmt % 3 == 0:
                        dropped["variable-length records"] = 1
                    self.assertEqual(ours["dropped"], dropped)
        # The fixture holds coordinates that a product and a sum rounded
        # each on its own would get wrong.
        self.assertGreater(rounded_twice, 0)

    def test_extended_records_after_the_points(self):
        points = make_points(5, 6, seed=1, wide_colours=False)
        data = las_file(4, 6, points, SCALE, OFFSET, evlr=b"x" * 100)
        ours = dump("las", self.path("e.las", data))
        self.assertEqual(ours["status"], 0, ours.get("refused"))
        self.assertEqual(ours["dropped"]["extended variable-length records"], 1)

    def test_waveforms_elsewhere(self):
        # A 1.3 file whose start of waveform data is past its end (its
        # waveforms in a file of their own) is read; bytes after its points
        # are its waveforms.
        points = make_points(5, 4, seed=3, wide_colours=False)

        def elsewhere(h):
            h["waveform"] = 10**9

        data = las_file(3, 4, points, SCALE, OFFSET, tweak=elsewhere)
        for name, body in (("elsewhere", data), ("after the points", data + b"waves")):
            with self.subTest(name):
                ours = dump("las", self.path("w.las", body))
                self.assertEqual(ours["status"], 0, ours.get("refused"))
                self.assertEqual(ours["integers"], [p["xyz"] for p in points])

    def test_broken_twins(self):
        points = make_points(10, 3, seed=5, wide_colours=False)
        good = las_file(2, 3, points, SCALE, OFFSET)
        start, size = 227, 34
        end = start + 10 * size

        def tweaked(**change):
            def tweak(h):
                for key, value in change.items():
                    if key == "returns0":
                        h["legacy_returns"][0] += value
                    elif key == "minx":
                        h["bounds"][1] += value
                    elif key == "scalex":
                        h["scale"][0] = value
                    else:
                        h[key] = value
            return las_file(2, 3, points, SCALE, OFFSET, tweak=tweak)

        def laz_vlr():
            data = las_file(2, 3, points, SCALE, OFFSET, vlr_payload=b"\0" * 34)
            return data.replace(b"test user".ljust(16, b"\0"), b"laszip encoded\0\0")

        laz = "is LAZ (compressed LAS): decompress it first (for example with laszip)"
        ends = "the file ends after %d of %d point records"
        cases = [
            ("one byte", b"L", "at byte 1: the file ends inside its signature"),
            ("not LAS", b"PLY\n" + bytes(300), "the file does not start with LAS's signature "
             "LASF"),
            ("a header cut short", good[:100], "at byte 100: the file ends inside its header"),
            ("a count that says more", tweaked(legacy=11),
             "at byte %d: " % end + ends % (10, 11)),
            ("a count that says less", tweaked(legacy=9),
             "at byte %d: 34 bytes more after the last point record the header declares"
             % (end - size)),
            ("a huge count", tweaked(legacy=4000000000),
             "at byte %d: the file ends after 10 of 4,000,000,000 point records" % end),
            ("a record cut short", good[:-5], "at byte %d: " % (end - size) + ends % (9, 10)),
            ("a scale of 0", tweaked(scalex=0.0),
             "at byte 131: the scale of x is not a positive finite number"),
            ("a scale that is not a number", tweaked(scalex=float("nan")),
             "at byte 131: the scale of x is not a positive finite number"),
            ("a LAZ point format", tweaked(format=3 | 0x80), laz),
            ("a LAZ record", laz_vlr(), laz),
            ("points by return that lie", tweaked(returns0=1),
             "at byte 111: the header counts %d points of return 1, and the records hold %d"
             % (sum(p["ret"] == 1 for p in points) + 1, sum(p["ret"] == 1 for p in points))),
            ("bounds that lie", tweaked(minx=1.0),
             "at byte 179: the points' x from"),
            ("version 2.0", tweaked(major=2), "at byte 24: LAS version 2.2 is not 1.0 to 1.4"),
            ("format 6 in LAS 1.2", tweaked(format=6, record=34),
             "at byte 104: point data record format 6 needs LAS 1.4, and the file is LAS 1.2"),
            ("format 11", tweaked(format=11),
             "at byte 104: point data record format 11 is not 0 to 10"),
            ("a record too short for its format", tweaked(record=20),
             "at byte 105: a record of point data record format 3 takes 34 bytes, not 20"),
            ("points that start inside the header", tweaked(offset=100),
             "at byte 96: the points start at byte 100, inside the header"),
            ("a variable-length record that runs past the points", tweaked(nvlr=1),
             "at byte 100: 1 variable-length records do not fit in the 0 bytes before the "
             "points"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                ours = dump("las", self.path("bad.las", data))
                self.assertEqual(ours["status"], 1)
                self.assertTrue(ours.get("refused", "").startswith(reason),
                                (ours.get("refused"), reason))

    def test_1_4_counts_both_held(self):
        points = make_points(4, 1, seed=2, wide_colours=False)

        def legacy_lies(h):
            h["legacy"] = 3

        data = las_file(4, 1, points, SCALE, OFFSET, tweak=legacy_lies)
        ours = dump("las", self.path("l.las", data))
        self.assertEqual(ours.get("refused"), "at byte 107: the legacy point count 3 is not the "
                         "point count 4")

        def count_lies(h):
            h["count"] = 5
            h["legacy"] = 5

        data = las_file(4, 1, points, SCALE, OFFSET, tweak=count_lies)
        self.assertEqual(dump("las", self.path("c.las", data)).get("refused"),
                         "at byte %d: the file ends after 4 of 5 point records" % (375 + 4 * 28))

    # ---- the writer ----

    def test_written_file_holds_the_nearest_integers(self):
        rng = random.Random(7)
        pts = [(rng.uniform(-1e4, 1e4), rng.uniform(0, 1), rng.uniform(-3, 3)) for _ in range(50)]
        text = "".join("%r %r %r %r 0.5 1\n" % (p + (k / 49,)) for k, p in enumerate(pts))
        src = self.path("p.xyzrgb", text.encode())
        for scale in (None, "0.25", "1e-05"):
            with self.subTest(scale=scale):
                out = self.path("p.las")
                ours = dump("xyzrgb", src, out, scale)
                self.assertEqual(ours["status"], 0, ours.get("not written"))
                h, records = read_written(open(out, "rb").read())
                s = float(scale) if scale else 0.001
                self.assertEqual((h["signature"], h["major"], h["minor"], h["format"],
                                  h["record"], h["header_size"], h["offset"], h["legacy"],
                                  h["count"]), (b"LASF", 1, 4, 7, 36, 375, 375, 0, 50))
                self.assertEqual(h["scale"], (s, s, s))
                offsets = tuple(math.floor(min(p[j] for p in pts) / s) * s for j in range(3))
                self.assertEqual(h["offsets"], offsets)
                self.assertEqual(h["returns"][0], 50)
                largest = 0.0
                for p, (xyz, returns, rgb) in zip(pts, records):
                    self.assertEqual(returns, 0x11)
                    for j in range(3):
                        got = exact(xyz[j], s, offsets[j])
                        # No other integer comes closer.
                        for other in (xyz[j] - 1, xyz[j] + 1):
                            self.assertLessEqual(abs(got - p[j]),
                                                 abs(exact(other, s, offsets[j]) - p[j]))
                        largest = max(largest, abs(got - p[j]))
                self.assertEqual(float(ours["largest"].split()[-1]), largest)
                self.assertEqual([r[2] for r in records],
                                 [(round(k / 49 * 65535), 32768, 65535) for k in range(50)])
                bounds = []
                for j in range(3):
                    values = [exact(r[0][j], s, offsets[j]) for r in records]
                    bounds += [max(values), min(values)]
                self.assertEqual(h["bounds"], tuple(bounds))

    def test_read_and_written_again_keeps_the_grid(self):
        points = make_points(30, 3, seed=9, wide_colours=True)
        src = self.path("src.las", las_file(2, 3, points, SCALE, OFFSET))
        out = self.path("kept.las")
        ours = dump("las", src, out, "keep")
        self.assertEqual(ours["largest"], "change 0")
        h, records = read_written(open(out, "rb").read())
        self.assertEqual((h["scale"], h["offsets"]), (SCALE, OFFSET))
        self.assertEqual([r[0] for r in records], [p["xyz"] for p in points])
        # Through xyzkit too, the integers of every record as they were.
        again = self.path("again.las")
        status, _, report = xyzkit("convert", src, again)
        self.assertEqual(status, 0, report)
        h2, records2 = read_written(open(again, "rb").read())
        self.assertEqual((h2["scale"], h2["offsets"]), (SCALE, OFFSET))
        self.assertEqual([r[0] for r in records2], [p["xyz"] for p in points])
        self.assertIn("the largest change of a coordinate 0\n", report)
        # Bytes of 8 bits back as 16 (v * 257): read again, the same bytes.
        self.assertEqual(dump("las", again)["colours"], dump("las", src)["colours"])

    def test_scale_too_fine_refused(self):
        src = self.path("w.xyzrgb", b"0 0 0 0 0 0\n1e6 0 0 1 1 1\n")
        out = self.path("w.las")
        ours = dump("xyzrgb", src, out, "1e-9")
        self.assertEqual(ours.get("not written"), "point 1's x is more than 2,147,483,647 steps "
                         "of the scale from the smallest; a larger scale fits it")
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
