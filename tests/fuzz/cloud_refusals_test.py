"""Every refusal of the library's point cloud readers (PCD, LAS, the text
clouds), each with the file of the fuzz corpus that gives it, exactly; and
no refusal of the readers' code left out of this list (each literal that
starts a refusal in common/formats/pcd_file.cpp, las_file.cpp and
cloud_text.cpp begins one of the messages here, or is named below as out
of reach of a small file).

Usage: cloud_refusals_test.py CLOUD_REFUSAL CORPUS_FOLDER COMMON_FOLDER"""
import os
import re
import subprocess
import sys

PROGRAM, CORPUS, COMMON = sys.argv[1:4]

REFUSALS = [
    ('pcd_file/refuse_ascii_colour.pcd',
     'line 11: point 0 has a colour red that is no packed colour'),
    ('pcd_file/refuse_ascii_ends.pcd',
     'line 12: the file ends after 1 of 2 points'),
    ('pcd_file/refuse_ascii_long.pcd',
     "line 11: point 0 has more values than its fields' 3"),
    ('pcd_file/refuse_ascii_more.pcd',
     "line 12: a point more than the header's 1 point"),
    ('pcd_file/refuse_ascii_short.pcd',
     "line 12: point 1 has fewer values than its fields' 3"),
    ('pcd_file/refuse_ascii_word.pcd',
     'line 11: point 0 has a y of two that is not a number'),
    ('pcd_file/refuse_bad_count.pcd',
     'line 4: WIDTH needs one count of 0 or more'),
    ('pcd_file/refuse_compressed_lies.pcd',
     'at byte 127: the compressed block unpacks to 2,000,000 bytes, and 2 points take 24'),
    ('pcd_file/refuse_compressed_long.pcd',
     'at byte 141: the file ends 10 bytes into a compressed block of 100'),
    ('pcd_file/refuse_compressed_more.pcd',
     'at byte 135: 1 bytes more after the compressed block, not all zero'),
    ('pcd_file/refuse_compressed_no_sizes.pcd',
     'at byte 126: the file ends before the sizes of its compressed block'),
    ('pcd_file/refuse_compressed_not_lzf.pcd',
     'at byte 131: the compressed block does not unpack to its declared size'),
    ('pcd_file/refuse_compressed_small.pcd',
     'at byte 133: a compressed block of 10 bytes cannot unpack to 1,200,000'),
    ('pcd_file/refuse_count_0.pcd',
     'line 6: field z has a COUNT of 0'),
    ('pcd_file/refuse_cut.pcd',
     'at byte 124: the file ends after 1 of 2 points'),
    ('pcd_file/refuse_data_zip.pcd',
     'line 10: DATA is ascii, binary or binary_compressed'),
    ('pcd_file/refuse_field_twice.pcd',
     'the file has a field twice'),
    ('pcd_file/refuse_huge.pcd',
     'at byte 130: the file ends after 0 of 2,000,000,000 points'),
    ('pcd_file/refuse_keyword.pcd',
     "line 1: the header line COLOUR is none of PCD's"),
    ('pcd_file/refuse_more_after.pcd',
     'at byte 136: 1 bytes more after the last point the header declares, not all zero'),
    ('pcd_file/refuse_no_data.pcd',
     'line 10: the header ends without its DATA line'),
    ('pcd_file/refuse_no_fields.pcd',
     'line 1: FIELDS names no field'),
    ('pcd_file/refuse_no_size.pcd',
     'field x needs its SIZE and TYPE'),
    ('pcd_file/refuse_no_width.pcd',
     'the header gives no WIDTH'),
    ('pcd_file/refuse_no_z.pcd',
     'the file has no x, y and z fields of one value each'),
    ('pcd_file/refuse_one_byte.pcd',
     'the file is empty, or holds comments alone'),
    ('pcd_file/refuse_points_not_wh.pcd',
     'POINTS 3 is not WIDTH times HEIGHT (2)'),
    ('pcd_file/refuse_real_2.pcd',
     'field z is a real of 2 bytes, not 4 or 8'),
    ('pcd_file/refuse_size_3.pcd',
     'line 4: field z has a SIZE of 3, not 1, 2, 4 or 8'),
    ('pcd_file/refuse_size_before_fields.pcd',
     'line 1: SIZE comes before FIELDS'),
    ('pcd_file/refuse_sizes_short.pcd',
     'line 4: SIZE gives 2 values for 3 fields'),
    ('pcd_file/refuse_too_many.pcd',
     'more than 2,147,483,647 points'),
    ('pcd_file/refuse_twice.pcd',
     'line 2: the header gives VERSION twice'),
    ('pcd_file/refuse_type_w.pcd',
     'line 5: field z has a TYPE of W, not I, U or F'),
    ('pcd_file/refuse_viewpoint_short.pcd',
     'line 1: VIEWPOINT needs 7 numbers (tx ty tz qw qx qy qz)'),
    ('pcd_file/refuse_viewpoint_word.pcd',
     'line 1: VIEWPOINT value x is not a number'),
    ('pcd_file/refuse_wide_height.pcd',
     'WIDTH times HEIGHT is beyond any file'),
    ('pcd_file/refuse_word.pcd',
     "line 1: the header line x is none of PCD's"),
    ('las_file/refuse_bounds_lie.las',
     "at byte 179: the points' x from -10642706.801 to 19943785.609 lie outside the header's bounds -10642705.801 to 19943785.609"),
    ('las_file/refuse_count_less.las',
     'at byte 329: 34 bytes more after the last point record the header declares'),
    ('las_file/refuse_count_more.las',
     'at byte 363: the file ends after 4 of 5 point records'),
    ('las_file/refuse_cut.las',
     'at byte 329: the file ends after 3 of 4 point records'),
    ('las_file/refuse_evlr_after_end.las',
     'at byte 487: the file ends before what follows the points, at byte 100,000'),
    ('las_file/refuse_evlr_inside.las',
     'at byte 380: what follows the points starts inside them'),
    ('las_file/refuse_format_11.las',
     'at byte 104: point data record format 11 is not 0 to 10'),
    ('las_file/refuse_format_6_in_12.las',
     'at byte 104: point data record format 6 needs LAS 1.4, and the file is LAS 1.2'),
    ('las_file/refuse_header_14_short.las',
     'at byte 300: the file ends inside its 375-byte header'),
    ('las_file/refuse_header_size.las',
     'at byte 94: a LAS 1.2 header takes 227 bytes, not 200'),
    ('las_file/refuse_huge.las',
     'at byte 363: the file ends after 4 of 4,000,000,000 point records'),
    ('las_file/refuse_laz_format.las',
     'is LAZ (compressed LAS): decompress it first (for example with laszip)'),
    ('las_file/refuse_laz_vlr.las',
     'is LAZ (compressed LAS): decompress it first (for example with laszip)'),
    ('las_file/refuse_legacy_lies.las',
     'at byte 107: the legacy point count 3 is not the point count 4'),
    ('las_file/refuse_not_las.las',
     "the file does not start with LAS's signature LASF"),
    ('las_file/refuse_offset_nan.las',
     'at byte 155: the offset of x is not finite'),
    ('las_file/refuse_one_byte.las',
     'at byte 1: the file ends inside its signature'),
    ('las_file/refuse_points_after_end.las',
     'at byte 363: the file ends before its points, which start at byte 100,000'),
    ('las_file/refuse_points_in_header.las',
     'at byte 96: the points start at byte 100, inside the header'),
    ('las_file/refuse_record_short.las',
     'at byte 105: a record of point data record format 3 takes 34 bytes, not 20'),
    ('las_file/refuse_returns_lie.las',
     'at byte 111: the header counts 1 points of return 1, and the records hold 0'),
    ('las_file/refuse_scale_0.las',
     'at byte 131: the scale of x is not a positive finite number'),
    ('las_file/refuse_short_header.las',
     'at byte 100: the file ends inside its header'),
    ('las_file/refuse_too_many.las',
     'at byte 487: the file ends after 4 of 3,000,000,000 point records'),
    ('las_file/refuse_version_2.las',
     'at byte 24: LAS version 2.2 is not 1.0 to 1.4'),
    ('las_file/refuse_vlr_count.las',
     'at byte 100: 1 variable-length records do not fit in the 0 bytes before the points'),
    ('las_file/refuse_vlr_long.las',
     'at byte 227: variable-length record 1 of 500 bytes runs past the start of the points'),
    ('las_file/refuse_vlr_second.las',
     'at byte 291: variable-length record 2 runs past the start of the points'),
    ('cloud_text/refuse_pts_colour.txt',
     'line 2: point 0 has a colour 256 that is no integer from 0 to 255'),
    ('cloud_text/refuse_pts_count.txt',
     'line 1: the first line is not a count of points'),
    ('cloud_text/refuse_pts_empty.txt',
     'line 1: the file is empty: it has no count line'),
    ('cloud_text/refuse_pts_ends.txt',
     'line 3: the file ends after 1 of 2 points'),
    ('cloud_text/refuse_pts_huge.txt',
     'line 2: the file ends after 0 of 99,999,999,999 points'),
    ('cloud_text/refuse_pts_more.txt',
     "line 3: a point more than the count line's 1"),
    ('cloud_text/refuse_pts_shape.txt',
     'line 2: point 0 has 5 values, not 3 (x y z), 4 (and intensity), 6 (and r g b) or 7'),
    ('cloud_text/refuse_xyzn_long.txt',
     'line 1: point 0 has more than 6 values'),
    ('cloud_text/refuse_xyzn_short.txt',
     'line 1: point 0 has 5 values, not 6'),
    ('cloud_text/refuse_xyzrgb_colour.txt',
     'line 1: point 0 has a colour 2 outside 0 to 1'),
    ('cloud_text/refuse_xyzrgb_infinite.txt',
     'line 1: point 0 has a coordinate that is not finite'),
    ('cloud_text/refuse_xyzrgb_word.txt',
     'line 2: point 1 value 3 is not a number'),
]

# Refusals no file of a few bytes can give: they need more than 2^31
# records in the file itself, or a file of more points than its bytes
# hold, which is refused first as cut short.
OUT_OF_REACH = {
    "more than 2,147,483,647 points",
}

# How the readers start a refusal: r.fail("...", r.at(BYTE, "...") and
# at_byte(r, BYTE, "...").
REFUSAL_CALLS = (r'fail\(\s*"((?:[^"\\]|\\.)*)"', r'\.at\([^"]*?,\s*"((?:[^"\\]|\\.)*)"',
                 r'at_byte\(\s*r,[^"]*?,\s*"((?:[^"\\]|\\.)*)"')


def main():
    failures = []
    paths = [os.path.join(CORPUS, name) for name, _ in REFUSALS]
    out = subprocess.run([PROGRAM, *paths], capture_output=True, text=True, check=True).stdout
    got = out.splitlines()
    for (name, message), line in zip(REFUSALS, got):
        want = "%s: %s" % (os.path.basename(name), message)
        if line != want:
            failures.append("%s gives %r, expected %r" % (name, line, want))
    if len(got) != len(REFUSALS):
        failures.append("%d lines for %d files" % (len(got), len(REFUSALS)))
    messages = [re.sub(r"^(line \d+|at byte [\d,]+): ", "", m) for _, m in REFUSALS]
    for source in ("formats/pcd_file.cpp", "formats/las_file.cpp", "formats/cloud_text.cpp"):
        code = open(os.path.join(COMMON, source)).read()
        for pattern in REFUSAL_CALLS:
            for literal in re.findall(pattern, code):
                start = literal.replace('\\"', '"')
                if start in OUT_OF_REACH:
                    continue
                if not any(m.startswith(start) or (" " + start) in m for m in messages):
                    failures.append("%s: no file of the corpus gives the refusal %r"
                                    % (source, start))
    for f in failures:
        print("FAIL:", f)
    print("%d refusals, each from its corpus file" % len(REFUSALS))
    return 1 if failures else 0


sys.exit(main())
