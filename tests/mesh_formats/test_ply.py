"""The library's PLY reader, through xyzkit convert, against an independent
reading of the same files (Python's float() of each coordinate's text,
struct for binary values): Debian's assimp-testmodels, files written by
Open3D and meshio, and, for the variants none of them has (big-endian,
edges), a file written here by hand; each has a broken twin, refused with
its reason and nothing written.  Round trips through PLY and OFF keep
every value.

Run with XYZKIT set to the built xyzkit, under Debian's python3
(python3-open3d, python3-meshio)."""
import os
import struct
import unittest

import meshio
import numpy
import open3d

from mesh_reading import MODELS, convert, converting_case, expected_of_ply, read_set


class Files(converting_case):
    def test_the_test_models(self):
        good = ["PLY/cube.ply", "PLY/cube_binary.ply", "PLY/cube_uv.ply", "PLY/float-color.ply",
                "PLY/points.ply", "PLY/Wuson.ply"]
        for name in good:
            path = os.path.join(MODELS, name)
            self.check_read(path, expected_of_ply(path))
        broken = {
            "PLY/issue623.ply": "line 13: vertex 0 ends before its property vertex_indices",
            "PLY/pond.0.ply": "at byte 276: the file ends after 70,048 of 70,051 vertices",
            "invalid/empty.ply": "line 1: the file does not start with a line \"ply\"",
        }
        for name, reason in broken.items():
            self.check_refused(os.path.join(MODELS, name), reason)

    def test_files_of_open3d_and_meshio(self):
        m = self.sample_mesh()
        made = []
        for name, ascii in (("o3d_bin.ply", False), ("o3d_text.ply", True)):
            open3d.io.write_triangle_mesh(self.path(name), m, write_ascii=ascii)
            made.append(self.path(name))
        plain = meshio.Mesh(numpy.asarray(m.vertices), [("triangle", numpy.asarray(m.triangles))])
        meshio.write(self.path("meshio_bin.ply"), plain, binary=True)
        meshio.write(self.path("meshio_text.ply"), plain, binary=False)
        made += [self.path(n) for n in ("meshio_bin.ply", "meshio_text.ply")]
        for path in made:
            self.check_read(path, expected_of_ply(path))
        # The broken twin: the last face cut.
        self.check_refused(self.twin(self.path("o3d_bin.ply"), 5),
                           f"at byte {os.path.getsize(self.path('o3d_bin.ply')) - 13}: the list "
                           "of face 2 (3 corners) runs past the end of the file")

    def test_variants_written_by_hand(self):
        pts = [(0.5, -1.25, 3.0), (1e-30, 2.5e10, -0.0), (7.0, 8.0, 9.0)]
        be = b"ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty double x\n" \
             b"property double y\nproperty double z\nelement face 1\n" \
             b"property list uchar ushort vertex_indices\nelement edge 2\n" \
             b"property int vertex1\nproperty int vertex2\nend_header\n"
        be += b"".join(struct.pack(">3d", *p) for p in pts)
        be += struct.pack(">B3H", 3, 0, 1, 2) + struct.pack(">4i", 0, 1, 1, 2)
        open(self.path("be.ply"), "wb").write(be)
        self.check_read(self.path("be.ply"), (pts, [[0, 1, 2]], False))
        self.check_refused(self.twin(self.path("be.ply"), 1),
                           f"at byte {len(be) - 16}: the file ends after 1 of 2 edges")

    def test_round_trips_keep_every_value(self):
        m = self.sample_mesh()
        open3d.io.write_triangle_mesh(self.path("start.ply"), m)
        code, err = convert(self.path("start.ply"), self.path("a"))
        self.assertEqual(code, 0, err)
        first = read_set(self.path("a"))
        for ext, opts in (("ply", []), ("ply", ["--ascii"]), ("off", [])):
            out = self.path("again." + ext)
            code, err = convert(self.path("a"), out, *opts)
            self.assertEqual(code, 0, err)
            code, err = convert(out, self.path("b"))
            self.assertEqual(code, 0, err)
            self.assertEqual(read_set(self.path("b")), first, f"{ext} {opts}")
        # Colours survive PLY to OFF to PLY.
        code, _ = convert(self.path("start.ply"), self.path("c.off"))
        code2, _ = convert(self.path("c.off"), self.path("c.ply"), "--ascii")
        self.assertEqual((code, code2), (0, 0))
        back = open3d.io.read_triangle_mesh(self.path("c.ply"))
        start = open3d.io.read_triangle_mesh(self.path("start.ply"))
        self.assertTrue(numpy.array_equal(numpy.asarray(back.vertex_colors),
                                          numpy.asarray(start.vertex_colors)))
        self.assertTrue(numpy.array_equal(numpy.asarray(back.vertices), numpy.asarray(m.vertices)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
