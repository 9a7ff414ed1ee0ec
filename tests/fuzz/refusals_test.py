"""Every refusal of the library's OFF and PLY readers, each with the file
of the fuzz corpus that gives it, exactly; and no refusal of the readers'
code left out of this list (each literal that starts a refusal in
common/formats/ply_file.cpp and common/formats/off_file.cpp begins one of the messages
here, or is named below as out of reach of a small file).

Usage: refusals_test.py MESH_REFUSAL CORPUS_FOLDER COMMON_FOLDER"""
import os
import re
import subprocess
import sys

PROGRAM, CORPUS, COMMON = sys.argv[1:4]

REFUSALS = [
    ("ply_file/refuse_beyond_range.ply",
     'line 9: 1e39 is beyond the range of float'),
    ("ply_file/refuse_declares_too_many.ply",
     'at byte 184: the header declares 1,000 faces, more than the 10 bytes that remain can hold'),
    ("ply_file/refuse_edge_ascii.ply",
     'line 12: edge 0 corner 2 refers to point -1, and there are 1 points'),
    ("ply_file/refuse_edge_binary.ply",
     'at byte 192: edge 0 corner 2 refers to point 3, and there are 1 points'),
    ("ply_file/refuse_element_line.ply",
     'line 3: an element line needs a name and a count of 0 or more'),
    ("ply_file/refuse_end_header_words.ply",
     'line 7: end_header has words after it'),
    ("ply_file/refuse_ends_ascii.ply",
     'line 11: the file ends after 0 of 1 faces'),
    ("ply_file/refuse_ends_before_property.ply",
     'line 8: vertex 0 ends before its property z'),
    ("ply_file/refuse_ends_binary.ply",
     'at byte 115: the file ends after 0 of 1 vertices'),
    ("ply_file/refuse_format_name.ply",
     'line 2: the format text is none of ascii, binary_little_endian, binary_big_endian'),
    ("ply_file/refuse_format_version.ply",
     'line 2: the format line does not end in version 1.0'),
    ("ply_file/refuse_list_count_type.ply",
     'line 4: a list property needs an integer count type'),
    ("ply_file/refuse_list_generic_past_end.ply",
     'at byte 202: the list vertex_indices of face 0 (9 values) runs past the end of the file'),
    ("ply_file/refuse_list_past_end.ply",
     'at byte 181: the list of face 0 (3 corners) runs past the end of the file'),
    ("ply_file/refuse_more_after_ascii.ply",
     'line 9: more after the last element the header declares'),
    ("ply_file/refuse_more_after_binary.ply",
     'at byte 127: 1 bytes more after the last element the header declares'),
    ("ply_file/refuse_more_values.ply",
     'line 8: vertex 0 has more values than its 3 properties'),
    ("ply_file/refuse_negative_count.ply",
     'at byte 180: face 0 has a negative count of corners'),
    ("ply_file/refuse_negative_list.ply",
     'line 11: the list vertex_indices has a negative count'),
    ("ply_file/refuse_no_end_header.ply",
     'line 7: the header has no end_header line'),
    ("ply_file/refuse_no_format.ply",
     'line 2: the line after "ply" is no format line'),
    ("ply_file/refuse_no_value.ply",
     'line 8: zero is no float value'),
    ("ply_file/refuse_no_vertex.ply",
     'the header declares no vertex element'),
    ("ply_file/refuse_no_x.ply",
     'line 3: the vertex element has no property x'),
    ("ply_file/refuse_not_finite.ply",
     'line 8: point 0 has a coordinate that is not finite'),
    ("ply_file/refuse_not_ply.ply",
     'line 1: the file does not start with a line "ply"'),
    ("ply_file/refuse_property_first.ply",
     'line 3: a property before any element'),
    ("ply_file/refuse_property_name.ply",
     'line 4: a property line needs a type and a name'),
    ("ply_file/refuse_property_type.ply",
     'line 4: unknown property type real'),
    ("ply_file/refuse_reference_ascii.ply",
     'line 11: face 0 corner 3 refers to point 1, and there are 1 points'),
    ("ply_file/refuse_reference_binary.ply",
     'at byte 181: face 0 corner 3 refers to point 1, and there are 1 points'),
    ("ply_file/refuse_reference_binary_mixed.ply",
     'at byte 194: face 1 corner 4 refers to point 7, and there are 1 points'),
    ("ply_file/refuse_reference_generic.ply",
     'at byte 202: face 0 corner 3 refers to point 5, and there are 1 points'),
    ("ply_file/refuse_second_vertex.ply",
     'line 7: a second vertex element'),
    ("ply_file/refuse_too_many_vertices.ply",
     'more than 2,147,483,647 vertices'),
    ("off_file/refuse_binary.off",
     'line 1: a binary OFF is not read: only the text form is'),
    ("off_file/refuse_colour_byte.off",
     "line 4: point 1 has a colour value that is not an integer from 0 to 255, as the first point's"),
    ("off_file/refuse_colour_count.off",
     'line 4: point 1 has a colour of 4 values, and point 0 one of 3'),
    ("off_file/refuse_colour_real.off",
     'line 4: point 1 has a colour value that is not finite'),
    ("off_file/refuse_colour_short.off",
     'line 3: point 0 needs a colour of 3 or 4 values after its x y z'),
    ("off_file/refuse_corner_text.off",
     'line 6: face 0 corner 2 is not an integer'),
    ("off_file/refuse_counts_long.off",
     'line 2: the counts line has more than three numbers'),
    ("off_file/refuse_counts_short.off",
     'line 2: the counts line needs the numbers of points and faces (and of edges)'),
    ("off_file/refuse_empty.off",
     'line 1: the file is empty: it has no OFF header'),
    ("off_file/refuse_ends_in_faces.off",
     'line 7: the file ends after 1 of 2 faces'),
    ("off_file/refuse_ends_in_points.off",
     'line 4: the file ends after 1 of 2 points'),
    ("off_file/refuse_face_count.off",
     'line 6: face 0 needs its number of corners first'),
    ("off_file/refuse_face_short.off",
     'line 6: face 0 ends after 3 of its 4 corners'),
    ("off_file/refuse_header_variant.off",
     'line 1: the header 4OFF is not read: OFF, COFF, NOFF and CNOFF are'),
    ("off_file/refuse_more_after.off",
     'line 7: more after the 1 faces the counts line declares'),
    ("off_file/refuse_no_counts.off",
     'line 2: the file ends before the counts of points and faces'),
    ("off_file/refuse_normal.off",
     'line 3: point 0 needs a normal after its x y z'),
    ("off_file/refuse_not_finite.off",
     'line 3: point 0 has a coordinate that is not finite'),
    ("off_file/refuse_not_off.off",
     'line 1: the file does not start with an OFF header'),
    ("off_file/refuse_reference.off",
     'line 6: face 0 corner 3 refers to point 3, and there are 3 points'),
    ("off_file/refuse_two_coordinates.off",
     'line 3: point 0 needs three coordinates'),
]

# Refusals no file of a few bytes can give: they need more than 2^31 items
# in the file itself.
OUT_OF_REACH = {
    "more than 2,147,483,647 face corners",
    "more than 2,147,483,647 points or faces",
}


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
    messages = [m.split(": ", 1)[1] if m.startswith(("line ", "at byte ")) else m
                for _, m in REFUSALS]
    for source in ("formats/ply_file.cpp", "formats/off_file.cpp"):
        code = open(os.path.join(COMMON, source)).read()
        for literal in re.findall(r'fail(?:_here)?\(\s*"((?:[^"\\]|\\.)*)"', code):
            start = literal.replace('\\"', '"')
            if start.startswith("at byte "):
                continue  # the place, before a message listed
            if start in OUT_OF_REACH:
                continue
            if not any(m.startswith(start) or (" " + start) in m for m in messages):
                failures.append("%s: no file of the corpus gives the refusal %r" % (source, start))
    for f in failures:
        print("FAIL:", f)
    print("%d refusals, each from its corpus file" % len(REFUSALS))
    return 1 if failures else 0


sys.exit(main())
